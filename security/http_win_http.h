#pragma once
// The default HTTPS transport: one request object of the WinHTTP or the
// WinINet family, chosen by the facade's SSLHttpLib.
#include <memory>

#include "security/ssl_http_class.h"
#include "security/win_req_resp.h"

namespace nfe {

class TDFeHttpWinHttp : public TDFeSSLHttpClass {
 public:
  explicit TDFeHttpWinHttp(TDFeSSL& aDFeSSL);
  ~TDFeHttpWinHttp() override;

  void PrepararConexao() override;
  std::string LastErrorDesc() override;
  void Execute() override;
  void Abortar() override;

  TVEVuWinReqResp& WinHTTPReqResp() { return *FWinHTTPReqResp; }

 private:
  std::unique_ptr<TVEVuWinReqResp> FWinHTTPReqResp;
};

}  // namespace nfe
