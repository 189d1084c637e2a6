// The main window's side of the two ticks: the timers' events, the status
// notification of the send step, and the procedures a tick hands work to.
#include <QAction>
#include <QLabel>
#include <QTimer>
#include <exception>

#include "client/vevu_nfe.h"
#include "controls/dialogs.h"
#include "database/dm_principal.h"
#include "monitor/main_form.h"
#include "platform/ui_hooks.h"

namespace nfe {

// The send procedure's reports and restart go through the window's own.
void TMainForm::CriarEnvio() {
  if (!Envio) return;
  Envio->OnStatusEnvio = [this](const TStatusEnvioNFCe& s) { OnStatusEnvioRecebido(s); };
  Envio->iniciaProcessoEnvio = [this] { iniciaProcessoEnvio(); };
  Operacoes = std::make_unique<TOperacoesNFCe>(*Envio, *dm_, *VEVuNFCe1);
}

// --- the timers -----------------------------------------------------------------

void TMainForm::TimerComandoTimer() { ExecutarTick(&TAgendadorEnvio::TimerComandoTimer); }

void TMainForm::TimerCheckNovaNFCeTimer() {
  ExecutarTick(&TAgendadorEnvio::TimerCheckNovaNFCeTimer);
}

void TMainForm::ExecutarTick(void (TAgendadorEnvio::*tick)()) {
  if (Tag == 10) return;
  try {
    (Agendador.*tick)();
  } catch (const std::exception& e) {
    // An exception must not cross the event loop. The tick has told the
    // operator; a failed send tick leaves sending stopped until a start.
    SalvarLogMemo(e.what());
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

bool TMainForm::EnvioAtivo() const { return !btnStartTimer->isEnabled(); }

void TMainForm::MostrarVerificando(const std::string& texto) {
  pnlVerificandoNovaNFCe->setText(QString::fromStdString(texto));
}

void TMainForm::MostrarMensagemErro(const std::string& texto) {
  if (MostrarMensagem)
    MostrarMensagem(texto);
  else
    MostrarErro(this, texto);
}

// --- hand-offs --------------------------------------------------------------------

void TMainForm::Execute(int NOVO_ID, int LOTE, TpcnTipoEmissao TipoEmissao) {
  if (Envio) Envio->Execute(NOVO_ID, LOTE, TipoEmissao);
}

bool TMainForm::CheckStatusServicoSEFAZ(std::string& Msg) {
  return Envio && Envio->CheckStatusServicoSEFAZ(Msg);
}

int TMainForm::executeOffLine(int NOVO_ID, int LOTE, TpcnTipoEmissao TipoEmissao) {
  if (!Operacoes) return 1;
  return Operacoes->executeOffLine(NOVO_ID, LOTE, TipoEmissao);
}

void TMainForm::TransmitirContingenciaOffLine(int ID, int LOTE) {
  if (!Operacoes) return;
  Operacoes->TransmitirContingenciaOffLine(ID, LOTE);
}

void TMainForm::executeCancelamento(int ID, int LOTE, const std::string& Motivo) {
  if (Operacoes) Operacoes->executeCancelamento(ID, LOTE, Motivo);
}

void TMainForm::executeInutilizacao(int ID, const std::string& Motivo) {
  if (Operacoes) Operacoes->executeInutilizacao(ID, Motivo);
}

void TMainForm::ConsultarEnviadaSemRetorno(int ID) {
  if (Operacoes) Operacoes->ConsultarEnviadaSemRetorno(ID);
}

void TMainForm::CancelarPorSubstituicao(int ID) {
  if (Operacoes) Operacoes->CancelarPorSubstituicao(ID);
}

void TMainForm::InutilizarFaixasPendentes() {
  if (!Operacoes) return;
  // The range loop reads how long the internet has been missing.
  Operacoes->ctdCheckInternetAtiva = Agendador.ctdCheckInternetAtiva;
  Operacoes->NUM_REPET_CHEC_INTERNET = NumRepetChecInternet;
  Operacoes->InutilizarFaixasPendentes();
}

// The production test is not part of this program yet.
void TMainForm::IniciarProcessoTesteParaProducao() {}

// --- the command word's window actions --------------------------------------------

void TMainForm::MostrarMinimizado() { showMinimized(); }

void TMainForm::MostrarNormal() { showNormal(); }

void TMainForm::FecharAplicacao() {
  Abortar = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Closing disconnects the database: an invoice handed over by a
        // running send tick must have its outcome written first.
        if (VerificandoNFCe)
          fecharAposTick_ = true;
        else
          close();
      },
      Qt::QueuedConnection);
}

}  // namespace nfe
