#include "monitor/dialogo_conexao_partida.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>

#include "controls/mc_combo_box.h"
#include "controls/mc_edit.h"
#include "database/dm_principal.h"
#include "database/testing/test_database.h"
#include "monitor/frm_conexao.h"
#include "monitor/sinais_encerramento.h"
#include "monitor/testing/dialogos_teste.h"
#include "platform/files.h"

namespace nfe {
namespace {

// How the session's signal ended, as the process's exit code.
enum TDesfecho {
  kEmOrdem = 0,           // ours took it and the engine still serves
  kNaoRecebido = 1,       // the program never heard of it
  kTratadorDoMotor = 2,   // the engine's handler ran first
  kMotorDesligado = 3,    // the engine was shut down behind the program's back
};

// The program at start: its database file missing, so the first connection
// attempt fails (and loads the engine) and the dialog opens. The operator
// picks a database that is there and checks it ("Verificar Conexão"
// connects again), and the session ends (SIGTERM).
int SinalAposVerificarConexao() {
  bool recebido = false;
  TSinaisEncerramento sinais([&recebido](int sinal) {
    recebido = sinal == SIGTERM;
    // As the program does: the dialogs open now close.
    for (QWidget* janela : QApplication::topLevelWidgets())
      if (janela->isModal() && janela->isVisible()) janela->close();
  });
  struct sigaction nosso {};
  sigaction(SIGTERM, nullptr, &nosso);

  teste::TPastaTemporaria pasta;
  teste::TBancoTeste existente(pasta.Caminho(), "existente.fdb");
  const std::string exe = pasta.Caminho() + "Quelvane";
  GravarEmArquivo(exe, "");
  GravarEmArquivo(pasta.Caminho() + "BancoDados.ini",
                  "[Quelvane]\r\nServidor=0\r\nArquivo=" + pasta.Caminho() +
                      "nao_existe.fdb\r\nUsuario=SYSDBA\r\n");
  teste::TRespostasDialogos respostas;
  TDMPrincipal dm(exe);
  dm.MostrarErro = [](const std::string&) {};
  dm.PerguntarSimNao = [](const std::string&) { return false; };
  dm.EncerrarProcesso = [](int) {};
  dm.MostrarDialogoConexao = [&] {
    AbrirDialogoConexaoNaPartida(dm, exe, sinais, [&recebido] { return recebido; });
  };
  teste::AoAbrirModal([&](QWidget* w) {
    auto* dialogo = qobject_cast<TfrmConexao*>(w);
    if (!dialogo) return;
    dialogo->cbxSevidor->setCurrentIndex(0);
    dialogo->cbxArquivo->setEditText(QString::fromStdString(pasta.Caminho() + "existente.fdb"));
    dialogo->edtUsuario->setText("SYSDBA");
    dialogo->edtSenha->setText("masterkey");
    if (!dialogo->btnVerificarConexaoClick()) return;
    raise(SIGTERM);
  });
  dm.DataModuleCreate();

  if (!recebido) return kNaoRecebido;
  struct sigaction agora {};
  sigaction(SIGTERM, nullptr, &agora);
  if (agora.sa_handler != nosso.sa_handler) return kTratadorDoMotor;
  // The engine still serves this program's own closing.
  try {
    existente.Inteiro("select count(*) from NFCE");
    const teste::TBancoTeste outro(pasta.Caminho(), "outro.fdb");
  } catch (const std::exception&) {
    return kMotorDesligado;
  }
  return kEmOrdem;
}

// The engine sets its handlers once in a process, at its first connection
// attempt: the case runs in a process of its own, started afresh.
TEST(DialogoConexaoPartidaTest, ASignalAfterTheDialogsOwnCheckIsTheProgramsToHandle) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(SinalAposVerificarConexao()), ::testing::ExitedWithCode(kEmOrdem), "");
}

}  // namespace
}  // namespace nfe
