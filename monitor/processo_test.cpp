// One running copy per user, and the other copies ended at closing, with
// real processes.
#include "monitor/processo.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include "database/testing/test_database.h"
#include "platform/files.h"

namespace nfe {
namespace {

// The user's runtime folder of the test, put back afterwards.
class ProcessoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = getenv("XDG_RUNTIME_DIR")) anterior_ = v;
    setenv("XDG_RUNTIME_DIR", pasta.Caminho().c_str(), 1);
  }
  void TearDown() override {
    if (anterior_) setenv("XDG_RUNTIME_DIR", anterior_->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  QProcessEnvironment Ambiente() const {
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert("XDG_RUNTIME_DIR", QString::fromStdString(pasta.Caminho()));
    amb.insert("QT_QPA_PLATFORM", "offscreen");
    return amb;
  }

  teste::TPastaTemporaria pasta;

 private:
  std::optional<std::string> anterior_;
};

TEST_F(ProcessoTest, OnlyOneHolderOfTheLockUntilItGoes) {
  {
    TInstanciaUnica primeira;
    ASSERT_TRUE(primeira.Adquirida());
    EXPECT_TRUE(ArquivoExiste(pasta.Caminho() + NomeInstanciaUnica + ".lock"));
    EXPECT_FALSE(TInstanciaUnica().Adquirida());
  }
  EXPECT_TRUE(TInstanciaUnica().Adquirida());
}

TEST_F(ProcessoTest, SecondStartOfTheProgramEndsSilently) {
  TInstanciaUnica primeira;
  ASSERT_TRUE(primeira.Adquirida());
  QProcess segunda;
  segunda.setProcessEnvironment(Ambiente());
  segunda.start(NFE_MONITOR_EXE, {});
  ASSERT_TRUE(segunda.waitForStarted());
  // A copy that went on would open its window and never end by itself.
  const bool terminou = segunda.waitForFinished(30000);
  if (!terminou) segunda.kill();
  ASSERT_TRUE(terminou);
  EXPECT_EQ(segunda.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(segunda.exitCode(), 0);
  EXPECT_TRUE(segunda.readAllStandardOutput().isEmpty());
  EXPECT_TRUE(segunda.readAllStandardError().isEmpty());
}

TEST_F(ProcessoTest, ClosingEndsOtherCopiesOfTheSameFileOnly) {
  // A program that merely carries the same name is left alone.
  const std::string homonimo = pasta.Caminho() + "nfe_processo_ajudante";
  std::filesystem::create_symlink("/bin/sleep", homonimo);
  QProcess outroPrograma;
  outroPrograma.start(QString::fromStdString(homonimo), {"600"});
  ASSERT_TRUE(outroPrograma.waitForStarted());

  QProcess copia;
  copia.start(NFE_PROCESSO_AJUDANTE, {"esperar"});
  ASSERT_TRUE(copia.waitForStarted());
  ASSERT_TRUE(copia.waitForReadyRead());  // it runs

  QProcess fechando;
  fechando.start(NFE_PROCESSO_AJUDANTE, {"encerrar", "NFE_PROCESSO_AJUDANTE"});
  ASSERT_TRUE(fechando.waitForFinished());
  EXPECT_EQ(fechando.readAllStandardOutput().trimmed().toStdString(), "1");
  EXPECT_EQ(fechando.exitCode(), 0);  // it asked the other copy, not itself

  const bool terminou = copia.waitForFinished();
  if (!terminou) copia.kill();
  ASSERT_TRUE(terminou);
  EXPECT_EQ(copia.exitStatus(), QProcess::CrashExit);  // ended by the signal

  EXPECT_EQ(outroPrograma.state(), QProcess::Running);
  outroPrograma.kill();
  outroPrograma.waitForFinished();
}

TEST(CountFilesInFolder, CountsFilesOfTheExtension) {
  teste::TPastaTemporaria pasta;
  for (const char* n : {"a.xml", "b.XML", "c.txt", "d"}) GravarEmArquivo(pasta.Caminho() + n, "");
  std::filesystem::create_directory(pasta.Caminho() + "e.xml");
  EXPECT_EQ(CountFilesInFolder(pasta.Caminho(), "xml"), 2);
  EXPECT_EQ(CountFilesInFolder(pasta.Caminho(), ""), 4);
  EXPECT_EQ(CountFilesInFolder(pasta.Caminho() + "nenhuma", "xml"), 0);
}

}  // namespace
}  // namespace nfe
