// Every dialog the program opens comes out above the main window and takes
// the focus, also while that window stays on top (as the production test
// keeps it while it runs, and as the compact strip is). Only a desktop stacks windows:
// the window and its dialogs are opened on a virtual X display with a window
// manager, and the test reads the stacking and the focus from the display.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <memory>
#include <string>

#include "database/testing/test_database.h"
#include "monitor/testing/tela_virtual.h"

namespace nfe {
namespace {

using teste::TTelaVirtual;

class DialogosPrimeiroPlanoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string motivo = TTelaVirtual::MotivoIndisponivel();
    if (!motivo.empty()) GTEST_SKIP() << motivo;
    tela = std::make_unique<TTelaVirtual>();
  }
  void TearDown() override {
    if (ajudante.state() != QProcess::NotRunning) {
      ajudante.kill();
      ajudante.waitForFinished();
    }
    tela.reset();
  }

  // The helper's next line; "" when it ended or said nothing for a minute.
  std::string Linha() {
    QElapsedTimer relogio;
    relogio.start();
    while (!ajudante.canReadLine()) {
      if (relogio.elapsed() > 60000 || !ajudante.waitForReadyRead(200)) {
        if (ajudante.state() == QProcess::NotRunning && !ajudante.canReadLine()) return "";
        if (relogio.elapsed() > 60000) return "";
      }
    }
    return ajudante.readLine().trimmed().toStdString();
  }

  std::unique_ptr<TTelaVirtual> tela;
  teste::TPastaTemporaria pasta;
  QProcess ajudante;
};

// What the desktop shows of the helper's windows: its main window, and the
// one at the top of the stack when that is another (a dialog).
struct TPilha {
  TTelaVirtual::TJanelaX principal, topo;
  std::string Texto;  // the stack from the bottom, for a failure
};

TPilha LerPilha(TTelaVirtual& tela, int64_t pid) {
  TPilha p;
  for (const auto& j : tela.Janelas()) {
    if (j.Pid != pid) continue;
    p.Texto += "[" + j.Nome + (j.Acima ? " (acima)" : "") + "] ";
    if (j.Nome.starts_with("Vantrel"))
      p.principal = j;
    p.topo = j;
  }
  if (p.topo.Id == p.principal.Id) p.topo = {};
  return p;
}

TEST_F(DialogosPrimeiroPlanoTest, EveryDialogOpensAboveTheWindowOnTopAndTakesTheFocus) {
  QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
  amb.insert("QT_QPA_PLATFORM", "xcb");
  amb.insert("DISPLAY", QString::fromStdString(tela->Display()));
  ajudante.setProcessEnvironment(amb);
  ajudante.setProcessChannelMode(QProcess::SeparateChannels);
  ajudante.start(NFE_DIALOGOS_AJUDANTE, {QString::fromStdString(pasta.Caminho())});
  ASSERT_TRUE(ajudante.waitForStarted());
  ASSERT_EQ(Linha(), "JANELA");
  const int64_t pid = ajudante.processId();

  int dialogos = 0;
  std::string passo = Linha();
  while (passo.starts_with("DIALOGO ")) {
    const std::string nome = passo.substr(8);
    SCOPED_TRACE(nome);
    const bool soNoTopo = nome != "caixa_modo_compacto";
    // Each dialog of the step (a step may open a second one once the first
    // closes) must reach the top of the stack and the focus; the helper
    // names the next step once the last has closed.
    for (;;) {
      TPilha pilha;
      QElapsedTimer relogio;
      relogio.start();
      bool emCima = false;
      while (relogio.elapsed() < 15000) {
        pilha = LerPilha(*tela, pid);
        const bool ativo = pilha.topo.Id != 0 && tela->JanelaAtiva() == pilha.topo.Id;
        // The please-wait window only shows; it takes no focus.
        emCima = pilha.topo.Id != 0 && (ativo || nome == "aguarde");
        // The desktop may mark the window kept on top a moment after the
        // dialog is up.
        if ((emCima && (pilha.principal.Acima || !soNoTopo)) || ajudante.canReadLine() ||
            ajudante.state() == QProcess::NotRunning)
          break;
        ajudante.waitForReadyRead(50);
      }
      // The helper names its next step only once every dialog of this one
      // has closed: a dialog up now is the next step's.
      if (ajudante.canReadLine() || ajudante.state() != QProcess::Running) break;
      EXPECT_TRUE(emCima) << "a dialog of the helper is not on top with the focus: "
                          << pilha.Texto;
      // A moment for it to paint, for the picture.
      QElapsedTimer pintura;
      pintura.start();
      while (pintura.elapsed() < 300) ajudante.waitForReadyRead(50);
      // The window it covers stays on top the whole time (the compact strip
      // is a tool window, which the desktop may keep on top its own way).
      if (soNoTopo) {
        EXPECT_TRUE(pilha.principal.Acima) << pilha.Texto;
      }
      const QImage imagem = tela->Capturar();
      const std::string arquivo = "dialogo_" + nome + "_" + std::to_string(++dialogos) + ".png";
      const char* pastaImagens = std::getenv("NFE_IMAGENS_TESTE");
      imagem.save(QString::fromStdString(
          (pastaImagens && *pastaImagens ? std::string(pastaImagens) + "/" : pasta.Caminho()) +
          arquivo));
      ASSERT_NE(pilha.topo.Id, 0u) << pilha.Texto;
      tela->Fechar(pilha.topo.Id);
      // Gone from the stack before the next one is looked for.
      QElapsedTimer fechando;
      fechando.start();
      while (fechando.elapsed() < 15000 && LerPilha(*tela, pid).topo.Id == pilha.topo.Id)
        ajudante.waitForReadyRead(50);
    }
    passo = Linha();
  }
  EXPECT_EQ(passo, "FIM");
  EXPECT_GE(dialogos, 8);
  EXPECT_TRUE(ajudante.waitForFinished(30000));
  EXPECT_EQ(ajudante.exitCode(), 0) << ajudante.readAllStandardError().toStdString();
}

}  // namespace
}  // namespace nfe
