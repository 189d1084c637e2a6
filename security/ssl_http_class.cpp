/*
 * Implements the base HTTP transport. Enviar prepares the request body and headers. HTTPMethod
 * stores the method and URL and calls the virtual Execute. The reply is then read from FDataResp
 * and FpHTTPResultCode. In the base class, Execute only resets the reply state through
 * PrepararConexao. Any failure inside the exchange, including a rejected status code, is rethrown
 * as a RUROdUZiZarivadev.
 */
#include "security/ssl_http_class.h"

#include "platform/exceptions.h"
#include "security/win_req_resp.h"

namespace nfe {

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL& aDFeSSL) : FpDFeSSL(&aDFeSSL) { Clear(); }

void TDFeSSLHttpClass::PrepararConexao() {
  FDataResp.clear();
  FpHTTPResultCode = 0;
  FpInternalErrorCode = 0;
  // This flag is reset to false for each exchange, while the field starts true. SemConexao reports
  // no connection only when it is false and the internal code is a connection failure.
  FpRequisicaoEnviada = false;
}

bool TDFeSSLHttpClass::SemConexao() const {
  return !FpRequisicaoEnviada && CodigoDeFalhaDeConexao(FpInternalErrorCode);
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
                                     const std::string& AAuthorizationHeader,
                                     bool AValidateReturnCode) {
  FDataReq.clear();
  std::string metodo = "GET";
  // An empty body selects GET. Any content makes the request a POST that carries that content as
  // the request data.
  if (!ConteudoXML.empty()) {
    metodo = "POST";
    FDataReq = ConteudoXML;  // already the document's bytes
  }
  FHeaderReq.Clear();
  if (!AAuthorizationHeader.empty()) FHeaderReq.AddHeader("Authorization", AAuthorizationHeader);
  SoapAction = ASoapAction;
  MimeType = AMimeType;
  std::string resultado;
  try {
    HTTPMethod(metodo, AURL);
    resultado = FDataResp;
    // Only 200, 201 and 202 pass, so 204 or 500 both throw. resultado is already set by then, so
    // the error text built below includes the reply body.
    if (AValidateReturnCode && (FpHTTPResultCode < 200 || FpHTTPResultCode > 202))
      throw EVEVuException("");
  } catch (const std::exception&) {
    // The failure's own text stays out: the block tells the codes, the
    // transport's description and whatever the server answered.
    throw RUROdUZiZarivadev("Erro Interno: " + std::to_string(FpInternalErrorCode) +
                            "\r\nErro HTTP: " + std::to_string(FpHTTPResultCode) +
                            "\r\nURL: " + AURL + "\r\n" + LastErrorDesc() + "\r\n" + resultado);
  }
  return resultado;
}

}  // namespace nfe
