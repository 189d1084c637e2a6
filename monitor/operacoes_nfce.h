#pragma once
// The send tick's procedures besides sending a new invoice: cancellation,
// voiding of single numbers and of the pending ranges, the follow-up of an
// invoice sent without reply, cancellation by substitution and offline
// contingency. They share the invoice being handled, the reporting hooks and
// the in-memory log with the sender the window holds; none needs a screen.
#include <string>
#include <utility>

#include "client/dfe_web_service.h"
#include "client/nfe_env_evento.h"
#include "client/ret_evento_nfe.h"
#include "model/document_codes.h"
#include "monitor/envio_nfce.h"
#include "platform/date_time.h"

namespace nfe {

class TDMPrincipal;
class TVEVuNFe;

// What the authority's key query said about a stored offline invoice.
struct TRetornoConsulta {
  int Status = 0;  // 0 done, 1 row not opened, 2 no key, 3 the query failed
  std::string MsgErro;
  int cStat = 0;
  TDateTime DhRecibo = 0;
  int cUF = 0;
  std::string NFeChave;
  std::string Protocolo;
  std::string nProt;
  std::string Msg;
  std::string XMotivo;
  std::string digVal;  // digest of the document the authority authorised
};

// The authority's own rejection of a voiding request it would refuse (series,
// order, size), checked before sending: {0, ""} when it may be sent.
std::pair<int, std::string> ChecarFaixaInutilizacao(int Serie, int NumeroInicial, int NumeroFinal);

// The authority's answer to a voiding of a number a document was issued
// under (241).
bool NumeroJaUtilizado(int cStat);

class TOperacoesNFCe {
 public:
  TOperacoesNFCe(TEnvioNFCe& envio, TDMPrincipal& dm, TVEVuNFe& componente);
  TOperacoesNFCe(const TOperacoesNFCe&) = delete;
  TOperacoesNFCe& operator=(const TOperacoesNFCe&) = delete;

  // Consecutive send ticks without internet, and the settings' limit.
  int ctdCheckInternetAtiva = 0;
  int NUM_REPET_CHEC_INTERNET = 3;

  // --- cancellation ----------------------------------------------------------
  void executeCancelamento(int NOVO_ID, int LOTE, const std::string& Motivo);
  void LogRetornoCancelamentoOK();
  void LogRetornoCancelamentoFalha();

  // --- voiding -----------------------------------------------------------------
  void executeInutilizacao(int NOVO_ID, const std::string& Motivo);

  // --- the production test's variants: 0 done, else the step's failure ---------
  // 1 no stored document, 2 refused (code above 200), 5 the event failed.
  int ExecuteCancelamentoTESTE(int NOVO_ID, int LOTE, int NUMERO_NF, TpcnTipoEmissao TipoEmissao);
  // 1 row not opened, 2 no issuer document, 4 not voided.
  int ExecuteInutilizacaoTESTE(int NOVO_ID, int LOTE, int NUMERO_NF, TpcnTipoEmissao TipoEmissao);
  void InutilizarFaixasPendentes();

  // --- invoices sent without reply ---------------------------------------------
  // Kind 5: asks the authority about invoice ID (sent, no reply) by its key
  // and records what it learns.
  void ConsultarEnviadaSemRetorno(int ID);
  // Kind 6: cancels invoice ID by substitution once its substitute is
  // authorised.
  void CancelarPorSubstituicao(int ID);

  // --- offline contingency -------------------------------------------------------
  int executeOffLine(int NOVO_ID, int LOTE, TpcnTipoEmissao TipoEmissao);
  // The production test's offline step: executeOffLine's result; once stored
  // the invoice is sent at once, whatever that send answers.
  int ExecuteContingenciaTESTE(int NOVO_ID, int LOTE, int NUMERO_NF, TpcnTipoEmissao TipoEmissao);
  TRetornoConsulta ConsultaChaveContingencia(int IDNFCe);
  // Kind 4: the stored offline invoice ID of batch LOTE, queried by its key
  // and then sent or its authorisation recorded.
  void TransmitirContingenciaOffLine(int ID, int LOTE);

 private:
  // The cancellation and the voiding, run by the send tick or (teste) by the
  // production test, which skips the checks of the tick's hand-off.
  int Cancelar(int NOVO_ID, int LOTE, const std::string& Motivo, bool teste, int numero = 0);
  int Inutilizar(int NOVO_ID, const std::string& Motivo, bool teste, int numeroNF);
  // Clears the last send's answer before a procedure that is not a send.
  void EsquecerEnvioAnterior();
  // A row a stopped monitor left sending, now held by this one: given back,
  // resolved, or (true) handed on to the query by its key as sent without
  // reply.
  bool RetomarReservaAbandonada(int ID);
  // A cancellation (STATUS_NFCE 3) or cancellation by substitution (14)
  // whose event left without an answer: settled by the invoice's query.
  void ConsultarEventoInterrompido(int ID, int STATUS_NFCE);
  // What the query by the key settled of a sale the row is to cancel.
  enum class TAcertoPelaChave {
    SemChave,     // no key to ask about: nothing written
    SemResposta,  // the authority was not reached: nothing written
    Autorizada,   // authorised and not cancelled: the row holds its authorisation
    NaoConsta,    // a number to void (STATUS_NFCE 4) unknown to the authority: void it now
    Registrado,   // cancelled, denied, unknown to the authority or refused: written to the row
  };
  // Asks the authority about the sale of row ID (held by this monitor in
  // STATUS_NFCE/STATUS_ENVIO) by its key. An authorisation the row lacks is
  // stored in it, the states kept; a registered cancellation, a denial, a key
  // the authority does not know (the number is then voided; a number whose
  // voiding was refused 241 ends in error instead) and any other answer are
  // written to the row.
  TAcertoPelaChave AcertarPelaChave(int ID, int STATUS_NFCE, int STATUS_ENVIO);
  // Records in row ID the denial the last key query found, as a send's
  // denial is kept: with the authority's protocol and key (1/4).
  void GuardarDenegacaoConsultada(int ID, const std::string& xml);
  // Row ID's key is unknown to the authority though its number's voiding
  // was refused 241: the number was used under another key. Another voiding
  // would only be refused again; the row ends in error (4/4) for a person
  // to look at.
  void EncerrarNumeroDeOutraChave(int ID, const std::string& xml);
  // An offline invoice (loaded in the collection) that the authority has not
  // received is transmitted before its event: the consumer holds it, so its
  // number is not free to void. An authorisation is stored in row ID with
  // the states kept.
  TAcertoPelaChave TransmitirOffLineAntesDoEvento(int ID, int STATUS_NFCE, int STATUS_ENVIO,
                                                  const std::string& lote);
  // Stores in row ID, with these states, the authorisation the last key
  // query found for the document xml: protocol, key, the authorised document
  // and its QR code. False when the authority authorised another document
  // under the key: the row then ends in error (STATUS_NFCE/4) saying so.
  bool GuardarAutorizacaoConsultada(int ID, int STATUS_NFCE, int STATUS_ENVIO,
                                    const std::string& xml);
  // Why an authorisation found by the key is not this document's.
  static std::string AutorizacaoDeOutroDocumento(const std::string& protocolo);
  // True when the request left and the authority gave no answer of its own.
  static bool SemRespostaDaAutoridade(const TDFeWebService& servico, int cStat);
  bool SemRespostaDaAutoridade(TNFeEnvEvento& ev);
  // Starts the report of a procedure: a fresh log, step 0 and its history row.
  void IniciarRelato(const std::string& descricao, int id, const std::string& motivo);
  // The answer to the first event of the last event batch (empty when none).
  TRetInfEvento RetornoDoEvento();
  void LogDoEvento(const std::string& banner, bool comRetorno);
  void DumpInutilizacao(const std::string& banner);
  void FalhaOffLine(const std::string& codigo, const std::string& logTitulo,
                    const std::string& historico, const std::string& textoErro,
                    const std::string& mensagem, int stNfce, int stEnvio);
  // The stored document's digest against the one the authority authorised.
  bool DigestConfere(const std::string& digVal, const std::string& xml) const;

  TEnvioNFCe& envio_;
  TDMPrincipal& dm_;
  TVEVuNFe& componente_;
};

}  // namespace nfe
