/*
 * Edits how the program connects to its Firebird database: local or remote type, server and port,
 * database file, user and password. FormShow fills the server and file lists and the fields from
 * the program's INI section. VerificarConexao checks the fields and really connects dm_.ib_Conexao
 * before Gravar writes the INI and adds new entries to the lists, or Salvar exports a .cfg file. A
 * failure, passed in through ErroConexao or met by Verificar, is explained in a red label that
 * grows the dialog to fit it.
 */
#include "monitor/frm_conexao.h"

#include <QAction>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <filesystem>

#include "controls/dialogs.h"
#include "controls/mc_combo_box.h"
#include "controls/mc_control.h"
#include "controls/mc_edit.h"
#include "database/connection_helpers.h"
#include "database/dm_principal.h"
#include "database/fb_error.h"
#include "database/please_wait.h"
#include "monitor/conexao_arquivos.h"
#include "monitor/rotulo_link.h"
#include "monitor/texto_qt.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"

namespace nfe {

namespace {

constexpr char kCaption[] = "Banco de Dados";
constexpr char kSecaoCfg[] = "BancoDados";
constexpr char kPortaPadrao[] = "3050";
constexpr int kLargura = 460;
// The height with the error label at its base 44 pixels; MostrarErroConexao adds any extra the
// text needs.
constexpr int kAltura = 331;
// The failure's text, between the buttons and the status bar.
constexpr int kTopoErro = 262;
constexpr int kLarguraErro = 428;
constexpr int kAlturaErro = 44;

// Keeps the last path component without its last extension: "C:/x/NFCE.exe" gives "NFCE", and
// "a.b.c" gives "a.b".
std::string NomeSemExtensao(const std::string& nome) {
  return std::filesystem::path(nome).stem().string();
}

// Whitespace-only text counts as blank, since nothing remains once the right end is trimmed.
bool EmBranco(const QString& texto) { return TrimRight(S(texto)).empty(); }

QStringList Itens(const std::vector<std::string>& itens) {
  QStringList r;
  for (const std::string& i : itens) r << Q(i);
  return r;
}

// The items in display order, for duplicate checks and for writing the list file.
std::vector<std::string> ItensDaLista(const TmcComboBox* lista) {
  std::vector<std::string> r;
  for (int i = 0; i < lista->count(); ++i) r.push_back(S(lista->itemText(i)));
  return r;
}

// The words a shop reads for the engine's codes a connection usually fails
// with; null for the others.
const char* MotivoErroConexao(int codigo) {
  // Only these five codes get a message; VerificarConexao also takes a non-null result as the sign
  // to focus a field and warn instead of showing an error box.
  switch (codigo) {
    case 335544344:
      return "Banco de Dados não encontrado no servidor.";
    case 335544375:
      return "Servidor firebird não inicializado.";
    case 335544472:
      return "Usuário ou senha inválido.";
    case 335544528:
      return "Banco de Dados temporariamente off-line.";
    case 335544721:
      return "Servidor firebird não inicializado no servidor.";
    default:
      return nullptr;
  }
}

// Why a connection failed, in words first: what it means to the shop, the
// engine's own text, and its code last, for the technician.
std::string MotivoDaFalhaDeConexao(const std::string& erro) {
  // Builds up to three lines: the shop message for a known code, the engine's own text when
  // TextoErroISC finds one, and "(ISC ERROR CODE:n)"; with no line at all, the trimmed raw error
  // is returned.
  const int codigo = RetornaCodigoErroISC(erro);
  std::vector<std::string> linhas;
  if (const char* motivo = MotivoErroConexao(codigo)) linhas.emplace_back(motivo);
  if (const std::string proprio = TextoErroISC(erro); !proprio.empty()) linhas.push_back(proprio);
  // A zero code adds no code line.
  if (codigo != 0) linhas.push_back("(ISC ERROR CODE:" + std::to_string(codigo) + ")");
  std::string texto;
  // Joins with newlines, none before the first line.
  for (const std::string& l : linhas) texto += (texto.empty() ? "" : "\n") + l;
  return texto.empty() ? Trim(erro) : texto;
}

}  // namespace

TfrmConexao::TfrmConexao(TDMPrincipal& dm, std::string caminhoExecutavel, QWidget* pai)
    : QDialog(pai), dm_(dm), caminhoExe_(std::move(caminhoExecutavel)) {
  // Paths below are built by appending names such as "Banco/" straight onto this folder.
  pastaExe_ = ComBarraFinal(std::filesystem::path(caminhoExe_).parent_path().string());
  setObjectName("frmConexao");
  setWindowTitle(Q(kCaption));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kLargura, kAltura);

  auto* barra = new QToolBar(this);
  barra->setGeometry(0, 0, 460, 30);
  auto acao = [this](const char* texto, const char* dica, Qt::Key tecla, const char* nome) {
    auto* a = new QAction(Q(texto), this);
    a->setToolTip(Q(dica));
    a->setShortcut(QKeySequence(tecla));
    a->setObjectName(nome);
    return a;
  };
  actAbrir =
      acao("Abrir [F2]", "Abre uma configuração de conexão existente", Qt::Key_F2, "actAbrir");
  actSalvar = acao("Salvar [F3]", "Salva a configuração de conexão atual", Qt::Key_F3, "actSalvar");
  actPadrao =
      acao("Padrão [F4]", "Restaura a configuração de conexão padrão", Qt::Key_F4, "actPadrao");
  actGravar = acao("Gravar [F5]", "Grava a configuração de conexão atual", Qt::Key_F5, "actGravar");
  actCancelar =
      acao("Cancelar [F6]", "Cancela a configuração de conexão atual", Qt::Key_F6, "actCancelar");
  barra->addAction(actAbrir);
  barra->addAction(actSalvar);
  barra->addAction(actPadrao);
  barra->addAction(actCancelar);
  // Not on the bar, but its key still saves.
  addAction(actGravar);

  cbxSevidor = new TmcComboBox(this);
  cbxSevidor->setObjectName("cbxSevidor");
  cbxSevidor->AutoLabel()->SetCaption(Q("Tipo de Conexão"));
  // Index 0 is local and 1 remote; MostrarDados, cbxSevidorPropertiesChange, eventFilter and
  // VerificarConexao all rely on that order.
  cbxSevidor->addItems({Q("Local"), Q("Remota")});
  cbxSevidor->setGeometry(16, 56, 120, 22);

  // The lists of servers and files: typed text is not added until saved.
  auto lista = [this](const char* nome, const char* rotulo, const QRect& posicao) {
    auto* c = new TmcComboBox(this);
    c->setObjectName(nome);
    c->AutoLabel()->SetCaption(Q(rotulo));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setGeometry(posicao);
    return c;
  };
  cbxNomeServidor = lista("cbxNomeServidor", "Servidor / Porta", QRect(148, 56, 296, 22));
  lblRemoverNomeServidor = CriarRotuloLink("Remover Servidor da Lista", this);
  lblRemoverNomeServidor->setObjectName("lblRemoverNomeServidor");
  lblRemoverNomeServidor->setGeometry(284, 80, 160, 18);

  cbxArquivo = lista("cbxArquivo", "Banco de Dados", QRect(16, 120, 400, 22));
  btnArquivo = new QPushButton("...", this);
  btnArquivo->setObjectName("btnArquivo");
  btnArquivo->setGeometry(420, 120, 24, 22);
  lblRemoverArquivo = CriarRotuloLink("Remover Banco de Dados da Lista", this);
  lblRemoverArquivo->setObjectName("lblRemoverArquivo");
  lblRemoverArquivo->setGeometry(224, 144, 220, 18);

  edtUsuario = new TmcEdit(this);
  edtUsuario->setObjectName("edtUsuario");
  edtUsuario->AutoLabel()->SetCaption(Q("Usuário"));
  edtUsuario->setGeometry(16, 184, 200, 22);
  edtSenha = new TmcEdit(this);
  edtSenha->setObjectName("edtSenha");
  edtSenha->AutoLabel()->SetCaption(Q("Senha"));
  edtSenha->setEchoMode(QLineEdit::Password);
  edtSenha->setGeometry(244, 184, 200, 22);

  btnVerificarConexao = new QPushButton(Q("&Verificar Conexão"), this);
  btnVerificarConexao->setObjectName("btnVerificarConexao");
  btnVerificarConexao->setGeometry(16, 230, 150, 28);
  btnGravar2 = new QPushButton(Q("Gravar"), this);
  btnGravar2->setObjectName("btnGravar2");
  btnGravar2->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  btnGravar2->setGeometry(264, 230, 88, 28);
  btnCancelar2 = new QPushButton(Q("Cancelar"), this);
  btnCancelar2->setObjectName("btnCancelar2");
  btnCancelar2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  btnCancelar2->setGeometry(356, 230, 88, 28);

  // Kept hidden at its base height until MostrarErroConexao gets text; selectable so the message
  // can be copied.
  lblErroConexao = new QLabel(this);
  lblErroConexao->setObjectName("lblErroConexao");
  lblErroConexao->setGeometry(16, kTopoErro, kLarguraErro, kAlturaErro);
  lblErroConexao->setWordWrap(true);
  lblErroConexao->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblErroConexao->setStyleSheet("color: #C00000;");
  lblErroConexao->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblErroConexao->hide();

  barStatus = new QStatusBar(this);
  barStatus->setObjectName("barStatus");
  barStatus->setSizeGripEnabled(false);
  barStatus->setGeometry(0, 309, 460, 22);

  // Switching between local and remote shows only the controls that type uses.
  connect(cbxSevidor, &QComboBox::currentIndexChanged, this,
          [this] { cbxSevidorPropertiesChange(); });
  // Typing enables a Remover link only while the text matches an existing item exactly.
  connect(cbxNomeServidor, &QComboBox::editTextChanged, this, [this] { AtualizarRemocao(); });
  connect(cbxArquivo, &QComboBox::editTextChanged, this, [this] { AtualizarRemocao(); });
  connect(lblRemoverNomeServidor, &QPushButton::clicked, this,
          [this] { lblRemoverNomeServidorClick(); });
  connect(lblRemoverArquivo, &QPushButton::clicked, this, [this] { lblRemoverArquivoClick(); });
  connect(btnArquivo, &QPushButton::clicked, this, [this] { btnArquivoClick(); });
  connect(btnVerificarConexao, &QPushButton::clicked, this, [this] { btnVerificarConexaoClick(); });
  connect(btnGravar2, &QPushButton::clicked, this, [this] { btnGravarClick(); });
  connect(actGravar, &QAction::triggered, this, [this] { btnGravarClick(); });
  connect(btnCancelar2, &QPushButton::clicked, this, &QDialog::reject);
  connect(actCancelar, &QAction::triggered, this, &QDialog::reject);
  connect(actPadrao, &QAction::triggered, this, [this] { btnPadraoClick(); });
  connect(actAbrir, &QAction::triggered, this, [this] { btnAbrirClick(); });
  connect(actSalvar, &QAction::triggered, this, [this] { btnSalvarClick(); });
  // The filter gives cbxSevidor its L/R keys and cbxArquivo its F8 browse key; the editable
  // combo's line edit receives the keys itself, so it is filtered too.
  cbxSevidor->installEventFilter(this);
  cbxArquivo->installEventFilter(this);
  if (cbxArquivo->lineEdit()) cbxArquivo->lineEdit()->installEventFilter(this);
}

void TfrmConexao::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows, sent by the window system such as on a restore, do not reload the fields.
  if (!event->spontaneous()) FormShow();
}

void TfrmConexao::FormShow() {
  const std::string nomePrograma = NomeSemExtensao(caminhoExe_);
  // An empty name becomes the executable's name, and "Loja.ini" becomes "Loja"; both are settled
  // before the INI section and ArquivoPadrao use them.
  NomeConfiguracao = NomeSemExtensao(NomeConfiguracao.empty() ? nomePrograma : NomeConfiguracao);
  NomeBancoDadosPadrao =
      NomeSemExtensao(NomeBancoDadosPadrao.empty() ? nomePrograma : NomeBancoDadosPadrao);
  cbxNomeServidor->clear();
  cbxNomeServidor->addItems(Itens(LerListaConexao(ArquivoServidores())));
  cbxArquivo->clear();
  cbxArquivo->addItems(Itens(LerListaConexao(ArquivoBancos())));
  MostrarDados(
      LerDadosConexao(TMemIniFile(ArquivoBancoDadosIni()), NomeConfiguracao, ArquivoPadrao()));
  // Called directly because MostrarDados setting an unchanged index emits no change signal.
  cbxSevidorPropertiesChange();
  // Shows the failure the caller handed in through ErroConexao, or hides the label when it is
  // empty.
  MostrarErroConexao(ErroConexao);
}

void TfrmConexao::MostrarErroConexao(const std::string& erro) {
  // The operator sees why the connection failed, and can pass the text on:
  // the dialog grows to show it whole. A connection that worked clears it.
  const bool comErro = !Trim(erro).empty();
  lblErroConexao->setText(
      comErro ? Q("Não foi possível conectar ao banco de dados:\n" + MotivoDaFalhaDeConexao(erro))
              : QString());
  lblErroConexao->setToolTip(lblErroConexao->text());
  lblErroConexao->setVisible(comErro);
  // heightForWidth measures the wrapped text at the label's width, never below 44. Example: text
  // needing 74 pixels gives extra 30, moving the status bar from 309 to 339 and the dialog height
  // from 331 to 361.
  const int altura =
      comErro ? std::max(kAlturaErro, lblErroConexao->heightForWidth(kLarguraErro)) : kAlturaErro;
  lblErroConexao->setGeometry(16, kTopoErro, kLarguraErro, altura);
  const int extra = altura - kAlturaErro;
  barStatus->setGeometry(0, kTopoErro + kAlturaErro + 3 + extra, kLargura, 22);
  setFixedSize(kLargura, kAltura + extra);
}

std::string TfrmConexao::ArquivoPadrao() const {
  // With pastaExe_ "C:/nfe/" and the name "NFCE" this gives "C:/nfe/Banco/NFCE.FDB".
  return pastaExe_ + "Banco/" + NomeBancoDadosPadrao + ".FDB";
}

void TfrmConexao::MostrarDados(const TDadosConexao& d) {
  // Any other stored type leaves no type selected, and cbxSevidorPropertiesChange then keeps the
  // controls as they were.
  cbxSevidor->setCurrentIndex(d.Servidor == 0 || d.Servidor == 1 ? d.Servidor : -1);
  cbxNomeServidor->setEditText(Q(d.NomeServidor));
  cbxArquivo->setEditText(Q(d.Arquivo));
  edtUsuario->setText(Q(d.Usuario));
  edtSenha->setText(Q(d.Senha));
  AtualizarRemocao();
}

TDadosConexao TfrmConexao::DadosDaTela() const {
  TDadosConexao d;
  // Servidor is -1 when no type is selected.
  d.Servidor = cbxSevidor->currentIndex();
  d.NomeServidor = S(cbxNomeServidor->currentText());
  d.Arquivo = S(cbxArquivo->currentText());
  d.Usuario = S(edtUsuario->text());
  d.Senha = S(edtSenha->text());
  return d;
}

void TfrmConexao::cbxSevidorPropertiesChange() {
  const int tipo = cbxSevidor->currentIndex();
  // With no type chosen, the server and browse controls keep their visibility.
  if (tipo != 0 && tipo != 1) return;
  const bool remoto = tipo == 1;
  cbxNomeServidor->setVisible(remoto);
  lblRemoverNomeServidor->setVisible(remoto);
  btnArquivo->setVisible(!remoto);
}

void TfrmConexao::AtualizarRemocao() {
  // Whole text, exact case: a partial or differently cased entry keeps the link disabled, since
  // RemoverDaLista would find no item to remove.
  lblRemoverNomeServidor->setEnabled(
      cbxNomeServidor->findText(cbxNomeServidor->currentText(),
                                Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0);
  lblRemoverArquivo->setEnabled(
      cbxArquivo->findText(cbxArquivo->currentText(),
                           Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0);
}

bool TfrmConexao::eventFilter(QObject* objeto, QEvent* event) {
  if (objeto == cbxSevidor && event->type() == QEvent::KeyPress) {
    const QString t = static_cast<QKeyEvent*>(event)->text().toUpper();
    // Only L and R are taken, in either case; other keys reach the combo box as usual.
    if (t == "R" || t == "L") {
      cbxSevidor->setCurrentIndex(t == "R" ? 1 : 0);
      MoverFoco(cbxSevidor, true);  // the letter acts as Enter afterwards
      return true;
    }
  }
  // F8 on release, from the combo or its line edit, opens the file browser, but only for a local
  // connection, where btnArquivo is visible.
  if ((objeto == cbxArquivo || objeto == cbxArquivo->lineEdit()) &&
      event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F8 &&
      btnArquivo->isVisible()) {
    btnArquivoClick();
    return true;
  }
  return QDialog::eventFilter(objeto, event);
}

void TfrmConexao::Status(const std::string& texto) {
  if (texto.empty())
    barStatus->clearMessage();
  else
    barStatus->showMessage(Q(texto));
}

void TfrmConexao::Recusar(const std::string& texto, QWidget* foco) {
  // Clears the progress text so the status bar does not keep a step that was abandoned.
  Status("");
  MostrarAviso(this, texto, kCaption);
  if (foco) foco->setFocus();
}

bool TfrmConexao::VerificarConexao(bool avisarSucesso) {
  Status("Verificando configuração de conexão...");
  // Lets the status text paint before the checks and the blocking connect.
  ProcessarMensagens();
  const bool remoto = cbxSevidor->currentIndex() == 1;
  const std::string arquivo = S(cbxArquivo->currentText());
  // Checks run in screen order and stop at the first blank field, which gets focus; the server is
  // required only for a remote connection.
  if (remoto && EmBranco(cbxNomeServidor->currentText())) {
    Recusar("Servidor / Porta em branco.", cbxNomeServidor);
    return false;
  }
  if (TrimRight(arquivo).empty()) {
    Recusar("Banco de Dados em branco.", cbxArquivo);
    return false;
  }
  if (EmBranco(edtUsuario->text())) {
    Recusar("Usuário em branco.", edtUsuario);
    return false;
  }
  if (EmBranco(edtSenha->text())) {
    Recusar("Senha em branco.", edtSenha);
    return false;
  }
  // Only a local file can be looked for here; a remote path is left for the server to judge.
  if (cbxSevidor->currentIndex() == 0 && !ArquivoExiste(arquivo)) {
    Recusar("Banco de Dados não encontrado.", cbxArquivo);
    return false;
  }

  MostrarAguarde("Verificando conexão...", false);
  Status("Conectando ao banco de dados...");
  ProcessarMensagens();
  TFbAttachment& conexao = dm_.ib_Conexao;
  // The data module's connection is dropped and reopened with the screen's values, so a successful
  // check leaves the program connected with them.
  conexao.Disconnect();
  TFbParametrosConexao p;
  p.Protocolo = remoto ? TFbProtocolo::TcpIp : TFbProtocolo::Local;
  if (remoto) p.Servidor = S(cbxNomeServidor->currentText());
  p.Caminho = arquivo;
  p.Usuario = S(edtUsuario->text());
  p.Senha = S(edtSenha->text());
  conexao.Parametros = p;
  try {
    conexao.Connect();
  } catch (const std::exception& e) {
    FecharAguarde();
    Status("");
    const int codigo = RetornaCodigoErroISC(e.what());
    // Known codes focus the field most likely at fault: the database for not found or off-line,
    // the server for a server not started there, and for a bad login the password when the user is
    // SYSDBA, else the user. The remaining known code focuses nothing.
    if (MotivoErroConexao(codigo)) {
      QWidget* foco = nullptr;
      if (codigo == 335544344 || codigo == 335544528)
        foco = cbxArquivo;
      else if (codigo == 335544721)
        foco = cbxNomeServidor;
      else if (codigo == 335544472)
        foco = SameText(S(edtUsuario->text()), "SYSDBA") ? static_cast<QWidget*>(edtSenha)
                                                         : static_cast<QWidget*>(edtUsuario);
      // The same reason the start shows: its meaning, the engine's own
      // text and its code.
      MostrarErroConexao(e.what());
      Recusar(MotivoDaFalhaDeConexao(e.what()), foco);
    } else {
      // Other failures get an error box rather than a warning, with the same explanation.
      MostrarErroConexao(e.what());
      MostrarErro(this,
                  "Erro na conexão ao banco de dados.\r\r" + MotivoDaFalhaDeConexao(e.what()),
                  kCaption);
    }
    return false;
  }
  FecharAguarde();
  Status("");
  // A connection that worked hides any earlier failure and shrinks the dialog back.
  MostrarErroConexao("");
  ProcessarMensagens();
  if (avisarSucesso) MostrarInformacao(this, "Conectado ao banco de dados.", kCaption);
  return true;
}

void TfrmConexao::btnGravarClick() {
  if (!VerificarConexao(false)) return;
  const TDadosConexao d = DadosDaTela();
  Status("Gravando dados da conexão...");
  ProcessarMensagens();
  try {
    // The other sections keep their bytes as they are.
    TMemIniFile ini;
    // Without an existing file the INI starts empty and holds only this section.
    if (ArquivoExiste(ArquivoBancoDadosIni())) ini.SetText(LerArquivo(ArquivoBancoDadosIni()));
    EscreverDadosConexao(ini, NomeConfiguracao, d);
    GravarIniConexao(ini, ArquivoBancoDadosIni());
    // The lists are updated only after the INI is written; a failure in either is shown and keeps
    // the dialog open.
    AdicionarNaLista(cbxArquivo, ArquivoBancos());
    AdicionarNaLista(cbxNomeServidor, ArquivoServidores());
  } catch (const std::exception& e) {
    Status("");
    MostrarErro(this, e.what(), kCaption);
    return;
  }
  Status("");
  accept();
}

void TfrmConexao::AdicionarNaLista(TmcComboBox* lista, const std::string& arquivo) {
  const std::string texto = S(lista->currentText());
  std::vector<std::string> itens = ItensDaLista(lista);
  // Exact duplicates are skipped; otherwise the text joins the items, sorted by byte value, and
  // the file is written before the combo is refilled. Example: adding "b" to "a" and "c" writes a,
  // b, c.
  if (std::find(itens.begin(), itens.end(), texto) != itens.end()) return;
  itens.push_back(texto);
  std::sort(itens.begin(), itens.end());
  GravarListaConexao(arquivo, itens);
  // Blocking signals keeps clear and addItems from firing editTextChanged on half-built states;
  // AtualizarRemocao runs once afterwards.
  const QSignalBlocker bloqueio(lista);
  lista->clear();
  lista->addItems(Itens(itens));
  lista->setEditText(Q(texto));
  AtualizarRemocao();
}

void TfrmConexao::RemoverDaLista(TmcComboBox* lista, const std::string& arquivo,
                                 const std::string& pergunta) {
  // Only an item matching the text exactly can be removed.
  const int indice =
      lista->findText(lista->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (indice < 0) return;
  if (!PerguntarSimNao(this, kCaption, pergunta + S(lista->currentText()) + " ?")) return;
  lista->removeItem(indice);
  try {
    GravarListaConexao(arquivo, ItensDaLista(lista));
  } catch (const std::exception& e) {
    MostrarErro(this, e.what(), kCaption);
  }
  // Selection moves to the item now at the removed one's index, else to the new last item, else
  // the text is cleared. Example: removing index 2 of 3 items selects index 1.
  if (indice < lista->count())
    lista->setCurrentIndex(indice);
  else if (lista->count() > 0)
    lista->setCurrentIndex(lista->count() - 1);
  else
    lista->setEditText(QString());
  AtualizarRemocao();
}

void TfrmConexao::lblRemoverNomeServidorClick() {
  RemoverDaLista(cbxNomeServidor, ArquivoServidores(), "Deseja remover da lista o servidor ");
}

void TfrmConexao::lblRemoverArquivoClick() {
  RemoverDaLista(cbxArquivo, ArquivoBancos(), "Deseja remover da lista o banco de dados ");
}

void TfrmConexao::btnPadraoClick() {
  if (!PerguntarSimNao(this, kCaption, "Deseja restaurar a configuração de conexão padrão?"))
    return;
  Status("Restaurando a configuração de conexão padrão...");
  // Only the database path is set; every other field keeps TDadosConexao's defaults, and nothing
  // is written until Gravar.
  TDadosConexao d;
  d.Arquivo = ArquivoPadrao();
  MostrarDados(d);
  Status("");
  btnGravar2->setFocus();
}

void TfrmConexao::btnArquivoClick() {
  QFileDialog dialogo(this, windowTitle());
  dialogo.setOption(QFileDialog::DontUseNativeDialog);
  dialogo.setObjectName("dlgArquivo");
  QStringList filtros;
  // The default-database filter comes first, so it is the one selected when the dialog opens.
  if (!NomeBancoDadosPadrao.empty())
    filtros << Q("Banco de Dados Padrão (" + NomeBancoDadosPadrao + ".FDB)");
  filtros << Q("Banco de Dados (*.FDB)");
  dialogo.setNameFilters(filtros);
  dialogo.setDefaultSuffix("FDB");
  dialogo.setFileMode(QFileDialog::ExistingFile);
  const std::string atual =
      std::filesystem::path(S(cbxArquivo->currentText())).parent_path().string();
  // Starts in the current file's folder when it exists, else in the program's Banco folder, else
  // wherever QFileDialog chooses.
  if (!atual.empty() && PastaExiste(atual))
    dialogo.setDirectory(Q(atual));
  else if (PastaExiste(pastaExe_ + "Banco"))
    dialogo.setDirectory(Q(pastaExe_ + "Banco"));
  if (ExecutarDialogo(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
  // Only the edit text changes; the file joins the list after a successful Gravar.
  cbxArquivo->setEditText(dialogo.selectedFiles().first());
}

void TfrmConexao::PrepararDialogoCfg(QFileDialog& dialogo, bool salvar) const {
  // Shared by Abrir and Salvar: both show only *.cfg files in the program's folder, and a name
  // saved without an extension gets .cfg.
  dialogo.setOption(QFileDialog::DontUseNativeDialog);
  dialogo.setObjectName(salvar ? "dlgSalvarCfg" : "dlgAbrirCfg");
  dialogo.setWindowTitle(Q("Configuração de Conexão"));
  dialogo.setNameFilter(Q("Configuração de Conexão (*.cfg)"));
  dialogo.setDefaultSuffix("cfg");
  dialogo.setDirectory(Q(pastaExe_));
  dialogo.setAcceptMode(salvar ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialogo.setFileMode(salvar ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
}

void TfrmConexao::btnSalvarClick() {
  if (!VerificarConexao(false)) return;
  TDadosConexao d = DadosDaTela();
  // Checked before the save dialog, so no file name is asked for a password that cannot be stored.
  if (!SenhaGravavel(d.Senha)) {
    Recusar("A senha informada não pode ser gravada no arquivo de configuração da conexão.",
            edtSenha);
    return;
  }
  const std::string host = RetornaNomeComputador();
  QFileDialog dialogo(this);
  PrepararDialogoCfg(dialogo, true);
  if (ExecutarDialogo(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
  Status("Salvando configuração da conexão...");
  // A local database is saved as this computer's server, for the other
  // computers of the shop.
  if (d.Servidor != 1) d.NomeServidor = host + "/" + kPortaPadrao;
  // The .cfg is marked remote whenever this computer's name is known, and local when it is not.
  // Example: host PDV1 with a local database saves server "PDV1/3050" and type 1.
  d.Servidor = host.empty() ? 0 : 1;
  try {
    TMemIniFile ini;
    // The .cfg holds only the fixed BancoDados section, its password written with
    // TFormaSenha::Embaralhada.
    EscreverDadosConexao(ini, kSecaoCfg, d, TFormaSenha::Embaralhada);
    GravarIniConexao(ini, S(dialogo.selectedFiles().first()));
  } catch (const std::exception& e) {
    Status("");
    MostrarErro(this, e.what(), kCaption);
    return;
  }
  Status("");
}

void TfrmConexao::btnAbrirClick() {
  QFileDialog dialogo(this);
  PrepararDialogoCfg(dialogo, false);
  if (ExecutarDialogo(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
  Status("Abrindo configuração da conexão...");
  // Reads the same BancoDados section Salvar writes; nothing is stored until Gravar.
  MostrarDados(
      LerDadosConexao(TMemIniFile(S(dialogo.selectedFiles().first())), kSecaoCfg, ArquivoPadrao()));
  // As in FormShow, called directly because an unchanged type index emits no signal.
  cbxSevidorPropertiesChange();
  Status("");
}

}  // namespace nfe
