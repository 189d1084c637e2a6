#pragma once
// The production test a shop runs in homologation before it is switched to
// production: a new invoice sent, cancelled, one issued offline and sent, and
// one number voided, on three consecutive invoices the test makes for itself
// from a sale of the shop and removes after a pass.
// The verdict goes to NFCE_CONFIGURACAO.TESTE_PRODUCAO: 1 passed, 2 failed.
#include <functional>
#include <string>
#include <vector>

#include "database/dm_principal.h"

namespace nfe {

class TEnvioNFCe;
class TOperacoesNFCe;

class TTesteProducao {
 public:
  TTesteProducao(TEnvioNFCe& envio, TOperacoesNFCe& operacoes, TDMPrincipal& dm);
  TTesteProducao(const TTesteProducao&) = delete;
  TTesteProducao& operator=(const TTesteProducao&) = delete;

  int IntervaloStatusON = 1000;  // ms between the steps

  // --- what the window does (unset: skipped) -----------------------------------
  std::function<bool()> TesteEmAndamento;  // the window's TESTE_PRODUCAO is not 0
  std::function<bool()> ComInternet;       // unset: no internet
  // Expanded, shown normally and on top; then the settings re-read.
  std::function<void()> ExpandirJanela;
  std::function<void()> RelerConfiguracao;
  // A warning box (caption, text), top-most and task-modal.
  std::function<void(const std::string&, const std::string&)> MostrarAviso;
  // The invoice list set to all invoices of the period shown, in qryNFCeLista.
  std::function<void()> FiltrarTodasNFCe;
  std::function<void()> MostrarAbaLog;
  std::function<void(int ID, int Status)> PreparaNFCeParaEnvio;
  std::function<bool(int ID, int Status, const std::string& Motivo)> AlterarStatusNFCeContingencia;
  std::function<void()> AtualizarLista;  // the list and the grid, after the purge
  std::function<void(int milissegundos)> Esperar;
  // What the settings lack for sending (UF, certificate, CSC); '' when nothing.
  std::function<std::string()> FalhaConfiguracao;

  void IniciarProcessoTesteParaProducao();
  void FinalizaTesteComErro(int _ERRO_, const std::string& MsgErro);
  void FinalizaTesteComSucesso(int ID_TESTE, int NUM_NF_TESTE);

 private:
  void Log(const std::string& txt);
  void Banner(const std::string& titulo);
  void BannerSucesso();
  bool SemInternet() const { return !(ComInternet && ComInternet()); }
  void Aguarde(const std::string& texto, int milissegundos);
  int LoteDe(int id);

  TEnvioNFCe& envio_;
  TOperacoesNFCe& operacoes_;
  TDMPrincipal& dm_;
  std::vector<TNotaTesteProducao> criadas_;  // the test's own invoices
};

}  // namespace nfe
