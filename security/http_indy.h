#pragma once
// The class library's SOAP transport: a request object that posts a request
// stream and fills a reply stream, with a hook that adjusts each request
// before it goes out.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "security/http_send.h"
#include "security/ssl_http_class.h"

namespace nfe {

// The request about to go out, as the pre-post hook may adjust it.
struct TPedidoHTTP {
  TCertContext* CertificadoCliente = nullptr;
  std::string ProxyUser, ProxyPass;
  std::vector<std::string> Cabecalhos;
  // Adds "Name: value", replacing a header of that name when asked.
  void AdicionarCabecalho(const std::string& linha, bool substituir);
};

class THTTPReqResp {
 public:
  std::string Proxy;  // "host:port"
  std::string UserName, Password;
  std::string URL;
  bool UseUTF8InHeader = false;
  std::string SoapAction;
  int ConnectTimeout = 0, SendTimeout = 0, ReceiveTimeout = 0;  // milliseconds
  std::string PastaCertificadosConfiaveis;
  size_t TamanhoMaximoResposta = kTamanhoMaximoRespostaPadrao;  // of the reply body; 0: none
  std::function<void(THTTPReqResp&, TPedidoHTTP&)> OnBeforePost;

  // Posts the request and gives the reply body; raises EVEVuException when
  // no whole reply arrived.
  void Execute(const std::string& Request, std::string& Response);
  void CheckContentType() {}
  // Ends the exchange in progress (from any thread) and every later one:
  // an aborted request object is on its way out.
  void Abortar() { FHTTP.CloseSocket(true); }
  int StatusHttp() const { return FStatus; }
  // Whether the last request may have reached the server.
  bool RequisicaoEnviada() const { return FHTTP.RequisicaoEnviada; }

 private:
  THTTPSend FHTTP;
  int FStatus = 0;
};

// The calling thread's last error of the request object (a Windows internet
// error code).
int UltimoErroReqResp();

class TDFeHttpIndy : public TDFeSSLHttpClass {
 public:
  explicit TDFeHttpIndy(TDFeSSL& aDFeSSL);
  ~TDFeHttpIndy() override;

  void PrepararConexao() override;
  void Execute() override;
  void Abortar() override;
  // What the last exchange failed with, for the error block.
  std::string LastErrorDesc() override { return FUltimoErro; }

  std::shared_ptr<THTTPReqResp> IndyReqResp();

 private:
  void AoPostarIndy(THTTPReqResp& req, TPedidoHTTP& pedido);

  // Shared with an exchange in progress, so one replaced by Abortar lives
  // until that exchange has ended.
  std::mutex FMutex;
  std::shared_ptr<THTTPReqResp> FIndyReqResp;
  // The one PrepararConexao set up, which the exchange then uses.
  std::shared_ptr<THTTPReqResp> FPreparado;
  std::string FMimeType;
  std::string FUltimoErro;
};

}  // namespace nfe
