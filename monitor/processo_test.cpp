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
    if (anterior_)
      setenv("XDG_RUNTIME_DIR", anterior_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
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

  // A runtime folder that is set but gone still guards against a second copy.
  // (A name of this test's own: the fallback folder is shared by the user.)
  setenv("XDG_RUNTIME_DIR", (pasta.Caminho() + "sumiu").c_str(), 1);
  const std::string nome = "teste-" + std::to_string(getpid());
  TInstanciaUnica semPasta(nome);
  EXPECT_TRUE(semPasta.Adquirida());
  EXPECT_FALSE(TInstanciaUnica(nome).Adquirida());
  std::filesystem::remove(std::filesystem::temp_directory_path() /
                          ("nfce-monitor-" + std::to_string(getuid())) / (nome + ".lock"));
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

// Neither the runtime folder nor the temporary folder can hold a lock file
// (each names a plain file, which no user can write into): the start fails
// and says why.
TEST_F(ProcessoTest, AStartThatCannotMakeItsLockFileSaysWhyAndFails) {
  const std::string arquivo = pasta.Caminho() + "arquivo";
  GravarEmArquivo(arquivo, "");
  QProcessEnvironment amb = Ambiente();
  amb.insert("XDG_RUNTIME_DIR", QString::fromStdString(arquivo));
  amb.insert("TMPDIR", QString::fromStdString(arquivo));
  QProcess programa;
  programa.setProcessEnvironment(amb);
  programa.start(NFE_MONITOR_EXE, {});
  ASSERT_TRUE(programa.waitForStarted());
  const bool terminou = programa.waitForFinished(30000);
  if (!terminou) programa.kill();
  ASSERT_TRUE(terminou);
  EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(programa.exitCode(), 0);
  const std::string erro = programa.readAllStandardError().toStdString();
  EXPECT_NE(erro.find("Não foi possível criar o arquivo de trava do programa"), std::string::npos)
      << erro;
  EXPECT_NE(erro.find(arquivo + "/" + NomeInstanciaUnica + ".lock"), std::string::npos) << erro;
  EXPECT_NE(erro.find("pasta temporária do usuário indisponível"), std::string::npos) << erro;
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
