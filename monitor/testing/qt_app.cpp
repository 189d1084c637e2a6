// Every monitor test runs with one offscreen QApplication.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

namespace {

class AmbienteQt : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setApplicationDisplayName("Morvanto - 4.00");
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
