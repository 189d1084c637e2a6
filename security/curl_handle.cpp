#include "security/curl_handle.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "security/ssl_util.h"

#ifndef NFE_TRUST_DIR
#define NFE_TRUST_DIR ""
#endif

namespace nfe {

namespace {

using X509StorePtr = std::unique_ptr<X509_STORE, DeleterFromFn<X509_STORE_free>>;
using CurlMultiPtr = std::unique_ptr<CURLM, DeleterFromFn<curl_multi_cleanup>>;

int IndiceDoHandle() {
  static const int indice = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return indice;
}

// Every certificate of the folder's files, PEM (one or many per file) or DER.
bool CarregarPastaExtra(X509_STORE* store, const std::string& pasta, std::string& erro) {
  std::error_code ec;
  std::filesystem::directory_iterator it(pasta, ec);
  if (ec) {
    erro = "pasta de certificados confiáveis não pode ser lida: " + pasta;
    return false;
  }
  for (const auto& entrada : it) {
    if (!entrada.is_regular_file(ec)) continue;
    std::string dados;
    try {
      dados = LerArquivo(entrada.path().string());
    } catch (const EVEVuException&) {
      continue;
    }
    BioPtr bio(BIO_new_mem_buf(dados.data(), static_cast<int>(dados.size())));
    int lidos = 0;
    while (X509* c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
      X509Ptr cert(c);
      X509_STORE_add_cert(store, cert.get());  // a repeated one is no error here
      ++lidos;
    }
    if (lidos == 0) {
      const auto* p = reinterpret_cast<const unsigned char*>(dados.data());
      X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(dados.size())));
      if (cert) X509_STORE_add_cert(store, cert.get());
    }
    ERR_clear_error();
  }
  return true;
}

int64_t MarcaDaPasta(const std::string& pasta) {
  struct stat st {};
  if (pasta.empty() || stat(pasta.c_str(), &st) != 0) return 0;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The trusted certificates, built once and shared by every handshake: the
// system's, the program's trust folder and the extra folder (rebuilt when the
// extra folder is changed or another one is named).
X509_STORE* ArmazemDeConfianca(const std::string& pastaExtra, std::string& erro) {
  static std::mutex mutex;
  static X509StorePtr armazem;
  static std::string chave;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string chaveAtual = pastaExtra + "\n" + std::to_string(MarcaDaPasta(pastaExtra));
  if (armazem && chave == chaveAtual) {
    X509_STORE_up_ref(armazem.get());
    return armazem.get();
  }
  X509StorePtr novo(X509_STORE_new());
  if (!novo) return nullptr;
  X509_STORE_set_default_paths(novo.get());
  const std::string pastaPrograma = PastaConfiancaDoPrograma();
  if (!pastaPrograma.empty() && PastaExiste(pastaPrograma))
    X509_STORE_load_path(novo.get(), pastaPrograma.c_str());  // hashed at set-up
  if (!pastaExtra.empty() && !CarregarPastaExtra(novo.get(), pastaExtra, erro)) return nullptr;
  ERR_clear_error();
  armazem = std::move(novo);
  chave = chaveAtual;
  X509_STORE_up_ref(armazem.get());
  return armazem.get();
}

}  // namespace

void GarantirCurlInicializado() {
  static std::once_flag uma;
  std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string PastaConfiancaDoPrograma() {
  const std::string aoLado = PastaDoPrograma() + "trust";
  if (PastaExiste(aoLado)) return aoLado;
  return NFE_TRUST_DIR;
}

TCurlHandle::TCurlHandle() {
  GarantirCurlInicializado();
  easy_.reset(curl_easy_init());
  if (!easy_) throw EVEVuException("Falha ao criar o objeto de conexão HTTP");
  CURL* e = easy_.get();
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, erro_.data());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Redirections are followed by the request object, one exchange each.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // Trust comes from our own store (set per handshake below), never from a
  // file libcurl would parse again for every connection.
  curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &TCurlHandle::AoCriarContextoTLS);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
  // No proxy unless the request object names one (libcurl would read the
  // environment on its own otherwise).
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &TCurlHandle::AoReceberCorpo);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &TCurlHandle::AoReceberCabecalho);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  DefinirLimiteCorpo(kTamanhoMaximoRespostaPadrao);
}

TCurlHandle::~TCurlHandle() = default;

bool TCurlHandle::DefinirCabecalhos(const std::vector<std::string>& linhas) {
  curl_slist* lista = nullptr;
  for (const std::string& l : linhas) {
    curl_slist* nova = curl_slist_append(lista, l.c_str());
    if (!nova) {
      curl_slist_free_all(lista);
      return false;
    }
    lista = nova;
  }
  if (curl_easy_setopt(easy_.get(), CURLOPT_HTTPHEADER, lista) != CURLE_OK) {
    curl_slist_free_all(lista);
    return false;
  }
  cabecalhosReq_.reset(lista);
  return true;
}

void TCurlHandle::DefinirCertificadoCliente(X509* cert, EVP_PKEY* chave) {
  certCliente_.reset(cert && X509_up_ref(cert) == 1 ? cert : nullptr);
  chaveCliente_.reset(chave && EVP_PKEY_up_ref(chave) == 1 ? chave : nullptr);
}

bool TCurlHandle::DefinirVersaoTLS(TCurlVersaoTLS v) {
  return curl_easy_setopt(easy_.get(), CURLOPT_SSLVERSION, v.minima | v.maxima) == CURLE_OK;
}

bool TCurlHandle::DefinirCorpo(const std::string& corpo) {
  corpoReq_ = corpo;
  CURL* e = easy_.get();
  return curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                          static_cast<curl_off_t>(corpoReq_.size())) == CURLE_OK &&
         curl_easy_setopt(e, CURLOPT_POSTFIELDS, corpoReq_.data()) == CURLE_OK;
}

long TCurlHandle::StatusHttp() const {
  long status = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  return status;
}

void TCurlHandle::DefinirLimiteCorpo(size_t bytes) {
  limiteCorpo_ = bytes;
  // A length announced beyond it is refused before a byte of the body.
  curl_easy_setopt(easy_.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bytes));
}

size_t TCurlHandle::AoReceberCorpo(char* dados, size_t tam, size_t n, void* eu) {
  auto* h = static_cast<TCurlHandle*>(eu);
  const size_t bytes = tam * n;
  // A reply without its length (chunked, or lying) is cut where it passes
  // the limit, before it takes the memory.
  if (h->limiteCorpo_ > 0 && h->corpo_.size() + bytes > h->limiteCorpo_) {
    if (h->resultadoAtual_) h->resultadoAtual_->corpoExcedido = true;
    return 0;
  }
  h->corpo_.append(dados, bytes);
  return bytes;
}

size_t TCurlHandle::AoReceberCabecalho(char* dados, size_t tam, size_t n, void* eu) {
  auto* h = static_cast<TCurlHandle*>(eu);
  std::string_view linha(dados, tam * n);
  if (linha.substr(0, 5) == "HTTP/") {
    h->cabecalhos_.clear();  // only the last reply's headers are kept
    if (h->resultadoAtual_) {
      h->resultadoAtual_->statusRecebido = true;
      h->resultadoAtual_->cabecalhosCompletos = false;
    }
  }
  if ((linha == "\r\n" || linha == "\n") && h->resultadoAtual_)
    h->resultadoAtual_->cabecalhosCompletos = true;
  h->cabecalhos_.append(linha);
  return tam * n;
}

CURLcode TCurlHandle::AoCriarContextoTLS(CURL*, void* sslCtx, void* eu) {
  auto* h = static_cast<TCurlHandle*>(eu);
  auto* ctx = static_cast<SSL_CTX*>(sslCtx);
  X509_STORE* store = ArmazemDeConfianca(h->pastaExtra_, h->falhaConfianca_);
  if (!store) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set_cert_store(ctx, store);  // takes the reference given above
  if (!h->hostEsperado_.empty()) {
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
    // An address literal is matched against the certificate's IP entries.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, h->hostEsperado_.c_str()) != 1 &&
        X509_VERIFY_PARAM_set1_host(param, h->hostEsperado_.c_str(), 0) != 1)
      return CURLE_SSL_CONNECT_ERROR;
  }
  SSL_CTX_set_ex_data(ctx, IndiceDoHandle(), h);
  SSL_CTX_set_info_callback(ctx, &TCurlHandle::AoInformarTLS);
  if (h->certCliente_ && h->chaveCliente_) {
    if (SSL_CTX_use_certificate(ctx, h->certCliente_.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, h->chaveCliente_.get()) != 1)
      return CURLE_SSL_CERTPROBLEM;
  }
  return CURLE_OK;
}

void TCurlHandle::AoInformarTLS(const SSL* ssl, int onde, int valor) {
  if (!(onde & SSL_CB_READ_ALERT)) return;
  if (std::string_view(SSL_alert_type_string(valor)) != "F") return;
  auto* h = static_cast<TCurlHandle*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), IndiceDoHandle()));
  if (!h || !h->resultadoAtual_) return;
  h->resultadoAtual_->alertaRecebido = valor & 0xff;
  // OpenSSL has no name for TLS 1.3's "certificate required".
  h->resultadoAtual_->alertaTexto = (valor & 0xff) == SSL_AD_CERTIFICATE_REQUIRED
                                        ? "certificate required"
                                        : SSL_alert_desc_string_long(valor);
}

TCurlResultado TCurlHandle::Executar(long conexaoMs, long inatividadeMs) {
  using Relogio = std::chrono::steady_clock;
  TCurlResultado r;
  CURL* e = easy_.get();
  cabecalhos_.clear();
  corpo_.clear();
  erro_[0] = '\0';
  falhaConfianca_.clear();
  r.certificadoClienteEnviado = certCliente_ && chaveCliente_;
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, conexaoMs);

  CurlMultiPtr multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), e) != CURLM_OK) {
    r.codigo = CURLE_OUT_OF_MEMORY;
    r.mensagem = curl_easy_strerror(r.codigo);
    return r;
  }
  {
    std::lock_guard<std::mutex> lock(mutexMulti_);
    multiAtivo_ = multi.get();
  }
  resultadoAtual_ = &r;

  CURLcode fim = CURLE_OK;
  bool conectado = false;
  curl_off_t movidoAntes = -1;
  auto ultimaAtividade = Relogio::now();
  for (;;) {
    int rodando = 0;
    if (curl_multi_perform(multi.get(), &rodando) != CURLM_OK) {
      fim = CURLE_OUT_OF_MEMORY;
      break;
    }
    bool terminou = false;
    int naFila = 0;
    while (CURLMsg* m = curl_multi_info_read(multi.get(), &naFila)) {
      if (m->msg == CURLMSG_DONE) {
        fim = m->data.result;
        terminou = true;
      }
    }
    if (terminou || rodando == 0) break;
    if (abortar_) {
      r.abortado = true;
      fim = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    const auto agora = Relogio::now();
    if (!conectado) {
      // Until the request can go out, libcurl's connection time-out rules.
      curl_off_t pronto = 0;
      curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &pronto);
      if (pronto > 0) {
        conectado = true;
        ultimaAtividade = agora;
      }
    } else {
      curl_off_t enviado = 0, recebido = 0;
      long cabecalho = 0;
      curl_easy_getinfo(e, CURLINFO_SIZE_UPLOAD_T, &enviado);
      curl_easy_getinfo(e, CURLINFO_SIZE_DOWNLOAD_T, &recebido);
      curl_easy_getinfo(e, CURLINFO_HEADER_SIZE, &cabecalho);
      const curl_off_t movido = enviado + recebido + cabecalho;
      if (movido != movidoAntes) {
        movidoAntes = movido;
        ultimaAtividade = agora;
      }
    }
    long espera = 1000;
    long timeoutCurl = -1;
    curl_multi_timeout(multi.get(), &timeoutCurl);
    if (timeoutCurl >= 0) espera = std::min(espera, timeoutCurl);
    if (conectado && inatividadeMs > 0) {
      const long passado = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(agora - ultimaAtividade).count());
      if (passado >= inatividadeMs) {
        r.tempoEsgotado = true;
        fim = CURLE_OPERATION_TIMEDOUT;
        break;
      }
      espera = std::min(espera, inatividadeMs - passado);
    }
    curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(std::max(espera, 0L)), nullptr);
  }

  {
    std::lock_guard<std::mutex> lock(mutexMulti_);
    multiAtivo_ = nullptr;
    abortar_ = false;
  }
  curl_multi_remove_handle(multi.get(), e);
  resultadoAtual_ = nullptr;

  r.codigo = fim;
  if (fim == CURLE_OPERATION_TIMEDOUT) r.tempoEsgotado = true;
  if (fim == CURLE_FILESIZE_EXCEEDED) r.corpoExcedido = true;
  r.limiteCorpo = limiteCorpo_;
  if (r.corpoExcedido) corpo_.clear();
  curl_easy_getinfo(e, CURLINFO_SSL_VERIFYRESULT, &r.verificacao);
  curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &r.erroSO);
  curl_off_t pronto = 0;
  curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &pronto);
  r.requisicaoIniciada = pronto > 0;
  if (!falhaConfianca_.empty())
    r.mensagem = falhaConfianca_;
  else if (erro_[0] != '\0')
    r.mensagem = erro_.data();
  else if (fim != CURLE_OK)
    r.mensagem = curl_easy_strerror(fim);
  return r;
}

void TCurlHandle::Abortar() {
  std::lock_guard<std::mutex> lock(mutexMulti_);
  // Asked before the transfer starts, it ends that transfer at once.
  abortar_ = true;
  if (multiAtivo_) curl_multi_wakeup(multiAtivo_);
}

}  // namespace nfe
