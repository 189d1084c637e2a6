#pragma once
// A thin layer over libcurl for the HTTPS request objects: one easy handle
// and everything that must live exactly as long as it. The server certificate
// is always verified (chain, dates and host name) against the system's CA
// certificates, the program's trust folder and an optional extra folder.
//
// Connections are kept between transfers, as the system's HTTP stacks do for
// a process: one idle connection per destination and TLS identity (client
// certificate, trust, expected server name, TLS versions, proxy), and the TLS
// sessions of that identity to resume a new connection. Nothing is shared
// between identities, so a kept connection or a resumed session never
// carries another certificate or another trust.
#include <curl/curl.h>
#include <openssl/ssl.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/deleter_from_fn.h"
#include "security/ssl_types.h"

namespace nfe {

// curl_global_init, once per process; safe to call from any thread.
void GarantirCurlInicializado();

// Whether transfers keep their connection and resume TLS sessions (the
// default). Off, every transfer opens its own connection with a full
// handshake and closes it; for measuring what keeping them saves.
void ManterConexoes(bool manter);
// Closes every kept connection and forgets every TLS session.
void EsquecerConexoes();

// The program's own trust folder (ICP-Brasil roots installed at set-up):
// "trust" beside the executable when it exists, else the folder the build
// was configured with.
std::string PastaConfiancaDoPrograma();

// What one transfer ended with, in the terms the request objects need.
struct TCurlResultado {
  CURLcode codigo = CURLE_OK;
  long verificacao = 0;             // the server certificate's X509 verification result
  int alertaRecebido = -1;          // fatal TLS alert sent by the server, -1 none
  std::string alertaTexto;          // its description
  long erroSO = 0;                  // errno of the failing socket call
  bool tempoEsgotado = false;       // nothing moved for longer than the time-out
  bool abortado = false;            // Abortar was called during the transfer
  bool requisicaoIniciada = false;  // connected: the request began to go out
  // A kept connection closed without a reply after the request had gone
  // out on it: the request is not sent a second time.
  bool reenvioRecusado = false;
  bool statusRecebido = false;  // an HTTP status line arrived
  bool cabecalhosCompletos = false;
  bool certificadoClienteEnviado = false;
  bool corpoExcedido = false;  // the reply's body outgrew the limit and was refused
  bool cabecalhoExcedido = false;  // so did its header block (or one header line)
  size_t limiteCorpo = 0;      // that limit, in bytes
  std::string mensagem;        // libcurl's error text
};

// Lowest and highest TLS version offered (CURL_SSLVERSION_* values).
struct TCurlVersaoTLS {
  long minima = CURL_SSLVERSION_TLSv1_2;
  long maxima = CURL_SSLVERSION_MAX_DEFAULT;
};

class TCurlHandle {
 public:
  TCurlHandle();  // throws EVEVuException when libcurl cannot make a handle
  ~TCurlHandle();
  TCurlHandle(const TCurlHandle&) = delete;
  TCurlHandle& operator=(const TCurlHandle&) = delete;

  CURL* Easy() const { return easy_.get(); }
  // A connection kept between transfers (in the source file).
  class TConexao;

  // The address, and the proxy (with the hosts that bypass it); they also
  // choose which kept connection a transfer may use.
  bool DefinirURL(const std::string& url);
  bool DefinirProxy(const std::string& proxy, const std::string& semProxy = "");
  // Handed to the proxy only, never to the server; an empty password is
  // left unset.
  bool DefinirUsuarioProxy(const std::string& usuario, const std::string& senha);

  // Request headers: replaces the previous list.
  bool DefinirCabecalhos(const std::vector<std::string>& linhas);
  // Client certificate and key, handed to the TLS layer as objects (the key
  // may live on a token, and is never written out). The handle keeps its own
  // references, so a provider that drops them mid-exchange harms nothing.
  void DefinirCertificadoCliente(X509* cert, EVP_PKEY* chave);
  void DefinirPastaConfiancaExtra(const std::string& pasta) { pastaExtra_ = pasta; }
  // The name (or address) the server certificate must carry; checked in the
  // handshake itself, so a mismatch is reported as such.
  void DefinirServidorEsperado(const std::string& host) { hostEsperado_ = host; }
  bool DefinirVersaoTLS(TCurlVersaoTLS v);
  bool DefinirCorpo(const std::string& corpo);
  // The most bytes a reply body may hold; a larger one ends the transfer
  // (TCurlResultado::corpoExcedido). 0 lifts the limit.
  void DefinirLimiteCorpo(size_t bytes);

  // Runs the transfer. conexaoMs bounds resolving, connecting and the TLS
  // handshake; inatividadeMs bounds any later wait with nothing sent or
  // received. The reply's status line and headers go to Cabecalhos(), its
  // body to Corpo().
  TCurlResultado Executar(long conexaoMs, long inatividadeMs);
  // Ends a transfer in progress from another thread, or the next one when
  // none is running yet; it fails as aborted.
  void Abortar();

  const std::string& Cabecalhos() const { return cabecalhos_; }
  std::string& Corpo() { return corpo_; }
  long StatusHttp() const;

 private:
  static size_t AoReceberCorpo(char* dados, size_t tam, size_t n, void* eu);
  static size_t AoReceberCabecalho(char* dados, size_t tam, size_t n, void* eu);
  // Some of the request was sent in this transfer.
  bool RequisicaoSaiu() const;
  static CURLcode AoCriarContextoTLS(CURL*, void* sslCtx, void* eu);
  static void AoInformarTLS(const SSL* ssl, int onde, int valor);
  // What a kept connection must match besides its address.
  std::string Identidade() const;

  std::unique_ptr<CURL, DeleterFromFn<curl_easy_cleanup>> easy_;
  std::unique_ptr<curl_slist, DeleterFromFn<curl_slist_free_all>> cabecalhosReq_;
  std::array<char, CURL_ERROR_SIZE> erro_{};
  std::string corpoReq_;
  bool reenvioRecusado_ = false;
  std::string url_, proxy_, semProxy_, usuarioProxy_;
  long versaoTLS_ = 0;
  TConexao* conexaoAtual_ = nullptr;
  std::string cabecalhos_, corpo_;
  size_t bytesCabecalho_ = 0;  // of every reply head of this exchange
  size_t limiteCorpo_ = kTamanhoMaximoRespostaPadrao;
  std::unique_ptr<X509, DeleterFromFn<X509_free>> certCliente_;
  std::unique_ptr<EVP_PKEY, DeleterFromFn<EVP_PKEY_free>> chaveCliente_;
  std::string pastaExtra_;
  std::string hostEsperado_;
  std::string falhaConfianca_;
  TCurlResultado* resultadoAtual_ = nullptr;

  // Abortar may come from another thread while Executar waits.
  std::mutex mutexMulti_;
  CURLM* multiAtivo_ = nullptr;
  std::atomic<bool> abortar_{false};
};

}  // namespace nfe
