#pragma once
// The services of the stand-in: reading the SOAP request, the checks the
// authority makes, its state, and the replies in the authorities' forms.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/authority/authority_server.h"
#include "tools/authority/authority_state.h"
#include "tools/authority/business_rules.h"
#include "tools/authority/soap_message.h"

namespace nfe::authority {

struct TServiceInfo {
  std::string operation;  // "NFeStatusServico4"
  std::string path;       // "/ws/NFeStatusServico4.asmx"
  std::string method;     // "nfeStatusServicoNF": the SOAP action's last part
  std::string requestRoot;
  std::string replyRoot;
  std::string wrapper;  // body element around nfeDadosMsg, for the services that use one
  std::string result;   // the reply's result element
};

inline constexpr const char* kNfeNs = "http://www.portalfiscal.inf.br/nfe";
// <nome>valor</nome>; the value is written as given.
std::string Tag(const std::string& nome, const std::string& valor);

// The services answered, by operation name.
const std::map<std::string, TServiceInfo>& Services();
// The WSDL namespace of an operation: the body element's and the action's.
std::string ServiceNamespace(const std::string& operation);

struct TSoapRequest {
  const TServiceInfo* service = nullptr;
  std::string action;
  std::string body;
  std::string clientCnpj;  // CNPJ of the TLS client certificate, "" when none
};

struct TServiceReply {
  int httpStatus = 200;
  std::string body;
  std::string cStat;
  // The answer is committed to the state; the connection must then be dropped.
  bool dropConnection = false;
};

// A local time as the authority writes it, "yyyy-mm-ddThh:nn:ss-03:00".
std::string DataHoraAutoridade(TDateTime agora);

// A SOAP 1.2 Fault envelope (HTTP 500), with the reason text.
std::string SoapFault(const std::string& code, const std::string& reason);

class TAuthorityServices {
 public:
  TAuthorityServices(const TAuthorityOptions& options, std::string caFile);
  // Answers one call; `fault` is a content fault to apply (or None).
  TServiceReply Answer(const TSoapRequest& request, TFaultKind fault);
  void SetForm(const TEnvelopeForm& form);
  void Distribuir(const std::string& schema, const std::string& xml,
                  std::vector<std::string> cnpjs);

 private:
  struct TReplyDoc {
    std::string cStat;
    std::string xml;  // the ret* document, without declaration
    bool dropConnection = false;
  };
  struct TCsc {
    int id;
    std::string codigo;
  };
  TReplyDoc Status(const TSoapMessage& msg, TFaultKind fault);
  TReplyDoc Autorizacao(const TSoapMessage& msg, TFaultKind fault);
  TReplyDoc RetAutorizacao(const TSoapMessage& msg);
  TReplyDoc ConsultaProtocolo(const TSoapMessage& msg);
  TReplyDoc Inutilizacao(const TSoapMessage& msg);
  TReplyDoc RecepcaoEvento(const TSoapMessage& msg);
  TReplyDoc ConsultaCadastro(const TSoapMessage& msg);
  TReplyDoc AdministracaoCsc(const TSoapMessage& msg, const std::string& clientCnpj);
  TReplyDoc Distribuicao(const TSoapMessage& msg, const std::string& clientCnpj);

  // One invoice of a batch: its protNFe (and whether it was authorised).
  // `lote` is the batch as sent, to keep each invoice byte for byte.
  std::string ProcessarNFe(xmlDoc* doc, xmlNode* nfe, const std::string& lote, TFaultKind fault,
                           bool& autorizada);
  std::string ProtNFe(const std::string& chave, int cStat, const std::string& xMotivo,
                      const std::string& nProt = "", const std::string& digVal = "",
                      const std::string& dhRecbto = "");
  std::string EventoRetorno(xmlNode* infEvento, int cStat, const std::string& xMotivo,
                            const std::string& nProt, const std::string& dhReg);
  // 0 when the message has that root, is valid against the schema and (when
  // asked) names this server's environment; else `codigoEsquema` or 252.
  int ChecarMensagem(const TSoapMessage& msg, const char* raiz, const std::string& esquema,
                     bool checarAmbiente = true, int codigoEsquema = 215) const;
  std::string Envelope(const TServiceInfo& service, const std::string& content) const;
  std::string Motivo(int cStat) const;
  // The authority's clock (local time), its time as written in replies, and
  // its business rules at this moment.
  TDateTime Agora() const;
  std::string DataHora() const { return DataHoraAutoridade(Agora()); }
  TRegrasDaAutoridade Regras() const;

  const TAuthorityOptions& options_;
  std::string caFile_;
  mutable std::mutex mutex_;  // the form, the state and the CSCs
  TEnvelopeForm form_;
  TAuthorityState state_;
  std::vector<TCsc> cscs_;
};

// The authority's text of a status code; "" when unknown.
std::string MotivoDoStatus(int cStat);
// The check digit of an access key's first 43 digits (modulus 11).
int DigitoDaChaveAutoridade(const std::string& chave43);

}  // namespace nfe::authority
