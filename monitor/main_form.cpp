#include "monitor/main_form.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <chrono>
#include <thread>

#include "client/vevu_nfe.h"
#include "controls/dialogs.h"
#include "database/dm_principal.h"
#include "database/please_wait.h"
#include "monitor/bandeja.h"
#include "monitor/configuracao_componente.h"
#include "monitor/geometria_janela.h"
#include "platform/files.h"
#include "platform/format_settings.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"

namespace nfe {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Q(const char* s) { return QString::fromUtf8(s); }

const char* const kItensFiltro[] = {"Todas as NFCe", "Não Processadas", "Enviada com Sucesso",
                                    "NFCe Canceladas", "Processado com Erro"};

struct TLedInfo {
  const char* nome;
  const char* legenda;
  const char* dica;
};
constexpr TLedInfo kLeds[] = {
    {"LedNova", "NV", "Nova NFCe para enviar"},
    {"LedContingencia", "CN", "NFCe em Contingencia"},
    {"LedInutilizada", "IN", "NFCe Inutilizada para enviar"},
    {"LedContingenciaOff", "CO", "NFCe em Contingencia OffLine para enviar"},
    {"LedCancelada", "CA", "NFCe Cancelada para enviar"},
    {"LedCancelamentoSubstituicao", "CS", "NFCe Cancelada para enviar"},
};

QString EstiloLed(const char* cor, int raio) {
  return QString(
             "QLabel { background-color: %1; border: 1px solid #808080; border-radius: %2px; "
             "color: black; }")
      .arg(cor)
      .arg(raio);
}

// The error panel's no-connection notice, as the send tick writes it.
constexpr const char* kAvisoSemConexao =
    "<  <<<< E R R O >>>> > Computador Sem Conexão Com Internet";

QFont FonteCourier(bool negrito, bool italico) {
  QFont f("Courier New");
  f.setStyleHint(QFont::TypeWriter);
  f.setBold(negrito);
  f.setItalic(italico);
  return f;
}

}  // namespace

TMainForm::TMainForm(TDMPrincipal* dm, std::string caminhoExecutavel, QWidget* pai)
    : QMainWindow(pai),
      Agendador(dm, *this),
      dm_(dm),
      caminhoExecutavel_(std::move(caminhoExecutavel)) {
  setObjectName("MainForm");
  // The dialogs whose caller names no window belong to this one.
  DefinirJanelaPrincipal(this);
  // The program lives in the tray and ends only through its own close. Left
  // to Qt, closing a dialog while no other window counts as open (the window
  // hidden in the tray, or a tool window once, in compact mode) would quit
  // the program, asking the operator whether to close it.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  Esperar = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  ConsultarRecibo = [this](const std::string& recibo) {
    ConsultaReciboPeloComponente(*VEVuNFCe1, recibo);
  };
  Agendador.Esperar = [this](int ms) {
    if (Esperar) Esperar(ms);
  };

  CriarBarra();
  pcPrincipal = new QTabWidget;
  tabListaNotas = CriarAbaLista();
  TabLog = CriarAbaLog();
  pcPrincipal->addTab(tabListaNotas, Q("Notas Fiscais"));
  pcPrincipal->addTab(TabLog, Q("LOG"));

  auto* central = new QWidget;
  auto* colunas = new QVBoxLayout(central);
  colunas->setContentsMargins(2, 2, 2, 2);
  colunas->addWidget(pcPrincipal, 1);
  colunas->addWidget(CriarRodape());
  setCentralWidget(central);

  painelErro = new QLabel;
  painelErro->setObjectName("sbErro");
  painelErro->setFont(FonteCourier(true, false));
  // A long error takes more lines rather than being cut at the window's edge.
  painelErro->setWordWrap(true);
  statusBar()->addWidget(painelErro, 1);
  pnlVerificandoNovaNFCe = new QLabel;
  pnlVerificandoNovaNFCe->setObjectName("pnlVerificandoNovaNFCe");
  statusBar()->addPermanentWidget(pnlVerificandoNovaNFCe);

  PosicionarNaTela(TamanhoProjetado, true);

  VEVuNFCe1 = std::make_unique<TVEVuNFe>();
  ConfigurarComponentePadrao(*VEVuNFCe1);
  if (dm_) {
    Envio = std::make_unique<TEnvioNFCe>(*dm_, *VEVuNFCe1, tsHistorico);
    Envio->ShowLogTela = [this](const std::string& t) { ShowLogTela(t); };
    Envio->SalvarLogMemo = [this](const std::string& t) { SalvarLogMemo(t); };
    Envio->LimparLogTela = [this] { modeloLog->Limpar(); };
    Envio->ShowPopUp = [this](const std::string& titulo, const std::string& texto, int segundos,
                              int tipo) { ShowPopUp(titulo, texto, segundos, tipo); };
    Envio->MostrarCaixa = [this](const std::string& titulo, const std::string& texto, bool erro) {
      QMessageBox caixa(erro ? QMessageBox::Critical : QMessageBox::Information, Q(titulo),
                        Q(texto), QMessageBox::Ok, this);
      // Top-most, whatever the window does.
      caixa.setWindowFlags(caixa.windowFlags() | Qt::WindowStaysOnTopHint);
      ExecutarDialogo(caixa);
    };
    Envio->ProcessarMensagens = [] { ProcessarMensagens(); };
    Envio->Tag = [this] { return Tag; };
    Envio->TesteProducaoEmAndamento = [this] { return TESTE_PRODUCAO != 0; };
    VEVuNFCe1->OnGerarLog = [this](const std::string& linha, bool& tratado) {
      Envio->VEVuNFCe1rGerarLog(linha, tratado);
    };
    VEVuNFCe1->OnStatusChange = [this](TVEVuDFe&) { Envio->VEVuNFCe1rStatusChange(); };
  }
  CriarEnvio();
  InternetCheck = std::make_unique<TClassInternetCheck>();
  PintarLeds();
  CriarBandeja();
  CriarControlesEnvio();
  CriarAcoes();
  // Starting and stopping sending switch these two.
  connect(btnStartTimer, &QAction::changed, this, &TMainForm::AtualizarBandeja);
  AtualizarBandeja();
}

TMainForm::~TMainForm() {
  Tag = 10;
  if (JanelaPrincipal() == this) DefinirJanelaPrincipal(nullptr);
  if (dm_) dm_->AoPerderConexao = {};
  InternetCheck.reset();
  Envio.reset();
  VEVuNFCe1.reset();
}

std::string TMainForm::PastaPrograma() const {
  return caminhoExecutavel_.substr(0, caminhoExecutavel_.rfind('/') + 1);
}

std::string TMainForm::ArquivoConfiguracao() const {
  return ArquivoConfiguracaoMonitor(caminhoExecutavel_);
}

// --- layout ---------------------------------------------------------------------

void TMainForm::CriarBarra() {
  auto* barra = addToolBar(Q("Controle"));
  barra->setObjectName("barControle");
  barra->setMovable(false);
  barra->addWidget(new QLabel(Q("De ")));
  edtDataIni = new QLineEdit;
  edtDataIni->setObjectName("edtDataIni");
  edtDataIni->setReadOnly(true);
  edtDataIni->setFixedWidth(90);
  barra->addWidget(edtDataIni);
  barra->addSeparator();
  edtDataFim = new QLineEdit;
  edtDataFim->setObjectName("edtDataFim");
  edtDataFim->setReadOnly(true);
  edtDataFim->setFixedWidth(90);
  barra->addWidget(edtDataFim);
}

QWidget* TMainForm::CriarAbaLista() {
  auto* aba = new QWidget;
  auto* layout = new QVBoxLayout(aba);

  rgFiltro = new QGroupBox(Q("    Filtro da  NFCe"));
  rgFiltro->setObjectName("rgFiltro");
  auto* grade = new QGridLayout(rgFiltro);
  rgFiltroItens = new QButtonGroup(this);
  for (int i = 0; i < 5; ++i) {
    auto* botao = new QRadioButton(Q(kItensFiltro[i]));
    rgFiltroItens->addButton(botao, i);
    grade->addWidget(botao, i / 6, i % 6);
  }
  grade->setColumnStretch(5, 1);
  rgFiltroItens->button(4)->setChecked(true);
  connect(rgFiltroItens, &QButtonGroup::idToggled, this, [this](int, bool marcado) {
    if (marcado) rgFiltroPropertiesChange();
  });
  layout->addWidget(rgFiltro);

  modeloLista = new TModeloListaNFCe(this);
  gridLista = new QTableView;
  gridLista->setObjectName("gridLista");
  gridLista->setModel(modeloLista);
  gridLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridLista->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridLista->setSelectionMode(QAbstractItemView::SingleSelection);
  gridLista->verticalHeader()->hide();
  gridLista->verticalHeader()->setDefaultSectionSize(20);
  for (int c = 0; c < TModeloListaNFCe::colQuantidade; ++c)
    gridLista->setColumnWidth(c, TModeloListaNFCe::Largura(c));
  // A whole date and time, whatever the desktop's font.
  QFont negrito = gridLista->font();
  negrito.setBold(true);
  const int larguraData = QFontMetrics(negrito).horizontalAdvance("00/00/0000 00:00:00") + 16;
  if (larguraData > gridLista->columnWidth(TModeloListaNFCe::colDataEmissao))
    gridLista->setColumnWidth(TModeloListaNFCe::colDataEmissao, larguraData);
  gridLista->horizontalHeader()->setStretchLastSection(true);
  connect(gridLista->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& atual) { SelecionarLinha(atual.row()); });

  // The grid's empty text sits over it while no invoice is listed.
  auto* vazio = new QLabel(Q("<Nenhuma NFCe para ser mostrada>"));
  vazio->setObjectName("lblListaVazia");
  vazio->setAlignment(Qt::AlignCenter);
  vazio->setAttribute(Qt::WA_TransparentForMouseEvents);
  (new QVBoxLayout(gridLista->viewport()))->addWidget(vazio);
  connect(modeloLista, &QAbstractItemModel::modelReset, vazio,
          [this, vazio] { vazio->setVisible(modeloLista->rowCount() == 0); });

  // Detail strip: the invoice's data, its state data and its history.
  auto* detalhe = new QWidget;
  auto* linhas = new QHBoxLayout(detalhe);
  linhas->setContentsMargins(0, 0, 0, 0);

  auto criarVertical = [](const char* nome) {
    auto* vg = new QTreeWidget;
    vg->setObjectName(nome);
    vg->setColumnCount(2);
    vg->setHeaderHidden(true);
    vg->setRootIsDecorated(false);
    vg->setColumnWidth(0, 130);
    return vg;
  };
  auto adicionarLinha = [this](QTreeWidgetItem* pai, const char* titulo, TCampoLista campo) {
    auto* item = new QTreeWidgetItem(pai, {Q(titulo)});
    itensDetalhe_.emplace_back(item, campo);
  };
  auto categoria = [](QTreeWidget* vg, const char* titulo) {
    auto* item = new QTreeWidgetItem(vg, {Q(titulo)});
    QFont f = item->font(0);
    f.setBold(true);
    item->setFont(0, f);
    item->setFirstColumnSpanned(true);
    item->setExpanded(true);
    return item;
  };

  auto* grupoNota = new QGroupBox(Q("Dados da Nota Fiscal"));
  auto* lnota = new QVBoxLayout(grupoNota);
  vgDadosNota = criarVertical("vgDadosNota");
  QTreeWidgetItem* nfce = categoria(vgDadosNota, "NFC-e");
  adicionarLinha(nfce, "ID", TCampoLista::ID);
  adicionarLinha(nfce, "Número", TCampoLista::NUMERO_NF);
  adicionarLinha(nfce, "Serie", TCampoLista::SERIE_DF);
  adicionarLinha(nfce, "Versão", TCampoLista::VERSAO_DF);
  adicionarLinha(nfce, "Nr. Lote", TCampoLista::LOTE_NF);
  adicionarLinha(nfce, "Ambiente", TCampoLista::TIPO_AMBIENTE);
  adicionarLinha(nfce, "Emissão", TCampoLista::DATA_EMISSAO);
  vgDadosNota->expandAll();
  lnota->addWidget(vgDadosNota);

  auto* grupoNFCe = new QGroupBox(Q("DADOS DA NFC-e"));
  auto* lnfce = new QVBoxLayout(grupoNFCe);
  vgDadosNFCe = criarVertical("vgDadosNFCe");
  QTreeWidgetItem* emitida = categoria(vgDadosNFCe, "NFC-e emitida");
  adicionarLinha(emitida, "Chave NF-e", TCampoLista::CHAVE_NFCE);
  adicionarLinha(emitida, "Recibo", TCampoLista::NUMERO_RECIBO);
  auto* itemErros = new QTreeWidgetItem(emitida, {Q("Erros")});
  auto* itemXml = new QTreeWidgetItem(emitida, {Q("XML")});
  QTreeWidgetItem* autorizacao = categoria(vgDadosNFCe, "Autorização de uso");
  adicionarLinha(autorizacao, "Protocolo", TCampoLista::NUMERO_PROTOCOLO);
  adicionarLinha(autorizacao, "Último Consulta", TCampoLista::HORARIO_ULTIMA_CONSULTA_NFCE);
  QTreeWidgetItem* cancelada = categoria(vgDadosNFCe, "Informações da NF-e Cancelada");
  adicionarLinha(cancelada, "Protocolo", TCampoLista::CANCELAMENTO_PROTOCOLO);
  adicionarLinha(cancelada, "Data Hora", TCampoLista::CANCELAMENTO_DATAHORA);
  QTreeWidgetItem* contingencia = categoria(vgDadosNFCe, "Informações Contingência");
  adicionarLinha(contingencia, "Data/Hora", TCampoLista::CONTINGENCIA_DATA);
  adicionarLinha(contingencia, "Motivo", TCampoLista::CONTINGENCIA_MOTIVO);
  vgDadosNFCe->expandAll();
  auto* btnErros = new QPushButton(Q("Visualizar Erros"));
  btnErros->setObjectName("btnVisualizarErros");
  connect(btnErros, &QPushButton::clicked, this, &TMainForm::VisualizarErros);
  vgDadosNFCe->setItemWidget(itemErros, 1, btnErros);
  auto* btnXml = new QPushButton(Q("Visualizar XML"));
  btnXml->setObjectName("btnVisualizarXML");
  connect(btnXml, &QPushButton::clicked, this, [this] {
    if (const int64_t id = IdSelecionado(); id != 0 && OnVisualizarXML) OnVisualizarXML(id);
  });
  vgDadosNFCe->setItemWidget(itemXml, 1, btnXml);
  lnfce->addWidget(vgDadosNFCe);

  modeloHistorico = new TModeloHistorico(this);
  gridHistorico = new QTableView;
  gridHistorico->setObjectName("gridHistorico");
  gridHistorico->setModel(modeloHistorico);
  gridHistorico->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridHistorico->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridHistorico->verticalHeader()->hide();
  gridHistorico->setColumnWidth(0, 220);
  gridHistorico->setColumnWidth(1, 130);
  gridHistorico->horizontalHeader()->setStretchLastSection(true);

  linhas->addWidget(grupoNota, 2);
  linhas->addWidget(grupoNFCe, 3);
  linhas->addWidget(gridHistorico, 4);

  // The grid's navigator offers only its refresh button.
  auto* lista = new QWidget;
  auto* lLista = new QVBoxLayout(lista);
  lLista->setContentsMargins(0, 0, 0, 0);
  lLista->setSpacing(1);
  lLista->addWidget(gridLista, 1);
  auto* btnAtualizar = new QToolButton;
  btnAtualizar->setObjectName("btnAtualizarLista");
  btnAtualizar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  btnAtualizar->setAutoRaise(true);
  connect(btnAtualizar, &QToolButton::clicked, this, &TMainForm::AtualizarLista);
  lLista->addWidget(btnAtualizar, 0, Qt::AlignLeft);

  auto* divisor = new QSplitter(Qt::Vertical);
  divisor->addWidget(lista);
  divisor->addWidget(detalhe);
  divisor->setStretchFactor(0, 3);
  divisor->setStretchFactor(1, 2);
  layout->addWidget(divisor, 1);
  return aba;
}

QWidget* TMainForm::CriarAbaLog() {
  auto* aba = new QWidget;
  auto* layout = new QVBoxLayout(aba);
  modeloLog = new TModeloLog(this);
  mmLog = new QListView;
  mmLog->setObjectName("mmLog");
  mmLog->setModel(modeloLog);
  mmLog->setFont(FonteCourier(false, false));
  mmLog->setUniformItemSizes(true);
  mmLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mmLog->setSelectionMode(QAbstractItemView::ExtendedSelection);
  mmLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Laying out and painting the pane costs far more than a line: while it is
  // on screen, lines reach it in bursts at most ten times a second and the
  // newest stays in view.
  rolagemLog_ = new QTimer(mmLog);
  rolagemLog_->setSingleShot(true);
  rolagemLog_->setInterval(100);
  connect(rolagemLog_, &QTimer::timeout, this, &TMainForm::DescarregarPainelLog);
  mmLog->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* menu = new QMenu(mmLog);
  menu->setObjectName("pmLog");
  menu->addAction(Q("Limpar LOG"))->setObjectName("mnuLimparLog");
  menu->addAction(Q("Salvar LOG"))->setObjectName("mnuSalvarLog");
  menu->addSeparator();
  menu->addAction(Q("Sair"));
  connect(mmLog, &QWidget::customContextMenuRequested, menu,
          [this, menu](const QPoint& p) { menu->popup(mmLog->mapToGlobal(p)); });
  layout->addWidget(mmLog);
  return aba;
}

QWidget* TMainForm::CriarRodape() {
  pnlStatus = new QWidget;
  pnlStatus->setObjectName("pnlStatus");
  auto* linha = new QHBoxLayout(pnlStatus);
  linha->setContentsMargins(2, 2, 2, 2);
  LogTela = new QLabel;
  LogTela->setObjectName("LogTela");
  LogTela->setFont(FonteCourier(false, true));
  LogTela->setWordWrap(true);
  linha->addWidget(LogTela);
  linha->addStretch(1);

  Painel_Status = new QWidget;
  Painel_Status->setObjectName("Painel_Status");
  auto* leds = new QHBoxLayout(Painel_Status);
  leds->setContentsMargins(0, 0, 0, 0);
  for (size_t i = 0; i < LedsTipo.size(); ++i) {
    auto* led = new QLabel(Q(kLeds[i].legenda));
    led->setObjectName(kLeds[i].nome);
    led->setToolTip(Q(kLeds[i].dica));
    led->setAlignment(Qt::AlignCenter);
    led->setFixedSize(30, 22);
    LedsTipo[i] = led;
    leds->addWidget(led);
  }
  LedInternet = new QLabel;
  LedInternet->setObjectName("LedInternet");
  LedInternet->setToolTip(Q("Conexão Internet"));
  LedInternet->setFixedSize(20, 20);
  leds->addWidget(LedInternet);
  LedAtivo = new TLampada(8, QColor(0x80, 0x80, 0x80));
  LedAtivo->setObjectName("LedAtivo");
  leds->addWidget(LedAtivo);
  linha->addWidget(Painel_Status);
  ArranjarRodape(false);
  return pnlStatus;
}

void TMainForm::PosicionarNaTela(QSize cliente, bool centralizar) {
  const QScreen* tela = screen();
  if (!tela) {
    resize(cliente);
    return;
  }
  const QRect area = tela->availableGeometry();
  // The frame is known once the desktop has drawn it.
  const QMargins moldura = isVisible() && frameGeometry() != geometry()
                               ? QMargins(geometry().left() - frameGeometry().left(),
                                          geometry().top() - frameGeometry().top(),
                                          frameGeometry().right() - geometry().right(),
                                          frameGeometry().bottom() - geometry().bottom())
                               : kMolduraEstimada;
  const QSize externo = cliente.grownBy(moldura);
  const QPoint canto = centralizar
                           ? area.center() - QPoint(externo.width() / 2, externo.height() / 2)
                           : area.topLeft() + QPoint(5, 5);
  const QRect geometria = GeometriaNaTela(area, moldura, cliente, canto);
  resize(geometria.size());
  move(geometria.topLeft() - QPoint(moldura.left(), moldura.top()));
}

void TMainForm::ArranjarRodape(bool compacto) {
  auto* linha = static_cast<QBoxLayout*>(pnlStatus->layout());
  linha->setDirection(compacto ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  // As many lines as the longest status text takes at that width, one more
  // for the words that wrap early.
  const auto alturaParaLargura = [this](int largura) {
    const QFontMetrics fm(LogTela->font());
    const int porLinha = std::max(1, largura / std::max(1, fm.horizontalAdvance('W')));
    const int maisLonga = static_cast<int>(std::max(LimiteLinhaStatus + 3, LimiteMotivoSemConexao));
    const int linhas = (maisLonga + porLinha - 1) / porLinha + 1;
    // Measured as the label lays out that many lines: a font's line height
    // may be more than its line spacing.
    QLabel medida;
    medida.setFont(LogTela->font());
    medida.setWordWrap(true);
    medida.setText(QString("W\n").repeated(linhas).chopped(1));
    return std::max(fm.lineSpacing() * linhas, medida.heightForWidth(largura));
  };
  if (compacto) {
    // The narrow strip gives the status line its whole width.
    LogTela->setMinimumWidth(0);
    LogTela->setMaximumWidth(QWIDGETSIZE_MAX);
    LogTela->setMaximumHeight(QWIDGETSIZE_MAX);
    const QMargins externas = centralWidget()->layout()->contentsMargins();
    const QMargins internas = linha->contentsMargins();
    const int largura =
        LarguraCompacta - externas.left() - externas.right() - internas.left() - internas.right();
    LogTela->setMinimumHeight(alturaParaLargura(largura));
  } else {
    // A size of its own, whatever the text: a new status line, many a
    // second while an invoice is sent, repaints the line alone instead of
    // laying out and repainting the whole window when it takes a line more
    // or less than the one before.
    LogTela->setFixedSize(484, std::max(32, alturaParaLargura(484)));
  }
  linha->setAlignment(Painel_Status, compacto ? Qt::AlignRight : Qt::Alignment());
  // A label works out its size hints again only when its text or wrapping
  // changes: the narrow strip must not keep the wide one's.
  LogTela->setWordWrap(false);
  LogTela->setWordWrap(true);
}

QSize TMainForm::TamanhoCompacto() const {
  const QLayout* l = centralWidget()->layout();
  const int altura = l->hasHeightForWidth() ? l->heightForWidth(LarguraCompacta) : 0;
  return {LarguraCompacta, std::max({altura, l->sizeHint().height(), l->minimumSize().height()})};
}

void TMainForm::CriarBandeja() {
  Bandeja = new TBandeja(this);
  Bandeja->OnRestaurar = [this] { Restaurar(); };
  auto* menu = new QMenu(this);
  connect(menu->addAction(Q("Restaurar")), &QAction::triggered, this, &TMainForm::Restaurar);
  menu->addSeparator();
  connect(menu->addAction(Q("Fechar [Esc]")), &QAction::triggered, this, &QWidget::close);
  Bandeja->Icone()->setContextMenu(menu);
  Bandeja->OnDisponibilidade = [this](bool disponivel) { BandejaMudou(disponivel); };
  if (!Bandeja->Disponivel()) {
    SalvarLogMemo("Bandeja do sistema indisponível: a janela permanece visível.");
    return;
  }
  trayIcone = Bandeja->Icone();
}

void TMainForm::BandejaMudou(bool disponivel) {
  if (Tag == 10) return;
  if (disponivel) {
    trayIcone = Bandeja->Icone();
    SalvarLogMemo("Bandeja do sistema disponível: o ícone do programa está nela.");
    // The start-up meant to go to the tray: it does so now, unless the
    // operator has been using the window for a while.
    if (ocultarNaBandeja_ && Now() - inicioSemBandeja_ < TBandeja::kMinutosIniciais / 1440.0)
      hide();
    ocultarNaBandeja_ = false;
    return;
  }
  trayIcone = nullptr;
  SalvarLogMemo("Bandeja do sistema indisponível: a janela permanece visível.");
  // Hidden in a tray that is gone, it could not be brought back.
  if (!isVisible()) Restaurar();
}

void TMainForm::AtualizarBandeja() {
  if (!Bandeja || Tag == 10) return;
  if (ticksEmCurso_ > 0) {
    bandejaPendente_ = true;
    return;
  }
  PintarBandeja();
}

void TMainForm::PintarBandeja() {
  bandejaPendente_ = false;
  const bool comBanco = !conexaoBancoPerdida_ && dm_ && dm_->ib_Conexao.Connected();
  // Until the first probe has answered, no connection is missing yet.
  Bandeja->Atualizar({EnvioAtivo(), ComInternet || !InternetVerificada(),
                      painelErro->text().toStdString(), comBanco, motivoSemConexao_});
}

bool TMainForm::InternetVerificada() const { return InternetCheck && InternetCheck->Respondeu(); }

void TMainForm::MostrarErroNoPainel(const std::string& texto) {
  painelErro->setText(Q(texto));
  AtualizarBandeja();
}

void TMainForm::Restaurar() {
  showNormal();
  raise();
  activateWindow();
}

// --- settings -------------------------------------------------------------------

void TMainForm::LerConfiguracao() {
  const std::string arquivo = ArquivoConfiguracao();
  ShowLogTela("Carregando configurações da NFCe.");
  ShowLogTela("Arquivo INI: " + arquivo);
  Configuracao = LerConfiguracaoMonitor(arquivo, [this](const std::string& l) { ShowLogTela(l); });
  const TConfiguracaoMonitor& c = Configuracao;

  IntervaloStatusON = c.IntervaloStatus_ON * 1000;
  IntervaloVerifNovaNFCe = c.INTERV_VERIF_NOVA_NFCE * 1000;
  IntervaloEnvioNFCe = c.INTERV_ENVIO_NFCE * 1000;
  IntervaloCheckInternet = c.INTERV_CHECK_INTERNET * 1000;
  IntervaloCheckThread = c.INTERV_CHECK_THREAD;
  NumRepetChecInternet = c.NUM_REPET_CHEC_INTERNET;
  AutoIniciar = c.AUTO_INICIAR;
  FCNPJCPFAutorizado = c.CNPJCPF;
  FordemListagemNFCe = static_cast<int16_t>(c.OrdemFiltroNumeracao);
  FMostrarPOPUP = c.MostrarPOPUP;

  const auto logar = [this](const std::string& l) { ShowLogTela(l); };
  ShowLogTela("Configurando Certificado no VEVu...");
  ShowLogTela("Configurando bibliotecas de comunicação no VEVu...");
  FAmbienteVar = c.Ambiente;
  Agendador.FAmbienteVar = FAmbienteVar;
  Agendador.NumRepetChecInternet = NumRepetChecInternet;
  if (dm_ && dm_->ib_Conexao.Connected())
    dm_->preencheAmbienteSEFAZ(static_cast<int16_t>(FAmbienteVar));
  radioCores = c.radioCores;
  MudaCor();
  FIconTrayVar = true;
  FEnviarInformacoesResponsavelTecnico = c.EnviarInfRespTec;
  FmostrarLogVar = c.MostrarLog;
  ShowLogTela("Configurando WebService...");
  FestadoSelecionado = c.UF;
  FChecarServicoWebService = c.ChecarWebService;
  ShowLogTela("Configurando Arquivos...");
  const std::string pasta = PastaPrograma();
  AplicarConfiguracaoNFe(*VEVuNFCe1, c, pasta, logar);
  if (Envio) {
    Envio->FAmbienteVar = FAmbienteVar;
    Envio->FChecarServicoWebService = FChecarServicoWebService;
    Envio->FEnviarInformacoesResponsavelTecnico = FEnviarInformacoesResponsavelTecnico;
    Envio->FMostrarPOPUP = FMostrarPOPUP;
    Envio->FCNPJCPFAutorizado = FCNPJCPFAutorizado;
    Envio->ResponsavelTecnico = {c.RespTecCNPJ, c.RespTecContato, c.RespTecEmail, c.RespTecFone};
  }
  ShowLogTela("Configurando Emitente...");
  // The internet counts as present when the configured authority answers.
  if (!FestadoSelecionado.empty())
    if (const std::string endereco = EnderecoServicoStatus(*VEVuNFCe1); !endereco.empty())
      InternetCheck->DefinirSitesTeste({endereco});
}

// --- reporting ------------------------------------------------------------------

void TMainForm::ShowLogTela(const std::string& txt) {
  MostrarNaLinhaStatus(txt);
  ProcessarMensagens();
  ProcessarMensagens();
  SalvarLogMemo(txt);
  ProcessarMensagens();
}

void TMainForm::MostrarNaLinhaStatus(const std::string& txt) {
  // The new line is painted at once, and only once: a line that repeats the
  // one shown is not painted again, and the messages processed after the
  // painting find nothing left to paint.
  const QString linha = Q(TextoLinhaStatus(txt));
  if (LogTela->text() != linha) {
    LogTela->setText(linha);
    LogTela->repaint();
  }
}

void TMainForm::SalvarLogMemo(const std::string& txt) {
  std::string linha = LinhaDeLog(txt);
  if (FmostrarLogVar) AdicionarAoPainelLog(linha);
  tsHistorico.Adicionar(std::move(linha), [] { ProcessarMensagens(); });
  if (FmostrarLogVar) ProcessarMensagens();
}

void TMainForm::AdicionarAoPainelLog(const std::string& linha) {
  if (mmLog->isVisible()) {
    pendentesLog_.push_back(linha);
    if (!rolagemLog_->isActive()) rolagemLog_->start();
    return;
  }
  DescarregarPainelLog();
  modeloLog->Adicionar(linha);
}

void TMainForm::DescarregarPainelLog() {
  if (pendentesLog_.empty()) return;
  // A reader at the end follows the new lines; one scrolled up to read keeps
  // the lines he reads in view, also while the oldest are dropped.
  QScrollBar* barra = mmLog->verticalScrollBar();
  const bool noFim = barra->value() >= barra->maximum();
  const int posicao = barra->value();
  const size_t removidasAntes = modeloLog->Removidas();
  for (const std::string& linha : pendentesLog_) modeloLog->Adicionar(linha);
  pendentesLog_.clear();
  if (noFim) {
    mmLog->scrollToBottom();
    return;
  }
  const int removidas = static_cast<int>(modeloLog->Removidas() - removidasAntes);
  const int porLinha =
      mmLog->verticalScrollMode() == QAbstractItemView::ScrollPerPixel ? mmLog->sizeHintForRow(0) : 1;
  barra->setValue(std::max(0, posicao - removidas * std::max(1, porLinha)));
}

void TMainForm::ShowPopUp(const std::string& Titulo, const std::string& Texto, int Tempo,
                          int Tipo) {
  if (Tag == 10) return;
  if (Tipo == 0 || Tipo == 1) {
    // Every tick clears the panel: only a change is painted.
    const QString texto = Tipo == 0 ? QString() : Q("< " + Titulo + " > " + Texto);
    if (painelErro->text() != texto) {
      painelErro->setText(texto);
      statusBar()->repaint();
    }
  }
  AtualizarBandeja();
  if (!FMostrarPOPUP) return;
  MostrarAguarde(Titulo + "\r\n\r\n" + Texto);
  if (Esperar) Esperar(Tempo * 1000);
  FecharAguarde();
}

void TMainForm::CriarPopUp() {
  ShowPopUp("MORVANTO",
            " ***** Sistema de Envio da NFCe para SEFAz *****\r\n( inicializando programa. "
            "Aguarde... )",
            3, 0);
}

void TMainForm::AtualizaLed() {
  if (Tag == 10) return;
  // Until the configuration test has reached the authority, nothing is sent:
  // the ticks work as without internet.
  ComInternet = InternetCheck && InternetCheck->Internet_ATIVA() && !aguardandoConexao_;
  const TTiposNfce tipos = dm_ ? dm_->TiposNfce : TTiposNfce{};
  MostrarMotivoSemConexao();
  // An authority out of reach is shown as no connection, whatever the cause.
  Leds = CalcularLeds(tipos, ComInternet && motivoSemConexao_.empty());
  const bool mudou = PintarLeds();
  AtualizarBandeja();
  if (tipos.EXISTE_ENVIAR) {
    ProcessarMensagens();
    if (mudou) Painel_Status->repaint();
    ProcessarMensagens();
  }
}

void TMainForm::MostrarMotivoSemConexao() {
  // With the network up, "no internet" would send the technician to the
  // wrong place: the address that does not answer, and how, is told. The
  // probe only opens a connection; a handshake the authority refuses or
  // leaves unanswered is known from the last call that could not leave.
  std::string detalhe = InternetCheck && !InternetCheck->Internet_ATIVA()
                            ? InternetCheck->MotivoSemConexao()
                            : std::string();
  std::string textoDoTransporte;
  if (detalhe.empty() && Envio && Envio->AutoridadeInalcancavel) {
    detalhe = FalhaDeConexaoComAutoridade(Envio->MotivoSemConexao);
    textoDoTransporte = Envio->MotivoSemConexao;
  }
  const std::string motivo =
      detalhe.empty() ? std::string() : "Rede conectada, mas " + detalhe + ".";
  if (motivo != motivoSemConexao_) {
    // Reached again behind an answering port: the notice written for it
    // goes (without internet the ticks clear their own).
    if (motivo.empty() && ComInternet && painelErro->text() == Q(kAvisoSemConexao))
      painelErro->setText(QString());
    motivoSemConexao_ = motivo;
    // The log has the transport's whole text besides.
    if (!motivo.empty())
      SalvarLogMemo(textoDoTransporte.empty() ? motivo
                                              : motivo + "\r\n" + Trim(textoDoTransporte));
  }
  if (motivo.empty()) return;
  // Every line of a tick passes over the status line; where they stop, the
  // reason stands, whole.
  const QString linha = Q(PrimeirosCaracteres(motivo, LimiteMotivoSemConexao));
  if (LogTela->text() != linha) {
    LogTela->setText(linha);
    LogTela->repaint();
  }
  // The no-connection notice the ticks give without internet, also when it
  // is the authority's handshake that fails behind an answering port.
  if (ErroDoPainel(painelErro->text().toStdString()).empty())
    painelErro->setText(Q(kAvisoSemConexao));
}

void TMainForm::PintarLedAtivo(bool aceso) {
  if (LedAtivo->DefinirCor(aceso ? QColor(0xFF, 0xFF, 0x00) : QColor(0, 0, 0))) LedAtivo->repaint();
}

bool TMainForm::PintarLeds() {
  // Setting a style sheet parses it and polishes the lamp again: only the
  // lamps whose colour changes get a new one.
  const auto pintar = [](QLabel* led, bool antes, bool agora, bool primeira, const char* aceso,
                         const char* apagado, int raio) {
    if (!primeira && antes == agora) return false;
    led->setStyleSheet(EstiloLed(agora ? aceso : apagado, raio));
    return true;
  };
  const bool primeira = !ledsPintados_;
  const TEstadoLeds antes = ledsPintados_.value_or(TEstadoLeds{});
  bool mudou = false;
  for (size_t i = 0; i < LedsTipo.size(); ++i)
    mudou |=
        pintar(LedsTipo[i], antes.Acesos[i], Leds.Acesos[i], primeira, "#008000", "#FFFFFF", 2);
  mudou |= pintar(LedInternet, antes.Internet, Leds.Internet, primeira, "#00FF00", "#FF0000", 10);
  ledsPintados_ = Leds;
  return mudou;
}

// --- the list -------------------------------------------------------------------

void TMainForm::AplicarFiltroPeriodo(TDateTime DataInicial, TDateTime DataFinal) {
  DataInicialPeriodo = DataIni = DataInicial;
  DataFim = DataFinal;
  const std::string& formato = FormatSettings().ShortDateFormat;
  edtDataIni->setText(Q(FormatDateTime(formato, DataIni)));
  edtDataFim->setText(Q(FormatDateTime(formato, DataFim)));
  AtualizarListagem();
}

void TMainForm::rgFiltroPropertiesChange() { AtualizarListagem(); }

void TMainForm::AtualizarListagem() {
  if (!dm_ || !dm_->ib_Conexao.Connected()) return;
  try {
    dm_->AtualizaFiltroListagem(rgFiltroItens->checkedId(), FordemListagemNFCe,
                                edtDataIni->text().toStdString(), edtDataFim->text().toStdString());
    modeloLista->Carregar(dm_->qryNFCeLista);
  } catch (const std::exception& e) {
    modeloLista->Limpar();
    SalvarLogMemo(std::string("Erro ao atualizar a lista de NFCe: ") + e.what());
  }
  if (modeloLista->rowCount() > 0)
    gridLista->setCurrentIndex(modeloLista->index(0, 0));
  else
    SelecionarLinha(-1);
}

void TMainForm::AtualizarLista() {
  if (!dm_ || !dm_->ib_Conexao.Connected()) return;
  try {
    dm_->RefreshTabelasLista();
  } catch (const std::exception& e) {
    modeloLista->Limpar();
    SalvarLogMemo(std::string("Erro ao atualizar a lista de NFCe: ") + e.what());
    SelecionarLinha(-1);
    return;
  }
  RecarregarLista();
}

void TMainForm::RecarregarLista() {
  if (!dm_ || !dm_->ib_Conexao.Connected()) return;
  const int64_t id = IdSelecionado();
  // Most ticks find the rows as they were: the grid, its selection and the
  // detail pane are then left alone, and only the history is looked at.
  if (ListaComoMostrada(id)) {
    AtualizarHistorico(id);
    return;
  }
  modeloLista->Carregar(dm_->qryNFCeLista);
  // The invoice that was selected stays selected while it is listed.
  const int linha = modeloLista->LinhaDoId(id);
  if (linha >= 0 || modeloLista->rowCount() > 0)
    gridLista->setCurrentIndex(modeloLista->index(linha >= 0 ? linha : 0, 0));
  else
    SelecionarLinha(-1);
}

bool TMainForm::ListaComoMostrada(int64_t idSelecionado) {
  TFbQuery& lista = dm_->qryNFCeLista;
  if (!lista.Active() || lista.RecordCount() != modeloLista->rowCount()) return false;
  constexpr size_t kCampos = static_cast<size_t>(TCampoLista::Quantidade);
  std::array<TFbField*, kCampos> campos{};
  for (size_t c = 0; c < kCampos; ++c)
    campos[c] = lista.FindField(NomeCampoLista(static_cast<TCampoLista>(c)));
  const TFbValue nulo;
  bool igual = true;
  int linha = 0;
  for (lista.First(); igual && !lista.Eof(); lista.Next(), ++linha)
    for (size_t c = 0; igual && c < kCampos; ++c)
      igual = (campos[c] ? campos[c]->Valor : nulo) ==
              modeloLista->Valor(linha, static_cast<TCampoLista>(c));
  // The dataset's row is the selected invoice's, as after a selection.
  if (idSelecionado == 0 || !lista.Locate("ID", idSelecionado)) lista.First();
  return igual;
}

namespace {

// History rows are only ever added (and removed with their invoice): their
// IDs tell whether the history shown is the one stored. Unset when the
// dataset does not say.
std::optional<std::vector<int64_t>> IdsDoHistorico(TFbQuery& historico) {
  TFbField* id = historico.Active() ? historico.FindField("ID") : nullptr;
  if (!id) return std::nullopt;
  std::vector<int64_t> ids;
  for (historico.First(); !historico.Eof(); historico.Next()) ids.push_back(id->AsInt64());
  historico.First();
  return ids;
}

}  // namespace

void TMainForm::AtualizarHistorico(int64_t idSelecionado) {
  try {
    // The refresh read the history of the dataset's row; another row's is read now.
    TFbQuery& lista = dm_->qryNFCeLista;
    const bool mesmaLinha = !lista.Eof() && lista.FieldByName("ID").AsInt64() == idSelecionado;
    if (!mesmaLinha || !dm_->qryHistoricoLista.Active()) dm_->AtualizarDetalhesDaLista();
    auto ids = IdsDoHistorico(dm_->qryHistoricoLista);
    if (ids && ids == idsHistorico_) return;
    modeloHistorico->Carregar(dm_->qryHistoricoLista);
    idsHistorico_ = std::move(ids);
  } catch (const std::exception& e) {
    SalvarLogMemo(std::string("Erro ao ler o histórico da NFCe: ") + e.what());
  }
}

int64_t TMainForm::IdSelecionado() const {
  const QModelIndex atual = gridLista->currentIndex();
  return atual.isValid() ? modeloLista->Valor(atual.row(), TCampoLista::ID).AsInt64() : 0;
}

void TMainForm::SelecionarLinha(int linha) {
  for (auto& [item, campo] : itensDetalhe_)
    item->setText(1, Q(linha < 0 ? "" : TextoDoValor(modeloLista->Valor(linha, campo))));
  if (!dm_ || !dm_->ib_Conexao.Connected()) return;
  try {
    if (linha >= 0)
      dm_->qryNFCeLista.Locate("ID", modeloLista->Valor(linha, TCampoLista::ID).AsInt64());
    dm_->AtualizarDetalhesDaLista();
    modeloHistorico->Carregar(dm_->qryHistoricoLista);
    idsHistorico_ = IdsDoHistorico(dm_->qryHistoricoLista);
  } catch (const std::exception& e) {
    SalvarLogMemo(std::string("Erro ao ler o histórico da NFCe: ") + e.what());
  }
}

void TMainForm::VisualizarErros() {
  const QModelIndex atual = gridLista->currentIndex();
  if (!atual.isValid()) return;
  const std::string erro = modeloLista->Valor(atual.row(), TCampoLista::ULTIMA_MSGERRO).AsString();
  if (Trim(erro).empty()) return;
  if (MostrarMensagem)
    MostrarMensagem(erro);
  else
    MostrarInformacao(this, erro, QApplication::applicationDisplayName().toStdString());
}

}  // namespace nfe
