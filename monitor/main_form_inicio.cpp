// The main window's life: creation, first show and activation, the send
// switch with the configuration gate, the certificate summary and closing.
#include <QAbstractButton>
#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "client/vevu_nfe.h"
#include "controls/dialogs.h"
#include "database/dm_principal.h"
#include "database/please_wait.h"
#include "monitor/main_form.h"
#include "monitor/processo.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"

namespace nfe {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Sending is switched off and on again at every tick, which enables and
// disables its two buttons. Qt answers each change of an action by setting
// its toolbar button up anew and laying the toolbar out again; where only the
// enabled state changed, this filter sets just that on the button and keeps
// the change from the toolbar's layout. Any other change goes through.
class TSoHabilitacao : public QObject {
 public:
  TSoHabilitacao(QWidget* alvo, QAction* acao) : QObject(alvo), acao_(acao) {
    aparencia_ = Aparencia();
    alvo->installEventFilter(this);
  }

  bool eventFilter(QObject* alvo, QEvent* evento) override {
    if (evento->type() != QEvent::ActionChanged ||
        static_cast<QActionEvent*>(evento)->action() != acao_)
      return false;
    const QString aparencia = Aparencia();
    if (aparencia != aparencia_) {
      aparencia_ = aparencia;
      return false;
    }
    if (auto* botao = qobject_cast<QToolButton*>(alvo)) botao->setEnabled(acao_->isEnabled());
    return true;
  }

 private:
  // Everything of the action a toolbar or its button shows, but whether it
  // is enabled.
  QString Aparencia() const {
    return acao_->text() + '\n' + acao_->iconText() + '\n' + acao_->toolTip() + '\n' +
           acao_->statusTip() + '\n' + acao_->whatsThis() + '\n' +
           QString::number(acao_->icon().cacheKey()) + '\n' + acao_->font().toString() + '\n' +
           QString::number(acao_->isCheckable()) + QString::number(acao_->isChecked()) +
           QString::number(acao_->isVisible()) + '\n' + acao_->shortcut().toString() + '\n' +
           QString::number(reinterpret_cast<quintptr>(acao_->menu()));
  }

  QAction* acao_;
  QString aparencia_;
};

// The action's button and its toolbar take a change of its enabled state
// alone without being set up or laid out again.
void SoHabilitacaoNaBarra(QToolBar* barra, QAction* acao) {
  new TSoHabilitacao(barra, acao);
  if (QWidget* botao = barra->widgetForAction(acao)) new TSoHabilitacao(botao, acao);
}

constexpr const char* kPerguntaFechamento =
    "Confirma o Fechamento do Programa de Envio da NFCe?\r\n\r\n(Finalizando o programa voce "
    "deixará de enviar suas Notas Fiscais Consumidor ao SEFAZ.)";

}  // namespace

void TMainForm::CriarControlesEnvio() {
  TimerCheckNovaNFCe = new QTimer(this);
  TimerCheckNovaNFCe->setObjectName("TimerCheckNovaNFCe");
  TimerCheckNovaNFCe->setInterval(IntervaloEnvioNFCe);
  btnStartTimer = new QAction(Q("Ativar"), this);
  btnStartTimer->setObjectName("btnStartTimer");
  btnPauseTimer = new QAction(Q("Parar"), this);
  btnPauseTimer->setObjectName("btnPauseTimer");
  btnPauseTimer->setEnabled(false);
  if (auto* barra = findChild<QToolBar*>("barControle")) {
    barra->addSeparator();
    barra->addAction(btnStartTimer);
    barra->addAction(btnPauseTimer);
    SoHabilitacaoNaBarra(barra, btnStartTimer);
    SoHabilitacaoNaBarra(barra, btnPauseTimer);
  }
  connect(TimerCheckNovaNFCe, &QTimer::timeout, this, [this] { TimerCheckNovaNFCeTimer(); });
  TimerComando = new QTimer(this);
  TimerComando->setObjectName("TimerComando");
  TimerComando->setInterval(1000);
  connect(TimerComando, &QTimer::timeout, this, [this] { TimerComandoTimer(); });
  connect(btnStartTimer, &QAction::triggered, this, [this] { btnStartTimerClick(); });
  connect(btnPauseTimer, &QAction::triggered, this, [this] { btnPauseTimerClick(); });
  EncerrarAplicacao = [] { QCoreApplication::quit(); };
  InstalarMensagensDoBanco();
}

void TMainForm::InstalarMensagensDoBanco() {
  if (!dm_) return;
  dm_->MostrarMensagemVersao = [this](TIconeMensagem icone, const std::string& texto,
                                      bool tituloDaAplicacao) {
    const std::string titulo = tituloDaAplicacao
                                   ? QApplication::applicationDisplayName().toStdString()
                                   : windowTitle().toStdString();
    if (icone == TIconeMensagem::Erro)
      MostrarErro(this, texto, titulo);
    else
      MostrarAviso(this, texto, titulo);
  };
  // Sending stops, and the tray and the error panel say why while the
  // message waits for the operator.
  dm_->AoPerderConexao = [this](const std::string& texto) {
    conexaoBancoPerdida_ = true;
    SalvarLogMemo(texto);
    // Nothing more may run on the other connection while the operator
    // reads the notice: its own failure would only repeat it.
    TimerComando->stop();
    if (InternetCheck) InternetCheck->SetAtivar(false);
    finalizaProcessoEnvio();
    painelErro->setText(Q("< ERRO > " + StringReplace(texto, "\r\r", " ")));
    statusBar()->repaint();
    // The loss is usually met inside a send tick, which the notice holds
    // up: the tray turns now, and is drawn before the notice opens.
    if (Bandeja) PintarBandeja();
    ProcessarMensagens();
  };
  // The operator has just been told why the program must close: asking
  // again could leave it running without its database.
  dm_->FecharAplicacao = [this] {
    Abortar = true;
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
  };
}

// --- creation, show and activation ----------------------------------------------

void TMainForm::FormCreate() {
  Abortar = false;
  FMostrarPOPUP = true;
  CriarPopUp();
  FMostrarPOPUP = false;
  pcPrincipal->setCurrentIndex(0);
  rgFiltroItens->button(0)->setChecked(true);
  VerificandoNFCe = false;
  TESTE_PRODUCAO = 0;
  ENVIAR_NFCE = true;
  Inicializacao();
  AtualizaLed();
  TimerComando->start();
}

void TMainForm::Inicializacao() {
  if (Tag == 10) return;
  LerConfiguracao();
  finalizaProcessoEnvio();
  if (dm_) dm_->LerComandoExecutar(true);
  TimerCheckNovaNFCe->setInterval(IntervaloEnvioNFCe);
  Limpar_TiposNfce();
  if (!InternetCheck) InternetCheck = std::make_unique<TClassInternetCheck>();
  InternetCheck->SetIntervalo(IntervaloCheckInternet);
  InternetCheck->SetAtivar(false);
  InternetCheck->OnCheckInternet = [this](TClassInternetCheck& monitor) {
    AtualizaLed();
    // The connection is back: the test that waited for it runs now (a tick
    // running meanwhile runs it at its end).
    if (aguardandoConexao_ && monitor.Internet_ATIVA() && !VerificandoNFCe && Tag != 10)
      iniciaProcessoEnvio();
  };
  pcPrincipal->setCurrentIndex(0);
  DadosCertificado = {};
}

void TMainForm::FormShow() {
  Limpar_TiposNfce();
  AtualizaLed();
  AplicarFiltroPeriodo(Today(), Today());
  ShowLogTela("Carregando configurações do Banco de Dados ...");
  Inicializacao();
  AtualizaLed();
  InternetCheck->SetAtivar(true);
  setWindowTitle(Q("Vantrel Informática - Morvanto - " + (dm_ ? dm_->Versao : std::string())));
  FecharAguarde();
}

void TMainForm::Iniciar() {
  FormCreate();
  show();
  FormShow();
  // The first activation follows once the window is on screen.
  QMetaObject::invokeMethod(
      this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

void TMainForm::FormActivate() {
  if (Tag != 0) return;
  Tag = 1;
  Abortar = false;
  // Runs from the event loop, where nothing may escape: a failure ends the
  // activation and is shown, as any failure of the window's handlers is.
  try {
    ConfiguraEventos();
    VerificarAtualizacoesVersao();
    AtualizarLista();
    if (TimerCheckNovaNFCe->isActive()) iniciaProcessoEnvio();
    // Without a system tray the window stays: it could not be brought back.
    // It goes there once a tray comes, if that is soon.
    if (FIconTrayVar && trayIcone) {
      hide();
    } else if (FIconTrayVar) {
      ocultarNaBandeja_ = true;
      inicioSemBandeja_ = Now();
    }
  } catch (const EAbort&) {
    // The operator has been told; the connections are closed.
  } catch (const std::exception& e) {
    MostrarErro(this, e.what());
  }
}

void TMainForm::ConfiguraEventos() {
  ShowLogTela("Configurando Eventos de temporização internos...");
  finalizaProcessoEnvio();
  TimerCheckNovaNFCe->setInterval(IntervaloEnvioNFCe);
  if (AutoIniciar)
    iniciaProcessoEnvio();
  else
    finalizaProcessoEnvio();
  InternetCheck->SetAtivar(true);
}

void TMainForm::VerificarAtualizacoesVersao() {
  // Without its database the program runs on to let the operator fix the
  // connection; there is nothing to upgrade yet.
  if (!dm_ || !dm_->ib_Conexao.Connected()) return;
  dm_->VerificarVersaoBancoDados();
}

// --- the send switch --------------------------------------------------------------

bool TMainForm::configuracaoInicial() {
  const std::string falha = FalhaConfiguracaoInicial(FestadoSelecionado, *VEVuNFCe1);
  if (falha.empty()) {
    ultimaFalhaCertificado_.clear();
    return true;
  }
  MostrarErroNoPainel(falha);
  if (EhFalhaCertificado(falha) && falha != ultimaFalhaCertificado_) {
    // A certificate problem stops every sale: the shop must see which one,
    // on screen, in the log and on the sale that waits for it.
    ultimaFalhaCertificado_ = falha;
    ShowLogTela(falha);
    if (dm_ && dm_->ib_Conexao.Connected())
      if (const int id = dm_->RetornaProximoID_NFCeEnviar(0); id > 0)
        dm_->GravaHistorico(id, falha, 2, {}, {});
  }
  return false;
}

bool TMainForm::realizaTestesFalhasSimplificado() {
  const std::string falha = FalhaTesteSimplificado(*VEVuNFCe1, ConsultarRecibo);
  if (falha.empty()) return true;
  MostrarErroNoPainel(falha);
  return false;
}

bool TMainForm::realizaTestesFalhas() {
  const std::string texto =
      RelatorioTestesFalhas(*VEVuNFCe1, ComInternet, FAmbienteVar, ConsultarRecibo);
  if (MostrarMensagem)
    MostrarMensagem(texto);
  else
    MostrarAviso(this, texto);
  return false;
}

void TMainForm::iniciaProcessoEnvio() {
  // The operator stopped sending during this send tick: neither the
  // procedure it handed over nor its end starts it again.
  if (paradaNoTick_) return;
  if (!configuracaoInicial()) {
    aguardandoConexao_ = false;
    return;
  }
  if (!dm_ || !dm_->verificaSeJaFoiRealizadoTesteDeConfiguracao()) {
    // Waiting for the connection: the test runs again once it is back.
    if (!(aguardandoConexao_ && !InternetCheck->Internet_ATIVA())) {
      if (!realizaTestesFalhasSimplificado()) {
        aguardandoConexao_ = dm_ && SemConexaoComAutoridade();
        if (!aguardandoConexao_) return;
        ShowLogTela(
            "Sem conexão com a SEFAZ: o teste de configuração será refeito quando a conexão "
            "voltar. Até lá as NFC-e seguem as regras de envio sem internet.");
      } else {
        aguardandoConexao_ = false;
        if (!dm_ || !dm_->preencheSeJaFoiRealizadoTesteDeConfiguracao(1)) {
          MostrarErroNoPainel("Erro ao tentar atualizar variavel de controle do teste(1).");
          return;
        }
      }
    }
  } else {
    aguardandoConexao_ = false;
  }
  ENVIAR_NFCE = true;
  if (Tag == 10) return;
  TimerCheckNovaNFCe->start();
  btnStartTimer->setEnabled(false);
  btnPauseTimer->setEnabled(true);
}

bool TMainForm::SemConexaoComAutoridade() {
  if (!InternetCheck || !InternetCheck->Sonda) return false;
  const std::atomic<bool> cancelar{false};
  return !InternetCheck->Sonda(InternetCheck->ListaSitesTeste(), InternetCheck->TempoLimiteSondaMs,
                               cancelar);
}

void TMainForm::btnStartTimerClick() {
  paradaNoTick_ = false;
  iniciaProcessoEnvio();
}

void TMainForm::btnPauseTimerClick() {
  // Pressed while a send tick runs: the tick's end must not start it again.
  paradaNoTick_ = pausadoPeloTick_;
  finalizaProcessoEnvio();
}

void TMainForm::finalizaProcessoEnvio() {
  ENVIAR_NFCE = false;
  TimerCheckNovaNFCe->stop();
  // A send tick stops the timer while it works and starts it again at its
  // end: the buttons go on showing sending switched on meanwhile.
  const bool pausaDoTick = pausaDoTickPendente_;
  pausaDoTickPendente_ = false;
  if (pausaDoTick) pausadoPeloTick_ = true;
  ProcessarMensagens();
  if (!pausaDoTick) {
    btnStartTimer->setEnabled(true);
    btnPauseTimer->setEnabled(false);
  }
  ProcessarMensagens();
  ProcessarMensagens();
}

void TMainForm::Limpar_TiposNfce() {
  if (dm_) {
    TTiposNfce& t = dm_->TiposNfce;
    t.EXISTE_ENVIAR = t.ENVIAR = t.CONTINGENCIA = t.CONTINGENCIA_OFFLINE = t.INUTILIZAR =
        t.CANCELADA = false;
  }
  ComInternet = false;
}

void TMainForm::DesligaChecagemNovaNFCe() {
  for (const char* linha :
       {"Finalizando o Processo de checagem de envio da NFCe (Thread)",
        "Finalizando Programa. Aguarde por favor...",
        "Desligando sistema de checagem de novas NFCe...",
        "Desligando sistema de checagem de Em Execução...", "Fechando processo de envio da NFCe...",
        "Desligando processo interno de envio de novas NFCe...", "Liberando memória utilizada..."})
    ShowLogTela(linha);
  Limpar_TiposNfce();
  AtualizaLed();
  FecharAguarde();
}

// --- the certificate ------------------------------------------------------------

bool TMainForm::VerificarCertificado() {
  try {
    TDFeSSL& ssl = VEVuNFCe1->SSL();
    const TDateTime validade = ssl.CertDataVenc();
    const std::string empresa = ssl.CertRazaoSocial();
    const std::string cnpj = ssl.CertCNPJ();
    const std::string certificadora = ssl.CertCertificadora();
    SalvarLogMemo(" ");
    SalvarLogMemo("*** INFORMAÇÕES SOBRE O CERTIFICADO ***\r\n\r\nEmpresa : " + empresa + "\r\n" +
                  "CNPJ: " + cnpj + "\r\n" + "Certificadora: " + certificadora + "\r\n" +
                  "Data de Validade: " + FormatDateTime("dd/mm/yyyy", validade) + "\r\n");
    SalvarLogMemo("---------------------------------------------------");
    DadosCertificado = {empresa, cnpj, certificadora, validade};
    return true;
  } catch (const std::exception& e) {
    DadosCertificado = {};
    SalvarLogMemo(" ");
    SalvarLogMemo(std::string("Ocorreu uma falha na leitura do Certificado ou Certificado NÃO "
                              "instalado.\r\n\r\nERRO: ") +
                  e.what());
    SalvarLogMemo(" ");
    return false;
  }
}

// --- closing ----------------------------------------------------------------------

bool TMainForm::FormCloseQuery() {
  bool podeFechar = true;
  if (!Abortar) {
    const bool estavaAtivo = TimerCheckNovaNFCe->isActive();
    finalizaProcessoEnvio();
    if (!PerguntarSimNao(this, "CONFIRMAÇÃO", kPerguntaFechamento)) {
      if (estavaAtivo) iniciaProcessoEnvio();
      return false;
    }
    finalizaProcessoEnvio();
    if (VerificandoNFCe) {
      MostrarAviso(this, "Favor parar o envio da NFC-e para finalizar o programa.", "INFORMAÇÃO");
      podeFechar = false;
    }
  }
  if (podeFechar) Tag = 10;
  return podeFechar;
}

void TMainForm::FormClose() {
  // A failing step is told with its own text and the general one; the steps
  // after it are skipped, and the program still ends.
  const auto passo = [this](const char* texto, const auto& acao) {
    try {
      acao();
      return true;
    } catch (const std::exception& e) {
      if (texto) MostrarErro(this, texto);
      MostrarErro(this, "ERRO no Fechamento da aplicação ..");
      MostrarErro(this, e.what());
      return false;
    }
  };
  const bool ok = passo(nullptr,
                        [this] {
                          Tag = 10;
                          if (TimerCheckNovaNFCe->isActive()) finalizaProcessoEnvio();
                          // Stopped, not freed: the close may come from inside the
                          // monitor's own callback, while it runs the message loop.
                          // The window frees it.
                          if (InternetCheck) InternetCheck->SetAtivar(false);
                          FecharAguarde();
                        }) &&
                  passo("Falha ao liberar memoria de \"ChecagemNovaNFCe\" ..",
                        [this] { DesligaChecagemNovaNFCe(); }) &&
                  passo("Falha ao Excluir Status de ativo no BD ..",
                        [this] {
                          if (dm_) dm_->ExcluirStatus();
                        }) &&
                  passo("Falha ao Desconectar os Banco de Dados ..",
                        [this] {
                          if (dm_) dm_->DesconectarBancoDados();
                        }) &&
                  passo("Falha ao Liberar Main ..", [this] {
                    if (trayIcone) trayIcone->hide();
                    KillTask(std::filesystem::path(caminhoExecutavel_).filename().string());
                  });
  (void)ok;
}

void TMainForm::closeEvent(QCloseEvent* evento) {
  if (!FormCloseQuery()) {
    evento->ignore();
    return;
  }
  FormClose();
  evento->accept();
  if (EncerrarAplicacao) EncerrarAplicacao();
}

}  // namespace nfe
