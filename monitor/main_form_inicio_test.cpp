// Start-up, the send switch with its gate and one-time test, and closing,
// with a real shared database and the tax-authority stand-in on loopback.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "client/vevu_nfe.h"
#include "controls/dialogs.h"
#include "database/please_wait.h"
#include "monitor/bandeja.h"
#include "monitor/configuracao_monitor.h"
#include "monitor/main_form.h"
#include "monitor/testing/envio_teste.h"
#include "monitor/testing/programa_teste.h"
#include "monitor/testing/venda_teste.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/testing/relogio_fixo.h"
#include "platform/text.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_server.h"

namespace nfe {
namespace {

using authority::TFault;
using authority::TFaultKind;
using testing::CertificadosDeTeste;

const std::string kCsc = "0123456789ABCDEF0123456789ABCDEF";

class InicioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) unsetenv(v);
    autoridade.Start();
    const std::string confianca = programa.pasta.Caminho() + "confianca/";
    std::filesystem::create_directories(confianca);
    std::filesystem::copy_file(CertificadosDeTeste().caPem, confianca + "ca-de-teste.pem");
    cfg.UF = "SP";
    cfg.Ambiente = 1;
    cfg.CaminhoCertificado = CertificadosDeTeste().a1.pfx;
    cfg.Senha = TBytesSeguros(CertificadosDeTeste().senha);
    cfg.IdToken = "1";
    cfg.TokenHomologacao = TBytesSeguros(kCsc);
    cfg.AUTO_INICIAR = false;
    cfg.PastaCertificadosConfiaveis = confianca;
    cfg.TimeOut = 5;
    GravarConfiguracao();
    // The program's schemas folder holds the official schemas.
    std::filesystem::create_directories(programa.pasta.Caminho() + "NFCe/Schemas");
    std::filesystem::create_directory_symlink(NFE_SCHEMAS_DIR,
                                              programa.pasta.Caminho() + "NFCe/Schemas/400");
    GravarEmArquivo(programa.pasta.Caminho() + "servicos.ini",
                    "[NFCe_SP_H]\r\nNfeStatusServico_4.00=" +
                        autoridade.ServiceUrl("NFeStatusServico4") +
                        "\r\nNfeRetAutorizacao_4.00=" +
                        autoridade.ServiceUrl("NFeRetAutorizacao4") + "\r\n");
    DefinirRespondedorDialogos([this](const TDialogo& d) {
      dialogos.push_back(d);
      return resposta;
    });
  }
  void TearDown() override {
    DefinirRespondedorDialogos({});
    FecharAguarde();
    if (versao_) {
      programa.dm.DesconectarVersao();
      TFbAttachment::ApagarBancoDeDados(*versao_);
    }
  }
  // The version database beside the shared one, with one script for it.
  void BancoVersao(int numero, const std::string& script) {
    versao_.emplace();
    versao_->Caminho = programa.pasta.Caminho() + ArquivoVersao;
    versao_->Senha = "tuvorpleb";
    teste::CriarBancoVersao(*versao_);
    TFbAttachment c;
    c.Parametros = *versao_;
    c.Connect();
    TFbTransaction t(c, true);
    TFbQuery q(c, t, "insert into VERSOES values ('NFCE', :V, :S, 1)");
    q.ParamByName("V").SetInt64(numero);
    q.ParamByName("S").SetString(script);
    q.ExecSQL();
  }
  void GravarConfiguracao() {
    GravarConfiguracaoMonitor(ArquivoConfiguracaoMonitor(programa.exe), cfg);
  }
  // The services file with every address a send uses, not the status and
  // receipt ones alone.
  void GravarServicosDoEnvio() {
    GravarEmArquivo(
        programa.pasta.Caminho() + "servicos.ini",
        JoinLines(teste::ServicosDoEnvio({"[NFCe_SP_H]", "NfeStatusServico_4.00=" +
                                                             autoridade.ServiceUrl(
                                                                 "NFeStatusServico4")},
                                         autoridade)) +
            "\r\n");
  }

  // The window as the program creates it, talking to the stand-in, with no
  // pause and no probe beyond this machine.
  // iniciar: as the program starts it, else only created.
  std::unique_ptr<TMainForm> Janela(TDMPrincipal* dm, bool iniciar = false) {
    auto j = std::make_unique<TMainForm>(dm, programa.exe);
    j->Esperar = [](int) {};
    j->InternetCheck->Sonda = [](const std::vector<std::string>&, int, const std::atomic<bool>&) {
      return true;
    };
    j->EncerrarAplicacao = [this] { ++encerramentos; };
    // Before the first look-up of an address, which reads the table once.
    j->VEVuNFCe1->Configuracoes().Arquivos().IniServicos(programa.pasta.Caminho() + "servicos.ini");
    if (iniciar) {
      j->Iniciar();
      EXPECT_EQ(j->Tag, 0);
      QCoreApplication::processEvents();  // the first activation
    } else {
      j->FormCreate();
    }
    return j;
  }
  int TesteRealizado() {
    return static_cast<int>(
        programa.banco.Inteiro("select coalesce(TESTE_REALIZADO, 0) from NFCE_CONFIGURACAO"));
  }
  static std::string Painel(const TMainForm& j) { return j.painelErro->text().toStdString(); }

  teste::TProgramaTeste programa;
  authority::AuthorityServer autoridade;
  TConfiguracaoMonitor cfg;
  std::vector<TDialogo> dialogos;
  bool resposta = true;
  int encerramentos = 0;
  std::optional<TFbParametrosConexao> versao_;
};

// --- the gate --------------------------------------------------------------------

TEST_F(InicioTest, GateNamesTheFirstMissingSettingInOrder) {
  TVEVuNFe c;
  auto& conf = c.Configuracoes();
  conf.Geral().SSLLib(TSSLLib::libWinCrypt);
  conf.Certificados().ArquivoPFX(programa.pasta.Caminho() + "nenhum.pfx");
  conf.Certificados().Senha(CertificadosDeTeste().senha);
  // With the UF empty, an unreadable certificate is not mentioned.
  EXPECT_EQ(FalhaConfiguracaoInicial("", c),
            "Necessário preencher o campo UF da Empresa Emitente (Webservice).");

  // Each certificate problem in its own words.
  const auto falha = [&](const std::string& arquivo, const std::string& senha) {
    conf.Certificados().ArquivoPFX(arquivo);
    conf.Certificados().Senha(senha);
    c.SSL().DescarregarCertificado();
    const std::string texto = FalhaConfiguracaoInicial("SP", c);
    EXPECT_TRUE(EhFalhaCertificado(texto)) << texto;
    return texto;
  };
  const std::string senha = CertificadosDeTeste().senha;
  EXPECT_EQ(falha("", ""), "Erro ao ler certificado: nenhum certificado digital configurado.");
  const std::string nenhum = programa.pasta.Caminho() + "nenhum.pfx";
  EXPECT_EQ(
      falha(nenhum, senha),
      "Erro ao ler certificado: arquivo do certificado digital não encontrado (" + nenhum + ").");
  EXPECT_EQ(falha(CertificadosDeTeste().a1.pfx, "errada"),
            "Erro ao ler certificado: senha do certificado digital incorreta.");
  EXPECT_EQ(falha(CertificadosDeTeste().a1.certPem, senha),
            "Erro ao ler certificado: o arquivo não é um certificado digital PFX válido.");
  const std::string vencido = falha(CertificadosDeTeste().expirado.pfx, senha);
  EXPECT_EQ(vencido, "Verifique a data de validade do certificado: vencido em " +
                         FormatDateTime("dd/mm/yyyy", c.SSL().CertDataVenc()) + ".");

  conf.Certificados().ArquivoPFX(CertificadosDeTeste().a1.pfx);
  conf.Certificados().Senha(senha);
  c.SSL().DescarregarCertificado();
  EXPECT_EQ(FalhaConfiguracaoInicial("SP", c),
            "Necessário preencher o campo código de seguraça do contribuinte(token).");
  conf.Geral().CSC(kCsc);
  EXPECT_EQ(FalhaConfiguracaoInicial("SP", c),
            "Necessário preencher o campo código de seguraça do contribuinte(Id token).");
  conf.Geral().IdCSC("1");
  EXPECT_EQ(FalhaConfiguracaoInicial("SP", c), "");

  // The certificate's last day still passes; the day after does not.
  const TDateTime vencimento = DateOf(c.SSL().CertDataVenc());
  testing::TRelogioFixo relogio(vencimento + 0.99);
  EXPECT_EQ(FalhaConfiguracaoInicial("SP", c), "");
  relogio.Fixar(vencimento + 1);
  EXPECT_EQ(FalhaConfiguracaoInicial("SP", c),
            "Verifique a data de validade do certificado: vencido em " +
                FormatDateTime("dd/mm/yyyy", vencimento) + ".");
  // Nor before its first day: a clock set back, or a certificate issued
  // for later.
  relogio.Fixar(EncodeDate(2001, 1, 1));
  const std::string cedo = FalhaConfiguracaoInicial("SP", c);
  EXPECT_TRUE(
      cedo.starts_with("Verifique a data de validade do certificado: válido somente a partir de "))
      << cedo;
}

TEST_F(InicioTest, ACertificateProblemIsToldOnScreenInTheLogAndOnTheWaitingSale) {
  programa.Nota(5, 0, 0);
  programa.banco.Executar("update NFCE_EMITENTE set CNPJ = '99888777000166' where ID_NFCE = 5");
  cfg.Senha = TBytesSeguros("errada");
  GravarConfiguracao();
  auto j = Janela(&programa.dm);
  for (int vez = 0; vez < 2; ++vez) j->iniciaProcessoEnvio();
  const std::string texto = "Erro ao ler certificado: senha do certificado digital incorreta.";
  EXPECT_EQ(Painel(*j), texto);
  EXPECT_EQ(j->LogTela->text().toStdString(), texto);
  EXPECT_TRUE(j->tsHistorico.Linhas().back().ends_with(texto));
  // Once on the sale, not at every attempt.
  EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE_HISTORICO where ID_NFCE = 5 and "
                                   "DESCRICAO = '" +
                                   texto + "'"),
            1);
  EXPECT_FALSE(j->TimerCheckNovaNFCe->isActive());

  // With the right password sending starts, whatever the issuer of the
  // waiting sale: another company's sale is refused alone when its turn
  // comes, and stops nothing else.
  cfg.Senha = TBytesSeguros(CertificadosDeTeste().senha);
  GravarConfiguracao();
  j->LerConfiguracao();
  j->iniciaProcessoEnvio();
  EXPECT_TRUE(j->TimerCheckNovaNFCe->isActive());
}

TEST_F(InicioTest, TheProductionTestKeepsSendingStoppedThroughItsSettingsReRead) {
  // Settings that start sending by themselves, as a shop's do.
  cfg.AUTO_INICIAR = true;
  GravarConfiguracao();
  programa.banco.Executar("update NFCE_CONFIGURACAO set TESTE_REALIZADO = 1");
  auto j = Janela(&programa.dm);
  j->Tag = 1;
  j->FAmbienteVar = 1;
  programa.banco.Executar("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = 98");
  bool enviando = true;
  std::string aviso;
  DefinirRespondedorDialogos([&](const TDialogo& d) {
    enviando = j->TimerCheckNovaNFCe->isActive();
    aviso = d.Texto;
    return false;
  });
  j->TimerComandoTimer();
  EXPECT_EQ(aviso,
            "Teste de produção não iniciado:\r\n\r\nNenhuma NFC-e de teste na lista do período.");
  EXPECT_FALSE(enviando);
  // The point of sale that wrote 98 gets its verdict.
  EXPECT_EQ(programa.banco.Inteiro("select TESTE_PRODUCAO from NFCE_CONFIGURACAO"), 2);
}

// The window stays on top while the production test runs, so the shop sees
// it and its dialogs, and no longer once the test has ended, however it
// ended: a point-of-sale window must come back in front of it. The compact
// strip is on top by itself, during the test or after it.
TEST_F(InicioTest, TheWindowStaysOnTopOnlyWhileTheProductionTestRuns) {
  GravarServicosDoEnvio();
  programa.banco.Executar("update NFCE_CONFIGURACAO set TESTE_REALIZADO = 1");
  enum class TFaixa { Nunca, Antes, NaPausa };  // when the compact strip is asked for
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    int veredito;
    TFaixa faixa;
  };
  int base = 0;  // fresh numbers for each case: the authority remembers them
  const auto nada = [] {};
  const std::vector<Caso> casos = {
      {"passed", nada, 1, TFaixa::Nunca},
      {"failed at its first step",
       [this] { autoridade.SetFault("NFeAutorizacao4", TFaultKind::Denied110); }, 2, TFaixa::Nunca},
      {"refused by its check of the COD_NF links",
       [&] {
         programa.banco.Executar("update NFCE set COD_NF = 999 where ID = " +
                                 std::to_string(base + 2));
       },
       2, TFaixa::Nunca},
      {"started in the compact strip", nada, 1, TFaixa::Antes},
      // The operator's click on the strip's button during a pause.
      {"the strip asked for while it runs", nada, 1, TFaixa::NaPausa},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    for (const char* t : {"NFCE_HISTORICO", "NFCE_ITEM_IMPOSTO", "NFCE_ITEM", "NFCE_EMITENTE",
                          "NFCE_DESTINATARIO", "NFCE_PAGAMENTO", "NFCE_TOTAL", "NFCE"})
      programa.banco.Executar(std::string("delete from ") + t);
    programa.banco.Executar("update NFCE_CONFIGURACAO set TESTE_PRODUCAO = 0");
    autoridade.ClearFaults();
    base += 10;
    for (int id = base + 1; id <= base + 3; ++id) teste::InserirVenda(programa.banco, {.id = id});
    c.preparar();
    auto j = Janela(&programa.dm);
    j->Tag = 1;
    j->InternetCheck->SetInternet_ATIVA(true);
    j->AtualizaLed();
    j->AplicarFiltroPeriodo(Today(), Today());
    j->show();
    if (c.faixa == TFaixa::Antes) j->btnMinimizarClick();
    // Whether it is on top whenever the test (or a send it makes) pauses or
    // warns.
    std::vector<bool> noTopo;
    const auto olhar = [&] { noTopo.push_back(j->windowFlags() & Qt::WindowStaysOnTopHint); };
    j->Esperar = [&](int) {
      olhar();
      if (c.faixa == TFaixa::NaPausa && !j->ModoCompacto()) j->btnMinimizarClick();
    };
    DefinirRespondedorDialogos([&](const TDialogo&) {
      olhar();
      return false;
    });
    programa.banco.Executar("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = 98");
    j->TimerComandoTimer();

    EXPECT_EQ(programa.banco.Inteiro("select TESTE_PRODUCAO from NFCE_CONFIGURACAO"), c.veredito)
        << [&] {
             std::string t;
             for (const std::string& l : j->tsHistorico.Linhas()) t += l + "\n";
             return t;
           }();
    EXPECT_FALSE(noTopo.empty());
    EXPECT_EQ(std::count(noTopo.begin(), noTopo.end(), false), 0);
    // Left expanded, unless the strip was asked for during the test.
    const bool faixa = c.faixa == TFaixa::NaPausa;
    EXPECT_EQ(j->ModoCompacto(), faixa);
    EXPECT_EQ(static_cast<bool>(j->windowFlags() & Qt::WindowStaysOnTopHint), faixa);
    EXPECT_TRUE(j->isVisible());

    // Commands 5 and 6 afterwards: the strip on top, the whole window not.
    for (const int comando : {5, 6, 5}) {
      programa.banco.Executar("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = " +
                              std::to_string(comando));
      j->TimerComandoTimer();
      EXPECT_EQ(j->ModoCompacto(), comando == 5) << comando;
      EXPECT_EQ(static_cast<bool>(j->windowFlags() & Qt::WindowStaysOnTopHint), comando == 5)
          << comando;
    }
    j->hide();
  }
}

// The production test works its rows with sending stopped, and a pass purges
// them: the lamps lit for its new invoices and its cancellation go out with
// the list emptied.
TEST_F(InicioTest, AfterAPassingProductionTestTheLampsMatchTheEmptyList) {
  GravarServicosDoEnvio();
  programa.banco.Executar("update NFCE_CONFIGURACAO set TESTE_REALIZADO = 1");
  for (int id = 1; id <= 3; ++id) teste::InserirVenda(programa.banco, {.id = id});
  auto j = Janela(&programa.dm);
  j->Tag = 1;
  j->InternetCheck->SetInternet_ATIVA(true);
  j->AtualizaLed();
  j->AplicarFiltroPeriodo(Today(), Today());
  programa.banco.Executar("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = 98");
  j->TimerComandoTimer();

  ASSERT_EQ(programa.banco.Inteiro("select TESTE_PRODUCAO from NFCE_CONFIGURACAO"), 1)
      << [&] {
           std::string t;
           for (const std::string& l : j->tsHistorico.Linhas()) t += l + "\n";
           return t;
         }();
  EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE"), 0);
  EXPECT_EQ(j->Leds, CalcularLeds(TTiposNfce{}, true));
  j->hide();
}

TEST_F(InicioTest, GateFailureWritesThePanelAndLeavesSendingStopped) {
  cfg.UF = "";
  GravarConfiguracao();
  auto j = Janela(&programa.dm);
  j->iniciaProcessoEnvio();
  EXPECT_EQ(Painel(*j), "Necessário preencher o campo UF da Empresa Emitente (Webservice).");
  EXPECT_FALSE(j->TimerCheckNovaNFCe->isActive());
  EXPECT_FALSE(j->ENVIAR_NFCE);
  EXPECT_TRUE(autoridade.Exchanges().empty());
  EXPECT_EQ(TesteRealizado(), 0);
}

// --- the one-time test -----------------------------------------------------------

TEST_F(InicioTest, OneTimeTestMustReachBothServicesBeforeSendingStarts) {
  auto j = Janela(&programa.dm);

  autoridade.SetFault("NFeStatusServico4", authority::TFaultKind::CloseBeforeAnswer);
  j->iniciaProcessoEnvio();
  EXPECT_EQ(Painel(*j).rfind("Erro consulta webservice:", 0), 0u) << Painel(*j);
  EXPECT_FALSE(j->TimerCheckNovaNFCe->isActive());
  EXPECT_EQ(TesteRealizado(), 0);
  EXPECT_FALSE(AguardeVisivel());

  // A paralysed service still answers: only a failed call counts.
  autoridade.ClearFaults();
  autoridade.SetFault("NFeStatusServico4", authority::TFaultKind::Paralyzed108);
  // A receipt query that fails makes the test fail.
  j->ConsultarRecibo = ConsultaReciboIndisponivel;
  j->iniciaProcessoEnvio();
  EXPECT_EQ(Painel(*j),
            "Erro consulta recibo: \rConsulta de recibo não disponível neste programa.");
  EXPECT_EQ(TesteRealizado(), 0);

  std::vector<std::string> recibos;
  j->ConsultarRecibo = [&](const std::string& r) { recibos.push_back(r); };
  j->iniciaProcessoEnvio();
  ASSERT_EQ(recibos.size(), 1u);
  EXPECT_LT(std::stoi(recibos[0]), 99999);
  EXPECT_EQ(TesteRealizado(), 1);
  EXPECT_TRUE(j->TimerCheckNovaNFCe->isActive());
  EXPECT_TRUE(j->ENVIAR_NFCE);
  EXPECT_FALSE(j->btnStartTimer->isEnabled());
  EXPECT_TRUE(j->btnPauseTimer->isEnabled());
  EXPECT_FALSE(AguardeVisivel());

  // Once recorded, starting asks neither service again.
  j->finalizaProcessoEnvio();
  autoridade.ClearExchanges();
  j->ConsultarRecibo = ConsultaReciboIndisponivel;
  j->iniciaProcessoEnvio();
  EXPECT_TRUE(j->TimerCheckNovaNFCe->isActive());
  EXPECT_TRUE(autoridade.Exchanges().empty());
}

TEST_F(InicioTest, StartedWithoutTheAuthorityTheSalesGoOfflineAndSendingResumesWhenItIsBack) {
  GravarServicosDoEnvio();
  cfg.AUTO_INICIAR = true;
  GravarConfiguracao();
  teste::InserirVenda(programa.banco, {.id = 5});
  // The authority out of reach: its address does not answer.
  autoridade.SetFault("*", TFault(TFaultKind::CloseBeforeAnswer));
  bool alcancavel = false;
  auto j = Janela(&programa.dm);
  j->InternetCheck->Sonda = [&](const std::vector<std::string>&, int, const std::atomic<bool>&) {
    return alcancavel;
  };
  j->ConfiguraEventos();  // the automatic start of the first activation
  EXPECT_EQ(TesteRealizado(), 0);
  EXPECT_TRUE(j->AguardandoConexao());
  EXPECT_TRUE(j->TimerCheckNovaNFCe->isActive());

  // Meanwhile the sale follows the rule of a connection lost while running:
  // into contingency after the ticks without internet, then issued offline.
  const auto tick = [&] {
    j->InternetCheck->SetInternet_ATIVA(alcancavel);
    j->ENVIAR_NFCE = true;
    j->TimerCheckNovaNFCeTimer();
  };
  const auto status = [&] {
    return programa.banco.Inteiro("select STATUS_NFCE from NFCE where ID = 5");
  };
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(status(), 5);
  tick();
  EXPECT_EQ(status(), 6);
  EXPECT_TRUE(j->TimerCheckNovaNFCe->isActive());
  EXPECT_EQ(TesteRealizado(), 0);

  // The connection is back: the internet monitor's report runs the test,
  // and the next tick sends the offline invoice.
  autoridade.ClearFaults();
  alcancavel = true;
  j->InternetCheck->SetInternet_ATIVA(true);
  j->InternetCheck->OnCheckInternet(*j->InternetCheck);
  EXPECT_EQ(TesteRealizado(), 1);
  EXPECT_FALSE(j->AguardandoConexao());
  for (int i = 0; i < 3 && status() != 10 && status() != 14; ++i) tick();
  EXPECT_TRUE(status() == 10 || status() == 14) << status();

  // A test that fails with the authority in reach is no connection problem:
  // sending stays stopped.
  programa.banco.Executar("update NFCE_CONFIGURACAO set TESTE_REALIZADO = null");
  autoridade.SetFault("*", TFault(TFaultKind::CloseBeforeAnswer));
  j->finalizaProcessoEnvio();
  j->iniciaProcessoEnvio();
  EXPECT_FALSE(j->AguardandoConexao());
  EXPECT_FALSE(j->TimerCheckNovaNFCe->isActive());
}

TEST_F(InicioTest, OneTimeTestQueriesAReceiptThroughTheComponent) {
  auto j = Janela(&programa.dm);
  autoridade.SetFault("NFeStatusServico4", authority::TFaultKind::Paralyzed108);
  j->iniciaProcessoEnvio();
  bool consultouRecibo = false;
  for (const auto& troca : autoridade.Exchanges())
    consultouRecibo = consultouRecibo || troca.service == "NFeRetAutorizacao4";
  EXPECT_TRUE(consultouRecibo);
  EXPECT_EQ(TesteRealizado(), 1) << Painel(*j);
}

TEST_F(InicioTest, DiagnosticReportListsEveryCheckWithItsDetail) {
  auto j = Janela(&programa.dm);
  std::vector<std::string> mostrados;
  j->MostrarMensagem = [&](const std::string& t) { mostrados.push_back(t); };
  j->ComInternet = true;
  j->ConsultarRecibo = ConsultaReciboIndisponivel;
  EXPECT_FALSE(j->realizaTestesFalhas());
  ASSERT_EQ(mostrados.size(), 1u);
  const std::string validade = FormatDateTime("dd/mm/yyyy", j->VEVuNFCe1->SSL().CertDataVenc());
  EXPECT_EQ(mostrados[0],
            "Internet OK...\rSEFAZ OK... Certificado (validade : " + validade +
                ") OK... \rConsulta Falhou... ID token(CSC) preenchido OK... Código de seguração "
                "do contribuinte(CSC) preenchido OK... \r\rErro consulta recibo: \rConsulta de "
                "recibo não disponível neste programa.");
  EXPECT_FALSE(AguardeVisivel());
}

// --- start-up --------------------------------------------------------------------

TEST_F(InicioTest, StartUpWithADatabaseResetsTheCommandUpgradesAndHidesToTheTray) {
  programa.banco.Executar("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = 5, VERSAO = 0");
  BancoVersao(4, "CREATE TABLE T4 (X INTEGER);");
  auto j = Janela(&programa.dm, true);
  EXPECT_EQ(programa.banco.Inteiro("select COMANDO_EXECUTAR from NFCE_CONFIGURACAO"), 0);
  EXPECT_EQ(j->Tag, 1);
  EXPECT_EQ(j->windowTitle().toStdString(),
            "Vantrel Informática - Morvanto - " + programa.dm.Versao);
  EXPECT_EQ(programa.banco.Inteiro("select VERSAO from NFCE_CONFIGURACAO"), 4);
  EXPECT_EQ(j->isVisible(), j->trayIcone == nullptr);  // in the tray, when there is one
  EXPECT_FALSE(j->TimerCheckNovaNFCe->isActive());     // AUTO_INICIAR is off
  EXPECT_TRUE(dialogos.empty());
}

// A login that starts the program before the desktop's tray: the window stays
// on screen until a tray comes, then the icon goes there and, so soon after
// the start, the window too; a tray that goes away gives the window back.
TEST_F(InicioTest, ATrayThatComesAfterTheStartGetsTheIconAndTheWindow) {
  if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a tray";
  const TDateTime inicio = EncodeDateTime(2026, 3, 14, 8, 0, 0, 0);
  const auto segundos = [](int s) { return s / 86400.0; };
  testing::TRelogioFixo relogio(inicio);
  auto j = Janela(&programa.dm, true);
  ASSERT_EQ(j->Tag, 1);
  ASSERT_EQ(j->trayIcone, nullptr);
  EXPECT_TRUE(j->isVisible());
  bool temBandeja = false;
  TBandeja& bandeja = *j->Bandeja;
  bandeja.TemBandeja = [&] { return temBandeja; };
  QTimer& verificacao = *bandeja.TimerVerificacao();
  EXPECT_TRUE(verificacao.isActive());

  relogio.Fixar(inicio + segundos(5));
  bandeja.VerificarBandeja();
  EXPECT_TRUE(j->isVisible());
  EXPECT_FALSE(bandeja.Icone()->isVisible());
  EXPECT_EQ(verificacao.interval(), TBandeja::kIntervaloInicialMs);

  relogio.Fixar(inicio + segundos(25));
  temBandeja = true;
  bandeja.VerificarBandeja();
  EXPECT_EQ(j->trayIcone, bandeja.Icone());
  EXPECT_TRUE(bandeja.Icone()->isVisible());
  EXPECT_FALSE(j->isVisible());

  temBandeja = false;
  bandeja.VerificarBandeja();
  EXPECT_EQ(j->trayIcone, nullptr);
  EXPECT_TRUE(j->isVisible());

  // Past the first minutes it asks once a minute, and a tray that comes then
  // leaves the window where the operator has it.
  relogio.Fixar(inicio + segundos(180));
  bandeja.VerificarBandeja();
  EXPECT_EQ(verificacao.interval(), TBandeja::kIntervaloMs);
  temBandeja = true;
  bandeja.VerificarBandeja();
  EXPECT_TRUE(bandeja.Icone()->isVisible());
  EXPECT_TRUE(j->isVisible());
  j->Tag = 10;
}

TEST_F(InicioTest, StartUpWithoutADatabaseGoesOn) {
  teste::TPastaTemporaria outra;
  const std::string exe = outra.Caminho() + "Quelvane";
  GravarEmArquivo(exe, "");
  GravarEmArquivo(outra.Caminho() + "BancoDados.ini",
                  "[Quelvane]\r\nServidor=0\r\nArquivo=" + outra.Caminho() + "nenhum.fdb\r\n");
  TDMPrincipal dm(exe);
  dm.DataModuleCreate();
  ASSERT_FALSE(dm.ib_Conexao.Connected());
  cfg.AUTO_INICIAR = true;
  GravarConfiguracao();
  auto j = Janela(&dm, true);
  EXPECT_EQ(j->Tag, 1);
  // The one-time test cannot be recorded without the database.
  j->ConsultarRecibo = [](const std::string&) {};
  j->iniciaProcessoEnvio();
  EXPECT_EQ(Painel(*j), "Erro ao tentar atualizar variavel de controle do teste(1).");
  EXPECT_FALSE(j->TimerCheckNovaNFCe->isActive());
}

// A send tick stops sending as it begins and starts it again as it ends: the
// tray shows where a tick ends, not the flip within each second.
TEST_F(InicioTest, TheTrayShowsWhereATickEndsNotTheFlipWithin) {
  programa.banco.Executar("update NFCE_CONFIGURACAO set TESTE_REALIZADO = 1");
  auto j = Janela(&programa.dm);
  ASSERT_NE(j->Bandeja, nullptr);
  j->InternetCheck->SetInternet_ATIVA(true);
  j->iniciaProcessoEnvio();
  j->AtualizaLed();
  ASSERT_EQ(j->Bandeja->Situacao(), TSituacaoBandeja::Enviando);
  const int mudancas = j->Bandeja->Mudancas();
  for (int tick = 0; tick < 3; ++tick) {
    j->TimerCheckNovaNFCeTimer();
    j->TimerComandoTimer();
  }
  EXPECT_TRUE(j->EnvioAtivo());
  EXPECT_EQ(j->Bandeja->Mudancas(), mudancas);

  // The point of sale's stop: the tick ends with sending stopped.
  programa.banco.Executar("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = 1");
  j->TimerComandoTimer();
  EXPECT_FALSE(j->EnvioAtivo());
  EXPECT_EQ(j->Bandeja->Situacao(), TSituacaoBandeja::Parado);
  EXPECT_EQ(j->Bandeja->Dica(), "Morvanto - 4.00\nEnvio das NFC-e: parado");
}

// The buttons show whether sending is switched on, not the pause within each
// send tick; "Parar" pressed during a tick stops sending for good.
TEST_F(InicioTest, TheButtonsShowTheStateOfSendingNotTheStepsOfATick) {
  programa.banco.Executar("update NFCE_CONFIGURACAO set TESTE_REALIZADO = 1");
  auto j = Janela(&programa.dm);
  j->show();
  j->InternetCheck->SetInternet_ATIVA(true);
  j->iniciaProcessoEnvio();
  ASSERT_TRUE(j->TimerCheckNovaNFCe->isActive());
  QAction* ativar = j->btnStartTimer;
  QAction* parar = j->btnPauseTimer;
  // What the buttons show at each pause of the heartbeat, inside the ticks.
  std::vector<std::pair<bool, bool>> vistos;
  j->Esperar = [&](int) { vistos.emplace_back(ativar->isEnabled(), parar->isEnabled()); };
  int mudancas = 0;
  QObject::connect(ativar, &QAction::enabledChanged, [&] { ++mudancas; });
  for (int tick = 0; tick < 3; ++tick) j->TimerCheckNovaNFCeTimer();
  ASSERT_FALSE(vistos.empty());
  for (const auto& [a, p] : vistos) EXPECT_TRUE(!a && p);
  EXPECT_EQ(mudancas, 0);
  EXPECT_TRUE(j->TimerCheckNovaNFCe->isActive());
  EXPECT_TRUE(j->EnvioAtivo());

  // "Parar" pressed while a tick runs, or its older handler called: shown at
  // once, and the tick's end leaves sending stopped. "Ativar"'s older
  // handler starts it again.
  const std::pair<const char*, std::function<void()>> paradas[] = {
      {"Parar", [&] { parar->trigger(); }}, {"btnPauseTimer2Click", [&] { j->btnPauseTimer2Click(); }}};
  for (const auto& [nome, parada] : paradas) {
    SCOPED_TRACE(nome);
    j->Esperar = [&](int) {
      if (parar->isEnabled()) parada();
      vistos.emplace_back(ativar->isEnabled(), parar->isEnabled());
    };
    vistos.clear();
    j->TimerCheckNovaNFCeTimer();
    ASSERT_FALSE(vistos.empty());
    EXPECT_TRUE(vistos.back().first && !vistos.back().second);
    EXPECT_FALSE(j->TimerCheckNovaNFCe->isActive());
    EXPECT_FALSE(j->ENVIAR_NFCE);
    EXPECT_TRUE(ativar->isEnabled());
    EXPECT_FALSE(parar->isEnabled());
    EXPECT_FALSE(j->EnvioAtivo());
    j->Esperar = [](int) {};
    j->btnStartTimer1Click();
    ASSERT_TRUE(j->TimerCheckNovaNFCe->isActive());
  }

  // "Ativar" starts it again; a tick whose checks then fail ends stopped.
  j->finalizaProcessoEnvio();
  ativar->trigger();
  ASSERT_TRUE(j->TimerCheckNovaNFCe->isActive());
  cfg.UF = "";
  GravarConfiguracao();
  j->LerConfiguracao();
  j->TimerCheckNovaNFCeTimer();
  EXPECT_FALSE(j->TimerCheckNovaNFCe->isActive());
  EXPECT_TRUE(ativar->isEnabled());
  EXPECT_FALSE(parar->isEnabled());
  j->hide();
}

// --- closing ---------------------------------------------------------------------

TEST_F(InicioTest, ClosingAsksAndNoKeepsSendingOn) {
  programa.banco.Executar("update NFCE_CONFIGURACAO set TESTE_REALIZADO = 1");
  auto j = Janela(&programa.dm);
  j->iniciaProcessoEnvio();
  ASSERT_TRUE(j->TimerCheckNovaNFCe->isActive());
  resposta = false;
  EXPECT_FALSE(j->close());
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Titulo, "CONFIRMAÇÃO");
  EXPECT_EQ(dialogos[0].Texto,
            "Confirma o Fechamento do Programa de Envio da NFCe?\r\n\r\n(Finalizando o programa "
            "voce deixará de enviar suas Notas Fiscais Consumidor ao SEFAZ.)");
  EXPECT_TRUE(j->TimerCheckNovaNFCe->isActive());
  EXPECT_NE(j->Tag, 10);
  EXPECT_EQ(encerramentos, 0);
}

TEST_F(InicioTest, ClosingWhileATickRunsIsRefusedAndSendingStaysStopped) {
  programa.banco.Executar("update NFCE_CONFIGURACAO set TESTE_REALIZADO = 1");
  auto j = Janela(&programa.dm);
  j->iniciaProcessoEnvio();
  j->VerificandoNFCe = true;
  EXPECT_FALSE(j->close());
  ASSERT_EQ(dialogos.size(), 2u);
  EXPECT_EQ(dialogos[1].Titulo, "INFORMAÇÃO");
  EXPECT_EQ(dialogos[1].Texto, "Favor parar o envio da NFC-e para finalizar o programa.");
  EXPECT_FALSE(j->TimerCheckNovaNFCe->isActive());
  EXPECT_FALSE(j->ENVIAR_NFCE);
  EXPECT_NE(j->Tag, 10);
  EXPECT_TRUE(programa.dm.ib_Conexao.Connected());
}

TEST_F(InicioTest, ClosingWithAbortarAsksNothingAndShutsDown) {
  auto j = Janela(&programa.dm);
  j->Abortar = true;
  EXPECT_TRUE(j->close());
  EXPECT_TRUE(dialogos.empty());
  EXPECT_EQ(j->Tag, 10);
  EXPECT_FALSE(programa.dm.ib_Conexao.Connected());
  ASSERT_TRUE(j->InternetCheck);  // stopped; the window frees it
  EXPECT_FALSE(j->InternetCheck->Ativar());
  EXPECT_EQ(encerramentos, 1);
  // Timers and the switch do nothing once closing has begun.
  j->iniciaProcessoEnvio();
  EXPECT_FALSE(j->TimerCheckNovaNFCe->isActive());
}

TEST_F(InicioTest, UpgradeThatMustCloseTheProgramClosesWithoutAsking) {
  BancoVersao(1, "CREATE TABLEX");
  auto j = Janela(&programa.dm, true);
  QCoreApplication::processEvents();  // the close it asked for
  ASSERT_EQ(dialogos.size(), 2u);
  EXPECT_EQ(dialogos[0].Tipo, TTipoDialogo::Erro);
  EXPECT_EQ(dialogos[0].Titulo, j->windowTitle().toStdString());
  EXPECT_EQ(j->Tag, 10);
  EXPECT_EQ(encerramentos, 1);
}

TEST_F(InicioTest, UpgradeThatCannotGrantIsShownAndEndsTheActivation) {
  BancoVersao(1, "CREATE TABLE T1 (X INTEGER);");
  {  // a version database without its table
    TFbAttachment c;
    c.Parametros = *versao_;
    c.Connect();
    TFbTransaction t(c, true);
    TFbQuery q(c, t, "drop table VERSOES");
    q.ExecSQL();
  }
  auto j = Janela(&programa.dm, true);
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Tipo, TTipoDialogo::Erro);
  EXPECT_NE(dialogos[0].Texto.find("VERSOES"), std::string::npos) << dialogos[0].Texto;
  EXPECT_EQ(j->Tag, 1);
  EXPECT_TRUE(j->isVisible());  // the activation ended before hiding to the tray
}

TEST_F(InicioTest, CertificateSummaryGoesToTheLog) {
  auto j = Janela(&programa.dm);
  ASSERT_TRUE(j->VerificarCertificado());
  EXPECT_EQ(j->DadosCertificado.CNPJ, CertificadosDeTeste().cnpj);
  EXPECT_GT(j->DadosCertificado.DataValidade, Now());
  const auto& linhas = j->tsHistorico.Linhas();
  bool achou = false;
  for (const std::string& l : linhas)
    achou |= l.find("*** INFORMAÇÕES SOBRE O CERTIFICADO ***") != std::string::npos;
  EXPECT_TRUE(achou);

  cfg.CaminhoCertificado = programa.pasta.Caminho() + "nenhum.pfx";
  GravarConfiguracao();
  j->Inicializacao();
  EXPECT_FALSE(j->VerificarCertificado());
  EXPECT_TRUE(j->DadosCertificado.CNPJ.empty());
}

}  // namespace
}  // namespace nfe
