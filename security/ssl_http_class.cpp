#include "security/ssl_http_class.h"

#include "platform/exceptions.h"

namespace nfe {

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL& aDFeSSL) : FpDFeSSL(&aDFeSSL) { Clear(); }

void TDFeSSLHttpClass::PrepararConexao() {
  FDataResp.clear();
  FpHTTPResultCode = 0;
  FpInternalErrorCode = 0;
}

void TDFeSSLHttpClass::Execute() { PrepararConexao(); }

void TDFeSSLHttpClass::Clear() {
  FDataReq.clear();
  FDataResp.clear();
  FHeaderReq.Clear();
  FHeaderResp.Clear();
  FpHTTPResultCode = 0;
  FpInternalErrorCode = 0;
  URL.clear();
  Method.clear();
  SoapAction.clear();
  MimeType.clear();
}

void TDFeSSLHttpClass::HTTPMethod(const std::string& AMethod, const std::string& AURL) {
  Method = AMethod;
  URL = AURL;
  Execute();
}

std::string TDFeSSLHttpClass::Enviar(const std::string& ConteudoXML, const std::string& AURL,
                                     const std::string& ASoapAction, const std::string& AMimeType,
                                     const std::string&, bool AValidateReturnCode) {
  Clear();
  FDataReq = ConteudoXML;
  SoapAction = ASoapAction;
  MimeType = AMimeType;
  HTTPMethod("POST", AURL);
  if (AValidateReturnCode && (FpHTTPResultCode < 200 || FpHTTPResultCode > 299))
    throw RUROdUZiZarivadev("Erro HTTP: " + std::to_string(FpHTTPResultCode));
  return FDataResp;
}

}  // namespace nfe
