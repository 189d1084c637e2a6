// The main window's side of the two ticks: the timers' events, the status
// notification of the send step, and the procedures a tick hands work to.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <exception>

#include "client/vevu_nfe.h"
#include "controls/dialogs.h"
#include "database/dm_principal.h"
#include "monitor/main_form.h"
#include "monitor/sinais_encerramento.h"
#include "platform/ui_hooks.h"

namespace nfe {

// The send procedure's reports and restart go through the window's own.
void TMainForm::CriarEnvio() {
  if (!Envio) return;
  Envio->OnStatusEnvio = [this](const TStatusEnvioNFCe& s) { OnStatusEnvioRecebido(s); };
  Envio->iniciaProcessoEnvio = [this] { iniciaProcessoEnvio(); };
  Operacoes = std::make_unique<TOperacoesNFCe>(*Envio, *dm_, *VEVuNFCe1);
  TesteProducao = std::make_unique<TTesteProducao>(*Envio, *Operacoes, *dm_);
  TTesteProducao& t = *TesteProducao;
  t.TesteEmAndamento = [this] { return TESTE_PRODUCAO != 0; };
  t.ComInternet = [this] { return ComInternet; };
  t.ExpandirJanela = [this] {
    btnExpandirClick();
    showNormal();
    // On top while the test runs, so the shop sees it working (its dialogs
    // open above it); IniciarProcessoTesteParaProducao takes it down at the
    // end.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    repaint();
  };
  t.RelerConfiguracao = [this] {
    btnSalvarConfigClick();
    // The re-read settings switch sending on again when they start it by
    // themselves: the send ticks would take the test's rows as sales.
    finalizaProcessoEnvio();
  };
  t.MostrarAviso = [this](const std::string& titulo, const std::string& texto) {
    MostrarAviso(this, texto, titulo);
  };
  t.FiltrarTodasNFCe = [this] {
    if (QAbstractButton* todas = rgFiltroItens->button(0)) todas->setChecked(true);
    AtualizarListagem();
  };
  t.MostrarAbaLog = [this] { pcPrincipal->setCurrentWidget(TabLog); };
  t.PreparaNFCeParaEnvio = [this](int id, int status) { PreparaNFCeParaEnvio(id, status); };
  t.AlterarStatusNFCeContingencia = [this](int id, int status, const std::string& motivo) {
    return Agendador.AlterarStatusNFCeContingencia(id, status, motivo);
  };
  t.AtualizarLista = [this] { AtualizarLista(); };
  t.FalhaConfiguracao = [this] {
    return FalhaConfiguracaoInicial(estadoSelecionado(), *VEVuNFCe1);
  };
  t.Esperar = [this](int ms) {
    if (Esperar) Esperar(ms);
  };
}

// --- the timers -----------------------------------------------------------------

void TMainForm::TimerComandoTimer() { ExecutarTick(&TAgendadorEnvio::TimerComandoTimer); }

void TMainForm::TimerCheckNovaNFCeTimer() {
  ExecutarTick(&TAgendadorEnvio::TimerCheckNovaNFCeTimer);
}

void TMainForm::ExecutarTick(void (TAgendadorEnvio::*tick)()) {
  if (Tag == 10) return;
  procedimentoExecutado_ = false;
  ++ticksEmCurso_;
  // A send tick that begins pauses sending with its first step.
  const bool envio = tick == &TAgendadorEnvio::TimerCheckNovaNFCeTimer && !pausadoPeloTick_ &&
                     !VerificandoNFCe && ENVIAR_NFCE;
  pausaDoTickPendente_ = envio;
  try {
    (Agendador.*tick)();
  } catch (const std::exception& e) {
    // An exception must not cross the event loop. The tick has told the
    // operator; a failed send tick leaves sending stopped until a start.
    SalvarLogMemo(e.what());
  }
  if (envio) {
    pausaDoTickPendente_ = false;
    const bool pausado = pausadoPeloTick_;
    pausadoPeloTick_ = paradaNoTick_ = false;
    // Ended without starting again (its checks failed, or it failed): the
    // buttons now say that sending is stopped.
    if (pausado && !TimerCheckNovaNFCe->isActive()) {
      btnStartTimer->setEnabled(true);
      btnPauseTimer->setEnabled(false);
    }
  }
  if (--ticksEmCurso_ == 0 && bandejaPendente_) AtualizarBandeja();
  // The grid shows every listed row as it is now: the send tick read the
  // list before it handed an invoice over, and the procedure changed rows.
  if (Tag != 10 && !VerificandoNFCe) {
    if (procedimentoExecutado_)
      AtualizarLista();
    else if (tick == &TAgendadorEnvio::TimerCheckNovaNFCeTimer)
      RecarregarLista();
  }
  if (fecharAposTick_ && !VerificandoNFCe) {
    fecharAposTick_ = false;
    close();
  }
}

// --- the send step's reports ------------------------------------------------------

void TMainForm::OnStatusEnvioRecebido(const TStatusEnvioNFCe& s) {
  std::string numero;
  if (dm_ && dm_->qryNFCe.Active() && !dm_->qryNFCe.IsEmpty())
    numero = std::to_string(dm_->qryNFCe.FieldByName("NUMERO_NF").AsInteger());
  SalvarLogMemo("---------------------------------------------------------");
  SalvarLogMemo("Cód. Tipo NFCe   : " + std::to_string(s.TipoNFCe));
  SalvarLogMemo("Tipo NFCe        : " + s.txtTipoNFCe);
  SalvarLogMemo("ID da NFCe       : " + std::to_string(s.ID_NFCE));
  SalvarLogMemo("Número da NFCe   : " + numero);
  SalvarLogMemo("LOTE da NFCe     : " + std::to_string(s.LOTE));
  SalvarLogMemo("Cód. Status Envio: " + std::to_string(s.StatusEnvio));
  if (!s.txtStatusEnvio.empty()) SalvarLogMemo("Status do Envio  : " + s.txtStatusEnvio);
  if (!s.MsgErro.empty()) SalvarLogMemo("Mensagem de ERRO : " + s.MsgErro);
}

int TMainForm::RetornaIDStatusEnvio() const { return Envio ? Envio->fStatusEnvio : 0; }

std::string TMainForm::RetornaMsgErro() const { return Envio ? Envio->fMsgERRO : ""; }

std::string TMainForm::RetornaTextoStatusEnvio() const {
  return nfe::RetornaTextoStatusEnvio(RetornaIDStatusEnvio(), RetornaMsgErro());
}

std::string TMainForm::RetornaTextoTipoNFCe() const {
  return nfe::RetornaTextoTipoNFCe(Envio ? Envio->fTipoNFCe : 0);
}

void TMainForm::SetarTipoNFCeParaEnvio(int TIPO_NFCE_ENVIAR) {
  if (Envio) Envio->fTipoNFCe = TIPO_NFCE_ENVIAR;
}

// --- state and display asked by the ticks -----------------------------------------

bool TMainForm::EnvioAtivo() const { return !btnStartTimer->isEnabled() && !pausadoPeloTick_; }

void TMainForm::MostrarVerificando(const std::string& texto) {
  pnlVerificandoNovaNFCe->setText(QString::fromStdString(texto));
}

void TMainForm::MostrarMensagemErro(const std::string& texto) {
  // Once the database is lost the operator has been told: what fails after
  // it fails for that reason, and goes to the log only.
  if (conexaoBancoPerdida_) {
    SalvarLogMemo(texto);
    return;
  }
  if (MostrarMensagem)
    MostrarMensagem(texto);
  else
    MostrarErro(this, texto);
}

// --- hand-offs --------------------------------------------------------------------

void TMainForm::Execute(int NOVO_ID, int LOTE, TpcnTipoEmissao TipoEmissao) {
  procedimentoExecutado_ = true;
  if (Envio) Envio->Execute(NOVO_ID, LOTE, TipoEmissao);
}

bool TMainForm::CheckStatusServicoSEFAZ(std::string& Msg) {
  return Envio && Envio->CheckStatusServicoSEFAZ(Msg);
}

int TMainForm::executeOffLine(int NOVO_ID, int LOTE, TpcnTipoEmissao TipoEmissao) {
  procedimentoExecutado_ = true;
  if (!Operacoes) return 1;
  return Operacoes->executeOffLine(NOVO_ID, LOTE, TipoEmissao);
}

void TMainForm::TransmitirContingenciaOffLine(int ID, int LOTE) {
  procedimentoExecutado_ = true;
  if (!Operacoes) return;
  Operacoes->TransmitirContingenciaOffLine(ID, LOTE);
}

void TMainForm::executeCancelamento(int ID, int LOTE, const std::string& Motivo) {
  procedimentoExecutado_ = true;
  if (Operacoes) Operacoes->executeCancelamento(ID, LOTE, Motivo);
}

void TMainForm::executeInutilizacao(int ID, const std::string& Motivo) {
  procedimentoExecutado_ = true;
  if (Operacoes) Operacoes->executeInutilizacao(ID, Motivo);
}

void TMainForm::ConsultarEnviadaSemRetorno(int ID) {
  procedimentoExecutado_ = true;
  if (Operacoes) Operacoes->ConsultarEnviadaSemRetorno(ID);
}

void TMainForm::CancelarPorSubstituicao(int ID) {
  procedimentoExecutado_ = true;
  if (Operacoes) Operacoes->CancelarPorSubstituicao(ID);
}

void TMainForm::InutilizarFaixasPendentes() {
  procedimentoExecutado_ = true;
  if (!Operacoes) return;
  // The range loop reads how long the internet has been missing.
  Operacoes->ctdCheckInternetAtiva = Agendador.ctdCheckInternetAtiva;
  Operacoes->NUM_REPET_CHEC_INTERNET = NumRepetChecInternet;
  Operacoes->InutilizarFaixasPendentes();
}

void TMainForm::IniciarProcessoTesteParaProducao() {
  if (!TesteProducao) return;
  procedimentoExecutado_ = true;
  TesteProducao->IntervaloStatusON = IntervaloStatusON;
  // However the test ends (passed, failed, refused, an exception) the window
  // no longer stays on top: it would cover the point of sale's windows until
  // the monitor closed. The compact strip stays on top, as it always is.
  struct TForaDoTopo {
    TMainForm& janela;
    ~TForaDoTopo() {
      if (janela.modoCompacto_ || !(janela.windowFlags() & Qt::WindowStaysOnTopHint)) return;
      const bool visivel = janela.isVisible();
      janela.setWindowFlag(Qt::WindowStaysOnTopHint, false);
      if (visivel) janela.show();
    }
  } foraDoTopo{*this};
  TesteProducao->IniciarProcessoTesteParaProducao();
  // Its steps changed rows with sending stopped, and a pass purged them: no
  // send tick has read the pending kinds since, so the lamps are set here.
  if (Tag != 10 && dm_ && dm_->ib_Conexao.Connected()) AtualizarPendentes();
}

// --- the command word's window actions --------------------------------------------

void TMainForm::MostrarMinimizado() { showMinimized(); }

void TMainForm::MostrarNormal() { showNormal(); }

void TMainForm::FecharAplicacao() {
  Abortar = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The first activation, queued before, clears Abortar.
        Abortar = true;
        // Closing disconnects the database: an invoice handed over by a
        // running send tick must have its outcome written first.
        if (VerificandoNFCe)
          fecharAposTick_ = true;
        else
          close();
      },
      Qt::QueuedConnection);
}

void TMainForm::EncerrarPorSinal(int sinal) {
  if (encerrandoPorSinal_) return;
  encerrandoPorSinal_ = true;
  SalvarLogMemo(std::string("Sinal de encerramento recebido (") +
                TSinaisEncerramento::NomeDoSinal(sinal) + "): fechando o programa.");
  DefinirRespondedorDialogos([this](const TDialogo& d) {
    SalvarLogMemo(d.Texto);
    return false;
  });
  for (QWidget* janela : QApplication::topLevelWidgets())
    if (janela->isModal() && janela->isVisible()) janela->close();
  finalizaProcessoEnvio();
  FecharAplicacao();
}

}  // namespace nfe
