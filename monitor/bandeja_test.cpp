#include "monitor/bandeja.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSystemTrayIcon>
#include <algorithm>
#include <optional>

#include "database/fb_error.h"
#include "database/please_wait.h"
#include "monitor/janela_aguarde.h"
#include "monitor/main_form.h"
#include "monitor/testing/geometria_teste.h"
#include "monitor/testing/programa_teste.h"
#include "platform/date_time.h"
#include "platform/ui_hooks.h"
#include "security/testing/porta_loopback.h"

namespace nfe {
namespace {

TEST(BandejaTest, TheMostUrgentStateMarksTheIcon) {
  struct Caso {
    TEstadoBandeja estado;
    TSituacaoBandeja situacao;
  } casos[] = {
      {{true, true, "", true, ""}, TSituacaoBandeja::Enviando},
      {{false, true, "", true, ""}, TSituacaoBandeja::Parado},
      // A cleared error leaves only its frame in the panel.
      {{true, true, "<  > ", true, ""}, TSituacaoBandeja::Enviando},
      {{false, true, "Erro ao ler certificado.", true, ""}, TSituacaoBandeja::Erro},
      {{true, true, "< Rejeição > 539 - Duplicidade de NF-e", true, ""}, TSituacaoBandeja::Erro},
      // Offline the invoices go on in contingency: that is what the shop
      // must know first.
      {{true, false, "< ERRO > Computador Sem Conexão Com Internet", true, ""},
       TSituacaoBandeja::SemInternet},
      {{false, false, "", true, ""}, TSituacaoBandeja::SemInternet},
      // Without its database nothing is sent or recorded at all.
      {{true, false, "", false, ""}, TSituacaoBandeja::Erro},
  };
  for (const Caso& c : casos) EXPECT_EQ(SituacaoBandeja(c.estado), c.situacao) << c.estado.Erro;

  // Each situation has an icon of its own.
  const auto imagem = [](TSituacaoBandeja s) { return IconeBandeja(s).pixmap(32).toImage(); };
  EXPECT_NE(imagem(TSituacaoBandeja::Enviando), imagem(TSituacaoBandeja::Parado));
  EXPECT_NE(imagem(TSituacaoBandeja::Erro), imagem(TSituacaoBandeja::SemInternet));
  EXPECT_NE(imagem(TSituacaoBandeja::Erro), imagem(TSituacaoBandeja::Enviando));
  EXPECT_FALSE(IconePrograma().pixmap(48).isNull());
}

class BandejaJanelaTest : public teste::TTesteDaJanela {};

// The tray repeats what the window shows, through the window's own routines.
TEST_F(BandejaJanelaTest, TooltipAndIconFollowTheWindowAndAClickBringsItBack) {
  TMainForm janela(&programa.dm, programa.exe);
  janela.Tag = 1;
  ASSERT_NE(janela.Bandeja, nullptr);
  QSystemTrayIcon* icone = janela.Bandeja->Icone();
  const auto dica = [&] { return icone->toolTip().toStdString(); };

  janela.InternetCheck->SetInternet_ATIVA(true);
  janela.AtualizaLed();
  EXPECT_EQ(janela.Bandeja->Situacao(), TSituacaoBandeja::Parado);
  EXPECT_EQ(dica(), "Morvanto - 4.00\nEnvio das NFC-e: parado");
  const qint64 iconeParado = icone->icon().cacheKey();

  // Sending switched on as the start does it.
  janela.btnStartTimer->setEnabled(false);
  janela.btnPauseTimer->setEnabled(true);
  EXPECT_EQ(janela.Bandeja->Situacao(), TSituacaoBandeja::Enviando);
  EXPECT_EQ(dica(), "Morvanto - 4.00\nEnvio das NFC-e: ativo");
  EXPECT_NE(icone->icon().cacheKey(), iconeParado);

  // An error in the panel, then cleared: the tooltip keeps it with its time.
  SetClock([] { return EncodeDateTime(2026, 3, 14, 9, 26, 53, 0); });
  janela.ShowPopUp("Rejeição", "539 - Duplicidade de NF-e", 0, 1);
  EXPECT_EQ(janela.Bandeja->Situacao(), TSituacaoBandeja::Erro);
  const std::string comErro =
      "Morvanto - 4.00\nEnvio das NFC-e: ativo\nÚltimo erro (14/03/2026 09:26:53): < Rejeição > "
      "539 - Duplicidade de NF-e";
  EXPECT_EQ(dica(), comErro);
  SetClock([] { return EncodeDateTime(2026, 3, 14, 9, 30, 0, 0); });
  janela.ShowPopUp("", "", 0, 0);
  EXPECT_EQ(janela.Bandeja->Situacao(), TSituacaoBandeja::Enviando);
  EXPECT_EQ(dica(), comErro);

  // Offline, and an error the start's gate writes straight into the panel:
  // the next internet check brings both.
  janela.InternetCheck->SetInternet_ATIVA(false);
  janela.finalizaProcessoEnvio();
  janela.iniciaProcessoEnvio();  // no state configured: refused
  ASSERT_FALSE(janela.painelErro->text().isEmpty());
  janela.AtualizaLed();
  EXPECT_EQ(janela.Bandeja->Situacao(), TSituacaoBandeja::SemInternet);
  EXPECT_EQ(dica(),
            "Morvanto - 4.00\nEnvio das NFC-e: parado\nComputador Sem Conexão Com Internet\n"
            "Último erro (14/03/2026 09:30:00): " +
                janela.painelErro->text().toStdString());
  SetClock({});

  // One click on the icon brings the hidden window back.
  janela.hide();
  emit icone->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(janela.isVisible());
  janela.Tag = 10;
}

// A lost database connection turns the tray to an error, and it stays so
// while the message waits for the operator, whatever the ticks clear.
TEST_F(BandejaJanelaTest, ALostDatabaseShowsInTheTrayAndStopsSending) {
  TMainForm janela(&programa.dm, programa.exe);
  janela.Tag = 1;
  janela.InternetCheck->SetInternet_ATIVA(true);
  janela.AtualizaLed();
  janela.btnStartTimer->setEnabled(false);
  janela.btnPauseTimer->setEnabled(true);
  ASSERT_EQ(janela.Bandeja->Situacao(), TSituacaoBandeja::Enviando);

  std::optional<TSituacaoBandeja> situacao;
  std::string dica;
  programa.dm.MostrarErro = [&](const std::string&) {
    situacao = janela.Bandeja->Situacao();
    dica = janela.Bandeja->Dica();
  };
  programa.dm.PerguntarSimNao = [](const std::string&) { return false; };
  programa.dm.EncerrarProcesso = [](int) {};
  programa.dm.ib_ConexaoError(
      EFbError({isc_lost_db_connection_code}, "connection lost to database", ""));
  ASSERT_TRUE(situacao);
  EXPECT_EQ(*situacao, TSituacaoBandeja::Erro);
  EXPECT_NE(dica.find("Envio das NFC-e: parado\nSem conexão com o banco de dados\n"),
            std::string::npos)
      << dica;
  EXPECT_NE(dica.find("Perda de conexão ao banco de dados Principal. Será necessário"),
            std::string::npos)
      << dica;
  EXPECT_FALSE(janela.EnvioAtivo());
  janela.ShowPopUp("", "", 0, 0);  // a tick clears the panel
  EXPECT_EQ(janela.Bandeja->Situacao(), TSituacaoBandeja::Erro);
  janela.Tag = 10;
}

// The network is up but the authority cannot be reached: whatever the cause,
// it is shown the same way. The orange cross, the lamp red, the no-connection
// notice, and the address with its port and the cause in Portuguese on the
// status line and in the tooltip, the latest cause as the last error; the log
// has the transport's whole text.
TEST_F(BandejaJanelaTest, AnUnreachableAuthorityIsToldTheSameWayWhateverTheCause) {
  TMainForm janela(&programa.dm, programa.exe);
  janela.Tag = 1;
  janela.show();
  const auto& linhas = janela.tsHistorico.Linhas();
  int minuto = 0;
  const auto conferir = [&](const std::string& motivo, const std::string& doTransporte) {
    const std::string hora = "14/03/2026 10:" + std::string(minuto < 10 ? "0" : "") +
                             std::to_string(minuto) + ":00";
    EXPECT_EQ(janela.LogTela->text().toStdString(), motivo);
    EXPECT_FALSE(janela.Leds.Internet);
    EXPECT_TRUE(janela.LedInternet->styleSheet().contains("#FF0000"));
    EXPECT_EQ(janela.Bandeja->Situacao(), TSituacaoBandeja::SemInternet);
    EXPECT_EQ(janela.Bandeja->Dica(),
              "Morvanto - 4.00\nEnvio das NFC-e: parado\nComputador Sem Conexão Com Internet\n" +
                  motivo + "\nÚltimo erro (" + hora + "): " + motivo);
    EXPECT_NE(janela.painelErro->text().toStdString().find("Computador Sem Conexão Com Internet"),
              std::string::npos);
    // Told once, with the transport's own text (English included) only there.
    EXPECT_EQ(std::count_if(linhas.begin(), linhas.end(),
                            [&](const std::string& l) {
                              return l.find(" : " + motivo) != std::string::npos;
                            }),
              1);
    if (!doTransporte.empty()) {
      EXPECT_NE(linhas.back().find(doTransporte), std::string::npos);
    }
  };

  // The address refuses the connection: the probe tells it.
  const testing::TPortaFechada fechada;
  const std::string endereco = "127.0.0.1:" + std::to_string(fechada.porta);
  janela.InternetCheck->DefinirSitesTeste({endereco});
  SetClock([&] { return EncodeDateTime(2026, 3, 14, 10, static_cast<uint16_t>(minuto), 0, 0); });
  janela.InternetCheck->TimerOnTimer();  // starts a probe
  janela.InternetCheck->AguardarVerificacao();
  janela.InternetCheck->TimerOnTimer();  // takes its outcome over
  janela.AtualizaLed();
  EXPECT_FALSE(janela.ComInternet);
  conferir("Rede conectada, mas " + endereco + " recusou a conexão.", "");
  // A tick's lines pass over the status line; where they stop, the reason
  // stands again.
  janela.ShowLogTela("Checagem no Timer interno...");
  janela.AtualizaLed();
  conferir("Rede conectada, mas " + endereco + " recusou a conexão.", "");

  // The port answers, but the calls cannot connect behind it: the last call
  // that could not leave tells how, through the transport's code.
  ASSERT_EQ(listen(fechada.fd, 1), 0);
  janela.InternetCheck->SetInternet_ATIVA(true);
  ASSERT_TRUE(janela.Envio);
  const std::string url = "URL: https://nfce.fazenda.sp.gov.br:8443/ws/NFeStatusServico4.asmx";
  struct Caso {
    int codigo;
    std::string doTransporte, causa;
  } casos[] = {
      {12045,
       "certificado do servidor não confiável: emitido por autoridade desconhecida (unable to "
       "get local issuer certificate)",
       ": certificado de emissor desconhecido"},
      {12037, "certificado do servidor não confiável: fora da validade (certificate has expired)",
       ": certificado fora da validade"},
      {12157, "Erro relacionado ao Canal Seguro (alerta TLS: handshake failure)",
       ": falha na conexão segura"},
      {12002, "TimeOut de Requisição", " não respondeu a tempo"},
      {12029, "Conexão com o Servidor falhou", " não aceitou a conexão"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    ++minuto;
    janela.Envio->AutoridadeInalcancavel = true;
    janela.Envio->MotivoSemConexao = "Erro ao consultar o status do serviço\r\nErro Interno: " +
                                     std::to_string(c.codigo) + "\r\nErro HTTP: 0\r\n" + url +
                                     "\r\nErro: " + std::to_string(c.codigo) + " - " +
                                     c.doTransporte;
    janela.AtualizaLed();
    EXPECT_TRUE(janela.ComInternet);  // what the ticks decide by is left as it is
    conferir("Rede conectada, mas nfce.fazenda.sp.gov.br:8443" + c.causa + " (" +
                 std::to_string(c.codigo) + ").",
             c.doTransporte);
  }
  EXPECT_TRUE(
      teste::GuardarImagem(*janela.pnlStatus, programa.pasta.Caminho(), "sefaz_inacessivel.png"));

  // Reached again: no reason is left, the lamp green.
  janela.Envio->AutoridadeInalcancavel = false;
  janela.Envio->MotivoSemConexao.clear();
  janela.AtualizaLed();
  EXPECT_NE(janela.Bandeja->Dica().find("\nÚltimo erro (14/03/2026 10:05:00): Rede conectada, "
                                       "mas nfce.fazenda.sp.gov.br:8443 não aceitou a conexão "
                                       "(12029)."),
            std::string::npos)
      << janela.Bandeja->Dica();
  EXPECT_EQ(janela.Bandeja->Dica().find("Computador Sem Conexão"), std::string::npos);
  EXPECT_TRUE(janela.Leds.Internet);
  EXPECT_NE(janela.Bandeja->Situacao(), TSituacaoBandeja::SemInternet);
  SetClock({});
  janela.Tag = 10;
}

// Until the first probe has answered, nothing has failed: the tray stays
// neutral and records no last error, through the start and its first ticks.
TEST_F(BandejaJanelaTest, NoFailureIsRecordedBeforeTheFirstProbeAnswers) {
  TMainForm janela(&programa.dm, programa.exe);
  janela.Tag = 1;
  janela.AtualizaLed();
  ASSERT_FALSE(janela.InternetCheck->Respondeu());
  ASSERT_FALSE(janela.ComInternet);  // what the ticks go by: not known to be there
  EXPECT_EQ(janela.Bandeja->Situacao(), TSituacaoBandeja::Parado);
  EXPECT_EQ(janela.Bandeja->Dica(), "Morvanto - 4.00\nEnvio das NFC-e: parado");
  // A send tick meanwhile gives no no-internet notice.
  janela.Agendador.CheckNovaNFCeTimer();
  EXPECT_EQ(janela.painelErro->text().toStdString().find("Sem Conexão"), std::string::npos);
  EXPECT_EQ(janela.Bandeja->Dica().find("Sem Conexão"), std::string::npos);
  EXPECT_NE(janela.Bandeja->Situacao(), TSituacaoBandeja::SemInternet);

  // The probe answers that there is none: now it is told.
  janela.InternetCheck->SetInternet_ATIVA(false);
  janela.Agendador.CheckNovaNFCeTimer();
  EXPECT_EQ(janela.Bandeja->Situacao(), TSituacaoBandeja::SemInternet);
  EXPECT_NE(janela.Bandeja->Dica().find("Computador Sem Conexão Com Internet"), std::string::npos);
  janela.Tag = 10;
}

}  // namespace
}  // namespace nfe
