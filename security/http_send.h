#pragma once
// The plain HTTP client the OpenSSL transport drives: one exchange per call,
// no redirection followed, the reply's status, headers and body kept. TLS
// runs on the shared libcurl layer, so the server is verified as on every
// other transport; the client certificate comes from PFX bytes.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/secure_bytes.h"
#include "security/cert_store.h"
#include "security/curl_handle.h"
#include "security/ssl_types.h"

namespace nfe {

class THTTPSend {
 public:
  THTTPSend();
  ~THTTPSend();
  THTTPSend(const THTTPSend&) = delete;
  THTTPSend& operator=(const THTTPSend&) = delete;

  // Request headers, document and status emptied; the settings stay.
  void Clear();
  // True when an HTTP exchange took place (a whole reply arrived); the
  // reply's body is then in Document and its header lines in Headers.
  bool HTTPMethod(const std::string& Method, const std::string& URL);
  // Ends an exchange in progress (from any thread); for good, also every
  // later one, which then fails as cancelled at once.
  void CloseSocket(bool paraSempre = false);

  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
  std::string MimeType = "text/html";
  std::string UserAgent;
  std::string Protocol = "1.0";
  std::vector<std::string> Headers;
  std::string Document;
  int Timeout = 90000;  // milliseconds, for connecting and for each wait
  int ResultCode = 0;
  // The socket layer's last failure: a Windows internet error code and its text.
  int LastError = 0;
  std::string LastErrorDesc;
  // Whether the last exchange's request may have reached the server; false
  // when it failed before (no connection, a refused handshake).
  bool RequisicaoEnviada = false;
  // TLS: the client certificate as PFX bytes and their password, the lowest
  // and highest version offered, further trusted certificates.
  std::string PFX;
  TBytesSeguros KeyPassword;
  // Or the certificate in the store form, when no PFX is given.
  TCertContext* CertContext = nullptr;
  // Whether the Host header names the port as well.
  bool PortaNoHost = false;
  TCurlVersaoTLS VersaoTLS;
  std::string PastaCertificadosConfiaveis;
  // The most bytes a reply body may hold (0: no limit).
  size_t TamanhoMaximoResposta = kTamanhoMaximoRespostaPadrao;

 private:
  bool DefinirCertificadoCliente(TCurlHandle& h);

  std::mutex mutex_;
  TCurlHandle* ativo_ = nullptr;
  bool executando_ = false;
  bool fechado_ = false;
  bool abortar_ = false;
  // The last PFX read, kept so each exchange does not parse it again.
  std::string pfxLido_;
  std::unique_ptr<TCertStore> storeCliente_;
  TCertContextPtr certCliente_;
};

}  // namespace nfe
