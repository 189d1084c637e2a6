/*
 * Drives a TMainForm, built on the fixture's data module and executable, through its status line,
 * log pane, pop-up and please-wait windows, lamps, send switch, invoice list, filters and
 * settings. It checks both the values shown and how often widgets are restyled, repainted or laid
 * out. Tests that show the window set Tag to 1 first so no start-up runs, and several set Tag to
 * 10 before the window is destroyed. Invoices and history rows come from the fixture's programa.
 * Event filters and model-reset connections count what the window redraws or reloads, and two
 * tests save screenshots into the fixture's folder.
 */
#include "monitor/main_form.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <map>

#include "database/please_wait.h"
#include "monitor/bandeja.h"
#include "monitor/janela_aguarde.h"
#include "monitor/testing/geometria_teste.h"
#include "monitor/testing/programa_teste.h"
#include "platform/files.h"
#include "platform/ui_hooks.h"

namespace nfe {
namespace {

class MainFormTest : public teste::TTesteDaJanela {
 protected:
  // Lamp colours are checked by searching the widget's style sheet for a hex colour, so any sheet
  // that contains that colour passes.
  static QString Estilo(const QWidget* w) { return w->styleSheet(); }
  // Detail value shown beside a row caption of a vertical grid.
  static QString Detalhe(QTreeWidget* vg, const QString& categoria, const QString& titulo) {
    // Searches categories by their column-0 caption, then that category's rows, and returns the
    // first matching row's column 1. "<absent>" separates a missing row from one whose value is
    // empty, as after an empty period, where the Número row reads "".
    for (int i = 0; i < vg->topLevelItemCount(); ++i) {
      QTreeWidgetItem* cat = vg->topLevelItem(i);
      if (cat->text(0) != categoria) continue;
      for (int j = 0; j < cat->childCount(); ++j)
        if (cat->child(j)->text(0) == titulo) return cat->child(j)->text(1);
    }
    return "<absent>";
  }

};

TEST_F(MainFormTest, StatusLineAndLogPane) {
  TMainForm janela(&programa.dm, programa.exe);
  // 85 characters fit the status line whole; 86 are cut to the first 85 plus "...", as the next
  // two checks show.
  const std::string exato(85, 'x');
  janela.ShowLogTela(exato);
  EXPECT_EQ(janela.LogTela->text().toStdString(), exato);
  janela.ShowLogTela(exato + "y");
  EXPECT_EQ(janela.LogTela->text().toStdString(), exato + "...");
  // The log always receives the whole text.
  EXPECT_TRUE(janela.modeloLog->Registro().Linhas().back().ends_with(exato + "y"));
  EXPECT_TRUE(janela.tsHistorico.Linhas().back().ends_with(exato + "y"));

  janela.modeloLog->Limpar();
  janela.tsHistorico.Limpar();
  for (int i = 1; i <= 2001; ++i) janela.SalvarLogMemo(std::to_string(i));
  EXPECT_EQ(janela.modeloLog->rowCount(), 2001);
  EXPECT_EQ(janela.tsHistorico.Count(), 2001u);
  janela.SalvarLogMemo("2002");
  EXPECT_EQ(janela.modeloLog->rowCount(), 2001);
  EXPECT_TRUE(janela.modeloLog->data(janela.modeloLog->index(0)).toString().endsWith(" : 2"));
  EXPECT_TRUE(janela.modeloLog->data(janela.modeloLog->index(2000)).toString().endsWith(" : 2002"));
  EXPECT_EQ(janela.tsHistorico.Count(), 2001u);
  // A text of several lines takes one pane line each.
  janela.SalvarLogMemo("Status Código: 100\r\nMotivo: Autorizado");
  // Only the first line carries the " : " prefix; the second is stored as it stands, and the
  // oldest rows go so the count stays at 2001.
  EXPECT_EQ(janela.modeloLog->data(janela.modeloLog->index(2000)).toString(), "Motivo: Autorizado");
  EXPECT_EQ(janela.modeloLog->rowCount(), 2001);

  // On screen, lines reach the pane in bursts, in their order.
  janela.Tag = 1;  // already started: showing it runs no start-up
  janela.show();
  janela.pcPrincipal->setCurrentWidget(janela.TabLog);
  janela.SalvarLogMemo("visível 1");
  janela.SalvarLogMemo("visível 2");
  // Shown on the LOG tab, the history takes the line at once, while the pane holds it back until
  // DescarregarPainelLog flushes both lines in order.
  EXPECT_TRUE(janela.tsHistorico.Linhas().back().ends_with(" : visível 2"));
  EXPECT_FALSE(janela.modeloLog->Registro().Linhas().back().ends_with(" : visível 2"));
  janela.DescarregarPainelLog();
  const auto& painel = janela.modeloLog->Registro().Linhas();
  EXPECT_TRUE(painel[painel.size() - 2].ends_with(" : visível 1"));
  EXPECT_TRUE(painel.back().ends_with(" : visível 2"));
  // The flush keeps the pane at its cap of 2001 lines.
  EXPECT_EQ(painel.size(), 2001u);
  janela.hide();

  // With the pane switched off only the in-memory log moves on.
  janela.FmostrarLogVar = false;
  const std::deque<std::string> antes = janela.modeloLog->Registro().Linhas();
  janela.SalvarLogMemo("2003");
  // The pane's lines are compared whole with the copy taken before, while the history keeps 2001
  // lines with the newest at the end.
  EXPECT_EQ(janela.modeloLog->Registro().Linhas(), antes);
  EXPECT_TRUE(janela.tsHistorico.Linhas().back().ends_with(" : 2003"));
  EXPECT_EQ(janela.tsHistorico.Count(), 2001u);
}

// A reader scrolled up in the LOG tab keeps his place while new lines come
// (every two seconds in an outage), also while the oldest are dropped; at the
// end, the pane follows the new lines.
TEST_F(MainFormTest, TheLogPaneKeepsTheReadersPlaceAndFollowsOnlyAtTheEnd) {
  TMainForm janela(&programa.dm, programa.exe);
  janela.Tag = 1;
  janela.show();
  janela.pcPrincipal->setCurrentWidget(janela.TabLog);
  QScrollBar* barra = janela.mmLog->verticalScrollBar();
  // Each burst adds numbered lines, flushes them to the pane and lets the view handle its events,
  // so the scroll bar and viewport reflect them before any check.
  const auto chegar = [&](int de, int ate) {
    for (int i = de; i <= ate; ++i) janela.SalvarLogMemo("linha " + std::to_string(i));
    janela.DescarregarPainelLog();
    QApplication::processEvents();
  };
  // The row at a point just inside the viewport's top-left corner stands for where the reader is.
  const auto primeiraVisivel = [&] {
    return janela.mmLog->indexAt(QPoint(2, 2)).data().toString().toStdString();
  };
  chegar(1, 300);
  // After the first burst the view sits at the bottom and there is a range to scroll.
  EXPECT_EQ(barra->value(), barra->maximum());
  EXPECT_GT(barra->maximum(), 0);

  // Scrolling to a third of the range plays a reader looking at older lines; the assertion
  // confirms a log row is under the corner.
  barra->setValue(barra->maximum() / 3);
  QApplication::processEvents();
  const std::string lendo = primeiraVisivel();
  ASSERT_NE(lendo.find(" : linha "), std::string::npos) << lendo;
  chegar(301, 320);
  EXPECT_EQ(primeiraVisivel(), lendo);
  // The pane full: the oldest lines go, the one read stays in view.
  chegar(321, 2050);
  // This burst brings over 2000 lines, so the oldest leave; the count holds at LimiteLinhasLog +
  // 1, the same cap the first test sees as 2001.
  EXPECT_EQ(janela.modeloLog->rowCount(), static_cast<int>(LimiteLinhasLog) + 1);
  EXPECT_EQ(primeiraVisivel(), lendo);

  // Back at the end, it follows again.
  barra->setValue(barra->maximum());
  chegar(2051, 2060);
  // With the bar at its maximum before the burst, it is at the new maximum after it, and the last
  // line is the newest.
  EXPECT_EQ(barra->value(), barra->maximum());
  EXPECT_TRUE(janela.modeloLog->Registro().Linhas().back().ends_with(" : linha 2060"));
  // Set before the window goes, as in the lamp test, where Tag 10 stops further changes.
  janela.Tag = 10;
}

TEST_F(MainFormTest, PopUpShowsTheErrorPanelAndOptionallyThePleaseWaitWindow) {
  TMainForm janela(&programa.dm, programa.exe);
  std::vector<int> esperas;
  std::string mostrado;
  // The wait is replaced: it records each duration and the please-wait text, and checks that the
  // please-wait window exists while waiting.
  janela.Esperar = [&](int ms) {
    esperas.push_back(ms);
    mostrado = MensagemAguarde();
    EXPECT_NE(JanelaAguardeAtual(), nullptr);
  };
  // With pop-ups off, the error panel reads "< title > text" and no wait is made.
  janela.ShowPopUp("Falha", "Sem resposta", 2, 1);
  EXPECT_EQ(janela.painelErro->text().toStdString(), "< Falha > Sem resposta");
  EXPECT_TRUE(esperas.empty());  // pop-ups off: returns at once

  janela.FMostrarPOPUP = true;
  // With pop-ups on, CriarPopUp clears the error panel and waits once for 3000 ms behind a
  // please-wait window carrying the start-up text, then closes that window.
  janela.CriarPopUp();
  EXPECT_EQ(janela.painelErro->text(), "");
  EXPECT_EQ(esperas, std::vector<int>{3000});
  EXPECT_EQ(mostrado,
            "MORVANTO\r\n\r\n ***** Sistema de Envio da NFCe para SEFAz *****\r\n( inicializando "
            "programa. Aguarde... )");
  EXPECT_EQ(JanelaAguardeAtual(), nullptr);
  EXPECT_FALSE(AguardeVisivel());
}

TEST_F(MainFormTest, LampsFollowThePendingFlagsAndTheInternet) {
  TMainForm janela(&programa.dm, programa.exe);
  programa.Nota(1, 0, 0);  // a new invoice to send
  programa.Nota(2, 0, 3);  // a cancellation to send
  // ChecarEnvioNFCe reads the pending flags that AtualizaLed turns into lamps; the test needs it
  // to report something pending.
  ASSERT_TRUE(programa.dm.ChecarEnvioNFCe(0));
  janela.AtualizaLed();
  EXPECT_TRUE(janela.Leds.Aceso(TLed::Nova));
  EXPECT_TRUE(janela.Leds.Aceso(TLed::Cancelada));
  EXPECT_FALSE(janela.Leds.Aceso(TLed::Contingencia));
  // Lamp 0, labelled NV, shows green #008000 when lit, and unlit lamp 1 stays white; with no
  // internet, the internet lamp is red.
  EXPECT_TRUE(Estilo(janela.LedsTipo[0]).contains("#008000"));
  EXPECT_TRUE(Estilo(janela.LedsTipo[1]).contains("#FFFFFF"));
  EXPECT_TRUE(Estilo(janela.LedInternet).contains("#FF0000"));
  EXPECT_FALSE(janela.ComInternet);
  EXPECT_EQ(janela.LedsTipo[0]->text(), "NV");
  EXPECT_EQ(janela.LedsTipo[5]->toolTip(), "NFCe Cancelada para enviar");

  // With the internet back and nothing to send, the internet lamp goes green #00FF00 and NV goes
  // white.
  janela.InternetCheck->SetInternet_ATIVA(true);
  programa.dm.TiposNfce.EXISTE_ENVIAR = false;
  janela.AtualizaLed();
  EXPECT_TRUE(janela.ComInternet);
  EXPECT_TRUE(Estilo(janela.LedInternet).contains("#00FF00"));
  EXPECT_TRUE(Estilo(janela.LedsTipo[0]).contains("#FFFFFF"));

  janela.Tag = 10;  // closing: nothing changes any more
  janela.InternetCheck->SetInternet_ATIVA(false);
  janela.AtualizaLed();
  // ComInternet keeps its last value even though the check now says offline.
  EXPECT_TRUE(janela.ComInternet);
}

// Counts the paints and style changes each widget receives.
class TContadorEventos : public QObject {
 public:
  // Keyed by the watched widget; a widget that got no such event has no entry, so an empty map
  // means nothing was painted or restyled.
  std::map<const QObject*, int> Pinturas, Estilos;
  void Observar(std::initializer_list<QWidget*> widgets) {
    for (QWidget* w : widgets) w->installEventFilter(this);
  }
  // Returning false lets every event reach the widget, so counting does not change what it draws.
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (evento->type() == QEvent::Paint) ++Pinturas[objeto];
    if (evento->type() == QEvent::StyleChange) ++Estilos[objeto];
    return false;
  }
};

// At rest every tick sets the same lamps, texts and panel again: only what
// changes may be restyled or repainted, and what changes still shows.
TEST_F(MainFormTest, OnlyWhatChangesIsRestyledOrRepainted) {
  TMainForm janela(&programa.dm, programa.exe);
  janela.Tag = 1;  // already started: showing it runs no start-up
  janela.show();
  // Counting starts only once the window is on screen and a first call of each update has set the
  // state the loop repeats.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
  janela.AtualizaLed();
  janela.ShowLogTela("Checagem no Timer interno...");
  janela.ShowPopUp("", "", 0, 0);
  janela.PintarLedAtivo(false);
  QApplication::processEvents();

  TContadorEventos contador;
  QLabel* nova = janela.LedsTipo[0];
  contador.Observar({nova, janela.LedInternet, janela.LogTela, janela.painelErro,
                     janela.statusBar(), janela.LedAtivo});
  // Three ticks repeat the same lamps, status text, empty error and unlit heartbeat.
  for (int tick = 0; tick < 3; ++tick) {
    janela.AtualizaLed();
    janela.ShowLogTela("Checagem no Timer interno...");
    janela.ShowPopUp("", "", 0, 0);
    janela.PintarLedAtivo(false);
  }
  QApplication::processEvents();
  EXPECT_EQ(contador.Pinturas, (std::map<const QObject*, int>{}));
  EXPECT_EQ(contador.Estilos, (std::map<const QObject*, int>{}));

  // A new invoice and the internet back: those two lamps change, once.
  programa.Nota(1, 0, 0);
  ASSERT_TRUE(programa.dm.ChecarEnvioNFCe(0));
  janela.InternetCheck->SetInternet_ATIVA(true);
  // Called twice: a single style change for each lamp proves the second call, with nothing new,
  // left the sheets alone.
  janela.AtualizaLed();
  janela.AtualizaLed();
  EXPECT_TRUE(Estilo(nova).contains("#008000"));
  EXPECT_TRUE(Estilo(janela.LedInternet).contains("#00FF00"));
  EXPECT_EQ(contador.Estilos[nova], 1);
  EXPECT_EQ(contador.Estilos[janela.LedInternet], 1);
  // No other watched widget was restyled.
  EXPECT_EQ(contador.Estilos.size(), 2u);
  EXPECT_EQ(janela.Bandeja->Situacao(), TSituacaoBandeja::Parado);  // no longer offline

  // A new status line, error and heartbeat are painted; repeating them
  // paints nothing more.
  contador.Pinturas.clear();
  // Sets a new status line, an error and a lit heartbeat, then lets the paints happen.
  const auto mostrar = [&] {
    janela.ShowLogTela("Enviando NFCe NOVA: 1");
    janela.ShowPopUp("Rejeição", "539 - Duplicidade de NF-e", 0, 1);
    janela.PintarLedAtivo(true);
    QApplication::processEvents();
  };
  mostrar();
  EXPECT_EQ(janela.LogTela->text(), "Enviando NFCe NOVA: 1");
  EXPECT_EQ(janela.painelErro->text(), "< Rejeição > 539 - Duplicidade de NF-e");
  // A lit heartbeat is yellow; an unlit one is black, as checked further down.
  EXPECT_EQ(janela.LedAtivo->Cor(), QColor(0xFF, 0xFF, 0x00));
  for (const QWidget* w :
       {static_cast<QWidget*>(janela.LogTela), static_cast<QWidget*>(janela.painelErro),
        static_cast<QWidget*>(janela.LedAtivo)})
    EXPECT_GT(contador.Pinturas[w], 0) << w->objectName().toStdString();
  // The status bar taller for the longer error: the window is laid out again.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  // A snapshot taken once the relayout has settled: showing the same three values again must add
  // no paint.
  const auto pinturas = contador.Pinturas;
  mostrar();
  EXPECT_EQ(contador.Pinturas, pinturas);
  janela.PintarLedAtivo(false);
  EXPECT_EQ(janela.LedAtivo->Cor(), QColor(0, 0, 0));
  // Going back to unlit, and to an empty error, does repaint those widgets.
  EXPECT_GT(contador.Pinturas[janela.LedAtivo], pinturas.at(janela.LedAtivo));
  janela.ShowPopUp("", "", 0, 0);
  EXPECT_EQ(janela.painelErro->text(), "");
  EXPECT_GT(contador.Pinturas[janela.painelErro], pinturas.at(janela.painelErro));
  janela.hide();
}

// Each tick switches sending off and on: the two buttons follow, and neither
// is set up again nor the toolbar laid out anew. Any other change of the
// actions still reaches them.
TEST_F(MainFormTest, TheSendSwitchFlipsItsButtonsWithoutLayingOutTheToolbar) {
  TMainForm janela(&programa.dm, programa.exe);
  janela.Tag = 1;
  janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
  // The toolbar is found by its object name, and each action's button through widgetForAction.
  auto* barra = janela.findChild<QToolBar*>("barControle");
  ASSERT_NE(barra, nullptr);
  auto* ativar = qobject_cast<QToolButton*>(barra->widgetForAction(janela.btnStartTimer));
  auto* parar = qobject_cast<QToolButton*>(barra->widgetForAction(janela.btnPauseTimer));
  ASSERT_TRUE(ativar && parar);
  QApplication::processEvents();

  // Counts layout requests and paints of whatever object it is installed on.
  struct TContador : QObject {
    int Layouts = 0, Pinturas = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      Layouts += e->type() == QEvent::LayoutRequest;
      Pinturas += e->type() == QEvent::Paint;
      return false;
    }
  } barraContador, botaoContador;
  barra->installEventFilter(&barraContador);
  ativar->installEventFilter(&botaoContador);
  // finalizaProcessoEnvio enables start and disables pause; setting the actions back flips the
  // buttons the other way.
  for (int tick = 0; tick < 3; ++tick) {
    janela.finalizaProcessoEnvio();
    EXPECT_TRUE(ativar->isEnabled());
    EXPECT_FALSE(parar->isEnabled());
    janela.btnStartTimer->setEnabled(false);
    janela.btnPauseTimer->setEnabled(true);
    EXPECT_FALSE(ativar->isEnabled());
    EXPECT_TRUE(parar->isEnabled());
    QApplication::processEvents();
  }
  // None of the six flips made the toolbar ask for a layout.
  EXPECT_EQ(barraContador.Layouts, 0);
  EXPECT_GT(botaoContador.Pinturas, 0);  // greyed and back, as the state changed

  // Text and visibility still reach the button; hiding it changes the toolbar's content, so a
  // layout request is expected there.
  janela.btnStartTimer->setText("Ativar envio");
  EXPECT_EQ(ativar->text(), "Ativar envio");
  janela.btnStartTimer->setVisible(false);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_FALSE(ativar->isVisible());
  EXPECT_GT(barraContador.Layouts, 0);
  janela.btnStartTimer->setVisible(true);
  janela.btnStartTimer->setEnabled(true);
  EXPECT_TRUE(ativar->isEnabled());
  janela.hide();
}

// The grid and the history are loaded again only when their rows changed;
// a changed, added or grown row still shows.
TEST_F(MainFormTest, TheListIsReloadedOnlyWhenItsRowsOrTheHistoryChange) {
  for (int64_t id = 1; id <= 3; ++id) programa.Nota(id, 0, 0);
  TMainForm janela(&programa.dm, programa.exe);
  janela.rgFiltroItens->button(0)->setChecked(true);
  janela.AplicarFiltroPeriodo(EncodeDate(2000, 1, 1), EncodeDate(2099, 12, 31));
  // Selects invoice 2 by its row, so the later checks can see the selection survive reloads.
  janela.gridLista->setCurrentIndex(janela.modeloLista->index(janela.modeloLista->LinhaDoId(2), 0));
  int recargasLista = 0, recargasHistorico = 0;
  // Each modelReset counts as one reload of that model.
  QObject::connect(janela.modeloLista, &QAbstractItemModel::modelReset, [&] { ++recargasLista; });
  QObject::connect(janela.modeloHistorico, &QAbstractItemModel::modelReset,
                   [&] { ++recargasHistorico; });

  // Two refreshes with nothing changed reload neither model.
  janela.AtualizarLista();
  janela.AtualizarLista();
  EXPECT_EQ(recargasLista, 0);
  EXPECT_EQ(recargasHistorico, 0);
  EXPECT_EQ(janela.IdSelecionado(), 2);

  // A history row written for the selected invoice alone.
  ASSERT_TRUE(programa.dm.GravaHistorico(2, "Certificado vencido", 2, {}, {}));
  janela.AtualizarLista();
  EXPECT_EQ(recargasLista, 0);
  EXPECT_EQ(recargasHistorico, 1);
  ASSERT_EQ(janela.modeloHistorico->rowCount(), 1);
  EXPECT_EQ(janela.modeloHistorico->data(janela.modeloHistorico->index(0, 0)).toString(),
            "Certificado vencido");

  // Another invoice authorised: the grid shows it, the selection stays.
  programa.banco.Executar("update NFCE set STATUS_ENVIO = 3, STATUS_NFCE = 10 where ID = 3");
  janela.AtualizarLista();
  EXPECT_EQ(recargasLista, 1);
  EXPECT_EQ(janela.IdSelecionado(), 2);
  const int linha = janela.modeloLista->LinhaDoId(3);
  // STATUS_ENVIO 3 with STATUS_NFCE 10 reads "<< SUCESSO >>" in the status column.
  EXPECT_EQ(janela.modeloLista->Texto(linha, TModeloListaNFCe::colStatusNFCe), "<< SUCESSO >>");
  EXPECT_EQ(janela.modeloHistorico->rowCount(), 1);

  // A new invoice causes another reload, now of four rows.
  programa.Nota(4, 0, 0);
  janela.AtualizarLista();
  EXPECT_EQ(recargasLista, 2);
  EXPECT_EQ(janela.modeloLista->rowCount(), 4);
  EXPECT_EQ(janela.IdSelecionado(), 2);
}

TEST_F(MainFormTest, SettingsReachTheWindowAndTheConfigurationRow) {
  // The INI is written whole, with owner-only permissions, before the window reads it.
  GravarArquivoAtomico(
      programa.pasta.Caminho() + "Quelvane_NFCE.ini",
      "[WebService]\r\nAmbiente=0\r\nUF=RS\r\n[Geral]\r\nMostrarLog=0\r\n"
      "MostrarPOPUP=1\r\nOrdemFiltroNumeracao=0\r\n[Envio]\r\nINTERV_ENVIO_NFCE=9\r\n",
      0600);
  TMainForm janela(&programa.dm, programa.exe);
  janela.LerConfiguracao();
  EXPECT_EQ(janela.FAmbienteVar, 0);
  EXPECT_EQ(janela.estadoSelecionado(), "RS");
  EXPECT_FALSE(janela.FmostrarLogVar);
  EXPECT_TRUE(janela.FMostrarPOPUP);
  EXPECT_EQ(janela.FordemListagemNFCe, 0);
  // INTERV_ENVIO_NFCE is in seconds: 9 becomes 9000 ms.
  EXPECT_EQ(janela.IntervaloEnvioNFCe, 9000);
  // The tray icon option is not in the file, yet it reads true.
  EXPECT_TRUE(janela.FIconTrayVar);
  // The environment that was read also reaches the NFCE_CONFIGURACAO row.
  EXPECT_EQ(programa.banco.Inteiro("select first 1 AMBIENTE_SEFAZ from NFCE_CONFIGURACAO"), 0);
  // Some history line must end with the INI file's full path.
  bool inicio = false;
  for (const std::string& l : janela.tsHistorico.Linhas())
    inicio =
        inicio || l.ends_with("Arquivo INI: " + programa.pasta.Caminho() + "Quelvane_NFCE.ini");
  EXPECT_TRUE(inicio);
}

TEST_F(MainFormTest, ListShowsTheFilteredInvoicesWithTheirDetailAndAScreenshotIsSaved) {
  // Two status values for each invoice, given ids 1 to 12 in order; so id 10 gets 4 and 1, and id
  // 12 gets 0 and 3.
  const int estados[][2] = {{0, 0},  {0, 5},  {1, 0},  {2, 2}, {3, 10}, {3, 11},
                            {3, 12}, {3, 13}, {3, 15}, {4, 1}, {0, 6},  {0, 3}};
  int64_t id = 1;
  for (const auto& e : estados) programa.Nota(id++, e[0], e[1]);
  // Two history rows for invoice 12, the one selected first.
  ASSERT_TRUE(programa.dm.GravaHistorico(12, "Cancelamento solicitado", 0, {"pedido"}, {}));
  ASSERT_TRUE(programa.dm.GravaHistorico(12, "Cancelamento enviado", 1, {"ok"}, {}));

  TMainForm janela(&programa.dm, programa.exe);
  // Ordering 1 puts the highest number first, so invoice 12 starts selected.
  janela.FordemListagemNFCe = 1;
  janela.rgFiltroItens->button(0)->setChecked(true);
  janela.AplicarFiltroPeriodo(EncodeDate(2000, 1, 1), EncodeDate(2099, 12, 31));
  EXPECT_EQ(janela.edtDataIni->text(), "01/01/2000");
  EXPECT_EQ(janela.edtDataFim->text(), "31/12/2099");
  ASSERT_EQ(janela.modeloLista->rowCount(), 12);
  // The newest number is selected first, with its detail and history.
  EXPECT_EQ(janela.IdSelecionado(), 12);
  EXPECT_EQ(Detalhe(janela.vgDadosNota, "NFC-e", "Número"), "12");
  // The key shown is 44 characters long.
  EXPECT_EQ(Detalhe(janela.vgDadosNFCe, "NFC-e emitida", "Chave NF-e").size(), 44);
  EXPECT_EQ(janela.modeloHistorico->rowCount(), 2);

  // Only invoice 10, with 4 and 1, is listed here, and it has no history.
  janela.rgFiltroItens->button(4)->setChecked(true);  // "Processado com Erro"
  ASSERT_EQ(janela.modeloLista->rowCount(), 1);
  EXPECT_EQ(janela.IdSelecionado(), 10);
  EXPECT_EQ(janela.modeloHistorico->rowCount(), 0);
  janela.rgFiltroItens->button(0)->setChecked(true);
  ASSERT_EQ(janela.modeloLista->rowCount(), 12);

  // The refresh keeps the selected invoice and shows rows added since.
  janela.gridLista->setCurrentIndex(janela.modeloLista->index(janela.modeloLista->LinhaDoId(5), 0));
  programa.Nota(13, 0, 0);
  janela.AtualizarLista();
  EXPECT_EQ(janela.modeloLista->rowCount(), 13);
  EXPECT_EQ(janela.IdSelecionado(), 5);

  // "Visualizar Erros" shows the last error, and nothing for a blank one.
  std::vector<std::string> mensagens;
  // Messages are collected instead of shown.
  janela.MostrarMensagem = [&](const std::string& t) { mensagens.push_back(t); };
  janela.VisualizarErros();
  // Invoice 5's error becomes blanks, so after the refresh VisualizarErros shows nothing and only
  // the first call's "Rejeição 5" is collected.
  programa.banco.Executar("update NFCE set ULTIMA_MSGERRO = '   ' where ID = 5");
  janela.AtualizarLista();
  janela.VisualizarErros();
  EXPECT_EQ(mensagens, std::vector<std::string>{"Rejeição 5"});

  // An empty period lists nothing and says so.
  janela.AplicarFiltroPeriodo(EncodeDate(2001, 1, 1), EncodeDate(2001, 1, 2));
  EXPECT_EQ(janela.modeloLista->rowCount(), 0);
  EXPECT_EQ(janela.IdSelecionado(), 0);
  EXPECT_EQ(Detalhe(janela.vgDadosNota, "NFC-e", "Número"), "");
  EXPECT_FALSE(janela.findChild<QLabel*>("lblListaVazia")->isHidden());

  janela.AplicarFiltroPeriodo(EncodeDate(2000, 1, 1), EncodeDate(2099, 12, 31));
  EXPECT_TRUE(janela.findChild<QLabel*>("lblListaVazia")->isHidden());
  // Lamps, status line, error and the selected invoice are set so the saved screenshot shows a
  // busy window.
  programa.dm.ChecarEnvioNFCe(0);
  janela.InternetCheck->SetInternet_ATIVA(true);
  janela.AtualizaLed();
  janela.ShowLogTela("Enviando NFCe 12 para a SEFAZ...");
  janela.ShowPopUp("Rejeição", "539 - Duplicidade de NF-e com diferença na Chave de Acesso", 0, 1);
  janela.gridLista->setCurrentIndex(
      janela.modeloLista->index(janela.modeloLista->LinhaDoId(12), 0));
  EXPECT_EQ(janela.modeloHistorico->rowCount(), 2);
  janela.show();
  QApplication::processEvents();
  // grab renders the window at its own size, and saving the image must succeed.
  const QPixmap imagem = janela.grab();
  EXPECT_EQ(imagem.size(), janela.size());
  EXPECT_TRUE(imagem.save(QString::fromStdString(programa.pasta.Caminho() + "main_window.png")));
}

// A sale a till is sending or that awaits the authority's reply is not done
// yet: "Não Processadas" lists it, with those waiting to be sent.
TEST_F(MainFormTest, EachFilterListsTheSalesAShopExpectsThere) {
  // Ids with their two status values, covering each filter's cases.
  const std::pair<int64_t, std::pair<int, int>> notas[] = {
      {1, {0, 0}},  {2, {1, 0}}, {3, {2, 0}}, {4, {3, 10}},
      {5, {3, 11}}, {6, {4, 1}}, {7, {1, 3}},  // a cancellation being sent
  };
  for (const auto& [id, estados] : notas) programa.Nota(id, estados.first, estados.second);
  TMainForm janela(&programa.dm, programa.exe);
  janela.Tag = 1;
  janela.AplicarFiltroPeriodo(EncodeDate(2000, 1, 1), EncodeDate(2099, 12, 31));
  // Expected ids per filter button, in order: all, not processed, 4 and 5, 5 alone, 6 alone.
  const std::vector<int64_t> esperados[] = {{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 7}, {4, 5}, {5}, {6}};
  for (int filtro = 0; filtro < 5; ++filtro) {
    // A failure names the filter by its button text.
    SCOPED_TRACE(janela.rgFiltroItens->button(filtro)->text().toStdString());
    // click() goes through the button group the way a user's click does.
    janela.rgFiltroItens->button(filtro)->click();
    std::vector<int64_t> listados;
    // Ids are read from the model and then sorted, so the row order does not matter.
    for (int linha = 0; linha < janela.modeloLista->rowCount(); ++linha)
      listados.push_back(janela.modeloLista->Valor(linha, TCampoLista::ID).AsInt64());
    std::sort(listados.begin(), listados.end());
    EXPECT_EQ(listados, esperados[filtro]);
    // The filter-1 listing is shown and saved as a screenshot.
    if (filtro == 1) {
      janela.show();
      EXPECT_TRUE(teste::GuardarImagem(janela, programa.pasta.Caminho(), "nao_processadas.png"));
    }
  }
  janela.Tag = 10;
}

TEST_F(MainFormTest, WithoutATrayTheWindowSaysSo) {
  TMainForm janela(&programa.dm, programa.exe);
  // Only a desktop without a system tray is tested: the window then has no tray icon, and its
  // first history line says it stays visible.
  if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a tray";
  EXPECT_EQ(janela.trayIcone, nullptr);
  ASSERT_FALSE(janela.tsHistorico.Linhas().empty());
  EXPECT_TRUE(
      janela.tsHistorico.Linhas().front().ends_with("Bandeja do sistema indisponível: a "
                                                    "janela permanece visível."));
}

TEST_F(MainFormTest, PleaseWaitWindowFollowsTheDataModulesCalls) {
  // Opens the window with "A".
  MostrarAguarde("A");
  ASSERT_NE(JanelaAguardeAtual(), nullptr);
  // With false as the second argument, the shown message stays "A".
  MostrarAguarde("B", false);
  EXPECT_EQ(JanelaAguardeAtual()->Mensagem(), "A");
  // Several lines are shown joined by "\n".
  MostrarAguardeLinhas({"L1", "L2"});
  EXPECT_EQ(JanelaAguardeAtual()->Mensagem(), "L1\nL2");
  const int largura = JanelaAguardeAtual()->LarguraPadraoJanela();
  // 200 characters widen the window past its default width; a short text brings it back to exactly
  // that width.
  MostrarAguarde(std::string(200, 'W'));
  EXPECT_GT(JanelaAguardeAtual()->width(), largura);
  MostrarAguarde("curto");
  EXPECT_EQ(JanelaAguardeAtual()->width(), largura);
  // Closing leaves no window; closing again with none open is expected to return quietly.
  FecharAguarde();
  EXPECT_EQ(JanelaAguardeAtual(), nullptr);
  FecharAguarde();
}

}  // namespace
}  // namespace nfe
