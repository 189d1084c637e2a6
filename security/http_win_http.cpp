/*
 * Adapts the facade's HTTPS send to one request object of the WinHTTP or WinINet family.
 * PrepararConexao copies the facade's proxy, certificate, TLS, time-out and size settings, the
 * request headers and the body into that object. Execute runs it and copies back the status, the
 * internal error code, whether the request went out, and the reply headers.
 */
#include "security/http_win_http.h"

#include "security/dfe_ssl.h"

namespace nfe {

TDFeHttpWinHttp::TDFeHttpWinHttp(TDFeSSL& aDFeSSL) : TDFeSSLHttpClass(aDFeSSL) {
  // WinINet is used only when the facade names it; any other library setting gets the WinHTTP
  // object.
  if (aDFeSSL.SSLHttpLib() == TSSLHttpLib::httpWinINet)
    FWinHTTPReqResp = std::make_unique<TVEVuWinINetReqResp>();
  else
    FWinHTTPReqResp = std::make_unique<TVEVuWinHTTPReqResp>();
}

TDFeHttpWinHttp::~TDFeHttpWinHttp() {
  if (FWinHTTPReqResp) FWinHTTPReqResp->Abortar();
}

void TDFeHttpWinHttp::PrepararConexao() {
  TDFeSSLHttpClass::PrepararConexao();
  TVEVuWinReqResp& r = *FWinHTTPReqResp;
  r.Clear();
  r.ProxyHost = FpDFeSSL->ProxyHost();
  r.ProxyPort = FpDFeSSL->ProxyPort();
  r.ProxyUser = FpDFeSSL->ProxyUser();
  r.ProxyPass = FpDFeSSL->ProxyPass();
  r.URL(URL);
  r.Method(Method);
  r.MimeType = MimeType;
  r.SOAPAction = SoapAction;
  for (const std::string& linha : FHeaderReq.Lines()) r.HeaderReq().AddText(linha);
  r.CertContext = FpDFeSSL->UseCertificateHTTP() ? FpDFeSSL->CertContextWinApi() : nullptr;
  r.SSLType = FpDFeSSL->SSLType();
  r.TimeOut = FpDFeSSL->TimeOut();
  r.PastaCertificadosConfiaveis = FpDFeSSL->PastaCertificadosConfiaveis();
  r.TamanhoMaximoResposta = FpDFeSSL->TamanhoMaximoResposta();
  if (!FDataReq.empty()) r.Data = FDataReq;
}

std::string TDFeHttpWinHttp::LastErrorDesc() {
  return FWinHTTPReqResp->GetWinInetError(FWinHTTPReqResp->InternalErrorCode());
}

void TDFeHttpWinHttp::Execute() {
  try {
    TDFeSSLHttpClass::Execute();
    FWinHTTPReqResp->Execute(FDataResp);
  } catch (...) {
    FpHTTPResultCode = FWinHTTPReqResp->HttpResultCode();
    FpInternalErrorCode = FWinHTTPReqResp->InternalErrorCode();
    FpRequisicaoEnviada = FWinHTTPReqResp->RequisicaoEnviada();
    throw;
  }
  FpHTTPResultCode = FWinHTTPReqResp->HttpResultCode();
  FpInternalErrorCode = FWinHTTPReqResp->InternalErrorCode();
  // A completed Execute counts as sent, whatever the object's own flag says.
  FpRequisicaoEnviada = true;
  FHeaderResp.Clear();
  for (const std::string& linha : FWinHTTPReqResp->HeaderResp().Lines()) FHeaderResp.AddText(linha);
}

void TDFeHttpWinHttp::Abortar() { FWinHTTPReqResp->Abortar(); }

}  // namespace nfe
