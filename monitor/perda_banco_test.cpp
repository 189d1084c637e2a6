// The shared database's server goes away under the running window: one
// notice, whichever connection meets the loss first and however long the
// notice stays open, and the tray already red with its reason when it shows.
// A real Firebird server on loopback, stopped under the window's send tick.
#include <gtest/gtest.h>

#include <QTimer>
#include <optional>
#include <stdexcept>

#include "database/dm_principal.h"
#include "database/testing/firebird_server.h"
#include "monitor/bandeja.h"
#include "monitor/janela_aguarde.h"
#include "monitor/main_form.h"
#include "platform/ui_hooks.h"

namespace nfe {
namespace {

constexpr char kSenha[] = "segredo";

class PerdaBancoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string motivo = teste::TServidorFirebird::MotivoIndisponivel();
    if (!motivo.empty()) GTEST_SKIP() << motivo;
    InstalarGanchosInterface();
    servidor = std::make_unique<teste::TServidorFirebird>(kSenha);
    banco = teste::BancoNoServidor(*servidor, kSenha, programa.Caminho() + "Quelvane");
  }
  void TearDown() override {
    UiHooks() = TUiHooks{};
    banco.reset();
    servidor.reset();
  }

  teste::TPastaTemporaria programa;
  std::unique_ptr<teste::TServidorFirebird> servidor;
  std::unique_ptr<teste::TBancoTeste> banco;
};

TEST_F(PerdaBancoTest, OneNoticeAndTheTrayRedBeforeIt) {
  TDMPrincipal dm(programa.Caminho() + "Quelvane");
  dm.DataModuleCreate();
  ASSERT_TRUE(dm.ib_Conexao.Connected());
  ASSERT_TRUE(dm.ib_Conexao1.Connected());
  TMainForm janela(&dm, programa.Caminho() + "Quelvane");
  janela.Tag = 1;
  // Sending, as a shop runs it: the tray shows the green arrow.
  janela.InternetCheck->SetInternet_ATIVA(true);
  janela.AtualizaLed();
  janela.btnStartTimer->setEnabled(false);
  janela.btnPauseTimer->setEnabled(true);
  janela.TimerCheckNovaNFCe->start();
  janela.TimerComando->start();
  janela.InternetCheck->SetAtivar(true);
  ASSERT_EQ(janela.Bandeja->Situacao(), TSituacaoBandeja::Enviando);

  // The notices as the program shows them: the data module's box and the
  // window's message dialog. While the first is open the event loop runs:
  // whatever the timers would do then is done here, on both connections.
  int avisos = 0;
  std::optional<TSituacaoBandeja> bandejaNoAviso;
  std::string dicaNoAviso, painelNoAviso;
  bool timersParados = false;
  const auto aviso = [&](const std::string&) {
    if (++avisos > 1) return;
    bandejaNoAviso = janela.Bandeja->Situacao();
    dicaNoAviso = janela.Bandeja->Dica();
    painelNoAviso = janela.painelErro->text().toStdString();
    timersParados = !janela.TimerCheckNovaNFCe->isActive() && !janela.TimerComando->isActive() &&
                    !janela.InternetCheck->Timer.isActive();
    janela.TimerComandoTimer();
    janela.InternetCheck->TimerOnTimer();
    try {
      dm.SalvarStatusExecucaoON();
      dm.ChecarEnvioNFCe(0);
    } catch (const std::exception&) {
    }
  };
  dm.MostrarErro = aviso;
  dm.MostrarMensagem = aviso;
  janela.MostrarMensagem = aviso;
  dm.PerguntarSimNao = [](const std::string&) { return false; };
  // The program ends there; here the tick is left through an exception.
  dm.EncerrarProcesso = [](int) { throw std::runtime_error("fim do programa"); };

  banco.reset();
  servidor->Derrubar();
  janela.TimerCheckNovaNFCeTimer();

  EXPECT_EQ(avisos, 1);
  ASSERT_TRUE(bandejaNoAviso);
  EXPECT_EQ(*bandejaNoAviso, TSituacaoBandeja::Erro);
  EXPECT_NE(dicaNoAviso.find("Envio das NFC-e: parado\nSem conexão com o banco de dados"),
            std::string::npos)
      << dicaNoAviso;
  EXPECT_TRUE(painelNoAviso.starts_with("< ERRO > Perda de conexão ao banco de dados"))
      << painelNoAviso;
  EXPECT_TRUE(timersParados);
  janela.Tag = 10;
}

}  // namespace
}  // namespace nfe
