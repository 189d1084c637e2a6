// Every monitor test runs with one offscreen QApplication.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

class AmbienteQt : public ::testing::Environment {
 public:
  void SetUp() override {
    // The smallest screen the program is made for: 1024 x 768. The platform
    // reads its description once, while the application starts.
    const std::filesystem::path tela = std::filesystem::temp_directory_path() /
                                       ("nfe_tela_" + std::to_string(::getpid()) + ".json");
    std::ofstream(tela) << R"({"screens": [{"name": "Tela1024", "x": 0, "y": 0, "width": 1024,)"
                           R"( "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + tela.string()).c_str(), 1);
    app_ = std::make_unique<QApplication>(argc_, argv_);
    std::error_code erro;
    std::filesystem::remove(tela, erro);
    QApplication::setApplicationName("Morvanto - 4.00");
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char nome_[16] = "monitor_tests";
  char* argv_[2] = {nome_, nullptr};
  std::unique_ptr<QApplication> app_;
};

const auto* const registro = ::testing::AddGlobalTestEnvironment(new AmbienteQt);

}  // namespace
