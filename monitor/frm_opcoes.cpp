/*
 * Builds the monitor's options dialog: four side tabs of widgets at fixed pixel positions, filled
 * from the monitor settings file on construction and written back to it when the dialog finishes.
 * The constructor runs the four Criar* builders before CarregarOpcoesIni, because loading writes
 * into widgets those builders create. Codes read from the file for environment, order and the two
 * SSL lists are kept in members, so a list left with no selection saves the old value unchanged.
 * Certificate searches go through one TVEVuNFe, created on first use and kept for the dialog's
 * lifetime.
 */
#include "monitor/frm_opcoes.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <filesystem>

#include "client/vevu_nfe.h"
#include "controls/dialogs.h"
#include "controls/mc_buttons.h"
#include "controls/mc_combo_box.h"
#include "controls/mc_documentos.h"
#include "controls/mc_edit.h"
#include "controls/mc_rich_edit.h"
#include "controls/mc_spin_edit.h"
#include "monitor/configuracao_componente.h"
#include "monitor/configuracao_monitor.h"
#include "monitor/frm_selecionar_certificado.h"
#include "monitor/rotulo_link.h"
#include "monitor/texto_qt.h"
#include "platform/files.h"
#include "platform/text.h"
#include "security/dfe_ssl.h"

namespace nfe {

namespace {

// Upper bound for spin boxes whose setting has no practical limit.
constexpr int kSemLimite = 999999;
// Code that the SSL Lib list gives "libOpenSSL": it is entry index 4 and codes are index plus one,
// so 4 + 1 = 5.
constexpr int kSSLLibOpenSSL = 5;

// Creates a check box at a fixed spot, 20 px high and 420 px wide unless another width is given.
TmcCheckBox* Marca(const char* nome, const char* texto, QWidget* pai, int x, int y,
                   int largura = 420) {
  auto* c = new TmcCheckBox(pai);
  c->setObjectName(nome);
  c->setText(Q(texto));
  c->setGeometry(x, y, largura, 20);
  return c;
}

// Creates a 70 × 22 spin box limited to [minimo, maximo], with its caption placed 4 px to its
// left.
TmcSpinEdit* Numero(const char* nome, const char* rotulo, QWidget* pai, int x, int y, int minimo,
                    int maximo) {
  auto* s = new TmcSpinEdit(pai);
  s->setObjectName(nome);
  s->setRange(minimo, maximo);
  s->AutoLabel()->SetCaption(Q(rotulo));
  s->SetAutoLabelPosition(TLabelPosition::lpLeft);
  s->SetAutoLabelSpacing(4);
  s->setGeometry(x, y, 70, 22);
  return s;
}

// Creates a 22 px high edit captioned by the control's attached label; an empty rotulo leaves the
// caption blank.
TmcEdit* Texto(const char* nome, const char* rotulo, QWidget* pai, int x, int y, int largura) {
  auto* e = new TmcEdit(pai);
  e->setObjectName(nome);
  e->AutoLabel()->SetCaption(Q(rotulo));
  e->setGeometry(x, y, largura, 22);
  return e;
}

// Only the position is fixed, so adjustSize sizes the label to fit its text.
QLabel* Rotulo(const char* texto, QWidget* pai, int x, int y) {
  auto* l = new QLabel(Q(texto), pai);
  l->move(x, y);
  l->adjustSize();
  return l;
}

// Item indexes follow the order of itens starting at 0, and the settings file stores these indexes
// directly, so reordering itens changes the meaning of stored values.
TmcRadioGroup* Grupo(const char* nome, const char* titulo, std::initializer_list<const char*> itens,
                     QWidget* pai, int x, int y, int largura, int altura) {
  auto* g = new TmcRadioGroup(pai);
  g->setObjectName(nome);
  g->setTitle(Q(titulo));
  for (const char* i : itens) g->AddItem(Q(i));
  g->setGeometry(x, y, largura, altura);
  return g;
}

// Returns 45 repetitions of "- ", a 90-character dashed line placed between paragraphs of the
// notes.
std::string Separador() {
  std::string s;
  for (int i = 0; i < 45; ++i) s += "- ";
  return s;
}

}  // namespace

TfrmOpcoes::TfrmOpcoes(std::string caminhoExecutavel, QWidget* pai)
    : QDialog(pai), caminhoExe_(std::move(caminhoExecutavel)) {
  setObjectName("frmOpcoes");
  setWindowTitle(Q("Opções..."));
  // Fixed size with no maximize button; the tab area takes the top 500 px and OK sits in the strip
  // below it.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(760, 544);

  pgcOpcoes = new QTabWidget(this);
  pgcOpcoes->setObjectName("pgcOpcoes");
  pgcOpcoes->setTabPosition(QTabWidget::West);
  pgcOpcoes->setGeometry(0, 0, 760, 500);
  tabAmbiente = new QWidget;
  tabAmbiente->setObjectName("tabAmbiente");
  tabConfiguracoes = new QWidget;
  tabConfiguracoes->setObjectName("tabConfiguracoes");
  tab1 = new QWidget;
  tab1->setObjectName("tab1");
  tabWebService = new QWidget;
  tabWebService->setObjectName("tabWebService");
  pgcOpcoes->addTab(tabAmbiente, Q("Ambiente"));
  pgcOpcoes->addTab(tabConfiguracoes, Q(" Configurações "));
  pgcOpcoes->addTab(tab1, Q("Outras"));
  pgcOpcoes->addTab(tabWebService, Q("Web Service"));

  btnOK = new QPushButton(Q("OK"), this);
  btnOK->setObjectName("btnOK");
  btnOK->setGeometry(660, 508, 90, 28);
  // OK goes through btnOKClick, which can keep the dialog open when a CSC is missing.
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });

  CriarAmbiente();
  CriarConfiguracoes();
  CriarOutras();
  CriarWebService();

  // FormCreate: page Ambiente, both lists filled, then the file.
  pgcOpcoes->setCurrentIndex(0);
  CarregarOpcoesIni();
}

TfrmOpcoes::~TfrmOpcoes() = default;

void TfrmOpcoes::CriarAmbiente() {
  QWidget* p = tabAmbiente;
  rgpTipoAmbiente = Grupo("rgpTipoAmbiente", " Selecione o Ambiente de Destino da NF-e: ",
                          {"Produção", "Homologação (Teste)"}, p, 12, 12, 640, 80);
  RichEditNotas = new TmcRichEdit(p);
  RichEditNotas->setObjectName("RichEditNotas");
  RichEditNotas->AutoLabel()->SetCaption(QString());
  RichEditNotas->setReadOnly(true);
  RichEditNotas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEditNotas->setGeometry(12, 104, 640, 340);
  const std::string separador = Separador();
  const char* linhas[] = {
      "As notas emitidas no AMBIENTE DE HOMOLOGAÇÃO (TESTE) Não tem validade",
      "jurídica, é muito importante utilizar a geração de NF-es no Ambiente de Homologação,",
      "antes de começar a emitir Notas em modo de produção!",
      nullptr,
      "As notas emitidas no AMBIENTE DE PRODUÇÃO tem validade jurídica!!!",
      nullptr,
      "",
      "Nota:",
      "",
      "Os estabelecimentos obrigados a emitir NF-e que anteciparem a data de seu uso",
      "serão considerados emissores voluntários até que chegue a data inicial da",
      "obrigatoriedade e deverão, preferencialmente, emitir NF-e.",
      "",
      "A obrigatoriedade de emissão em todas as suas operações, ainda que o",
      "estabelecimento antecipe sua entrada em produção, fica mantida para as",
      "datas previstas na legislação."};
  QStringList texto;
  // Each nullptr in linhas becomes the dashed separator line, and every other entry becomes one
  // line of text; the lines are joined with newlines.
  for (const char* l : linhas) texto << (l ? Q(l) : Q(separador));
  RichEditNotas->setPlainText(texto.join('\n'));
}

void TfrmOpcoes::CriarConfiguracoes() {
  QWidget* p = tabConfiguracoes;
  edtTempoVerificaNotas =
      Numero("edtTempoVerificaNotas", "Verificar Notas Fiscais a cada", p, 200, 12, 1, kSemLimite);
  Rotulo("segundo(s)", p, 276, 15);

  edtCaminhoXMLEnvioRetorno = Texto("edtCaminhoXMLEnvioRetorno", "", p, 12, 44, 560);
  btnCaminhoXMLEnvioRetorno = new QPushButton("...", p);
  btnCaminhoXMLEnvioRetorno->setObjectName("btnCaminhoXMLEnvioRetorno");
  btnCaminhoXMLEnvioRetorno->setGeometry(576, 44, 26, 22);
  btnAbrirDiretorioXML = new QPushButton(" ->", p);
  btnAbrirDiretorioXML->setObjectName("btnAbrirDiretorioXML");
  btnAbrirDiretorioXML->setGeometry(606, 44, 30, 22);
  connect(btnCaminhoXMLEnvioRetorno, &QPushButton::clicked, this,
          [this] { btnCaminhoXMLEnvioRetornoClick(); });
  connect(btnAbrirDiretorioXML, &QPushButton::clicked, this,
          [this] { btnAbrirDiretorioXMLClick(); });
  chkSalvarXMLEnvioResposta =
      Marca("chkSalvarXMLEnvioResposta",
            "Salvar Arquivos de Envio e Resposta (Backup dos arquivos XML)", p, 12, 70);
  // Disabled, yet still loaded and written back on save, so the stored backup setting passes
  // through unchanged.
  chkSalvarXMLEnvioResposta->setEnabled(false);

  auto* visualizacao = new QGroupBox(Q("Visualização"), p);
  visualizacao->setGeometry(12, 96, 200, 108);
  rgpOrdemNumeroNFe = Grupo("rgpOrdemNumeroNFe", "Mostrar as NF-es em Ordem",
                            {"Crescente", "Decrescente"}, visualizacao, 8, 22, 184, 78);

  auto* csc = new QGroupBox(Q("Código de Segurança do Contribuinte (CSC)"), p);
  csc->setGeometry(224, 96, 412, 130);
  edtTokenHomologacao = Texto("edtTokenHomologacao", "Token (Homologação)", csc, 8, 38, 396);
  edtTokenProducao = Texto("edtTokenProducao", "Token (Produção)", csc, 8, 78, 300);
  edtIDToken = Texto("edtIDToken", "ID Token", csc, 316, 78, 88);
  // The CSC is a secret: never shown in clear.
  edtTokenHomologacao->setEchoMode(QLineEdit::Password);
  edtTokenProducao->setEchoMode(QLineEdit::Password);

  auto* certificado = new QGroupBox(Q("Certificado Digital"), p);
  certificado->setGeometry(12, 232, 624, 150);
  lkcSSLType = new TmcLookupComboBox(certificado);
  lkcSSLType->setObjectName("lkcSSLType");
  lkcSSLType->AutoLabel()->SetCaption(Q("SSL Type"));
  lkcSSLType->setGeometry(8, 38, 120, 22);
  lkcSSLLib = new TmcLookupComboBox(certificado);
  lkcSSLLib->setObjectName("lkcSSLLib");
  lkcSSLLib->AutoLabel()->SetCaption(Q("SSL Lib"));
  lkcSSLLib->setGeometry(136, 38, 140, 22);
  // PreencherListaSSLType, PreencherListaSSLLib: the code stored is the row's ID.
  const char* tipos[] = {"Todos", "SSL 2.0", "SSL 3.0", "TLS 1.0", "TLS 1.1", "TLS 1.2", "SSH 2.0"};
  // Row i shows tipos[i] and carries code i + 1, so "TLS 1.2" at index 5 is stored as 6;
  // CarregarOpcoesIni maps codes back with code − 1.
  for (int i = 0; i < 7; ++i) lkcSSLType->addItem(Q(tipos[i]), i + 1);
  const char* libs[] = {"libCapicom", "libCapicomSoap", "libCustom",
                        "libNone",    "libOpenSSL",     "libWinCrypt"};
  // Same rule for libraries: "libNone" gets code 4 and "libOpenSSL" code 5, the value
  // kSSLLibOpenSSL tests for.
  for (int i = 0; i < 6; ++i) lkcSSLLib->addItem(Q(libs[i]), i + 1);

  edtCaminhoCertificado =
      Texto("edtCaminhoCertificado", "Caminho Certificado", certificado, 284, 38, 150);
  btnBuscarCaminhoCertificado = new QPushButton(Q("Buscar caminho certificado"), certificado);
  btnBuscarCaminhoCertificado->setObjectName("btnBuscarCaminhoCertificado");
  btnBuscarCaminhoCertificado->setGeometry(438, 38, 180, 22);
  edtNrSerieCertificadoDigital =
      Texto("edtNrSerieCertificadoDigital", "Nº Série", certificado, 8, 80, 268);
  btnBuscarNrSerieCertificado =
      new QPushButton(Q("Buscar certificados instalados..."), certificado);
  btnBuscarNrSerieCertificado->setObjectName("btnBuscarNrSerieCertificado");
  btnBuscarNrSerieCertificado->setGeometry(284, 80, 200, 22);
  btnBuscarNrSerieCertificado_obsoleto = new QPushButton("C", certificado);
  btnBuscarNrSerieCertificado_obsoleto->setObjectName("btnBuscarNrSerieCertificado_obsoleto");
  btnBuscarNrSerieCertificado_obsoleto->setGeometry(488, 80, 22, 22);
  // Hidden on creation, though its click stays connected to
  // btnBuscarNrSerieCertificado_obsoletoClick.
  btnBuscarNrSerieCertificado_obsoleto->hide();
  edtSenhaCertificado =
      Texto("edtSenhaCertificado", "Senha Certificado (PIN)", certificado, 8, 122, 268);
  edtSenhaCertificado->setEchoMode(QLineEdit::Password);
  connect(btnBuscarCaminhoCertificado, &QPushButton::clicked, this,
          [this] { btnBuscarCaminhoCertificadoClick(); });
  connect(btnBuscarNrSerieCertificado, &QPushButton::clicked, this,
          [this] { btnBuscarNrSerieCertificadoClick(); });
  connect(btnBuscarNrSerieCertificado_obsoleto, &QPushButton::clicked, this,
          [this] { btnBuscarNrSerieCertificado_obsoletoClick(); });
  // Every change of library updates which certificate fields are enabled.
  connect(lkcSSLLib, &QComboBox::currentIndexChanged, this,
          [this] { lkcSSLLibPropertiesEditValueChanged(); });

  rdgTipoInscricao =
      Grupo("rdgTipoInscricao", "CNPJ / CPF Autorizado", {"CNPJ", "CPF"}, p, 12, 388, 200, 78);
  rdgTipoInscricao->setToolTip(Q("Tipo de Inscrição da Empresa"));
  // CNPJ is preselected, and the document field below starts in CNPJ mode to match.
  rdgTipoInscricao->SetItemIndex(0);
  edtCNPJCPFAutorizado = new TmcDocumentos(p);
  edtCNPJCPFAutorizado->setObjectName("edtCNPJCPFAutorizado");
  edtCNPJCPFAutorizado->SetDocumento(TPropTipoDoc::tdCNPJ);
  edtCNPJCPFAutorizado->AutoLabel()->SetCaption(Q("CNPJ"));
  edtCNPJCPFAutorizado->setGeometry(224, 420, 160, 22);
  // Both buttons emit toggled on a switch, one turning off and one on; reacting only to the one
  // turned on runs the update once per change.
  for (QAbstractButton* b : rdgTipoInscricao->findChildren<QAbstractButton*>())
    connect(b, &QAbstractButton::toggled, this, [this](bool marcado) {
      if (marcado) rdgTipoInscricaoPropertiesChange();
    });
}

void TfrmOpcoes::CriarOutras() {
  QWidget* p = tab1;
  chkAtualizarXMLCancelado =
      Marca("chkAtualizarXMLCancelado", "Atualizar XML Cancelado", p, 12, 12);
  chkExibirErroSchema = Marca("chkExibirErroSchema", "Exibir Erro Schema", p, 12, 36);
  chkRetirarAcentos = Marca("chkRetirarAcentos", "Retirar Acentos dos XMLs enviados", p, 12, 60);
  chkMostrarLog = Marca("chkMostrarLog", "Mostrar LOG", p, 12, 84);
  chkShowPopUp =
      Marca("chkShowPopUp", "Mostrar Mensagens PopUp  (utilizar somente para teste)", p, 12, 108);
  chkIconTray = Marca("chkIconTray", "Iniciar Programa Minimizado na barra de tarefas", p, 12, 132);
  // The tray box and the auto-start box are hidden but still loaded and saved, so their stored
  // values survive a save.
  chkIconTray->hide();
  chkAutoIniciar =
      Marca("chkAutoIniciar", "Iniciar Envio Automático da NFC-e ao iniciar programa", p, 12, 156);
  chkAutoIniciar->hide();
  // All interval spin boxes share this column, so their long left-side captions end at the same
  // edge.
  const int x = 440;
  edtDBIntervalEnvioNFCe =
      Numero("edtDBIntervalEnvioNFCe",
             "Intervalo de Envio entre NFCe (em segundos) ......................", p, x, 190, 0,
             kSemLimite);
  edtDBNumRepetCheckNet =
      Numero("edtDBNumRepetCheckNet", "Núm. de Verificações de checagem Internet", p, x, 220, 0,
             kSemLimite);
  edtDBIntervalCheckNet =
      Numero("edtDBIntervalCheckNet", "Intervalo entre Checagem Internet ativa (em segundos)", p, x,
             250, 0, kSemLimite);
  edtDBQtdeCheckTravaInt =
      Numero("edtDBQtdeCheckTravaInt", "Núm. de Verificações de Checagem Travam. interno (Thread)",
             p, x, 280, 0, kSemLimite);
  edtIntervaloStatusON =
      Numero("edtIntervaloStatusON", "Inrtervalo setar STATUS = ON (em segundos)", p, x, 310, 0,
             kSemLimite);
}

void TfrmOpcoes::CriarWebService() {
  QWidget* p = tabWebService;
  auto* ws = new QGroupBox(Q(" WebService "), p);
  ws->setGeometry(12, 12, 624, 150);
  chkChecarWebService =
      Marca("chkChecarWebService", "Checar Webservice antes de cada envio", ws, 8, 22);
  // Timeout is limited to 5–120 seconds.
  seTimeOut = Numero("seTimeOut", "TimeOut", ws, 70, 50, 5, 120);
  Rotulo("segundo(s)", ws, 146, 53);
  cbxUF = new TmcComboBox(ws);
  cbxUF->setObjectName("cbxUF");
  cbxUF->setEditable(true);
  // Editable with NoInsert: typed text is not added to the list, but saving reads currentText, so
  // any typed UF is stored exactly as typed.
  cbxUF->setInsertPolicy(QComboBox::NoInsert);
  cbxUF->AutoLabel()->SetCaption(Q("UF de Destino: "));
  cbxUF->SetAutoLabelPosition(TLabelPosition::lpLeft);
  cbxUF->SetAutoLabelSpacing(4);
  // One entry per TUF value from 0 to kQuantidadeUF − 1, in enum order.
  for (int i = 0; i < kQuantidadeUF; ++i) cbxUF->addItem(Q(SiglaDaUF(static_cast<TUF>(i))));
  cbxUF->setGeometry(100, 82, 60, 22);
  chkEnviarReponsavelTecnico =
      Marca("chkEnviarReponsavelTecnico", "Enviar Responsável Técnico", ws, 8, 116);

  auto* aguardo = new QGroupBox(Q(" Aguardo da consulta da NF-e no SEFAZ "), p);
  aguardo->setGeometry(12, 172, 624, 200);
  lblExplicacaoConsultaNFe = new QLabel(Q("Atenção!!! Estas opções só devem ser alteradas em caso "
                                          "de congestionamento no servidor da SEFAZ,  "
                                          "o que ocasiona demora no retorno da consulta da NF-e!"),
                                        aguardo);
  lblExplicacaoConsultaNFe->setObjectName("lblExplicacaoConsultaNFe");
  lblExplicacaoConsultaNFe->setWordWrap(true);
  lblExplicacaoConsultaNFe->setGeometry(8, 20, 608, 40);
  // The retry count is limited to 0–5, and the interval below it to 5–60 seconds between attempts.
  spnQtdTentativasConsultaSEFAZ =
      Numero("spnQtdTentativasConsultaSEFAZ", "Quantidade de tentativas", aguardo, 260, 70, 0, 5);
  spnIntervaloTentativasConsultaSEFAZ =
      Numero("spnIntervaloTentativasConsultaSEFAZ",
             "Intervalo de tempo entre as tentativas:", aguardo, 260, 100, 5, 60);
  Rotulo("segundo(s)", aguardo, 336, 103);
  lblAguardoConsultaSEFAZ_RestaurarPadrao = CriarRotuloLink("Restaurar Padrão", aguardo);
  lblAguardoConsultaSEFAZ_RestaurarPadrao->setObjectName("lblAguardoConsultaSEFAZ_RestaurarPadrao");
  lblAguardoConsultaSEFAZ_RestaurarPadrao->setGeometry(8, 136, 120, 20);
  lblPesquisarTempoRespostaSite = CriarRotuloLink(
      "Visualizar tempo médio de resposta da consulta da NF-e no Site da SEFAZ", aguardo);
  lblPesquisarTempoRespostaSite->setObjectName("lblPesquisarTempoRespostaSite");
  lblPesquisarTempoRespostaSite->setGeometry(8, 164, 520, 20);

  lblConfigurarAmbienteDestinoNFe = CriarRotuloLink("Configurar Ambiente de Destino da NF-e", p);
  lblConfigurarAmbienteDestinoNFe->setObjectName("lblConfigurarAmbienteDestinoNFe");
  lblConfigurarAmbienteDestinoNFe->setGeometry(12, 384, 260, 20);
  // The link switches back to the Ambiente tab, where the destination environment is chosen.
  connect(lblConfigurarAmbienteDestinoNFe, &QPushButton::clicked, this,
          [this] { pgcOpcoes->setCurrentWidget(tabAmbiente); });
}

// The settings file path is derived from the executable path given to the constructor.
std::string TfrmOpcoes::ArquivoIni() const { return ArquivoConfiguracaoMonitor(caminhoExe_); }

void TfrmOpcoes::CarregarOpcoesIni() {
  const TConfiguracaoMonitor cfg = LerConfiguracaoMonitor(ArquivoIni());
  ambienteCarregado_ = cfg.Ambiente;
  rgpTipoAmbiente->SetItemIndex(cfg.Ambiente);
  edtTempoVerificaNotas->setValue(cfg.INTERV_VERIF_NOVA_NFCE);
  edtCaminhoXMLEnvioRetorno->setText(Q(cfg.PathSalvar));
  chkSalvarXMLEnvioResposta->setChecked(cfg.SalvarRetorno);
  ordemCarregada_ = cfg.OrdemFiltroNumeracao;
  rgpOrdemNumeroNFe->SetItemIndex(cfg.OrdemFiltroNumeracao);
  edtTokenHomologacao->setText(Q(cfg.TokenHomologacao.str()));
  edtTokenProducao->setText(Q(cfg.TokenProducao.str()));
  edtIDToken->setText(Q(cfg.IdToken));
  sslTypeCarregado_ = cfg.SSLType;
  sslLibCarregado_ = cfg.SSLLib;
  // Codes outside 1..count leave the list with no selection (index −1). For example, SSLType 3
  // selects row 2, "SSL 3.0", while 9 selects nothing.
  lkcSSLType->setCurrentIndex(
      cfg.SSLType >= 1 && cfg.SSLType <= lkcSSLType->count() ? cfg.SSLType - 1 : -1);
  lkcSSLLib->setCurrentIndex(cfg.SSLLib >= 1 && cfg.SSLLib <= lkcSSLLib->count() ? cfg.SSLLib - 1
                                                                                 : -1);
  // Called directly because setCurrentIndex emits no signal when the row is already current. For
  // example, SSLLib 1 maps to row 0, which already became current when the list was filled.
  lkcSSLLibPropertiesEditValueChanged();
  edtCaminhoCertificado->setText(Q(cfg.CaminhoCertificado));
  edtNrSerieCertificadoDigital->setText(Q(cfg.NumSerie));
  edtSenhaCertificado->setText(Q(cfg.Senha.str()));
  // The kind is not stored: eleven digits can only be a CPF.
  rdgTipoInscricao->SetItemIndex(SoDigitos(cfg.CNPJCPF).size() == 11 ? 1 : 0);
  // Called directly for the same reason, since CNPJ may already be checked. The document kind is
  // set before SetValor, so the field already has the matching kind when it receives the number.
  rdgTipoInscricaoPropertiesChange();
  edtCNPJCPFAutorizado->SetValor(cfg.CNPJCPF);

  chkAtualizarXMLCancelado->setChecked(cfg.AtualizarXMLCancelado);
  chkExibirErroSchema->setChecked(cfg.ExibirErroSchema);
  chkRetirarAcentos->setChecked(cfg.RetirarAcentos);
  chkMostrarLog->setChecked(cfg.MostrarLog);
  chkShowPopUp->setChecked(cfg.MostrarPOPUP);
  chkIconTray->setChecked(cfg.IconTray);
  chkAutoIniciar->setChecked(cfg.AUTO_INICIAR);
  edtDBIntervalEnvioNFCe->setValue(cfg.INTERV_ENVIO_NFCE);
  edtDBNumRepetCheckNet->setValue(cfg.NUM_REPET_CHEC_INTERNET);
  edtDBIntervalCheckNet->setValue(cfg.INTERV_CHECK_INTERNET);
  edtDBQtdeCheckTravaInt->setValue(cfg.INTERV_CHECK_THREAD);
  edtIntervaloStatusON->setValue(cfg.IntervaloStatus_ON);

  chkChecarWebService->setChecked(cfg.ChecarWebService);
  seTimeOut->setValue(cfg.TimeOut);
  // setEditText shows the stored UF even when it is not one of the listed abbreviations.
  cbxUF->setEditText(Q(cfg.UF));
  chkEnviarReponsavelTecnico->setChecked(cfg.EnviarInfRespTec);
  spnQtdTentativasConsultaSEFAZ->setValue(cfg.Tentativas);
  spnIntervaloTentativasConsultaSEFAZ->setValue(cfg.Intervalo);
}

// Returns the selected row's code. With no row selected it returns the code read from the file, so
// an unknown code such as 9 is written back as 9 instead of being lost.
int TfrmOpcoes::CodigoEscolhido(const TmcLookupComboBox* lista, int carregado) const {
  return lista->currentIndex() < 0 ? carregado : lista->currentData().toInt();
}

void TfrmOpcoes::GravarOpcoesIni() {
  // Keys the dialog does not show (radioCores, the trust folder) stay as they are.
  TConfiguracaoMonitor cfg = LerConfiguracaoMonitor(ArquivoIni());
  cfg.IntervaloStatus_ON = edtIntervaloStatusON->value();
  cfg.INTERV_VERIF_NOVA_NFCE = edtTempoVerificaNotas->value();
  cfg.INTERV_ENVIO_NFCE = edtDBIntervalEnvioNFCe->value();
  cfg.NUM_REPET_CHEC_INTERNET = edtDBNumRepetCheckNet->value();
  cfg.INTERV_CHECK_INTERNET = edtDBIntervalCheckNet->value();
  cfg.INTERV_CHECK_THREAD = edtDBQtdeCheckTravaInt->value();
  cfg.AUTO_INICIAR = chkAutoIniciar->isChecked();
  cfg.SSLLib = CodigoEscolhido(lkcSSLLib, sslLibCarregado_);
  cfg.SSLType = CodigoEscolhido(lkcSSLType, sslTypeCarregado_);
  cfg.CaminhoCertificado = S(edtCaminhoCertificado->text());
  // The certificate PIN, and the two tokens further down, are stored as TBytesSeguros rather than
  // plain strings.
  cfg.Senha = TBytesSeguros(S(edtSenhaCertificado->text()));
  cfg.NumSerie = S(edtNrSerieCertificadoDigital->text());
  cfg.CNPJCPF = Trim(edtCNPJCPFAutorizado->Valor());
  cfg.AtualizarXMLCancelado = chkAtualizarXMLCancelado->isChecked();
  cfg.ExibirErroSchema = chkExibirErroSchema->isChecked();
  cfg.RetirarAcentos = chkRetirarAcentos->isChecked();
  cfg.MostrarLog = chkMostrarLog->isChecked();
  cfg.MostrarPOPUP = chkShowPopUp->isChecked();
  cfg.IconTray = chkIconTray->isChecked();
  cfg.EnviarInfRespTec = chkEnviarReponsavelTecnico->isChecked();
  cfg.SalvarRetorno = chkSalvarXMLEnvioResposta->isChecked();
  cfg.IdToken = S(edtIDToken->text());
  cfg.TokenProducao = TBytesSeguros(S(edtTokenProducao->text()));
  cfg.TokenHomologacao = TBytesSeguros(S(edtTokenHomologacao->text()));
  cfg.PathSalvar = S(edtCaminhoXMLEnvioRetorno->text());
  // A radio group with no selection keeps the index that was loaded.
  cfg.OrdemFiltroNumeracao =
      rgpOrdemNumeroNFe->ItemIndex() < 0 ? ordemCarregada_ : rgpOrdemNumeroNFe->ItemIndex();
  cfg.Ambiente =
      rgpTipoAmbiente->ItemIndex() < 0 ? ambienteCarregado_ : rgpTipoAmbiente->ItemIndex();
  cfg.TimeOut = seTimeOut->value();
  cfg.UF = S(cbxUF->currentText());
  cfg.Tentativas = spnQtdTentativasConsultaSEFAZ->value();
  cfg.Intervalo = spnIntervaloTentativasConsultaSEFAZ->value();
  cfg.ChecarWebService = chkChecarWebService->isChecked();
  GravarConfiguracaoMonitor(ArquivoIni(), cfg);
}

// Every way of finishing calls done first: accept, reject, Esc or the close button each write the
// file. A write failure is reported, and the dialog still closes with the requested result.
void TfrmOpcoes::done(int resultado) {
  try {
    GravarOpcoesIni();
  } catch (const std::exception& e) {
    // The operator must know the settings were not kept.
    MostrarErro(this, e.what());
  }
  QDialog::done(resultado);
}

// Checks only the CSC of the chosen environment: 0 requires the production token and 1 the
// homologation token, and whitespace alone counts as empty. Answering no returns with the dialog
// still open. A yes answer or a filled token accepts, and done then saves.
void TfrmOpcoes::btnOKClick() {
  const int ambiente =
      rgpTipoAmbiente->ItemIndex() < 0 ? ambienteCarregado_ : rgpTipoAmbiente->ItemIndex();
  const char* semCSC = nullptr;
  if (ambiente == 0 && Trim(S(edtTokenProducao->text())).empty())
    semCSC = "produção";
  else if (ambiente == 1 && Trim(S(edtTokenHomologacao->text())).empty())
    semCSC = "homologação";
  if (semCSC &&
      !PerguntarSimNao(
          nullptr, "ATENÇÃO",
          std::string("Código de segurança do contribuinte (CSC) no ambiente de ") + semCSC +
              " não foi informado, Morvanto permanecerá como Offline até que o mesmo seja "
              "informado. Deseja sair sem informar?"))
    return;
  accept();
}

// Does nothing when no library is selected, so the enabled states stay as they were. With OpenSSL
// (code 5) the certificate path field and its browse button are enabled and the
// installed-certificate search is disabled; any other library gives the reverse.
void TfrmOpcoes::lkcSSLLibPropertiesEditValueChanged() {
  if (lkcSSLLib->currentIndex() < 0) return;
  const bool openSSL = lkcSSLLib->currentData().toInt() == kSSLLibOpenSSL;
  edtCaminhoCertificado->setEnabled(openSSL);
  btnBuscarCaminhoCertificado->setEnabled(openSSL);
  btnBuscarNrSerieCertificado->setEnabled(!openSSL);
}

// Ignores indexes other than 0 and 1. It switches the document field between CNPJ (0) and CPF (1)
// and clears the field's attached caption.
void TfrmOpcoes::rdgTipoInscricaoPropertiesChange() {
  const int indice = rdgTipoInscricao->ItemIndex();
  if (indice != 0 && indice != 1) return;
  edtCNPJCPFAutorizado->SetDocumento(indice == 0 ? TPropTipoDoc::tdCNPJ : TPropTipoDoc::tdCPF);
  edtCNPJCPFAutorizado->AutoLabel()->SetCaption(QString());
}

// Opens the folder picker at the current trimmed path; an empty result, as on cancel, leaves the
// field unchanged.
void TfrmOpcoes::btnCaminhoXMLEnvioRetornoClick() {
  ShellDiretorios.Titulo = Q("Caminho dos Arquivos de Backup");
  const std::string pasta =
      ShellDiretorios.Executar(this, Trim(S(edtCaminhoXMLEnvioRetorno->text())));
  if (!pasta.empty()) edtCaminhoXMLEnvioRetorno->setText(Q(pasta));
}

// Warns instead of opening when the trimmed path is empty or the folder does not exist; a failed
// open also warns.
void TfrmOpcoes::btnAbrirDiretorioXMLClick() {
  const std::string pasta = Trim(S(edtCaminhoXMLEnvioRetorno->text()));
  if (pasta.empty() || !PastaExiste(pasta)) {
    MostrarAviso(this, "Pasta dos arquivos de backup não encontrada: " + pasta);
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Q(pasta))))
    MostrarAviso(this, "Não foi possível abrir a pasta dos arquivos de backup: " + pasta);
}

// Created on the first request and parented to the dialog, so Qt deletes it together with the
// dialog.
TOpenPictureDialog& TfrmOpcoes::OpenPictureDialog() {
  if (!openPictureDialog_) openPictureDialog_ = new TOpenPictureDialog(this);
  return *openPictureDialog_;
}

// Starts in the executable's folder and accepts only an existing file, with the PFX filter listed
// first; cancel or an empty selection leaves the field unchanged.
void TfrmOpcoes::btnBuscarCaminhoCertificadoClick() {
  QFileDialog dialogo(this, Q("Selecione o Certificado"));
  dialogo.setObjectName("OpenDialog1");
  dialogo.setOption(QFileDialog::DontUseNativeDialog);
  dialogo.setDefaultSuffix("pfx");
  dialogo.setNameFilters({Q("Arquivos PFX (*.pfx)"), Q("Todos os Arquivos (*.*)")});
  dialogo.setDirectory(Q(std::filesystem::path(caminhoExe_).parent_path().string()));
  dialogo.setFileMode(QFileDialog::ExistingFile);
  if (ExecutarDialogo(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
  edtCaminhoCertificado->setText(dialogo.selectedFiles().first());
}

// Created on first use with no SSL library and UF "SP"; later searches reuse the same instance and
// the library last set on it.
TVEVuNFe& TfrmOpcoes::VEVuNFe1() {
  if (!vevuNFe1_) {
    vevuNFe1_ = std::make_unique<TVEVuNFe>();
    vevuNFe1_->Configuracoes().Geral().SSLLib(TSSLLib::libNone);
    vevuNFe1_->Configuracoes().WebServices().UF("SP");
  }
  return *vevuNFe1_;
}

// Applies the library chosen in the form, or the loaded code when no row is selected, if
// SSLLibDoCodigo recognizes it; otherwise the component keeps its previous library. A failure
// reading the store is shown and ends the search before the selector opens. A confirmed choice
// fills the serial-number field.
void TfrmOpcoes::btnBuscarNrSerieCertificadoClick() {
  TfrSelecionarCertificado seletor(this);
  TSSLLib lib;
  if (SSLLibDoCodigo(CodigoEscolhido(lkcSSLLib, sslLibCarregado_), lib))
    VEVuNFe1().Configuracoes().Geral().SSLLib(lib);
  try {
    VEVuNFe1().SSL().LerCertificadosStore();
  } catch (const std::exception& e) {
    MostrarErro(this, e.what());
    return;
  }
  seletor.Preencher(VEVuNFe1().SSL().ListaCertificados());
  if (ExecutarDialogo(seletor) == QDialog::Accepted)
    edtNrSerieCertificadoDigital->setText(seletor.NumeroSerieEscolhido());
}

// Makes the same library choice, then lets the component run its own certificate selection. Errors
// are shown as a warning, and no form field is changed here.
void TfrmOpcoes::btnBuscarNrSerieCertificado_obsoletoClick() {
  TSSLLib lib;
  if (SSLLibDoCodigo(CodigoEscolhido(lkcSSLLib, sslLibCarregado_), lib))
    VEVuNFe1().Configuracoes().Geral().SSLLib(lib);
  try {
    VEVuNFe1().SSL().SelecionarCertificado();
  } catch (const std::exception& e) {
    MostrarAviso(this, e.what());
  }
}

}  // namespace nfe
