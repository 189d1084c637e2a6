// The shared database's server goes away under the running window: one
// notice, whichever connection meets the loss first and however long the
// notice stays open, and the tray already red with its reason when it shows.
// A real Firebird server on loopback, stopped under the window's send tick.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <stdexcept>

#include "database/dm_principal.h"
#include "database/testing/firebird_server.h"
#include "monitor/bandeja.h"
#include "monitor/janela_aguarde.h"
#include "monitor/configuracao_monitor.h"
#include "monitor/main_form.h"
#include "monitor/testing/envio_teste.h"
#include "monitor/testing/tela_virtual.h"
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
  bool encerrado = false;
  const auto aviso = [&](const std::string&) {
    // After the end of the program nothing more happens.
    if (encerrado) return;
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
  dm.EncerrarProcesso = [&](int) {
    encerrado = true;
    throw std::runtime_error("fim do programa");
  };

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


// The same with the program itself, hidden in the tray of a virtual desktop,
// and the server stopped under it: what the desktop shows, read from its
// screen. The tray icon carries the red mark no later than the notice
// appears, and one notice stays alone while it waits for the operator.
TEST_F(PerdaBancoTest, TheProgramItselfShowsOneNoticeWithTheTrayAlreadyRed) {
  const std::string semTela = teste::TTelaVirtual::MotivoIndisponivel(true);
  if (!semTela.empty()) GTEST_SKIP() << semTela;
  teste::TTelaVirtual tela(true);
  const std::string exe = programa.Caminho() + "Quelvane";
  // A shop's settings, its configuration test passed long ago: the start
  // reaches out to nothing, and sends once the authority's address answers
  // (it does not here: the tray shows the orange cross, not the red mark).
  GravarConfiguracaoMonitor(ArquivoConfiguracaoMonitor(exe), teste::ConfiguracaoDeLoja());
  banco->Executar("update NFCE_CONFIGURACAO set TESTE_REALIZADO = 1");
  std::filesystem::copy_file(NFE_MONITOR_EXE, exe,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::create_directory(programa.Caminho() + "run");
  std::filesystem::permissions(programa.Caminho() + "run", std::filesystem::perms::owner_all);
  QProcess monitor;
  QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
  amb.insert("QT_QPA_PLATFORM", "xcb");
  amb.insert("DISPLAY", QString::fromStdString(tela.Display()));
  amb.insert("XDG_RUNTIME_DIR", QString::fromStdString(programa.Caminho() + "run"));
  amb.remove("DBUS_SESSION_BUS_ADDRESS");
  monitor.setProcessEnvironment(amb);
  monitor.setProcessChannelMode(QProcess::MergedChannels);
  monitor.start(QString::fromStdString(exe), {});
  ASSERT_TRUE(monitor.waitForStarted());
  const int64_t pid = monitor.processId();

  // The marks on the program's icon in the tray panel, at the bottom edge of
  // the screen: red for an error (no database), orange for no connection.
  const auto marca = [](const QImage& imagem, QRgb cor) {
    int pontos = 0;
    for (int y = imagem.height() - 40; y < imagem.height(); ++y)
      for (int x = 0; x < imagem.width(); ++x) {
        const QColor c = imagem.pixelColor(x, y);
        pontos += std::abs(c.red() - qRed(cor)) < 24 && std::abs(c.green() - qGreen(cor)) < 24 &&
                  std::abs(c.blue() - qBlue(cor)) < 24;
      }
    return pontos >= 4;
  };
  const auto bandejaVermelha = [&](const QImage& imagem) { return marca(imagem, 0xc0392b); };
  const auto avisos = [&] {
    int n = 0;
    for (const auto& j : tela.Janelas())
      n += j.Pid == pid && j.Nome == "Morvanto - 4.00";
    return n;
  };
  // Started, in the tray, and its first connection check answered: the
  // orange cross (the authority's address is not reachable from here).
  QElapsedTimer relogio;
  relogio.start();
  QImage inicio;
  while (relogio.elapsed() < 60000 && monitor.state() == QProcess::Running) {
    inicio = tela.Capturar();
    if (marca(inicio, 0xe67e22)) break;
    monitor.waitForFinished(100);
  }
  ASSERT_TRUE(marca(inicio, 0xe67e22)) << monitor.readAll().toStdString();
  ASSERT_FALSE(bandejaVermelha(inicio));

  relogio.restart();
  banco.reset();
  servidor->Derrubar();
  qint64 msVermelha = -1, msAviso = -1;
  bool vermelhaNoAviso = false;
  QImage noAviso;
  while (msAviso < 0 && relogio.elapsed() < 60000 && monitor.state() == QProcess::Running) {
    const int n = avisos();
    const QImage imagem = tela.Capturar();
    if (msVermelha < 0 && bandejaVermelha(imagem)) msVermelha = relogio.elapsed();
    if (n > 0) {
      msAviso = relogio.elapsed();
      vermelhaNoAviso = bandejaVermelha(imagem);
      noAviso = imagem;
    }
    monitor.waitForFinished(20);
  }
  ASSERT_GE(msAviso, 0) << monitor.readAll().toStdString();
  std::cout << "server stopped -> tray red: " << msVermelha << " ms, notice on screen: " << msAviso
            << " ms\n";
  EXPECT_GE(msVermelha, 0);
  EXPECT_LE(msVermelha, msAviso);
  EXPECT_TRUE(vermelhaNoAviso);
  // The notice waits; the timers that would meet the other connection's
  // failure meanwhile run no more, so it stays the only one.
  QElapsedTimer espera;
  espera.start();
  while (espera.elapsed() < 5000) {
    EXPECT_EQ(avisos(), 1);
    monitor.waitForFinished(250);
  }
  const char* pastaImagens = std::getenv("NFE_IMAGENS_TESTE");
  noAviso.save(QString::fromStdString(
      (pastaImagens && *pastaImagens ? std::string(pastaImagens) : programa.Caminho()) +
      "/perda_banco_programa.png"));
  // The operator closes it and answers No to the restart: the program ends.
  QElapsedTimer fim;
  fim.start();
  std::set<uint32_t> fechadas;
  while (monitor.state() == QProcess::Running && fim.elapsed() < 30000) {
    for (const auto& j : tela.Janelas())
      if (j.Pid == pid && j.Nome == "Morvanto - 4.00" && fechadas.insert(j.Id).second)
        tela.Fechar(j.Id);
    monitor.waitForFinished(200);
  }
  EXPECT_EQ(monitor.state(), QProcess::NotRunning)
      << fechadas.size() << " boxes closed; " << monitor.readAll().toStdString();
  EXPECT_EQ(monitor.exitCode(), 0);
}

}  // namespace
}  // namespace nfe
