#pragma once
// The production test a shop runs in homologation before it is switched to
// production: a new invoice sent, cancelled, one issued offline and sent, and
// one number voided, on the test invoices the point of sale prepared (the
// third row from the end of the list of the period, then the rows whose
// COD_NF follows the number before). Homologation invoices are purged after a
// pass. The verdict goes to NFCE_CONFIGURACAO.TESTE_PRODUCAO: 1 passed, 2
// failed.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nfe {

class TDMPrincipal;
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
  // Expanded, shown normally and on top (the window takes it down when the
  // test ends); then the settings re-read.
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
  // A row of the list the test runs on, as it was when the test began.
  struct TNotaTeste {
    int ID = 0;
    int NUMERO_NF = 0;
    int COD_NF = 0;
    int TIPO_AMBIENTE = 0;
    int STATUS_NFCE = 0;
    int STATUS_ENVIO = 0;
    std::string CHAVE_NFCE;
    std::string NUMERO_PROTOCOLO;
  };
  // The list's current row.
  TNotaTeste NotaDaLista();
  // The row a later step takes: the only one of the list whose COD_NF is
  // the number of the step before plus 1, and not a row an earlier step
  // takes. Otherwise none, and `falha` says which step looked for which
  // COD_NF and what the list holds instead.
  // anteriores: the rows of the steps before, with the steps' names; the
  // last one's number is the one followed.
  using TNotaDoPasso = std::pair<const TNotaTeste*, const char*>;
  static std::optional<TNotaTeste> LocalizarCodNF(const std::vector<TNotaTeste>& notas,
                                                  const char* passo,
                                                  const std::vector<TNotaDoPasso>& anteriores,
                                                  std::string& falha);
  // Why the row is not a test invoice the test may send: it is not in
  // homologation, it was sent (a protocol or a key), or it is not waiting
  // as new. '' when it may be used.
  static std::string MotivoRecusaNota(const TNotaTeste& nota);
  void Log(const std::string& txt);
  void Banner(const std::string& titulo);
  void BannerSucesso();
  bool SemInternet() const { return !(ComInternet && ComInternet()); }
  void Aguarde(const std::string& texto, int milissegundos);
  int LoteDe(int id);

  TEnvioNFCe& envio_;
  TOperacoesNFCe& operacoes_;
  TDMPrincipal& dm_;
};

}  // namespace nfe
