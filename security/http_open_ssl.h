#pragma once
// The HTTPS transport of the OpenSSL preset: the plain HTTP client with the
// client certificate handed over as PFX bytes.
#include <string>

#include "security/http_send.h"
#include "security/ssl_http_class.h"

namespace nfe {

class TDFeHttpOpenSSL : public TDFeSSLHttpClass {
 public:
  explicit TDFeHttpOpenSSL(TDFeSSL& aDFeSSL);
  ~TDFeHttpOpenSSL() override = default;

  void PrepararConexao() override;
  std::string LastErrorDesc() override;
  void Execute() override;
  void Abortar() override;

  THTTPSend& HTTP() { return FHTTP; }

 private:
  void VerificarProtocoloSSL(TSSLType tipo);
  [[noreturn]] void GerarErroOpenSSL(const std::string& mensagem);

  THTTPSend FHTTP;
  std::string FLastErrorMsg;
};

}  // namespace nfe
