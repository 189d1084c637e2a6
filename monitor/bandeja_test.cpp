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
            "Morvanto - 4.00\nEnvio das NFC-e: parado\nSem conexão com a internet\n"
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

// The network is up but the authority's address does not answer: the prescribed
// texts stay, and the status line, the log and the tooltip say which address
// and how.
TEST_F(BandejaJanelaTest, AnUnreachableAuthorityIsToldWithItsAddressAndHow) {
  TMainForm janela(&programa.dm, programa.exe);
  janela.Tag = 1;
  const testing::TPortaFechada fechada;
  const std::string endereco = "127.0.0.1:" + std::to_string(fechada.porta);
  janela.InternetCheck->DefinirSitesTeste({endereco});
  const auto verificar = [&] {
    janela.InternetCheck->TimerOnTimer();  // starts a probe
    janela.InternetCheck->AguardarVerificacao();
    janela.InternetCheck->TimerOnTimer();  // takes its outcome over
    janela.AtualizaLed();
  };
  verificar();
  const std::string motivo = "Rede conectada, mas " + endereco + " recusou a conexão.";
  EXPECT_FALSE(janela.ComInternet);
  EXPECT_EQ(janela.LogTela->text().toStdString(), motivo);
  EXPECT_EQ(janela.Bandeja->Situacao(), TSituacaoBandeja::SemInternet);
  EXPECT_EQ(janela.Bandeja->Dica(),
            "Morvanto - 4.00\nEnvio das NFC-e: parado\nSem conexão com a internet\n" + motivo);
  // The prescribed panel text stays as it is.
  janela.ShowPopUp(" <<<< E R R O >>>>", "Computador Sem Conexão Com Internet", 1, 1);
  EXPECT_EQ(janela.painelErro->text().toStdString(),
            "<  <<<< E R R O >>>> > Computador Sem Conexão Com Internet");
  // A tick's lines pass over the status line; where they stop, the reason
  // stands again, and the log has it once.
  janela.ShowLogTela("Checagem no Timer interno...");
  verificar();
  EXPECT_EQ(janela.LogTela->text().toStdString(), motivo);
  const auto& linhas = janela.tsHistorico.Linhas();
  EXPECT_EQ(std::count_if(linhas.begin(), linhas.end(),
                          [&](const std::string& l) { return l.ends_with(" : " + motivo); }),
            1);
  janela.show();
  EXPECT_TRUE(
      teste::GuardarImagem(*janela.pnlStatus, programa.pasta.Caminho(), "sefaz_inacessivel.png"));

  // The address answers again: no reason is left anywhere.
  ASSERT_EQ(listen(fechada.fd, 1), 0);
  verificar();
  EXPECT_TRUE(janela.ComInternet);
  EXPECT_EQ(janela.Bandeja->Dica().find("Rede conectada"), std::string::npos);

  // The address takes connections but the authority's handshake fails: the
  // probe cannot see it, the last call that could not leave tells it.
  ASSERT_TRUE(janela.Envio);
  janela.Envio->AutoridadeInalcancavel = true;
  janela.Envio->MotivoSemConexao =
      "Erro ao consultar o status do serviço\r\nErro Interno: 12045\r\nErro HTTP: 0\r\n"
      "URL: https://nfce.fazenda.sp.gov.br/ws/NFeStatusServico4.asmx\r\n"
      "Erro: 12045 - certificado do servidor não confiável: emitido por autoridade desconhecida";
  janela.AtualizaLed();
  const std::string tls =
      "Rede conectada, mas a SEFAZ em nfce.fazenda.sp.gov.br não foi alcançada: 12045 - "
      "certificado do servidor não confiável: emitido por autoridade desconhecida.";
  EXPECT_TRUE(janela.ComInternet);
  // The status line elides what does not fit; the tooltip and the log hold it whole.
  EXPECT_TRUE(janela.LogTela->text().toStdString().starts_with(tls.substr(0, 80)))
      << janela.LogTela->text().toStdString();
  EXPECT_EQ(janela.Bandeja->Situacao(), TSituacaoBandeja::SemInternet);
  EXPECT_TRUE(
      janela.Bandeja->Dica().starts_with("Morvanto - 4.00\nEnvio das NFC-e: parado\n" + tls + "\n"))
      << janela.Bandeja->Dica();
  EXPECT_TRUE(linhas.back().ends_with(" : " + tls)) << linhas.back();
  // Reached again: gone.
  janela.Envio->AutoridadeInalcancavel = false;
  janela.Envio->MotivoSemConexao.clear();
  janela.AtualizaLed();
  EXPECT_EQ(janela.Bandeja->Dica().find("Rede conectada"), std::string::npos);
  EXPECT_NE(janela.Bandeja->Situacao(), TSituacaoBandeja::SemInternet);
  janela.Tag = 10;
}

}  // namespace
}  // namespace nfe
