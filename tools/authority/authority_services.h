#pragma once
// The services of the stand-in: reading the SOAP request, the checks the
// authority makes, its state, and the replies in the authorities' forms.
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "tools/authority/authority_server.h"
#include "tools/authority/soap_message.h"

namespace nfe::authority {

struct TServiceInfo {
  std::string operation;  // "NFeStatusServico4"
  std::string path;       // "/ws/NFeStatusServico4.asmx"
  std::string method;     // "nfeStatusServicoNF": the SOAP action's last part
  std::string requestRoot;
  std::string replyRoot;
};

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

// A SOAP 1.2 Fault envelope (HTTP 500), with the reason text.
std::string SoapFault(const std::string& code, const std::string& reason);

class TAuthorityServices {
 public:
  explicit TAuthorityServices(const TAuthorityOptions& options);
  // Answers one call; `fault` is a content fault to apply (or None).
  TServiceReply Answer(const TSoapRequest& request, TFaultKind fault);
  void SetForm(const TEnvelopeForm& form);

 private:
  struct TReplyDoc {
    std::string cStat;
    std::string xml;  // the ret* document, without declaration
  };
  TReplyDoc Status(const TSoapMessage& msg, TFaultKind fault);
  std::string Envelope(const TServiceInfo& service, const std::string& content) const;

  const TAuthorityOptions& options_;
  mutable std::mutex mutex_;
  TEnvelopeForm form_;
};

// The authority's text of a status code; "" when unknown.
std::string MotivoDoStatus(int cStat);
// The authority's time, "yyyy-mm-ddThh:nn:ss-03:00".
std::string DataHoraAutoridade();

}  // namespace nfe::authority
