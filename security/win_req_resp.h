#pragma once
// The HTTPS request objects of the default transport: one exchange through
// session, connection and request steps, each failure told in Portuguese with
// the Windows internet error code the rest of the program reads. Both
// families (WinHTTP and WinINet) run over libcurl here.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/exceptions.h"
#include "platform/http_header.h"
#include "security/curl_handle.h"
#include "security/ssl_types.h"

namespace nfe {

class TCertContext;

class EVEVuWinReqResp : public EVEVuException {
 public:
  using EVEVuException::EVEVuException;
};

// Windows internet error codes produced by the request objects.
namespace CodigoWinInet {
constexpr int TimeOut = 12002;
constexpr int ErroInterno = 12004;
constexpr int URLInvalida = 12005;
constexpr int ProtocoloDesconhecido = 12006;
constexpr int NomeNaoResolvido = 12007;
constexpr int OpcaoInvalida = 12009;
constexpr int Cancelada = 12017;
constexpr int ConexaoFalhou = 12029;
constexpr int ConexaoAbortada = 12030;
constexpr int ConexaoRedefinida = 12031;
constexpr int DataDoCertificadoInvalida = 12037;
constexpr int NomeDoCertificadoInvalido = 12038;
constexpr int CertificadoClienteExigido = 12044;
constexpr int AutoridadeDesconhecida = 12045;
constexpr int RespostaInvalida = 12152;
constexpr int CanalSeguro = 12157;
constexpr int CertificadoDoServidor = 12175;
constexpr int ChavePrivadaAusente = 12185;
constexpr int ChavePrivadaInacessivel = 12186;
}  // namespace CodigoWinInet

// Start of the text that tells a server certificate the program does not
// trust (a configuration fault, never a missing reply).
inline constexpr const char* kCertificadoServidorNaoConfiavel =
    "certificado do servidor não confiável";

// The text GetWinInetError gives for a code: "Erro: <code> - <text>", the
// detail of the failure when there is one, else the code's own text.
std::string TextoErroWinInet(int ACodigo, const std::string& detalhe = "");
// A failed transfer as a Windows internet error code and its detail, told
// through the given setter.
void ClassificarFalhaCurl(const TCurlResultado& r,
                          const std::function<void(int, std::string)>& definir);
// Whether a transfer's request may have reached the server: it went out on
// an established connection that the server did not refuse in the TLS
// handshake itself (a certificate alert before any reply).
bool RequisicaoPodeTerChegado(const TCurlResultado& r);
// True for the codes of an exchange that found no connection to the server:
// a name not resolved, a connection refused or timed out, a TLS handshake
// that failed or was refused, a proxy that would not open the way.
bool CodigoDeFalhaDeConexao(int codigoWinInet);

class TVEVuWinReqResp {
 public:
  TVEVuWinReqResp();
  virtual ~TVEVuWinReqResp();
  TVEVuWinReqResp(const TVEVuWinReqResp&) = delete;
  TVEVuWinReqResp& operator=(const TVEVuWinReqResp&) = delete;

  void Clear();
  // One exchange; the reply body goes to Resposta.
  void Execute(std::string& Resposta);
  // Sets the body and the method "POST" first.
  void Execute(const std::string& ADados, std::string& Resposta);
  // Ends an exchange in progress (also from another thread) or closes what
  // a previous one left open.
  void Abortar();
  virtual std::string GetWinInetError(int ACodigo);
  // True once a request of the last Execute may have reached the server;
  // false when it failed before any did (no connection, a refused handshake).
  bool RequisicaoEnviada() const { return FRequisicaoEnviada; }

  TCertContext* CertContext = nullptr;
  std::string Charsets;
  std::string Data;
  bool EncodeDataToUTF8 = false;
  std::string LogFile;
  std::string MimeType;
  std::string ProxyHost, ProxyPass, ProxyPort, ProxyUser;
  std::string SOAPAction;
  TSSLType SSLType = TSSLType::LT_all;
  int TimeOut = 10000;
  // Extra folder of trusted certificates, besides the system's and the
  // program's own.
  std::string PastaCertificadosConfiaveis;
  // The most bytes a reply body may hold (0: no limit).
  size_t TamanhoMaximoResposta = kTamanhoMaximoRespostaPadrao;

  const std::string& Method() const { return FMethod; }
  void Method(const std::string& v);
  const std::string& URL() const { return FURL; }
  void URL(const std::string& v);
  THttpHeader& HeaderReq() { return FHeaderReq; }
  THttpHeader& HeaderResp() { return FHeaderResp; }
  const std::string& Host() const { return FHost; }
  const std::string& Port() const { return FPort; }
  const std::string& Prot() const { return FProt; }
  const std::string& URI() const { return FURI; }
  int PortNumber() const;
  std::string ProxyHostAndPort() const;
  int HttpResultCode() const { return FHttpResultCode; }
  int InternalErrorCode() const { return FInternalErrorCode; }
  // The request headers as sent ("Host" first), added to HeaderReq.
  std::string BuildRequestHeaders();

 protected:
  virtual int ReadStatusCode();
  virtual bool SessionActive();
  virtual void Reset();
  virtual bool CreateSession();
  virtual bool CreateConnection();
  virtual bool CreateRequest();
  virtual bool SetHeaderReq();
  virtual bool SendData();
  virtual bool ReceiveResponse();
  virtual int ReadData(char* ABuffer, int ASize);
  virtual bool SetConnectionTimeOut();
  virtual bool SetConnectionSSL();
  virtual bool SetConnectionCertificate();
  virtual bool SetConnectionSecurityFlags();
  virtual bool SetProxyUser();
  // Closes the open handles, under MutexHandles().
  void CloseHandles();
  // Closes them; called with MutexHandles() held.
  virtual void FecharHandles() {}
  // Called under MutexHandles() while an exchange runs: makes it fail now.
  virtual void InterromperTransferencia() {}

  bool UseSSL() const;
  std::mutex& MutexHandles() { return FMutexHandles; }
  bool AbortarPedido() const { return FAbortarPedido; }
  void Rastro(const std::string& texto);
  // The failing step's code and, for codes that carry one, its detail.
  void DefinirUltimoErro(int codigo, std::string detalhe = "");
  int UltimoErro() const { return FUltimoErro; }
  // An attempt's request went out, or may have.
  void RegistrarEnvio(bool podeTerChegado) {
    FRequisicaoEnviada = FRequisicaoEnviada || podeTerChegado;
  }

  // The open "handles": session settings, connection target, request.
  struct TSessao {
    std::string agente;
    std::string proxy;
    std::string semProxy;
    long conexaoMs = 60000;
    long inatividadeMs = 30000;
    TCurlVersaoTLS tls;
  };
  struct TConexao {
    std::string host;
    int porta = 0;
  };
  std::unique_ptr<TSessao> FpSession;
  std::unique_ptr<TConexao> FpConnection;
  std::unique_ptr<TCurlHandle> FpRequest;

  std::string FBody;  // the body as it goes out

 private:
  void OpenSession();
  void OpenConnection();
  void OpenRequest();
  void Send();
  void Receive(std::string& Resposta);
  void UpdateErrorCodes();
  void Falhar(const char* padrao);
  void VerificarSessao();
  void CheckProxyParams();
  void FindIEProxy();
  void AdjustForRedirection();

  THttpHeader FHeaderReq, FHeaderResp;
  int FRedirections = 0;
  int FInternalErrorCode = 0;
  int FHttpResultCode = 0;
  std::string FMethod;
  std::string FURL, FURI, FProt, FHost, FPort;
  int FUltimoErro = 0;
  int FCodigoDetalhe = 0;
  std::string FDetalheErro;
  std::mutex FMutexHandles;
  bool FExecutando = false;
  std::atomic<bool> FAbortarPedido{false};
  bool FRequisicaoEnviada = false;
};

// The request object over libcurl that both families share; they differ in
// their proxy bypass and whether the TLS choice applies.
class TVEVuCurlReqResp : public TVEVuWinReqResp {
 protected:
  virtual std::string ListaSemProxy() const = 0;
  virtual bool AplicaEscolhaTLS() const = 0;

  int ReadStatusCode() override;
  bool CreateSession() override;
  bool CreateConnection() override;
  bool CreateRequest() override;
  bool SetHeaderReq() override;
  bool SendData() override;
  bool ReceiveResponse() override;
  int ReadData(char* ABuffer, int ASize) override;
  bool SetConnectionTimeOut() override;
  bool SetConnectionSSL() override;
  bool SetConnectionCertificate() override;
  bool SetConnectionSecurityFlags() override;
  bool SetProxyUser() override;
  void FecharHandles() override;
  void InterromperTransferencia() override;

 private:
  void RegistrarFalha(const TCurlResultado& r);
  TCurlResultado FResultado;
  size_t FLidos = 0;
};

class TVEVuWinHTTPReqResp : public TVEVuCurlReqResp {
 protected:
  std::string ListaSemProxy() const override { return "localhost"; }
  bool AplicaEscolhaTLS() const override { return true; }
};

class TVEVuWinINetReqResp : public TVEVuCurlReqResp {
 protected:
  std::string ListaSemProxy() const override { return ""; }
  bool AplicaEscolhaTLS() const override { return false; }
};

}  // namespace nfe
