#pragma once
// A thin layer over libcurl for the HTTPS request objects: one easy handle
// and everything that must live exactly as long as it. The server certificate
// is always verified (chain, dates and host name) against the system's CA
// certificates, the program's trust folder and an optional extra folder.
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
  bool statusRecebido = false;      // an HTTP status line arrived
  bool cabecalhosCompletos = false;
  bool certificadoClienteEnviado = false;
  bool corpoExcedido = false;  // the reply's body outgrew the limit and was refused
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
  static CURLcode AoCriarContextoTLS(CURL*, void* sslCtx, void* eu);
  static void AoInformarTLS(const SSL* ssl, int onde, int valor);

  std::unique_ptr<CURL, DeleterFromFn<curl_easy_cleanup>> easy_;
  std::unique_ptr<curl_slist, DeleterFromFn<curl_slist_free_all>> cabecalhosReq_;
  std::array<char, CURL_ERROR_SIZE> erro_{};
  std::string corpoReq_;
  std::string cabecalhos_, corpo_;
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
