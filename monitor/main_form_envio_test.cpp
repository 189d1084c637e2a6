// The window's command timer and send switch with a real shared database.
#include <gtest/gtest.h>
#include <signal.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QTableView>
#include <QTimer>

#include "controls/dialogs.h"
#include "database/please_wait.h"
#include "monitor/lista_nfce.h"
#include "monitor/main_form.h"
#include "monitor/testing/programa_teste.h"
#include "platform/date_time.h"
#include "platform/ui_hooks.h"

namespace nfe {
namespace {

class MainFormEnvioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    janela.Esperar = [](int) {};
    janela.MostrarMensagem = [this](const std::string& t) { mensagens.push_back(t); };
  }
  void TearDown() override {
    FecharAguarde();
    UiHooks() = {};
  }
  int Palavra() {
    return static_cast<int>(
        programa.banco.Inteiro("select COMANDO_EXECUTAR from NFCE_CONFIGURACAO"));
  }
  void Comando(int codigo) {
    programa.banco.Executar("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = " +
                            std::to_string(codigo));
  }

  teste::TProgramaTeste programa;
  TMainForm janela{&programa.dm, programa.exe};
  std::vector<std::string> mensagens;
};

TEST_F(MainFormEnvioTest, CommandsReachTheWindowsSwitchAndItsClose) {
  // Without a certificate the gate refuses: the word is still cleared and
  // "Ativar" stays available.
  Comando(2);
  janela.TimerComandoTimer();
  EXPECT_EQ(Palavra(), 0);
  EXPECT_TRUE(janela.ENVIAR_NFCE);
  EXPECT_TRUE(janela.btnStartTimer->isEnabled());
  EXPECT_FALSE(janela.TimerCheckNovaNFCe->isActive());
  EXPECT_FALSE(janela.EnvioAtivo());

  // Stopping a running switch clears the word; the timer goes off.
  janela.TimerCheckNovaNFCe->start();
  janela.btnStartTimer->setEnabled(false);
  Comando(1);
  janela.TimerComandoTimer();
  EXPECT_EQ(Palavra(), 0);
  EXPECT_FALSE(janela.ENVIAR_NFCE);
  EXPECT_FALSE(janela.TimerCheckNovaNFCe->isActive());
  EXPECT_TRUE(janela.btnStartTimer->isEnabled());

  // 99 closes without asking and no command is read afterwards.
  Comando(99);
  janela.TimerComandoTimer();
  EXPECT_TRUE(janela.Abortar);
  Comando(3);
  janela.TimerComandoTimer();
  EXPECT_EQ(Palavra(), 3);
}

TEST_F(MainFormEnvioTest, AStoppedSwitchIgnoresTheTimerAndClosingIgnoresBoth) {
  programa.Nota(5, 0, 0);
  janela.ENVIAR_NFCE = false;
  janela.TimerCheckNovaNFCeTimer();
  EXPECT_EQ(programa.banco.Inteiro("select STATUS_ENVIO from NFCE where ID = 5"), 0);
  EXPECT_EQ(programa.banco.Inteiro("select count(*) from STATUS"), 0);

  janela.Tag = 10;
  janela.ENVIAR_NFCE = true;
  Comando(2);
  janela.TimerCheckNovaNFCeTimer();
  janela.TimerComandoTimer();
  EXPECT_EQ(Palavra(), 2);
  EXPECT_EQ(programa.banco.Inteiro("select count(*) from STATUS"), 0);
}

// Counts the closes it is asked for and stays open.
class TJanelaQueNaoFecha : public TMainForm {
 public:
  using TMainForm::TMainForm;
  int fechamentos = 0;

 protected:
  void closeEvent(QCloseEvent* evento) override {
    ++fechamentos;
    evento->ignore();
  }
};

TEST_F(MainFormEnvioTest, ACloseCommandDuringASendTickWaitsForTheTickToEnd) {
  TJanelaQueNaoFecha janelaTick(&programa.dm, programa.exe);
  janelaTick.Esperar = [](int) {};
  janelaTick.MostrarMensagem = [](const std::string&) {};
  programa.Nota(5, 0, 0);
  // The close arrives while the tick lets the message loop run.
  bool pedido = false;
  UiHooks().ProcessarMensagens = [&] {
    if (janelaTick.VerificandoNFCe && !pedido) {
      pedido = true;
      janelaTick.FecharAplicacao();
    }
    QCoreApplication::processEvents();
    if (janelaTick.VerificandoNFCe) {
      EXPECT_EQ(janelaTick.fechamentos, 0);
    }
  };
  janelaTick.ENVIAR_NFCE = true;
  janelaTick.TimerCheckNovaNFCeTimer();
  EXPECT_TRUE(pedido);
  EXPECT_TRUE(janelaTick.Abortar);
  EXPECT_EQ(janelaTick.fechamentos, 1);
}

TEST_F(MainFormEnvioTest, TheListFollowsTheRowsAfterEachTickKeepingTheSelection) {
  programa.Nota(5, 0, 0);   // new: the tick hands it to the send
  programa.Nota(6, 3, 10);  // authorised
  janela.Tag = 1;
  janela.rgFiltroItens->button(0)->setChecked(true);
  janela.AplicarFiltroPeriodo(EncodeDate(2000, 1, 1), EncodeDate(2099, 12, 31));
  janela.gridLista->setCurrentIndex(janela.modeloLista->index(janela.modeloLista->LinhaDoId(6), 0));
  // Another till cancels the authorised one meanwhile.
  programa.banco.Executar("update NFCE set STATUS_NFCE = 11 where ID = 6");
  janela.InternetCheck->SetInternet_ATIVA(true);
  janela.ENVIAR_NFCE = true;
  janela.TimerCheckNovaNFCeTimer();

  EXPECT_NE(programa.banco.Inteiro("select STATUS_ENVIO from NFCE where ID = 5"), 0);
  for (const int id : {5, 6}) {
    SCOPED_TRACE(id);
    const int linha = janela.modeloLista->LinhaDoId(id);
    ASSERT_GE(linha, 0);
    const std::string where = " from NFCE where ID = " + std::to_string(id);
    EXPECT_EQ(
        janela.modeloLista->Texto(linha, TModeloListaNFCe::colStatusEnvio),
        TextoStatusEnvio(static_cast<int>(programa.banco.Inteiro("select STATUS_ENVIO" + where))));
    EXPECT_EQ(
        janela.modeloLista->Texto(linha, TModeloListaNFCe::colStatusNFCe),
        TextoStatusNFCe(static_cast<int>(programa.banco.Inteiro("select STATUS_NFCE" + where))));
  }
  EXPECT_EQ(janela.IdSelecionado(), 6);

  // An idle tick shows what others wrote since, too.
  programa.banco.Executar("update NFCE set STATUS_ENVIO = 3, STATUS_NFCE = 10 where ID = 5");
  janela.ENVIAR_NFCE = true;
  janela.TimerCheckNovaNFCeTimer();
  EXPECT_EQ(
      janela.modeloLista->Texto(janela.modeloLista->LinhaDoId(5), TModeloListaNFCe::colStatusNFCe),
      "<< SUCESSO >>");
  EXPECT_EQ(janela.IdSelecionado(), 6);

  // A command that removes rows: they leave the grid with it.
  Comando(8);
  janela.TimerComandoTimer();
  EXPECT_EQ(janela.modeloLista->rowCount(), 0);
}

TEST_F(MainFormEnvioTest, ASignalClosesWithoutAskingEvenBehindAModalBox) {
  // The session's logout arrives while a box waits for an answer nobody
  // will give.
  int encerramentos = 0;
  janela.EncerrarAplicacao = [&] { ++encerramentos; };
  QTimer::singleShot(0, &janela, [this] { janela.EncerrarPorSinal(SIGTERM); });
  QDialog caixa(&janela);
  caixa.setModal(true);
  caixa.exec();
  QCoreApplication::processEvents();
  EXPECT_TRUE(janela.Abortar);
  EXPECT_EQ(janela.Tag, 10);
  EXPECT_EQ(encerramentos, 1);
  EXPECT_FALSE(programa.dm.ib_Conexao.Connected());  // the database detached
  // From then on nothing waits for an answer: questions are answered No.
  EXPECT_FALSE(PerguntarSimNao(&janela, "CONFIRMAÇÃO", "Deseja reiniciar a aplicação?"));
  DefinirRespondedorDialogos(nullptr);
}

}  // namespace
}  // namespace nfe
