/*
 * Implements the OpenSSL preset's HTTPS transport over THTTPSend. PrepararConexao loads into FHTTP
 * the facade's proxy, MIME type, headers, client certificate as PFX bytes with its password, TLS
 * version range, time-out, trust folder and reply limit. Execute runs the method against URL and
 * copies the result codes, reply body and reply headers back. Errors pass through
 * GerarErroOpenSSL, which records the text for LastErrorDesc before throwing.
 */
#include "security/http_open_ssl.h"

#include <openssl/crypto.h>

#include "platform/exceptions.h"
#include "security/dfe_ssl.h"

namespace nfe {

TDFeHttpOpenSSL::TDFeHttpOpenSSL(TDFeSSL& aDFeSSL) : TDFeSSLHttpClass(aDFeSSL) {}

// Stores the message so LastErrorDesc can return it when THTTPSend has no text of its own, then
// throws; it never returns.
void TDFeHttpOpenSSL::GerarErroOpenSSL(const std::string& mensagem) {
  FLastErrorMsg = mensagem;
  throw RUROdUZiZarivadev(mensagem);
}

void TDFeHttpOpenSSL::VerificarProtocoloSSL(TSSLType tipo) {
  TCurlVersaoTLS v;  // TLS 1.2 and up: what a generic method offers today
  // Each refused protocol throws, so those cases never fall through to the next label; LT_all and
  // LT_SSHv2 keep the default range.
  switch (tipo) {
    case TSSLType::LT_SSLv2:
    case TSSLType::LT_SSLv3:
      // Not built into the library at all.
      GerarErroOpenSSL(std::string(OpenSSL_version(OPENSSL_VERSION)) + ", não suporta " +
                       NomeDoTipoSSL(tipo));
    case TSSLType::LT_TLSv1:
    case TSSLType::LT_TLSv1_1:
      // Offered by the library, refused rather than quietly used.
      GerarErroOpenSSL(std::string("Protocolo ") +
                       (tipo == TSSLType::LT_TLSv1 ? "TLS 1.0" : "TLS 1.1") +
                       " recusado por ser inseguro; escolha TLS 1.2 ou superior");
    case TSSLType::LT_TLSv1_2:
      // Equal minimum and maximum pin the connection to exactly that TLS version.
      v.minima = CURL_SSLVERSION_TLSv1_2;
      v.maxima = CURL_SSLVERSION_MAX_TLSv1_2;
      break;
    case TSSLType::LT_TLSv1_3:
      v.minima = CURL_SSLVERSION_TLSv1_3;
      v.maxima = CURL_SSLVERSION_MAX_TLSv1_3;
      break;
    case TSSLType::LT_all:
    case TSSLType::LT_SSHv2:
      break;
  }
  FHTTP.VersaoTLS = v;
}

void TDFeHttpOpenSSL::PrepararConexao() {
  TDFeSSLHttpClass::PrepararConexao();
  // Clear empties headers, body and status and sets text/html, so every setting below starts from
  // nothing.
  FHTTP.Clear();
  FLastErrorMsg.clear();
  FHTTP.ProxyHost = FpDFeSSL->ProxyHost();
  FHTTP.ProxyPort = FpDFeSSL->ProxyPort();
  FHTTP.ProxyUser = FpDFeSSL->ProxyUser();
  FHTTP.ProxyPass = FpDFeSSL->ProxyPass();
  FHTTP.MimeType = MimeType;
  FHTTP.UserAgent = UserAgentDoPrograma();
  FHTTP.Protocol = "1.1";
  if (!SoapAction.empty()) FHTTP.Headers.push_back("SOAPAction: \"" + SoapAction + "\"");
  // SOAPAction goes first, then the request header lines in their order.
  for (const std::string& linha : FHeaderReq.Lines()) FHTTP.Headers.push_back(linha);
  // When client-certificate use is off, both the PFX bytes and the password are cleared on each
  // preparation.
  if (FpDFeSSL->UseCertificateHTTP()) {
    FHTTP.PFX = FpDFeSSL->SSLCryptClass().CertPFXData();
    FHTTP.KeyPassword = FpDFeSSL->Senha();
  } else {
    FHTTP.PFX.clear();
    FHTTP.KeyPassword.Limpar();
  }
  // A refused protocol stops the preparation here, before the time-out and limits are set.
  VerificarProtocoloSSL(FpDFeSSL->SSLType());
  FHTTP.Timeout = FpDFeSSL->TimeOut();
  FHTTP.PastaCertificadosConfiaveis = FpDFeSSL->PastaCertificadosConfiaveis();
  FHTTP.TamanhoMaximoResposta = FpDFeSSL->TamanhoMaximoResposta();
  // An empty request leaves the body that Clear emptied.
  if (!FDataReq.empty()) FHTTP.Document = FDataReq;
}

std::string TDFeHttpOpenSSL::LastErrorDesc() {
  // The transport's own error text wins, and the text kept by GerarErroOpenSSL is the fallback.
  return FHTTP.LastErrorDesc.empty() ? FLastErrorMsg : FHTTP.LastErrorDesc;
}

void TDFeHttpOpenSSL::Execute() {
  TDFeSSLHttpClass::Execute();
  const bool ok = FHTTP.HTTPMethod(Method, URL);
  // Codes are copied before any error is raised, so they can be read after a failure.
  FpHTTPResultCode = FHTTP.ResultCode;
  FpInternalErrorCode = FHTTP.LastError;
  FpRequisicaoEnviada = FHTTP.RequisicaoEnviada;
  if (!ok)
    GerarErroOpenSSL("Erro Interno: " + std::to_string(FpInternalErrorCode) +
                     "\r\nErro HTTP: " + std::to_string(FpHTTPResultCode) + "\r\nURL: " + URL +
                     "\r\n" + LastErrorDesc());
  FDataResp = FHTTP.Document;
  FHeaderResp.Clear();
  // After a successful HTTPMethod, FHTTP.Headers holds the reply headers, which become FHeaderResp
  // line by line.
  for (const std::string& linha : FHTTP.Headers) FHeaderResp.AddText(linha);
}

// Not a permanent close: a later exchange on this transport can still run.
void TDFeHttpOpenSSL::Abortar() { FHTTP.CloseSocket(); }

}  // namespace nfe
