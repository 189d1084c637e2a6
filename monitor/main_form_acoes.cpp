// The operator's actions on the main window: the button bar and its menus,
// the log pane's menu, the grid menu that puts an invoice back into a queue,
// the window modes, the skins, the XML viewer and the settings re-read.
#include <QAction>
#include <QActionGroup>
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "client/vevu_nfe.h"
#include "controls/dialogs.h"
#include "database/dm_principal.h"
#include "database/please_wait.h"
#include "monitor/consulta_manual.h"
#include "monitor/frm_cad_resp_tec.h"
#include "monitor/frm_conexao.h"
#include "monitor/frm_consulta_nfce.h"
#include "monitor/frm_opcoes.h"
#include "monitor/frm_seleciona_periodo.h"
#include "monitor/main_form.h"
#include "monitor/visualizador_xml.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"

namespace nfe {

namespace {

// Two overloads turn both std::string and string literals into QString; literals are read as
// UTF-8, which the accented captions in this file need.
QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Q(const char* s) { return QString::fromUtf8(s); }

// The skins: caption and the colour the window takes. Value 17 ("Nenhum")
// switches skins off and gives the desktop's own look back.
struct TSkin {
  const char* legenda;
  const char* cor;
};
// Eighteen entries, indexes 0 to 17; CriarAcoes builds one menu item for each index up to
// kSemSkin, so the last entry must stay at that index.
constexpr TSkin kSkins[] = {
    {"Executivo", "#D6DBE9"},  {"Urbano", "#B9C4D0"},        {"Cinza", "#D4D4D4"},
    {"Cinza Escuro", "#6E6E6E"}, {"Preto", "#2B2B2B"},       {"Prata", "#C0C0C8"},
    {"Azul/Cinza", "#A9B8CC"}, {"Azul", "#6C8EBF"},          {"Azul Claro", "#C5D9F1"},
    {"Caramelo", "#D8B48A"},   {"Café", "#8B6B4E"},          {"Colorido", "#E7D3F0"},
    {"Colorido 2", "#F3E2C7"}, {"Verde", "#BFE3B4"},         {"Rosa", "#F4C2D7"},
    {"Neve", "#E8F1FA"},       {"Céu", "#9FC6E7"},           {"Nenhum", nullptr},
};
constexpr int kSemSkin = 17;

// status is the queue status handed to PreparaNFCeParaEnvio; 0 and -1 are the resend cases it
// refuses for production invoices, and 5 also marks the invoice as in contingency.
struct TItemGrid {
  const char* legenda;
  int status;
};
constexpr TItemGrid kItensGrid[] = {
    {"> NFC-e para envio NOVA", 0},         {"> NFC-e NOVA com Num. NOVO", -1},
    {"> NFC-e para envio CANCELADA", 3},    {"> NFC-e para envio CONTINGENCIA", 5},
    {"> NFC-e para envio INUTILIZADA", 4},
};

// The desktop's look, to go back to when skins are switched off.
struct TVisualOriginal {
  QString estilo;
  QPalette paleta;
};
// The look is captured once, on the first call, and kept for the program's life; CriarAcoes calls
// this before any skin is applied, so the saved style and palette are the desktop's and not a
// skin's.
const TVisualOriginal& VisualOriginal() {
  static const TVisualOriginal v{QApplication::style()->name(), QApplication::palette()};
  return v;
}

}  // namespace

// Builds the actions the window offers and wires them to their slots. It relies on the toolbars,
// the log pane and the grid already existing, and each call would add every action again.
void TMainForm::CriarAcoes() {
  auto* barra = findChild<QToolBar*>("barControle");
  // Each action is parented to the window, which owns it, and gets an object name so it can be
  // found by name.
  auto acao = [this](const char* legenda, const char* nome, auto slot) {
    auto* a = new QAction(Q(legenda), this);
    a->setObjectName(nome);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  ImpressaoDataAbaixo = acao("<", "ImpressaoDataAbaixo", &TMainForm::ImpressaoDataAbaixoClick);
  ImpressaoDataAbaixo->setToolTip(Q("Dia Anterior"));
  ImpressaoSelecionaData =
      acao("Selecionar Período", "ImpressaoSelecionaData", &TMainForm::ImpressaoSelecionaDataClick);
  ImpressaoDataAcima = acao(">", "ImpressaoDataAcima", &TMainForm::ImpressaoDataAcimaClick);
  ImpressaoDataAcima->setToolTip(Q("Próximo Dia"));
  // F9 triggers the same action as clicking btnStartTimer.
  btnStartTimer->setShortcut(QKeySequence(Qt::Key_F9));

  // "<" before the first date, the period dialog and ">" after the second.
  if (barra) {
    const QList<QAction*> itens = barra->actions();
    // With fewer than two actions there is no item to anchor on, so the two buttons are left out
    // rather than placed wrongly.
    if (itens.size() >= 2) {
      // Both are inserted before the same item, so they end up in call order: "<" and then the
      // period dialog.
      barra->insertAction(itens.at(1), ImpressaoDataAbaixo);
      barra->insertAction(itens.at(1), ImpressaoSelecionaData);
    }
    if (btnStartTimer) barra->insertAction(btnStartTimer, ImpressaoDataAcima);
  }

  auto* utilitarios = new QMenu(Q("Utilitarios"), this);
  utilitarios->setObjectName("Utilitarios");
  QMenu* cores = utilitarios->addMenu(Q("Cor (Skins)"));
  cores->setObjectName("btnCores");
  // A QActionGroup is exclusive by default, so checking one skin unchecks the others; each item's
  // data is its index in kSkins.
  radioCoresItens = new QActionGroup(this);
  radioCoresItens->setObjectName("radioCores");
  for (int i = 0; i <= kSemSkin; ++i) {
    QAction* item = cores->addAction(Q(kSkins[i].legenda));
    item->setCheckable(true);
    item->setData(i);
    radioCoresItens->addAction(item);
  }
  // The group's one triggered signal serves all eighteen items; the index is read back from the
  // item's data.
  connect(radioCoresItens, &QActionGroup::triggered, this,
          [this](QAction* item) { radioCoresChange(item->data().toInt()); });
  utilitarios->addSeparator();
  QMenu* conexao = utilitarios->addMenu(Q("Conexão Banco de Dados"));
  conexao->addAction(acao("Visualizar Dados da Conexão...", "ImpressaoVisualizarConexao",
                          &TMainForm::ImpressaoVisualizarConexaoClick));
  conexao->addAction(acao("Configurar banco", "ImpressaoConexao", &TMainForm::ImpressaoConexaoClick));
  QMenu* falha = utilitarios->addMenu(Q("Falha Conexão"));
  falha->addAction(acao("Visualizar causas da falha...", "ImpressaoMotivoErroConexao",
                        &TMainForm::realizaTestesFalhas));
  falha->addAction(
      acao("Certficado", "ImpressaoCertificado", &TMainForm::ImpressaoCertificadoClick));
  falha->addAction(acao("Status SEFAZ", "ImpressaoButton5", &TMainForm::ImpressaoButton5Click));
  utilitarios->addAction(acao("Consultar Situação da uma NFe na SEFAZ", "ImpressaoConsultaErro",
                              &TMainForm::ImpressaoConsultaErroClick));
  utilitarios->addSeparator();
  utilitarios->addAction(
      acao("Configurações...", "ImpressaoConfiguracoes", &TMainForm::ImpressaoConfiguracoesClick));
  if (barra) {
    auto* botao = new QToolButton;
    botao->setObjectName("btnUtilitarios");
    botao->setText(Q("Utilitarios"));
    botao->setMenu(utilitarios);
    // InstantPopup opens the menu on the first click instead of needing a press on an arrow.
    botao->setPopupMode(QToolButton::InstantPopup);
    barra->addWidget(botao);
  }

  auto* janela = addToolBar(Q("Janela"));
  janela->setObjectName("barJanela");
  janela->setMovable(false);
  // The expanding spacer pushes what is added after it, here the close action, to the far end of
  // the bar.
  auto* espaco = new QWidget;
  espaco->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  janela->addWidget(espaco);
  ImpressaoFechar = acao("Fechar [Esc]", "ImpressaoFechar", [this] { close(); });
  ImpressaoFechar->setShortcut(QKeySequence(Qt::Key_Escape));
  janela->addAction(ImpressaoFechar);

  // The log pane's menu.
  if (auto* menuLog = mmLog->findChild<QMenu*>("pmLog")) {
    // Only the two actions with these object names are connected; if pmLog is not found, nothing
    // in the log menu is wired from here.
    for (QAction* a : menuLog->actions()) {
      if (a->objectName() == "mnuLimparLog")
        connect(a, &QAction::triggered, this, &TMainForm::LimparLogClick);
      else if (a->objectName() == "mnuSalvarLog")
        connect(a, &QAction::triggered, this, &TMainForm::SalvarLogClick);
    }
  }

  // The grid's menu.
  pmGridLista = new QMenu(gridLista);
  pmGridLista->setObjectName("pmGridLista");
  // Each grid action captures its own status by value, so the slot knows its queue without asking
  // which item fired; an id of 0 means no row is selected and nothing happens.
  for (size_t i = 0; i < ItensGridLista.size(); ++i) {
    const int status = kItensGrid[i].status;
    ItensGridLista[i] = pmGridLista->addAction(Q(kItensGrid[i].legenda));
    connect(ItensGridLista[i], &QAction::triggered, this, [this, status] {
      if (const int64_t id = IdSelecionado(); id != 0) PreparaNFCeParaEnvio(static_cast<int>(id), status);
    });
  }
  // Which resend items show is decided just before each showing, from the environment in use at
  // that moment.
  connect(pmGridLista, &QMenu::aboutToShow, this, &TMainForm::pmGridListaPopup);
  gridLista->setContextMenuPolicy(Qt::CustomContextMenu);
  // The request gives a point in the viewport's coordinates, which is mapped to the screen before
  // the menu pops up there.
  connect(gridLista, &QWidget::customContextMenuRequested, pmGridLista,
          [this](const QPoint& p) { pmGridLista->popup(gridLista->viewport()->mapToGlobal(p)); });

  // The id passed to the callback is ignored; VisualizarXML works on the row selected in the grid.
  OnVisualizarXML = [this](int64_t) { VisualizarXML(); };
  // Called last here so the desktop's look is recorded before MudaCor can change it.
  VisualOriginal();
}

// --- period ----------------------------------------------------------------------

void TMainForm::ImpressaoDataAbaixoClick() {
  // A multi-day period first collapses to its last day, then steps one day back: 10 to 12 becomes
  // 11 to 11, and 11 to 11 becomes 10 to 10.
  if (DataIni != DataFim) DataIni = DataFim;
  AplicarFiltroPeriodo(DataIni - 1, DataFim - 1);
}

void TMainForm::ImpressaoDataAcimaClick() {
  // Same collapse as the step back; dates are day counts, so with today as day 100 a period on day
  // 99 moves to 100, while one already on day 100 stays.
  if (DataIni != DataFim) DataIni = DataFim;
  // The period never moves past today.
  if (std::floor(Now()) > DataIni) AplicarFiltroPeriodo(DataIni + 1, DataFim + 1);
}

void TMainForm::ImpressaoSelecionaDataClick() {
  TfrmSelecionaPeriodoNFe periodo;
  periodo.PeriodoIni = DataIni;
  periodo.PeriodoFim = DataFim;
  // The dialog is seeded with the current period and the filter is applied with whatever it holds
  // afterwards; if left unchanged, the same period is simply reloaded.
  ExecutarDialogo(periodo);
  AplicarFiltroPeriodo(periodo.PeriodoIni, periodo.PeriodoFim);
}

// --- utilities -------------------------------------------------------------------

void TMainForm::ImpressaoVisualizarConexaoClick() {
  // With no data module the path shown is empty instead of failing.
  MostrarInformacao(this, "Caminho: " + (dm_ ? dm_->ib_Conexao.DatabaseName() : std::string()));
}

void TMainForm::ImpressaoConexaoClick() {
  if (!PerguntarSimNao(this, "ATENÇÃO",
                       "Após visualizar a tela de Conexão o programa deverá ser reiniciado.\r\n\r\n"
                       "Deseja continuar ?"))
    return;
  try {
    // Status removed, polling timer stopped and tables closed before disconnecting, so nothing
    // reaches the database while the connection dialog may change it.
    if (dm_) {
      dm_->ExcluirStatus();
      TimerCheckNovaNFCe->stop();
      dm_->FecharTodasTabelas();
      dm_->DesconectarBancoDados();
      TfrmConexao conexao(*dm_, caminhoExecutavel_, this);
      ExecutarDialogo(conexao);
    }
    MostrarInformacao(this,
                      "O programa deverá ser iniciado novamente para que as alterações sejam "
                      "aplicadas.",
                      "Fechamento do Programa");
    // Abortar is raised before close; the new connection only takes effect when the program is
    // started again.
    Abortar = true;
    close();
  } catch (...) {
    MostrarErro(this, "Erro ao finalizar conexão e programa.");
    // The error is shown and then rethrown, so the caller still sees the failure.
    throw;
  }
}

void TMainForm::ImpressaoButton5Click() {
  pcPrincipal->setCurrentWidget(TabLog);
  // The component's invoice list is emptied before the status check, and the log tab is brought
  // forward so the result is in view.
  VEVuNFCe1->NotasFiscais().Clear();
  std::string msg;
  // The verdict line comes first and the service's message after it, whether the check passed or
  // failed.
  if (CheckStatusServicoSEFAZ(msg))
    ShowLogTela("*************** WEBSERVICE OK !!!!");
  else
    ShowLogTela("########## WEBSERVICE FALHOU !!!!");
  ShowLogTela(msg);
}

void TMainForm::ImpressaoConfiguracoesClick() {
  if (!PerguntarSimNao(this, "ATENÇÃO", "O processo de envio será interrompido, deseja continuar?"))
    return;
  // Sending is stopped here whatever its state before, and restarted only if the operator agrees
  // at the end.
  finalizaProcessoEnvio();
  {
    // The dialog lives in its own block so it is destroyed before Inicializacao reads the settings
    // again.
    TfrmOpcoes opcoes(caminhoExecutavel_, this);
    ExecutarDialogo(opcoes);
  }
  Inicializacao();
  AtualizaLed();
  if (InternetCheck) InternetCheck->SetAtivar(true);
  // Reapplying the current period reloads the list under the new settings.
  AplicarFiltroPeriodo(DataIni, DataFim);
  if (PerguntarSimNao(this, "ATENÇÃO", "Deseja iniciar o processo de envio?")) iniciaProcessoEnvio();
}

// Only 0 means production; any other value is reported as homologation.
void TMainForm::rgTipoAmbClick(int ambiente) {
  ShowLogTela(ambiente == 0 ? "Ambiente de PRODUÇÃO selecionado."
                            : "Ambiente de HOMOLOGAÇÃO selecionado.");
}

// --- the certificate and the window's other offers -------------------------------

void TMainForm::ImpressaoCertificadoClick() {
  const auto falha = [this](const std::string& texto) {
    ShowLogTela(texto);
    ShowPopUp("CERTIFICADO", texto, 1, 1);
  };
  // A certificate that passes the check has its expiry date and CNPJ stored; one that fails has
  // the stored data cleared with a zero date and empty CNPJ. Each failure to store is logged and
  // also shown in a popup.
  if (VerificarCertificado()) {
    if (dm_ && dm_->SalvarDadosCertificado(DadosCertificado.DataValidade, DadosCertificado.CNPJ))
      ShowLogTela("<< Dados do Certificado salvos com Sucesso ! >>");
    else
      falha("<< Ocorreu uma FALHA ao tentar Salvar os Dados do Certificado ! >>");
  } else if (dm_ && dm_->SalvarDadosCertificado(0, "")) {
    ShowLogTela("<< Dados do Certificado Limpos salvos com Sucesso ! >>");
  } else {
    falha("<< Ocorreu uma FALHA ao tentar Salvar os Dados Limpos do Certificado ! >>");
  }
}

namespace {

// One fact of the certificate in a message box; a certificate that cannot be
// read shows why instead.
void MostrarDadoCertificado(QWidget* pai, const std::function<std::string()>& dado) {
  // Only std::exception is caught; the fact is shown only when the getter returns without
  // throwing.
  std::string texto;
  try {
    texto = dado();
  } catch (const std::exception& e) {
    MostrarErro(pai, e.what());
    return;
  }
  MostrarInformacao(pai, texto);
}

}  // namespace

void TMainForm::btn2Click() {
  MostrarDadoCertificado(
      this, [this] { return FormatDateTime("dd/mm/yyyy", VEVuNFCe1->SSL().CertDataVenc()); });
}

void TMainForm::btn3Click() {
  MostrarDadoCertificado(this, [this] {
    TDFeSSL& ssl = VEVuNFCe1->SSL();
    return ssl.CertSubjectName() + "\r\n\r\nRazão Social: " + ssl.CertRazaoSocial();
  });
}

void TMainForm::btn4Click() {
  MostrarDadoCertificado(this, [this] { return VEVuNFCe1->SSL().CertCNPJ(); });
}

void TMainForm::btn5Click() {
  MostrarDadoCertificado(this, [this] { return VEVuNFCe1->SSL().CertNumeroSerie(); });
}

void TMainForm::cxButton1Click() { pcPrincipal->setCurrentWidget(TabLog); }

void TMainForm::btnConfiguracaoClick() {
  TfrmOpcoes opcoes(caminhoExecutavel_, this);
  ExecutarDialogo(opcoes);
}

void TMainForm::btnFrmCadRespTecClick() {
  // The sending state is noted before it is stopped, so sending restarts only if it was running
  // when the dialog opened.
  const bool ativo = EnvioAtivo();
  finalizaProcessoEnvio();
  if (dm_) {
    TfrmCadRespTec cadastro(*dm_, this);
    ExecutarDialogo(cadastro);
  }
  if (ativo) iniciaProcessoEnvio();
}

void TMainForm::Label9Click() {
  if (dm_) dm_->qryNFCe.Close();
}

bool TMainForm::WinActivate(const std::string& AWinTitle) {
  for (QWidget* janela : QApplication::topLevelWidgets()) {
    // Titles must match exactly and hidden windows are skipped; the first match wins and returns
    // true.
    if (!janela->isVisible() || janela->windowTitle() != Q(AWinTitle)) continue;
    // A minimized window is brought back with showNormal; any other is raised and given focus.
    if (janela->isMinimized()) {
      janela->showNormal();
    } else {
      janela->raise();
      janela->activateWindow();
    }
    return true;
  }
  return false;
}

// --- the log pane's menu ---------------------------------------------------------

void TMainForm::LimparLogClick() {
  if (!PerguntarSimNao(this, "CONFIRMAÇÃO", "Confirma a exclusão do conteúdo do LOG ?")) return;
  // The pane is dealt with before the model and history are emptied, the same step SalvarLogClick
  // takes before reading the model.
  DescarregarPainelLog();
  modeloLog->Limpar();
  tsHistorico.Limpar();
}

void TMainForm::SalvarLogClick() {
  // The polling timer is paused while choosing and writing, and restarted only if it was running;
  // the restart also runs after an error, since the catch is inside.
  const bool ativo = TimerCheckNovaNFCe->isActive();
  TimerCheckNovaNFCe->stop();
  try {
    std::string arquivo;
    // When the EscolherArquivoLog hook is set it replaces the file dialog; an empty name from
    // either means cancelled, and nothing is written.
    if (EscolherArquivoLog) {
      arquivo = EscolherArquivoLog();
    } else {
      QFileDialog dialogo(this, Q("Salvar Log"), Q("NFCe_LOG.txt"),
                          Q("Arquivo Texto (*.txt);;Arquivo LOG (*.log)"));
      dialogo.setAcceptMode(QFileDialog::AcceptSave);
      // A name typed without an extension gets ".txt".
      dialogo.setDefaultSuffix("txt");
      if (ExecutarDialogo(dialogo) == QDialog::Accepted && !dialogo.selectedFiles().isEmpty())
        arquivo = dialogo.selectedFiles().first().toStdString();
    }
    if (!arquivo.empty()) {
      DescarregarPainelLog();
      std::string texto;
      // Each line ends with CR LF, the last one included, so three lines give six line-end
      // characters.
      for (const std::string& linha : modeloLog->Registro().Linhas()) texto += linha + "\r\n";
      GravarArquivoAtomico(arquivo, texto);
    }
  } catch (const std::exception& e) {
    MostrarErro(this, e.what());
  }
  if (ativo) TimerCheckNovaNFCe->start();
}

// --- the grid menu ---------------------------------------------------------------

void TMainForm::pmGridListaPopup() {
  // Sending an invoice again from scratch is for homologation only.
  ItensGridLista[0]->setVisible(FAmbienteVar != 0);
  // In production (FAmbienteVar 0) both "NOVA" items are hidden; the cancel, contingency and void
  // items stay.
  ItensGridLista[1]->setVisible(FAmbienteVar != 0);
}

// Puts invoice ID back into the queue given by Status, one of the kItensGrid values, then
// refreshes the list and the pending check. Errors from the data module are logged, not raised,
// and the refresh runs either way.
void TMainForm::PreparaNFCeParaEnvio(int ID, int Status) {
  if (!dm_) return;
  if (Status == 0 || Status == -1) {
    // Sending again wipes the invoice's protocol and XML or numbers it anew:
    // never for a production invoice, whose authorisation must be kept.
    const int linha = modeloLista->LinhaDoId(ID);
    // A null environment is not taken as production; only a stored 0 is.
    const bool producao =
        linha >= 0 && !modeloLista->Valor(linha, TCampoLista::TIPO_AMBIENTE).IsNull() &&
        modeloLista->Valor(linha, TCampoLista::TIPO_AMBIENTE).AsInt64() == 0;
    // Also refused when the ID is not in the list, since its environment cannot then be checked.
    if (FAmbienteVar == 0 || linha < 0 || producao) {
      ShowLogTela("NFC-e de produção não pode ser reenviada como nova.");
      return;
    }
  }
  try {
    dm_->SetarManualNFCeParaEnvio(ID, Status);
    // For status 5 the invoice is first queued, then marked in contingency with the reason text.
    if (Status == 5) dm_->AlterarStatusNFCeContingencia(ID, 5, "Computador Sem Conexão Com Internet");
  } catch (const std::exception& e) {
    ShowLogTela(std::string("Erro ao preparar a NFC-e para envio: ") + e.what());
  }
  AtualizarLista();
  AtualizarPendentes();
}

void TMainForm::AtualizarPendentes() {
  try {
    // A failed check is only logged; the LED is updated whether it failed or not.
    dm_->ChecarEnvioNFCe(0);
  } catch (const std::exception& e) {
    SalvarLogMemo(std::string("Erro ao verificar as NFC-e pendentes: ") + e.what());
  }
  AtualizaLed();
}

// --- skins -----------------------------------------------------------------------

void TMainForm::MudaCor() {
  const TVisualOriginal& original = VisualOriginal();
  // Any value outside 0 to 16, kSemSkin ("Nenhum") included, restores the saved desktop style and
  // palette.
  if (radioCores < 0 || radioCores >= kSemSkin) {
    QApplication::setStyle(original.estilo);
    QApplication::setPalette(original.paleta);
  } else {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // The whole palette is derived from one colour: value 7 gives Fusion with a palette built from
    // #6C8EBF.
    QApplication::setPalette(QPalette(QColor(kSkins[radioCores].cor)));
  }
  // The menu checks follow radioCores, so a value set elsewhere, such as from saved settings,
  // shows as the checked item.
  if (radioCoresItens)
    for (QAction* item : radioCoresItens->actions())
      item->setChecked(item->data().toInt() == radioCores);
}

void TMainForm::radioCoresChange(int valor) {
  // The skin is applied before saving, so a failed write leaves it in effect for this session and
  // only logs the error.
  radioCores = valor;
  MudaCor();
  try {
    TMemIniFile ini(ArquivoConfiguracao());
    // Only the Geral/radioCores key is written; UpdateFile puts it on disk.
    ini.WriteInteger("Geral", "radioCores", valor);
    ini.UpdateFile();
  } catch (const std::exception& e) {
    SalvarLogMemo(std::string("Erro ao gravar a cor escolhida: ") + e.what());
  }
}

// --- window modes ----------------------------------------------------------------

// The compact mode leaves only the bottom strip, with the status line and the
// lamps, in view; the rest of the window is hidden rather than squeezed. Both
// modes keep the window whole on the screen.
void TMainForm::ModoJanela(bool compacto) {
  // Visibility is read before the flags change, because setWindowFlags hides a shown window; it is
  // shown again only if it was visible.
  const bool visivel = isVisible();
  modoCompacto_ = compacto;
  pcPrincipal->setVisible(!compacto);
  for (QToolBar* barra : findChildren<QToolBar*>()) barra->setVisible(!compacto);
  statusBar()->setVisible(!compacto);
  painelErro->setVisible(!compacto);
  ArranjarRodape(compacto);
  // Compact mode becomes a tool window kept on top; normal mode is an ordinary window again.
  setWindowFlags(compacto ? Qt::Tool | Qt::WindowStaysOnTopHint : Qt::Window);
  // The minimum is the layout's, of the mode now shown.
  setMinimumSize(0, 0);
  if (visivel) show();
  // The layout is activated so its sizes reflect the widgets just hidden or shown before the
  // window is placed.
  layout()->activate();
  PosicionarNaTela(compacto ? TamanhoCompacto() : TamanhoProjetado, false);
}

void TMainForm::btnExpandirClick() { ModoJanela(false); }

void TMainForm::btnMinimizarClick() { ModoJanela(true); }

void TMainForm::AbrirUltimaNFCeParaVisualizacao() {
  ProcessarMensagens();
  // Repaints of both grids are held off while the filter and selection change, and turned back on
  // at the end.
  gridLista->setUpdatesEnabled(false);
  gridHistorico->setUpdatesEnabled(false);
  // Either branch reloads the list with filter button 0 and the current period, so the last sale
  // is there to select.
  if (rgFiltroItens->checkedId() != 0)
    rgFiltroItens->button(0)->setChecked(true);  // refilters
  else
    AplicarFiltroPeriodo(DataIni, DataFim);
  // The list is ordered by number, newest first by default: the last sale is
  // the one written last, wherever the order puts it.
  if (const int ultima = modeloLista->LinhaDaUltima(); ultima >= 0)
    gridLista->setCurrentIndex(modeloLista->index(ultima, 0));
  // Leaves compact mode if it was on.
  btnExpandirClick();
  showNormal();
  // To the front without staying there.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // setWindowFlag hides the window, so show is called after each change; the events processed in
  // between let the on-top window come forward before the flag is dropped.
  show();
  ProcessarMensagens();
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  show();
  raise();
  activateWindow();
  gridLista->setUpdatesEnabled(true);
  gridHistorico->setUpdatesEnabled(true);
}

// --- XML viewer ------------------------------------------------------------------

std::string TMainForm::SalvarXMLTemporario() {
  // Any failure, a missing key included, comes out as a runtime_error prefixed with "Erro ao gerar
  // arquivo xml: ".
  try {
    const std::string pasta = PastaPrograma() +
                              "NFCe/ArquivosTemporarios/";
    CriarPastas(pasta);
    const int64_t id = IdSelecionado();
    // An empty result means there is nothing to show: no data module, no selected row or no stored
    // XML.
    if (!dm_ || id == 0) return "";
    const TDMPrincipal::TXmlListado nota = dm_->LerXmlListado(id);
    if (nota.XML_ORIGINAL.empty()) return "";
    // The file is named after the access key alone: its digits, nothing the
    // stored text could turn into another folder.
    const std::string chave = SoDigitos(nota.CHAVE_NFCE);
    if (chave.empty()) throw std::runtime_error("NFC-e sem chave de acesso.");
    const std::string arquivo = pasta + chave + "-nfe.xml";
    GravarArquivoAtomico(arquivo, nota.XML_ORIGINAL);
    return arquivo;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Erro ao gerar arquivo xml: ") + e.what());
  }
}

void TMainForm::VisualizarXML() {
  std::string arquivo;
  try {
    arquivo = SalvarXMLTemporario();
  } catch (const std::exception& e) {
    MostrarErro(this, e.what());
    return;
  }
  // Nothing is shown when there is no file; errors were already reported above.
  if (arquivo.empty() || !ArquivoExiste(arquivo)) return;
  {
    // The dialog owns the layout and the viewer, and lives in this block so it is gone before the
    // file is deleted.
    QDialog janela(this);
    janela.setObjectName("UfrmVisualizaXML");
    janela.setWindowTitle(Q("Visualização do Xml da NFC-e"));
    janela.resize(600, 500);
    auto* layout = new QVBoxLayout(&janela);
    auto* texto = CriarVisualizadorXML();
    NavegarParaArquivoXML(texto, arquivo);
    layout->addWidget(texto);
    ExecutarDialogo(janela);
  }
  std::error_code erro;
  // The error_code form of remove does not throw, so a file that cannot be deleted raises nothing.
  std::filesystem::remove(arquivo, erro);
}

// --- manual queries ------------------------------------------------------------

void TMainForm::ImpressaoConsultaErroClick() {
  // Opcao_Consulta and Texto_Consulta are reset, then take the dialog's result; -1 skips the
  // query.
  Opcao_Consulta = 0;
  Texto_Consulta.clear();
  const bool ativo = EnvioAtivo();
  finalizaProcessoEnvio();
  try {
    TfrmConsultaNFCe consulta;
    const QModelIndex atual = gridLista->currentIndex();
    // The receipt number and key of the current row, if any, prefill the dialog.
    if (atual.isValid()) {
      consulta.numrec = modeloLista->Valor(atual.row(), TCampoLista::NUMERO_RECIBO).AsString();
      consulta.numchave = modeloLista->Valor(atual.row(), TCampoLista::CHAVE_NFCE).AsString();
    }
    ExecutarDialogo(consulta);
    Opcao_Consulta = consulta.Opcao;
    Texto_Consulta = consulta.Texto;
    if (Opcao_Consulta != -1) {
      if (Texto_Consulta.empty()) {
        MostrarAviso(this, "Nenhum valor retornado para utilizar na consulta.",
                     "Consulta Cancelada");
      } else {
        // Option 0 queries by receipt number, any other by access key.
        const TResultadoConsulta r = Opcao_Consulta == 0
                                         ? ConsultaRecibo(*VEVuNFCe1, Texto_Consulta)
                                         : ConsultaChave(*VEVuNFCe1, Texto_Consulta);
        TFrmRetConsulta resultado(this);
        resultado.mmRet->setPlainText(Q(r.Log));
        LoadXML(r.Xml, resultado.WebB);
        ExecutarDialogo(resultado);
      }
    }
  } catch (const std::exception& e) {
    // A failed query is told to the operator; sending goes on as before.
    SalvarLogMemo(std::string("ERRO: ") + e.what());
    MostrarErro(this, e.what(), "Consulta");
  }
  // Sending resumes only if it was active, also after a failed query.
  if (ativo) iniciaProcessoEnvio();
}

void TMainForm::LoadXML(const std::string& RetWS, QPlainTextEdit* MyWebBrowser) {
  const std::string pasta = PastaPrograma();
  // The web-service return is written under the program's folder and shown from that file.
  NavegarParaArquivoXML(MyWebBrowser, GravarXMLConsulta(pasta, RetWS));
  // The company name comes from the first invoice loaded in the component, when there is one.
  if (VEVuNFCe1->NotasFiscais().Count() > 0)
    SalvarLogMemo("Empresa: " + VEVuNFCe1->NotasFiscais().Items(0).NFe().Emit.xNome);
}

// --- settings re-read ------------------------------------------------------------

void TMainForm::btnSalvarConfigClick() {
  const bool ativo = EnvioAtivo();
  finalizaProcessoEnvio();
  MostrarAguarde("Salvando Configurações...");
  // Each Esperar(400) pause runs only when the hook is set; without it the messages follow one
  // another at once.
  if (Esperar) Esperar(400);
  MostrarAguarde("Lendo Configurações salvas...");
  if (Esperar) Esperar(400);
  LerConfiguracao();
  // A certificate failure is shown but does not stop the re-read; events are still configured and
  // sending resumed.
  if (!VerificarCertificado())
    MostrarErro(this,
                "Ocorreu uma falha ao verificar a instalação do Certificado. \r\n\r\nRetorne a "
                "tela de configuração e corrija o problema.",
                "CERTIFICADO");
  MostrarAguarde("Ativando eventos com as novas configurações...");
  if (Esperar) Esperar(400);
  ConfiguraEventos();
  FecharAguarde();
  if (ativo) iniciaProcessoEnvio();
}

}  // namespace nfe
