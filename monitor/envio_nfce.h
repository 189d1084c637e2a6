#pragma once
// Sending one invoice: a row of NFCE and its detail rows filled into the
// NF-e component, generated, signed, validated and transmitted as a batch of
// one, and every outcome written back to the row with its history. The main
// window holds one and hands it its log, pop-up and message-box routines; the
// rest needs no screen.
#include <functional>
#include <string>
#include <vector>

#include "model/document_codes.h"
#include "model/layout_codes.h"
#include "model/tax_codes.h"
#include "monitor/registro_log.h"

namespace nfe {

class TDFeWebService;
class TDMPrincipal;
class TVEVuNFe;

// The software house's data sent in infRespTec when the settings ask for it.
struct TResponsavelTecnico {
  std::string CNPJ;
  std::string xContato;
  std::string email;
  std::string fone;
};

// One report of the send step, as the window's status notification carries it.
struct TStatusEnvioNFCe {
  int TipoNFCe = 0;
  int StatusEnvio = 0;
  int ID_NFCE = 0;
  int LOTE = 0;
  std::string txtStatusEnvio;
  std::string txtTipoNFCe;
  std::string MsgErro;
};

// Texts of the step code (fMsgERRO completes code 6) and of the pending kind.
std::string RetornaTextoStatusEnvio(int statusEnvio, const std::string& msgErro);
std::string RetornaTextoTipoNFCe(int tipoNFCe);

// The ICMS CST text, compared exactly, to its value; cstVazio outside the table.
TpcnCSTIcms RetCST_ICMS(const std::string& sCST);
// "01" to "99" of the PIS and COFINS tables; the first value outside them.
TpcnCstPis RetCST_PIS(const std::string& sCST);
TpcnCstCofins RetCST_COFINS(const std::string& sCST);
// Text of a filling failure by index.
std::string RetornaMsgPreencheVEVuParaEnvio(int INDICE);

// True when the text of a send failure says the authority was not reached
// or its answer was lost, so the invoice may have been authorised.
bool EhFalhaDeTransporte(const std::string& mensagem);
// True when the text says a file or folder could not be written.
bool EhFalhaDeGravacao(const std::string& mensagem);
// For the screens: the authority's address with its port and what became of
// the connection, in Portuguese, the transport's code last, out of the error
// block of a call that could not connect ("HOST:443: certificado de emissor
// desconhecido (12045)"); empty for an empty text.
std::string FalhaDeConexaoComAutoridade(const std::string& erro);

class TEnvioNFCe {
 public:
  // historico is the window's rolling log; the in-memory log that goes into
  // the history rows is its text.
  TEnvioNFCe(TDMPrincipal& dm, TVEVuNFe& componente, TRegistroLog& historico);
  TEnvioNFCe(const TEnvioNFCe&) = delete;
  TEnvioNFCe& operator=(const TEnvioNFCe&) = delete;

  // --- settings ------------------------------------------------------------
  int FAmbienteVar = 1;  // 0 production, 1 homologation
  bool FChecarServicoWebService = false;
  bool FEnviarInformacoesResponsavelTecnico = false;
  bool FMostrarPOPUP = false;
  std::string FCNPJCPFAutorizado;
  TResponsavelTecnico ResponsavelTecnico;

  // --- the invoice being handled -------------------------------------------
  int PROX_ID_NFCE = 0;
  int LOTE_NFCE = 0;
  int fTipoNFCe = 0;
  int fStatusEnvio = 0;
  std::string fMsgStatusEnvio;
  std::string fMsgERRO;
  std::string MsgErroPreenchimentoVEVu;
  bool EnviandoNFCe = false;
  // Set by Execute when the sale is to be issued in offline contingency
  // instead, with the reason: the authority refused it as emitted too long
  // ago for a normal emission. Empty otherwise.
  std::string MotivoOffLine;

  // --- the authority as the last calls found it ----------------------------
  // True while calls fail before anything leaves because no connection to
  // the authority can be made (refused, no name, a TLS handshake that fails
  // or is refused); the first call that goes out clears it.
  bool AutoridadeInalcancavel = false;
  std::string MotivoSemConexao;  // the failure that set it
  // Records what a finished call found (called after every call to the
  // authority, answered or not).
  void RegistrarConexao(const TDFeWebService& servico, const std::string& erro = "");
  // Asks the status service whether the authority can be reached again,
  // whatever the settings say of checking it before each send.
  bool SondarAutoridade();

  // --- what the window does (unset: log lines go to the rolling log only,
  // everything else is skipped) ----------------------------------------------
  std::function<void(const std::string&)> ShowLogTela;
  std::function<void(const std::string&)> SalvarLogMemo;
  std::function<void()> LimparLogTela;  // the visible log pane
  std::function<void(const std::string& titulo, const std::string& texto, int segundos, int tipo)>
      ShowPopUp;
  // An operator box; erro selects the error icon (top-most, task-modal).
  std::function<void(const std::string& titulo, const std::string& texto, bool erro)> MostrarCaixa;
  std::function<void(const TStatusEnvioNFCe&)> OnStatusEnvio;
  std::function<void()> iniciaProcessoEnvio;
  std::function<void()> ProcessarMensagens;
  // The window's Tag: 10 once closing has begun.
  std::function<int()> Tag;
  // True while the production test runs: its steps keep the log pane.
  std::function<bool()> TesteProducaoEmAndamento;

  // Sends the invoice NOVO_ID in batch LOTE; the outcome is written to its row.
  void Execute(int NOVO_ID, int LOTE, TpcnTipoEmissao TipoEmissao);
  // The production test's send: 0 authorised, 1 filling refused the row, 2
  // filling failed, 3 generation failed, 5 not authorised.
  int ExecuteEnvioTESTE(int NOVO_ID, int LOTE, int NUMERO_NF, TpcnTipoEmissao TipoEmissao);
  bool CheckStatusServicoSEFAZ(std::string& Msg);
  // 0 filled; 1 to 7 a failure whose block is in MsgErroPreenchimentoVEVu.
  int PreencheVEVu(int IDNFCe, TpcnTipoEmissao TipoEmissao);

  // Handlers of the component's OnGerarLog and OnStatusChange.
  void VEVuNFCe1rGerarLog(const std::string& ALogLine, bool& Tratado);
  void VEVuNFCe1rStatusChange();

 private:
  friend class TOperacoesNFCe;  // share the reporting below
  friend class TTesteProducao;

  void Log(const std::string& txt);      // ShowLogTela
  void LogMemo(const std::string& txt);  // SalvarLogMemo
  void Reportar();
  void FalhaDoPasso(const std::string& texto);
  std::vector<std::string> LogEmMemoria() const;
  int NumeroNF() const;
  bool NotaCarregada() const;  // the open row is PROX_ID_NFCE
  bool Fechando() const { return Tag && Tag() == 10; }
  void Historico(const std::string& descricao, int status, const std::vector<std::string>& evento,
                 const std::vector<std::string>& xml);
  std::vector<std::string> ResumoDoEnvio(bool comNota);
  int PreencherNota(int IDNFCe, TpcnTipoEmissao TipoEmissao);
  // Takes the row PROX_ID_NFCE for this monitor unless the scheduler has;
  // false (nothing written) when another writer holds it.
  bool AssumirNota();
  // Records a row the filling refused; sufixo marks the production test's.
  void PreenchimentoRecusado(const std::string& sufixo);
  // Ends the row in the error state a shop re-queues after correcting it.
  void RecusarNota(const std::string& codigo, const std::string& texto);
  // A filled sale of another company than the certificate's is refused
  // alone, before it is signed (STATUS_NFCE 1, STATUS_ENVIO 4): true when it
  // was.
  bool RecusarEmitenteDeOutroCertificado();
  // A file could not be written, or (semConexao) the authority could not be
  // reached, before anything left: the row goes back to the queue with the
  // reason in its history, after the wait or (semConexao) at once.
  void DevolverAFila(const std::string& texto, bool semConexao = false);
  // The authority refused a normal emission as too old (704): the sale is
  // handed to offline contingency with its own time; true when it was.
  bool EmitirOffLinePorAtraso(int cStat, const std::string& motivo);
  // Signs and validates the generated invoice and records, before the batch
  // leaves, that an answer is awaited for its key; false (the row handled)
  // when it is not to be sent.
  bool PrepararEnvio(bool teste);
  // Writes the invoice's answer after Enviar returned: 0 authorised, 5 not.
  int RegistrarRespostaDaNota(bool teste);
  // Writes the authorisation of the invoice just sent, its history and summary.
  void RegistrarAutorizacao(bool logarResumo);
  // Records the protocol of a denial the invoice was answered with.
  void RegistrarDenegacao();
  // The invoice's own answer (code and reason): its protocol when it has
  // one, otherwise the batch reply's.
  int CodigoDaNota();
  std::string MotivoDaNota();
  // True when the authority answered this invoice for good (an answer of its
  // own other than a duplicate, or the whole batch refused).
  bool RespostaFinalDaAutoridade();
  // Leaves the invoice sent without reply, for the follow-up by its key.
  void EntregarAoAcompanhamento(const std::string& mensagem);
  // Records a send that raised; teste adds the production test's hint.
  void FalhaNoEnvio(const std::string& texto, bool teste);

  TDMPrincipal& dm_;
  TVEVuNFe& componente_;
  TRegistroLog& historico_;
};

}  // namespace nfe
