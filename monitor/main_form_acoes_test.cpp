/*
 * Drives the main window's menu, button and grid handlers directly and checks what they leave in
 * the program's database, the window's widgets, its log and the dialogs it showed. Each test
 * builds a TMainForm, either bare or bound to programa.dm through the fixture's Janela helper, and
 * installs callbacks with teste::AoAbrirModal before calling a handler that opens a modal window.
 * Message boxes are answered through respostas, which also records their titles and texts for
 * later checks. TJanelaContaInicios turns each restart of sending into a counter, so the tests can
 * tell when sending was started again. The clock, the wait hook and the log-file chooser are
 * replaced where needed, so no real time passes and no real file dialog opens.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <filesystem>

#include "client/vevu_nfe.h"
#include "database/please_wait.h"
#include "monitor/frm_consulta_nfce.h"
#include "monitor/janela_aguarde.h"
#include "monitor/main_form.h"
#include "monitor/testing/dialogos_teste.h"
#include "monitor/testing/programa_teste.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/ui_hooks.h"
#include "security/testing/test_certificates.h"

namespace nfe {
namespace {

// Shares the test program and the dialog recorder among the tests; gtest builds a fresh fixture
// for each TEST_F, so no answers or window state carry over between tests.
class MainFormAcoesTest : public teste::TTesteDaJanela {
 protected:
  // The window listing every invoice of the table.
  std::unique_ptr<TMainForm> Janela() {
    // Bound to the program's data module, so the list, the queue and the lamps read the test
    // database.
    auto j = std::make_unique<TMainForm>(&programa.dm, programa.exe);
    j->Tag = 1;  // started: showing it runs no start-up
    // A null Esperar makes the waits guarded by it return at once; the test-production wrapper in
    // CriarEnvio checks it before each call.
    j->Esperar = nullptr;
    // Button 0 is the filter that lists every invoice, the one FiltrarTodasNFCe also checks.
    j->rgFiltroItens->button(0)->setChecked(true);
    // The period is wide enough for any invoice the tests insert, so the grid's rows match the
    // table's.
    j->AplicarFiltroPeriodo(EncodeDate(2000, 1, 1), EncodeDate(2099, 12, 31));
    return j;
  }
  // Finds the row through LinhaDoId and moves the grid's current index there. The ASSERT ends only
  // this helper on failure, not the calling test.
  void Selecionar(TMainForm& j, int64_t id) {
    j.gridLista->setCurrentIndex(j.modeloLista->index(j.modeloLista->LinhaDoId(id), 0));
    ASSERT_EQ(j.IdSelecionado(), id);
  }
  // The folder where the XML viewer writes its temporary file; tests list it while the viewer is
  // open and again afterwards.
  std::string PastaTemporaria() { return programa.pasta.Caminho() + "NFCe/ArquivosTemporarios/"; }

  // Answers every question with Sim and records each box's type, title and text. Textos() returns
  // the texts collected since its last call, so calling it and discarding the result drops earlier
  // boxes.
  teste::TRespostasDialogos respostas;
};

// Below collapses the period to the day before its last one, above collapses it to the day after
// its last one, and neither moves past today.
TEST_F(MainFormAcoesTest, PeriodButtonsCollapseToTheLastDayAndNeverPassToday) {
  const TDateTime hoje = EncodeDate(2026, 3, 10);
  // The clock reads noon of hoje, so the handlers must compare by day: the period still ends
  // exactly at hoje.
  SetClock([hoje] { return hoje + 0.5; });
  TMainForm janela(nullptr, programa.exe);
  janela.AplicarFiltroPeriodo(EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 5));
  // Period from day 1 to day 5: below gives day 4 as both the start and the end, and the edit box
  // shows that date.
  janela.ImpressaoDataAbaixoClick();
  EXPECT_EQ(janela.DataIni, EncodeDate(2026, 3, 4));
  EXPECT_EQ(janela.DataFim, EncodeDate(2026, 3, 4));
  EXPECT_EQ(janela.edtDataIni->text(), "04/03/2026");

  janela.AplicarFiltroPeriodo(EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 9));
  // Period from day 1 to day 9: above gives day 10, which is today, alone.
  janela.ImpressaoDataAcimaClick();
  EXPECT_EQ(janela.DataIni, EncodeDate(2026, 3, 10));
  EXPECT_EQ(janela.DataFim, EncodeDate(2026, 3, 10));
  janela.ImpressaoDataAcimaClick();  // the period ends today: stays
  EXPECT_EQ(janela.DataIni, hoje);
  EXPECT_EQ(janela.edtDataFim->text(), "10/03/2026");

  // The period dialog's answer is applied whatever button closed it.
  teste::AoAbrirModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  // The dialog is rejected, yet the period ends up as today alone, so the dialog's dates are
  // applied whatever button closed it.
  janela.ImpressaoSelecionaDataClick();
  EXPECT_EQ(janela.DataIni, hoje);
  EXPECT_EQ(janela.DataFim, hoje);
}

// Choice 4 switches the application style to Fusion, checks the "Preto" action and writes 4 under
// Geral/radioCores; choice 17 puts the desktop style back and is also stored.
TEST_F(MainFormAcoesTest, SkinChoiceIsAppliedAndRemembered) {
  TMainForm janela(nullptr, programa.exe);
  // Kept so the "Nenhum" choice can be checked against the desktop's own style.
  const QString original = QApplication::style()->name();
  janela.radioCoresChange(4);
  EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
  EXPECT_TRUE(janela.radioCoresItens->checkedAction() &&
              janela.radioCoresItens->checkedAction()->text() == "Preto");
  // A fresh TMemIniFile reads the file, so the value was written to disk, not only kept in memory.
  EXPECT_EQ(TMemIniFile(janela.ArquivoConfiguracao()).ReadInteger("Geral", "radioCores", -1), 4);

  janela.radioCoresChange(17);  // "Nenhum": the desktop's look, still stored
  EXPECT_EQ(QApplication::style()->name(), original);
  EXPECT_EQ(TMemIniFile(janela.ArquivoConfiguracao()).ReadInteger("Geral", "radioCores", -1), 17);
  // 18 actions, so the valid choices run from 0 to 17, and 17 is the last one.
  EXPECT_EQ(janela.radioCoresItens->actions().size(), 18);
}

// Items 0 and 1 of the grid menu appear only when FAmbienteVar is non-zero; items 2 to 4 always
// appear.
TEST_F(MainFormAcoesTest, GridMenuOffersSendingAgainOnlyInHomologation) {
  TMainForm janela(nullptr, programa.exe);
  for (int ambiente : {0, 1}) {
    janela.FAmbienteVar = ambiente;
    // The popup handler sets visibility each time it runs, so it is called once for each
    // environment value.
    janela.pmGridListaPopup();
    EXPECT_EQ(janela.ItensGridLista[0]->isVisible(), ambiente != 0);
    EXPECT_EQ(janela.ItensGridLista[1]->isVisible(), ambiente != 0);
    for (int i = 2; i < 5; ++i) EXPECT_TRUE(janela.ItensGridLista[i]->isVisible());
  }
  // Checks by text that item 3 is the contingency entry, which pins the order of the menu's items.
  EXPECT_EQ(janela.ItensGridLista[3]->text(), "> NFC-e para envio CONTINGENCIA");
}

// Each re-queue action tried on an invoice in every state the list shows.
TEST_F(MainFormAcoesTest, ReQueueActionsOnEveryState) {
  // Twelve (first, second) pairs passed to programa.Nota; each re-queue case runs against all of
  // them.
  const int estados[][2] = {{0, 0}, {0, 5}, {1, 0}, {2, 2},  {3, 10}, {3, 11},
                            {3, 12}, {3, 13}, {3, 15}, {4, 1}, {0, 6},  {0, 3}};
  // status goes to PreparaNFCeParaEnvio; statusNfce and limpaProtocolo are what the row must hold
  // afterwards.
  struct TCaso {
    int status;
    int statusNfce;  // afterwards
    bool limpaProtocolo;
  };
  // Status 0 re-queues as 0 and sets the protocol to NULL; -1 also gives 0 but keeps the protocol
  // and renumbers; 3, 5 and 4 are stored as given and keep the number.
  const TCaso casos[] = {{0, 0, true}, {-1, 0, false}, {3, 3, false}, {5, 5, false}, {4, 4, false}};
  // Ids keep counting across cases, so each case adds twelve fresh rows: ids 1 to 12 for the first
  // case, 13 to 24 for the second, and so on.
  int64_t base = 0;
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.status);
    const int64_t primeiro = base + 1;
    for (const auto& e : estados) programa.Nota(++base, e[0], e[1]);
    // Every new row gets a protocol and TIPO_AMBIENTE 1, matching FAmbienteVar 1 below, so no row
    // is refused for its environment.
    programa.banco.Executar(
        "update NFCE set NUMERO_PROTOCOLO = '135260000000001', TIPO_AMBIENTE = 1 where ID >= " +
        std::to_string(primeiro));
    // A new window for each case, so its list reads every row inserted so far.
    auto janela = Janela();
    janela->FAmbienteVar = 1;
    for (int64_t n = primeiro; n <= base; ++n) {
      SCOPED_TRACE(n);
      const std::string onde = " from NFCE where ID = " + std::to_string(n);
      // Read before the call: with status -1 the invoice's new number must be one above the
      // highest number that existed before it.
      const int64_t maior = programa.banco.Inteiro("select max(COD_NF) from NFCE");
      // The same expectations hold for all twelve starting states, so the outcome depends only on
      // the status asked for.
      janela->PreparaNFCeParaEnvio(static_cast<int>(n), caso.status);
      EXPECT_EQ(programa.banco.Inteiro("select STATUS_NFCE" + onde), caso.statusNfce);
      EXPECT_EQ(programa.banco.Inteiro("select STATUS_ENVIO" + onde), 0);
      EXPECT_EQ(programa.banco.Inteiro("select LOTE_NF" + onde), 0);
      EXPECT_EQ(programa.banco.EhNulo("select NUMERO_PROTOCOLO" + onde), caso.limpaProtocolo);
      // The number stays equal to the id unless the status is -1.
      EXPECT_EQ(programa.banco.Inteiro("select NUMERO_NF" + onde), caso.status == -1 ? maior + 1 : n);
      // Status 5 also writes the contingency reason.
      if (caso.status == 5) {
        EXPECT_EQ(programa.banco.Texto("select CONTINGENCIA_MOTIVO" + onde),
                  "Computador Sem Conexão Com Internet");
      }
    }
    // The lamps and the list follow the queue.
    EXPECT_TRUE(programa.dm.TiposNfce.EXISTE_ENVIAR);
    // All rows of every case so far are listed, because the window covers the whole period with
    // the all-invoices filter.
    EXPECT_EQ(janela->modeloLista->rowCount(), base);
  }
}

// Status 0 and -1 leave a row untouched when its environment does not match the window's: id 1 is
// marked 0 while the window is set to 1, and id 2 is marked 1 while the window is set to 0.
TEST_F(MainFormAcoesTest, SendingAgainNeverTouchesAProductionInvoice) {
  programa.Nota(1, 2, 2);
  programa.Nota(2, 2, 2);
  programa.banco.Executar("update NFCE set NUMERO_PROTOCOLO = '135260000000001', TIPO_AMBIENTE = 0");
  programa.banco.Executar("update NFCE set TIPO_AMBIENTE = 1 where ID = 2");
  auto janela = Janela();
  for (int status : {0, -1}) {
    janela->FAmbienteVar = 1;  // homologation configured, production invoice
    janela->PreparaNFCeParaEnvio(1, status);
    janela->FAmbienteVar = 0;  // production configured
    janela->PreparaNFCeParaEnvio(2, status);
  }
  // Both rows still hold STATUS_NFCE 2, their protocol, and a number equal to their id.
  EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE where STATUS_NFCE = 2 and "
                                   "NUMERO_PROTOCOLO is not null and NUMERO_NF = ID"),
            2);
  // Cancellation stays open to it.
  janela->PreparaNFCeParaEnvio(1, 3);
  // Status 3 is applied to id 1 even though its environment does not match.
  EXPECT_EQ(programa.banco.Inteiro("select STATUS_NFCE from NFCE where ID = 1"), 3);
}

// The log menu's clear asks first and keeps the log on No. Saving stops the new-invoice timer
// while the file chooser is open and restores it afterwards.
TEST_F(MainFormAcoesTest, LogMenuClearsOnYesAndSavesKeepingTheTimer) {
  TMainForm janela(nullptr, programa.exe);
  janela.SalvarLogMemo("linha um");
  janela.SalvarLogMemo("linha dois");
  const int linhas = janela.modeloLog->rowCount();
  // Answered No: the row count is unchanged and exactly one confirmation box was shown.
  respostas.Sim = false;
  janela.LimparLogClick();
  EXPECT_EQ(janela.modeloLog->rowCount(), linhas);
  ASSERT_EQ(respostas.Dialogos.size(), 1u);
  EXPECT_EQ(respostas.Dialogos[0].Titulo, "CONFIRMAÇÃO");
  EXPECT_EQ(respostas.Dialogos[0].Texto, "Confirma a exclusão do conteúdo do LOG ?");

  // The timer is checked both running and stopped: it is inactive while the chooser is open, and
  // afterwards it is back in its earlier state.
  for (bool ativo : {true, false}) {
    if (ativo)
      janela.TimerCheckNovaNFCe->start();
    else
      janela.TimerCheckNovaNFCe->stop();
    bool timerDuranteDialogo = true;
    // This hook replaces the file dialog and records the timer's state while the dialog is open;
    // an empty path counts as cancelled.
    janela.EscolherArquivoLog = [&] {
      timerDuranteDialogo = janela.TimerCheckNovaNFCe->isActive();
      return std::string();  // cancelled
    };
    janela.SalvarLogClick();
    EXPECT_FALSE(timerDuranteDialogo);
    EXPECT_EQ(janela.TimerCheckNovaNFCe->isActive(), ativo);
  }
  janela.TimerCheckNovaNFCe->stop();

  // Each saved line ends with " : " plus the logged text and CRLF; the part before the separator
  // is not checked.
  const std::string arquivo = programa.pasta.Caminho() + "NFCe_LOG.txt";
  janela.EscolherArquivoLog = [&] { return arquivo; };
  janela.SalvarLogClick();
  const std::string salvo = LerArquivo(arquivo);
  EXPECT_NE(salvo.find(" : linha um\r\n"), std::string::npos);
  EXPECT_NE(salvo.find(" : linha dois\r\n"), std::string::npos);

  // On Yes both the visible model and tsHistorico become empty.
  respostas.Sim = true;
  janela.LimparLogClick();
  EXPECT_EQ(janela.modeloLog->rowCount(), 0);
  EXPECT_EQ(janela.tsHistorico.Count(), 0u);
}

TEST_F(MainFormAcoesTest, CompactModeStaysOnTopWithoutErrorPanelAndExpandedUndoesIt) {
  TMainForm janela(nullptr, programa.exe);
  // The same Tag as in Janela, so show() runs no start-up.
  janela.Tag = 1;
  janela.show();
  // Minimizing enters compact mode instead of iconifying: the window stays visible and on top,
  // with the log shown and the error panel hidden.
  janela.btnMinimizarClick();
  EXPECT_TRUE(janela.ModoCompacto());
  EXPECT_TRUE(janela.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(janela.painelErro->isVisibleTo(&janela));
  // The strip's width; its height holds the status line over the lamps.
  EXPECT_EQ(janela.geometry().width(), TMainForm::LarguraCompacta);
  EXPECT_LT(janela.geometry().height(), 150);
  EXPECT_TRUE(janela.isVisible());
  EXPECT_TRUE(janela.LogTela->isVisibleTo(&janela));

  // Expanding clears the on-top flag, shows the error panel again and restores TamanhoProjetado.
  janela.btnExpandirClick();
  EXPECT_FALSE(janela.ModoCompacto());
  EXPECT_FALSE(janela.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(janela.painelErro->isVisibleTo(&janela));
  // Its usual size, which a 1024 x 768 screen holds with its title bar.
  EXPECT_EQ(janela.geometry().size(), TMainForm::TamanhoProjetado);
  EXPECT_TRUE(janela.isVisible());
}

// Opening the last invoice resets the filter to all, leaves compact mode and selects id 3 in
// either list order.
TEST_F(MainFormAcoesTest, OpeningTheLastInvoiceListsAllAndSelectsTheNewest) {
  for (int64_t id = 1; id <= 3; ++id) programa.Nota(id, 2, 2);
  auto janela = Janela();
  // Filter 4 and compact mode are set first so the action has both to undo.
  janela->rgFiltroItens->button(4)->setChecked(true);
  janela->btnMinimizarClick();
  janela->AbrirUltimaNFCeParaVisualizacao();
  // The filter is back on button 0, all invoices.
  EXPECT_EQ(janela->rgFiltroItens->checkedId(), 0);
  ASSERT_EQ(janela->modeloLista->rowCount(), 3);
  // Newest first (the default order) or oldest first: the last sale either way.
  EXPECT_EQ(janela->IdSelecionado(), 3);
  // Order 0 lists the oldest first, so the newest of three rows is at row 2, the last one.
  janela->FordemListagemNFCe = 0;
  janela->AbrirUltimaNFCeParaVisualizacao();
  EXPECT_EQ(janela->gridLista->currentIndex().row(), 2);
  EXPECT_EQ(janela->IdSelecionado(), 3);
  // The window ends expanded, visible and not on top.
  EXPECT_FALSE(janela->ModoCompacto());
  EXPECT_TRUE(janela->isVisible());
  EXPECT_FALSE(janela->windowFlags() & Qt::WindowStaysOnTopHint);
}

// The viewer shows the stored document indented and leaves no temporary file once it is closed.
TEST_F(MainFormAcoesTest, XmlViewerShowsTheIndentedXmlAndLeavesNoFile) {
  programa.Nota(1, 2, 2);
  // Id 2 gets no XML, so the viewer must show nothing for it.
  programa.Nota(2, 0, 0);
  programa.Nota(3, 2, 2);
  // As the program stores it: one line, the namespace declared on the root.
  const std::string armazenado =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/"
      "nfe\" versao=\"4.00\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "
      "Id=\"NFe1\"><ide><cUF>35</cUF><xJust>A &amp; B</xJust></ide></infNFe><Signature "
      "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><Transform Algorithm=\"x\"/></Signature>"
      "</NFe></nfeProc>";
  // Ids 1 and 3 carry the one-line document; the entity &amp; and the nested default namespaces
  // must survive the indenting.
  programa.banco.Executar("update NFCE set XML_ORIGINAL = '" + armazenado + "' where ID in (1, 3)");
  // A stored key is never a path.
  programa.banco.Executar("update NFCE set CHAVE_NFCE = '../../x/35260' where ID = 3");
  auto janela = Janela();

  QString mostrado;
  std::string arquivoDurante;
  // Runs while the viewer is open. It checks the dialog's name, title and read-only text, and
  // lists the temporary folder to catch the file while it exists.
  teste::AoAbrirModal([&](QWidget* w) {
    EXPECT_EQ(w->objectName(), "UfrmVisualizaXML");
    EXPECT_EQ(w->windowTitle(), "Visualização do Xml da NFC-e");
    auto* texto = w->findChild<QPlainTextEdit*>();
    EXPECT_TRUE(texto->isReadOnly());
    mostrado = texto->toPlainText();
    const auto arquivos = ListarArquivos(PastaTemporaria() + "*");
    if (!arquivos.empty()) arquivoDurante = arquivos.front();
    static_cast<QDialog*>(w)->accept();
  });
  Selecionar(*janela, 1);
  janela->btn1Click();  // the viewer under its older name
  // Indented, with every name, prefix and declaration where the document has
  // it: only the blanks between the elements differ.
  EXPECT_TRUE(
      mostrado.contains("\n  <NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">\n    "
                        "<infNFe Id=\"NFe1\">"))
      << mostrado.toStdString();
  // The indenting adds no namespace prefixes of its own.
  EXPECT_FALSE(mostrado.contains("n1:"));
  // With the whitespace between tags removed, the text equals the stored string exactly: indenting
  // only added blanks.
  EXPECT_EQ(QString(mostrado).replace(QRegularExpression(">\\s+<"), "><").toStdString(),
            armazenado);
  // While the viewer is open the file sits in the temporary folder, named after the invoice's key
  // followed by "-nfe.xml"; it is gone afterwards.
  EXPECT_TRUE(arquivoDurante.ends_with("/ArquivosTemporarios/35260311222333000181650010000000011000000019-nfe.xml"))
      << arquivoDurante;
  EXPECT_TRUE(ListarArquivos(PastaTemporaria() + "*").empty());

  // Without XML nothing is shown and nothing is written.
  mostrado.clear();
  Selecionar(*janela, 2);
  // Without XML no dialog opens and no file is written.
  janela->VisualizarXML();
  EXPECT_TRUE(mostrado.isEmpty());
  EXPECT_TRUE(ListarArquivos(PastaTemporaria() + "*").empty());

  Selecionar(*janela, 3);
  // The key "../../x/35260" gives "35260-nfe.xml" in the temporary folder, and nothing appears two
  // levels up, where those segments would have led.
  EXPECT_EQ(janela->SalvarXMLTemporario(), PastaTemporaria() + "35260-nfe.xml");
  EXPECT_FALSE(std::filesystem::exists(programa.pasta.Caminho() + "x"));
}

// The list carries no stored document: the viewer reads the selected row's
// when it opens, so it shows what the row holds now, also after a refresh
// that kept the selection.
TEST_F(MainFormAcoesTest, XmlViewerReadsTheSelectedRowWhenShownNotWithTheList) {
  // Each invoice stores a distinct small document, so what is shown identifies the row it was read
  // from.
  for (int64_t id : {1, 2, 3}) {
    programa.Nota(id, 3, 10);
    programa.banco.Executar("update NFCE set XML_ORIGINAL = '<nota>" + std::to_string(id) +
                            "</nota>' where ID = " + std::to_string(id));
  }
  auto janela = Janela();
  // The list query selects none of the XML columns, so the viewer has to read the row on demand.
  for (const char* coluna :
       {"ARQUIVO_XML", "CONTINGENCIA_XML", "CANCELAMENTO_XML", "XML_SEFAZ_OK", "XML_ORIGINAL"})
    EXPECT_EQ(programa.dm.qryNFCeLista.FindField(coluna), nullptr) << coluna;
  // Opens the viewer for the current row and returns its text with whitespace collapsed.
  const auto mostrado = [&] {
    QString texto;
    teste::AoAbrirModal([&](QWidget* w) {
      texto = w->findChild<QPlainTextEdit*>()->toPlainText().simplified();
      static_cast<QDialog*>(w)->accept();
    });
    janela->VisualizarXML();
    // As stored: no declaration is added.
    return texto.toStdString();
  };

  Selecionar(*janela, 2);
  EXPECT_EQ(mostrado(), "<nota>2</nota>");
  // Written after the list was read.
  programa.banco.Executar(
      "update NFCE set XML_ORIGINAL = '<nota>3 autorizada</nota>' where ID = 3");
  Selecionar(*janela, 3);
  EXPECT_EQ(mostrado(), "<nota>3 autorizada</nota>");
  // Changed after the last view; a new row and a refresh follow, and the selection must stay on id
  // 3.
  programa.banco.Executar("update NFCE set XML_ORIGINAL = '<nota>3 de novo</nota>' where ID = 3");
  programa.Nota(4, 0, 0);
  janela->AtualizarLista();
  // Four rows after the refresh, with id 3 still selected.
  ASSERT_EQ(janela->modeloLista->rowCount(), 4);
  EXPECT_EQ(janela->IdSelecionado(), 3);
  EXPECT_EQ(mostrado(), "<nota>3 de novo</nota>");
  Selecionar(*janela, 1);
  EXPECT_EQ(mostrado(), "<nota>1</nota>");
}

// Without a database the status check switches to the log page and logs a failure line.
TEST_F(MainFormAcoesTest, StatusCheckLogsItsVerdict) {
  TMainForm janela(nullptr, programa.exe);
  janela.ImpressaoButton5Click();  // no database: the check cannot run
  EXPECT_EQ(janela.pcPrincipal->currentWidget(), janela.TabLog);
  bool falhou = false;
  // Every log line is scanned, because the verdict is one of several lines written.
  for (const auto& l : janela.tsHistorico.Linhas()) falhou |= l.ends_with("########## WEBSERVICE FALHOU !!!!");
  EXPECT_TRUE(falhou);
}

// Counts the restarts of sending instead of passing the start-up gate.
class TJanelaContaInicios : public TMainForm {
 public:
  using TMainForm::TMainForm;
  // Counts calls to the override below.
  int inicios = 0;
  // The restart hook set in CriarEnvio calls this virtual through the window, so those restarts
  // are counted here as well.
  void iniciaProcessoEnvio() override { ++inicios; }
};

// Answering No to both utility questions leaves sending running, the database connected and
// Abortar unset.
TEST_F(MainFormAcoesTest, UtilityQuestionsAnsweredNoLeaveSendingAndTheDatabaseAlone) {
  TJanelaContaInicios janela(&programa.dm, programa.exe);
  // A disabled start button means sending is on, as EnvioAtivo reads it.
  janela.btnStartTimer->setEnabled(false);  // sending
  respostas.Sim = false;
  janela.ImpressaoConfiguracoesClick();
  janela.ImpressaoConexaoClick();
  EXPECT_EQ(respostas.Textos(),
            (std::vector<std::string>{
                "O processo de envio será interrompido, deseja continuar?",
                "Após visualizar a tela de Conexão o programa deverá ser reiniciado.\r\n\r\n"
                "Deseja continuar ?"}));
  EXPECT_FALSE(janela.btnStartTimer->isEnabled());
  EXPECT_TRUE(programa.dm.ib_Conexao.Connected());
  EXPECT_FALSE(janela.Abortar);

  // Only the path box is returned, because the earlier texts were taken at the previous check.
  janela.ImpressaoVisualizarConexaoClick();
  const auto textos = respostas.Textos();
  ASSERT_EQ(textos.size(), 1u);
  EXPECT_EQ(textos[0], "Caminho: " + programa.dm.ib_Conexao.DatabaseName());

  // Choosing environment 0 logs that production was selected.
  janela.rgTipoAmbClick(0);
  EXPECT_TRUE(janela.tsHistorico.Linhas().back().ends_with("Ambiente de PRODUÇÃO selecionado."));
}

// Re-reading the settings waits three times for 400 ms through Esperar, warns about the
// certificate, and restarts sending once for AutoIniciar plus once more when sending had been
// running.
TEST_F(MainFormAcoesTest, SettingsReReadWaitsTellsOfABadCertificateAndRestartsSending) {
  TJanelaContaInicios janela(&programa.dm, programa.exe);
  std::vector<int> esperas;
  janela.Esperar = [&](int ms) { esperas.push_back(ms); };
  for (bool enviando : {true, false}) {
    SCOPED_TRACE(enviando);
    esperas.clear();
    janela.inicios = 0;
    // An enabled start button means sending is stopped; the loop tries both states.
    janela.btnStartTimer->setEnabled(!enviando);
    janela.btnSalvarConfigClick();
    EXPECT_EQ(esperas, (std::vector<int>{400, 400, 400}));
    // No certificate is configured in the test's settings.
    bool avisou = false;
    for (const TDialogo& d : respostas.Dialogos)
      avisou |= d.Titulo == "CERTIFICADO" &&
                d.Texto.starts_with("Ocorreu uma falha ao verificar a instalação do Certificado.");
    EXPECT_TRUE(avisou);
    respostas.Dialogos.clear();
    // Once by the reconfiguration when it starts by itself, once more when it was running.
    EXPECT_EQ(janela.inicios, (janela.AutoIniciar ? 1 : 0) + (enviando ? 1 : 0));
  }
}

// The query dialog opens prefilled with the selected row's receipt and key, pauses sending while
// it is open, and afterwards sending restarts only if it was running before.
TEST_F(MainFormAcoesTest, ManualQueryDialogIsPrefilledAndItsAnswersHandled) {
  programa.Nota(7, 2, 2);
  programa.banco.Executar("update NFCE set NUMERO_RECIBO = '351000000000777' where ID = 7");
  TJanelaContaInicios janela(&programa.dm, programa.exe);
  janela.Tag = 1;
  janela.rgFiltroItens->button(0)->setChecked(true);
  janela.AplicarFiltroPeriodo(EncodeDate(2000, 1, 1), EncodeDate(2099, 12, 31));
  Selecionar(janela, 7);

  struct TCaso {
    const char* nome;
    int opcao;          // -1: "Retornar"
    bool limparCampo;   // confirm with the chosen field emptied
    bool enviando;
    const char* texto;  // of the message box, "" for none
  } casos[] = {
      {"returned", -1, false, true, ""},
      {"empty receipt", 0, true, false, "Nenhum valor retornado para utilizar na consulta."},
      {"failing key query", 1, false, true, "*"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Drops the texts of the previous case.
    respostas.Textos();
    janela.inicios = 0;
    janela.btnStartTimer->setEnabled(!c.enviando);
    std::string recibo, chave;
    // Reads the prefilled fields, checks that sending is paused, then chooses the option and
    // closes the dialog as the case says.
    teste::AoAbrirModal([&](QWidget* w) {
      auto* d = static_cast<TfrmConsultaNFCe*>(w);
      recibo = d->edtRecibo->text().toStdString();
      chave = d->edtChave->text().toStdString();
      EXPECT_TRUE(janela.btnStartTimer->isEnabled());  // sending paused meanwhile
      if (c.opcao < 0) {
        d->btnRetornar->click();
        return;
      }
      d->rgOpcao->button(c.opcao)->setChecked(true);
      // Option 0 uses the receipt field and option 1 the key field; the chosen one is emptied
      // before confirming.
      if (c.limparCampo) (c.opcao == 0 ? d->edtRecibo : d->edtChave)->clear();
      d->btnSalvar->click();
    });
    janela.ImpressaoConsultaErroClick();
    EXPECT_EQ(recibo, "351000000000777");
    EXPECT_EQ(chave.size(), 44u);
    // Opcao_Consulta keeps the option chosen, -1 when the dialog was left with Retornar.
    EXPECT_EQ(janela.Opcao_Consulta, c.opcao);
    const auto textos = respostas.Textos();
    if (std::string(c.texto).empty()) {
      EXPECT_TRUE(textos.empty());
    } else {
      ASSERT_EQ(textos.size(), 1u);
      // "*" accepts any single message, for the failure box whose text is not fixed here.
      if (std::string(c.texto) != "*") {
        EXPECT_EQ(textos[0], c.texto);
      }
    }
    // Sending is restarted only when it was running before the dialog opened.
    EXPECT_EQ(janela.inicios, c.enviando ? 1 : 0);
  }
}

// btn2 to btn5 each show one certificate field; the menu action stores the certificate's CNPJ and
// validity in NFCE_CONFIGURACAO, or stores emptied values when the certificate cannot be read.
TEST_F(MainFormAcoesTest, CertificateDataIsShownAndTheMenuItemStoresItOrClearsIt) {
  TMainForm janela(&programa.dm, programa.exe);
  TConfiguracoes& c = janela.VEVuNFCe1->Configuracoes();
  c.Geral().SSLLib(TSSLLib::libWinCrypt);
  c.Certificados().ArquivoPFX(testing::CertificadosDeTeste().a1.pfx);
  c.Certificados().Senha(testing::CertificadosDeTeste().senha);
  TDFeSSL& ssl = janela.VEVuNFCe1->SSL();
  // In order: validity date, subject with razão social, CNPJ, serial number, one box each.
  janela.btn2Click();
  janela.btn3Click();
  janela.btn4Click();
  janela.btn5Click();
  EXPECT_EQ(respostas.Textos(),
            (std::vector<std::string>{
                FormatDateTime("dd/mm/yyyy", ssl.CertDataVenc()),
                ssl.CertSubjectName() + "\r\n\r\nRazão Social: " + ssl.CertRazaoSocial(),
                testing::CertificadosDeTeste().cnpj, testing::CertificadosDeTeste().a1.serie}));

  // Returns "CNPJ|validity", with coalesce turning NULL into an empty part.
  const auto certificado = [&] {
    return programa.banco.Texto(
        "select coalesce(CERTIFICADO_CNPJ, '') || '|' || "
        "coalesce(cast(CERTIFICADO_VALIDADE as varchar(10)), '') "
        "from NFCE_CONFIGURACAO");
  };
  const auto ultimaLinha = [&] { return janela.tsHistorico.Linhas().back(); };
  // Looked up by object name, so the action stays reachable without a handler of its own.
  QAction* menu = janela.findChild<QAction*>("ImpressaoCertificado");
  ASSERT_NE(menu, nullptr);
  menu->trigger();
  EXPECT_TRUE(ultimaLinha().ends_with("<< Dados do Certificado salvos com Sucesso ! >>"));
  EXPECT_EQ(certificado(), testing::CertificadosDeTeste().cnpj + "|" +
                               FormatDateTime("yyyy-mm-dd", ssl.CertDataVenc()));

  // A certificate that cannot be read: its data is emptied, and each box says why.
  c.Certificados().ArquivoPFX(programa.pasta.Caminho() + "sumiu.pfx");
  // With the file missing, btn4 shows a single error box.
  janela.btn4Click();
  ASSERT_EQ(respostas.Dialogos.size(), 1u);
  EXPECT_EQ(respostas.Dialogos[0].Tipo, TTipoDialogo::Erro);
  respostas.Dialogos.clear();
  menu->trigger();
  EXPECT_TRUE(ultimaLinha().ends_with("<< Dados do Certificado Limpos salvos com Sucesso ! >>"));
  // The emptied data stores an empty CNPJ and a validity that is not NULL.
  EXPECT_EQ(certificado(), "|1899-12-30");

  // Nothing can be stored: told in the log and in the error panel.
  programa.dm.DesconectarBancoDados();
  // With the database disconnected the save fails; the failure is logged and the error panel shows
  // it with the "< CERTIFICADO > " prefix.
  menu->trigger();
  const std::string falha =
      "<< Ocorreu uma FALHA ao tentar Salvar os Dados Limpos do Certificado ! >>";
  EXPECT_TRUE(ultimaLinha().ends_with(falha));
  EXPECT_EQ(janela.painelErro->text().toStdString(), "< CERTIFICADO > " + falha);
}

TEST_F(MainFormAcoesTest, OffersWithoutAControlOfTheirOwn) {
  TJanelaContaInicios janela(&programa.dm, programa.exe);
  // cxButton1Click switches to the log page.
  janela.cxButton1Click();
  EXPECT_EQ(janela.pcPrincipal->currentWidget(), janela.TabLog);

  programa.Nota(7, 0, 0);
  // qryNFCe is opened for id 7 so that Label9Click's closing of it can be seen.
  ASSERT_TRUE(programa.dm.AbrirTabelasParaEnvio(7));
  ASSERT_TRUE(programa.dm.qryNFCe.Active());
  janela.Label9Click();
  EXPECT_FALSE(programa.dm.qryNFCe.Active());

  // The options dialog leaves sending as it was; the technician's editor
  // pauses it and starts it again only when it was running.
  for (bool enviando : {true, false}) {
    SCOPED_TRACE(enviando);
    janela.inicios = 0;
    janela.btnStartTimer->setEnabled(!enviando);
    // Each window opened, with the state of sending while it was open.
    std::vector<std::string> janelas;
    // Installs a callback that records the opened window's class and the state of sending, then
    // rejects the window; it is installed before each handler.
    const auto fechar = [&] {
      teste::AoAbrirModal([&](QWidget* w) {
        janelas.push_back(std::string(w->metaObject()->className()) +
                          (janela.btnStartTimer->isEnabled() ? " parado" : " enviando"));
        static_cast<QDialog*>(w)->reject();
      });
    };
    fechar();
    janela.btnConfiguracaoClick();
    fechar();
    janela.btnFrmCadRespTecClick();
    // Options opens with sending as it was; the technician editor opens with sending paused.
    EXPECT_EQ(janelas, (std::vector<std::string>{
                           std::string("nfe::TfrmOpcoes") + (enviando ? " enviando" : " parado"),
                           "nfe::TfrmCadRespTec parado"}));
    EXPECT_EQ(janela.inicios, enviando ? 1 : 0);
  }

  // The older names of "Ativar", "Parar" and "Configurar banco" are those
  // actions; the handlers of pages and buttons the window no longer has do
  // nothing.
  janela.inicios = 0;
  janela.btnStartTimer->setEnabled(false);  // sending
  // Acts as Parar: sending stops and the start button becomes enabled again.
  janela.btnPauseTimer2Click();
  EXPECT_TRUE(janela.btnStartTimer->isEnabled());
  // Acts as Ativar: sending is restarted once.
  janela.btnStartTimer1Click();
  EXPECT_EQ(janela.inicios, 1);
  respostas.Sim = false;
  respostas.Textos();
  // Asks the connection-screen question; the answer No leaves everything as it was.
  janela.ImpressaoLogOffClick();
  EXPECT_EQ(respostas.Textos(),
            std::vector<std::string>{
                "Após visualizar a tela de Conexão o programa deverá ser reiniciado.\r\n\r\n"
                "Deseja continuar ?"});
  // Kept to show that the following four handlers leave the page, the dialogs, the counter and the
  // buttons unchanged.
  QWidget* pagina = janela.pcPrincipal->currentWidget();
  janela.PageControlChange();
  janela.btnConfiguracaoConsultaErro1Click();
  janela.btnConfiguracaoButton51Click();
  janela.btnConfiguracaoValidaInformacoesClick();
  EXPECT_EQ(janela.pcPrincipal->currentWidget(), pagina);
  EXPECT_TRUE(respostas.Textos().empty());
  EXPECT_EQ(janela.inicios, 1);
  EXPECT_TRUE(janela.btnStartTimer->isEnabled());
  // The fields the window declares and never uses: its lists are never made.
  EXPECT_EQ(janela.MemoDados, nullptr);
  EXPECT_EQ(janela.MemoResp, nullptr);
  EXPECT_FALSE(janela.WebServiceONLine);

  // WinActivate finds a top-level window by its exact title, restores it when minimized and
  // returns true; an unknown title returns false.
  QWidget outra;
  outra.setWindowTitle("Morvanto - Teste");
  outra.showMinimized();
  EXPECT_TRUE(janela.WinActivate("Morvanto - Teste"));
  EXPECT_FALSE(outra.isMinimized());
  EXPECT_TRUE(janela.WinActivate("Morvanto - Teste"));  // already restored: to the front
  EXPECT_FALSE(janela.WinActivate("Nenhuma janela"));
}

// After compact mode and expanding again, a failing key query shows its error but never asks to
// close the program, and Abortar stays unset.
TEST_F(MainFormAcoesTest, ManualQueryInALongUsedSessionNeverAsksToCloseTheProgram) {
  programa.Nota(7, 2, 2);
  auto janela = Janela();
  janela->show();
  Selecionar(*janela, 7);
  // The point of sale had the window compact and expanded again.
  janela->btnMinimizarClick();
  janela->btnExpandirClick();
  teste::AoAbrirModal([](QWidget* w) {
    auto* d = static_cast<TfrmConsultaNFCe*>(w);
    d->rgOpcao->button(1)->setChecked(true);
    d->btnSalvar->click();
  });
  // In the event loop, as the program runs; the key query fails here (no
  // services), after the dialog has closed.
  QTimer::singleShot(0, [&] {
    janela->ImpressaoConsultaErroClick();
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  });
  QApplication::exec();
  const auto textos = respostas.Textos();
  // At least one box reported the failure; none of them asks to confirm closing.
  ASSERT_FALSE(textos.empty());  // the failed query was told
  for (const std::string& t : textos)
    EXPECT_EQ(t.find("Confirma o Fechamento"), std::string::npos) << t;
  EXPECT_FALSE(janela->Abortar);
}

}  // namespace
}  // namespace nfe
