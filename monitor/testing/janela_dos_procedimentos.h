/*
 * Implements the send scheduler's window interface for tests. The send, contingency, cancellation,
 * voiding, query and replacement calls go to real TEnvioNFCe and TOperacoesNFCe objects and are
 * recorded by name in entregas. Log lines are kept in linhasLog, error boxes go to AoMostrarErro,
 * and the display-only calls do nothing. The scheduler must be stored in agendador before a tick
 * runs.
 */
#pragma once
// The window as the send tick sees it, for tests that drive ticks through the
// real send, cancellation, voiding, follow-up and contingency procedures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "monitor/agendador_envio.h"
#include "monitor/envio_nfce.h"
#include "monitor/operacoes_nfce.h"

namespace nfe::teste {

// The window as the send tick sees it, handing each kind to the real
// procedures.
class TJanelaDosProcedimentos : public TJanelaEnvio {
 public:
  // Holds references only, so both procedures must outlive the window.
  TJanelaDosProcedimentos(TEnvioNFCe& envio, TOperacoesNFCe& operacoes)
      : envio_(envio), operacoes_(operacoes) {}
  // Must be set before iniciaProcessoEnvio, finalizaProcessoEnvio or InutilizarFaixasPendentes
  // runs, since they use it directly.
  TAgendadorEnvio* agendador = nullptr;
  // Names of the delegated calls in the order the tick made them; status checks are not listed.
  std::vector<std::string> entregas;
  // A message box during the ticks: by default the test fails.
  std::function<void(const std::string&)> AoMostrarErro = [](const std::string& texto) {
    // ADD_FAILURE marks the test failed and carries on, so the tick keeps running; a test that
    // expects an error replaces this function.
    ADD_FAILURE() << texto;
  };

  int TagJanela() const override { return 1; }
  bool MostrarLog() const override { return true; }
  void SetMostrarLog(bool) override {}
  bool EnvioAtivo() const override { return true; }
  // The sending flag lives on the scheduler, so starting and finishing a send toggles
  // agendador->ENVIAR_NFCE.
  void iniciaProcessoEnvio() override { agendador->ENVIAR_NFCE = true; }
  void finalizaProcessoEnvio() override { agendador->ENVIAR_NFCE = false; }
  void DesligaChecagemNovaNFCe() override {}
  void AtualizaLed() override {}
  void PintarLedAtivo(bool) override {}
  std::vector<std::string> linhasLog;  // what the tick wrote to the log pane
  void ShowLogTela(const std::string& linha) override { linhasLog.push_back(linha); }
  void ShowPopUp(const std::string&, const std::string&, int, int) override {}
  void MostrarVerificando(const std::string&) override {}
  void MostrarMensagemErro(const std::string& texto) override { AoMostrarErro(texto); }
  // Writes the type into the send procedure's fTipoNFCe.
  void SetarTipoNFCeParaEnvio(int tipo) override { envio_.fTipoNFCe = tipo; }

  void Execute(int id, int lote, TpcnTipoEmissao t) override {
    entregas.push_back("Execute");
    envio_.Execute(id, lote, t);
  }
  int executeOffLine(int id, int lote, TpcnTipoEmissao t) override {
    entregas.push_back("executeOffLine");
    return operacoes_.executeOffLine(id, lote, t);
  }
  void TransmitirContingenciaOffLine(int id, int lote) override {
    entregas.push_back("TransmitirContingenciaOffLine");
    operacoes_.TransmitirContingenciaOffLine(id, lote);
  }
  void executeCancelamento(int id, int lote, const std::string& motivo) override {
    entregas.push_back("executeCancelamento");
    operacoes_.executeCancelamento(id, lote, motivo);
  }
  void executeInutilizacao(int id, const std::string& motivo) override {
    entregas.push_back("executeInutilizacao");
    operacoes_.executeInutilizacao(id, motivo);
  }
  bool CheckStatusServicoSEFAZ(std::string& msg) override {
    return envio_.CheckStatusServicoSEFAZ(msg);
  }
  void ConsultarEnviadaSemRetorno(int id) override {
    entregas.push_back("ConsultarEnviadaSemRetorno");
    operacoes_.ConsultarEnviadaSemRetorno(id);
  }
  void CancelarPorSubstituicao(int id) override {
    entregas.push_back("CancelarPorSubstituicao");
    operacoes_.CancelarPorSubstituicao(id);
  }
  void MostrarMinimizado() override {}
  void MostrarNormal() override {}
  void btnMinimizarClick() override {}
  void btnExpandirClick() override {}
  void InutilizarFaixasPendentes() override {
    // The scheduler's internet-check counter and repeat limit are copied to the operations before
    // they void the pending ranges.
    operacoes_.ctdCheckInternetAtiva = agendador->ctdCheckInternetAtiva;
    operacoes_.NUM_REPET_CHEC_INTERNET = agendador->NumRepetChecInternet;
    operacoes_.InutilizarFaixasPendentes();
  }
  void AbrirUltimaNFCeParaVisualizacao() override {}
  void IniciarProcessoTesteParaProducao() override {}
  void FecharAplicacao() override {}
  // Lets the tick reach the same send procedure the deliveries use.
  TEnvioNFCe* ProcedimentoEnvio() override { return &envio_; }

 private:
  TEnvioNFCe& envio_;
  TOperacoesNFCe& operacoes_;
};

}  // namespace nfe::teste
