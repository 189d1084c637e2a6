#include "monitor/bandeja.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSystemTrayIcon>

#include "database/please_wait.h"
#include "monitor/janela_aguarde.h"
#include "monitor/main_form.h"
#include "monitor/testing/programa_teste.h"
#include "platform/date_time.h"
#include "platform/ui_hooks.h"

namespace nfe {
namespace {

TEST(BandejaTest, TheMostUrgentStateMarksTheIcon) {
  struct Caso {
    TEstadoBandeja estado;
    TSituacaoBandeja situacao;
  } casos[] = {
      {{true, true, ""}, TSituacaoBandeja::Enviando},
      {{false, true, ""}, TSituacaoBandeja::Parado},
      // A cleared error leaves only its frame in the panel.
      {{true, true, "<  > "}, TSituacaoBandeja::Enviando},
      {{false, true, "Erro ao ler certificado."}, TSituacaoBandeja::Erro},
      {{true, true, "< Rejeição > 539 - Duplicidade de NF-e"}, TSituacaoBandeja::Erro},
      // Offline the invoices go on in contingency: that is what the shop
      // must know first.
      {{true, false, "< ERRO > Computador Sem Conexão Com Internet"},
       TSituacaoBandeja::SemInternet},
      {{false, false, ""}, TSituacaoBandeja::SemInternet},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(SituacaoBandeja(c.estado), c.situacao) << c.estado.Erro;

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
  EXPECT_EQ(dica(), "Morvanto - 4.00\nEnvio das NFC-e: parado\nSem conexão com a internet\n"
                    "Último erro (14/03/2026 09:30:00): " +
                        janela.painelErro->text().toStdString());
  SetClock({});

  // One click on the icon brings the hidden window back.
  janela.hide();
  emit icone->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(janela.isVisible());
  janela.Tag = 10;
}

}  // namespace
}  // namespace nfe
