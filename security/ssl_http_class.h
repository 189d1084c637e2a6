#pragma once
// Base of the HTTP transports: with it every exchange yields an empty reply.
#include <string>

#include "platform/http_header.h"

namespace nfe {

class TDFeSSL;

class TDFeSSLHttpClass {
 public:
  explicit TDFeSSLHttpClass(TDFeSSL& aDFeSSL);
  virtual ~TDFeSSLHttpClass() = default;
  TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
  TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

  virtual void PrepararConexao();
  virtual std::string LastErrorDesc() { return {}; }
  virtual void Execute();
  virtual void Abortar() {}

  void Clear();
  void HTTPMethod(const std::string& AMethod, const std::string& AURL);
  // Posts the text and answers the reply text (the send contract of the
  // transports); the base sends nothing.
  virtual std::string Enviar(const std::string& ConteudoXML, const std::string& AURL,
                             const std::string& ASoapAction, const std::string& AMimeType,
                             const std::string& AAuthorizationHeader, bool AValidateReturnCode);

  std::string& DataReq() { return FDataReq; }
  std::string& DataResp() { return FDataResp; }
  THttpHeader& HeaderReq() { return FHeaderReq; }
  THttpHeader& HeaderResp() { return FHeaderResp; }
  std::string URL, Method, SoapAction, MimeType;
  int HTTPResultCode() const { return FpHTTPResultCode; }
  int InternalErrorCode() const { return FpInternalErrorCode; }
  // After an exchange: whether its request may have reached the server, and,
  // when none did, whether the server could not be reached at all.
  bool RequisicaoEnviada() const { return FpRequisicaoEnviada; }
  bool SemConexao() const;

 protected:
  std::string FDataResp, FDataReq;
  THttpHeader FHeaderReq, FHeaderResp;
  TDFeSSL* FpDFeSSL;
  int FpHTTPResultCode = 0;
  int FpInternalErrorCode = 0;
  // Until a transport says otherwise, an exchange may have reached the server.
  bool FpRequisicaoEnviada = true;
};

}  // namespace nfe
