#include "security/curl_handle.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "platform/encoding.h"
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
using CurlSharePtr = std::unique_ptr<CURLSH, DeleterFromFn<curl_share_cleanup>>;
using CurlUrlPtr = std::unique_ptr<CURLU, DeleterFromFn<curl_url_cleanup>>;
using Relogio = std::chrono::steady_clock;

// A connection's TLS context lives as long as the connection, past the
// transfer that opened it: it points at the connection, never at a handle.
int IndiceDaConexao() {
  static const int indice = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return indice;
}

// libcurl's own limit: a connection idle longer than this is not used again.
constexpr auto kIdadeMaximaOciosa = std::chrono::seconds(118);
// Destinations remembered at once (each with its TLS sessions and at most
// one idle connection); the one unused for longest is forgotten first.
constexpr size_t kMaximoDestinos = 16;
// The heads of one exchange together; libcurl's own limit is 300 KiB, and a
// real authority's head is a few hundred bytes.
constexpr size_t kLimiteCabecalhos = 256 * 1024;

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

std::string ImpressaoDigital(X509* cert) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!cert || X509_digest(cert, EVP_sha256(), md, &n) != 1) return "";
  return BytesParaHex(std::string_view(reinterpret_cast<const char*>(md), n));
}

// "scheme://host:port" of an address: every path of a server shares its
// connections.
std::string Origem(const std::string& url) {
  CurlUrlPtr u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return url;
  std::string origem;
  for (CURLUPart parte : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* v = nullptr;
    if (curl_url_get(u.get(), parte, &v, CURLU_DEFAULT_PORT) == CURLUE_OK && v) origem += v;
    curl_free(v);
    origem += parte == CURLUPART_SCHEME ? "://" : parte == CURLUPART_HOST ? ":" : "";
  }
  return origem;
}

}  // namespace

// A multi handle of its own and the connection it keeps between transfers.
// Only one transfer at a time holds it, so libcurl never sees it from two
// threads at once.
class TCurlHandle::TConexao {
 public:
  TConexao() : multi_(curl_multi_init()) {
    if (multi_) curl_multi_setopt(multi_.get(), CURLMOPT_MAXCONNECTS, 1L);
  }
  // The connection closes while the record of its sockets still exists.
  ~TConexao() { multi_.reset(); }
  TConexao(const TConexao&) = delete;
  TConexao& operator=(const TConexao&) = delete;

  CURLM* Multi() const { return multi_.get(); }
  void Associar(CURL* e) {
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &TConexao::AoAbrirSoquete);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &TConexao::AoFecharSoquete);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
  }
  // An idle HTTP connection has nothing to read: the server's close, its
  // TLS close alert or any stray byte means it cannot take a request.
  bool Utilizavel() const {
    if (Relogio::now() - devolvida > kIdadeMaximaOciosa) return false;
    for (curl_socket_t s : soquetes_) {
      pollfd p{s, POLLIN, 0};
      if (poll(&p, 1, 0) != 0) return false;
    }
    return true;
  }

  TCurlHandle* emUso = nullptr;  // the transfer holding it, for the TLS callbacks
  Relogio::time_point devolvida;

 private:
  static curl_socket_t AoAbrirSoquete(void* eu, curlsocktype, curl_sockaddr* a) {
    auto* c = static_cast<TConexao*>(eu);
    // libcurl sends a request again on a new connection when a kept one
    // died without a reply. By then the request may have reached the
    // server, which may act on it, and an invoice must never be sent twice:
    // a new connection after the request went out is refused, and the
    // transfer fails instead. (The kept connection was the only one, so no
    // other can take the request either.)
    if (c->emUso && c->emUso->RequisicaoSaiu()) {
      c->emUso->reenvioRecusado_ = true;
      return CURL_SOCKET_BAD;
    }
    // Not handed to a program this one starts (a restart).
    const curl_socket_t s = socket(a->family, a->socktype | SOCK_CLOEXEC, a->protocol);
    if (s != CURL_SOCKET_BAD) c->soquetes_.insert(s);
    return s;
  }
  static int AoFecharSoquete(void* eu, curl_socket_t s) {
    static_cast<TConexao*>(eu)->soquetes_.erase(s);
    return close(s);
  }

  CurlMultiPtr multi_;
  std::set<curl_socket_t> soquetes_;
};

namespace {

// What the transfers of one destination and TLS identity share: the TLS
// sessions to resume, and the idle connection.
struct TDestino {
  CurlSharePtr share{curl_share_init()};
  std::array<std::mutex, CURL_LOCK_DATA_LAST> travas;
  std::unique_ptr<TCurlHandle::TConexao> ociosa;
  uint64_t ultimoUso = 0;

  TDestino() {
    if (!share) return;
    curl_share_setopt(share.get(), CURLSHOPT_LOCKFUNC, &TDestino::Travar);
    curl_share_setopt(share.get(), CURLSHOPT_UNLOCKFUNC, &TDestino::Destravar);
    curl_share_setopt(share.get(), CURLSHOPT_USERDATA, this);
    curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  static void Travar(CURL*, curl_lock_data d, curl_lock_access, void* eu) {
    static_cast<TDestino*>(eu)->travas[static_cast<size_t>(d)].lock();
  }
  static void Destravar(CURL*, curl_lock_data d, void* eu) {
    static_cast<TDestino*>(eu)->travas[static_cast<size_t>(d)].unlock();
  }
};

// The kept connections and TLS sessions of the process, by identity.
class TConexoesMantidas {
 public:
  static TConexoesMantidas& Instancia() {
    // Never destroyed: connections still open at exit are the system's to
    // close, after OpenSSL may have gone.
    static auto* const conexoes = new TConexoesMantidas;
    return *conexoes;
  }

  bool Manter() {
    std::lock_guard<std::mutex> lock(mutex_);
    return manter_;
  }
  void Manter(bool sim) {
    std::map<std::string, std::shared_ptr<TDestino>> antigos;
    std::lock_guard<std::mutex> lock(mutex_);
    manter_ = sim;
    antigos.swap(destinos_);
  }
  void Esquecer() {
    std::map<std::string, std::shared_ptr<TDestino>> antigos;
    std::lock_guard<std::mutex> lock(mutex_);
    antigos.swap(destinos_);
  }

  std::shared_ptr<TDestino> Destino(const std::string& identidade) {
    std::shared_ptr<TDestino> esquecido;
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<TDestino>& d = destinos_[identidade];
    if (!d) d = std::make_shared<TDestino>();
    d->ultimoUso = ++usos_;
    std::shared_ptr<TDestino> resultado = d;
    if (destinos_.size() > kMaximoDestinos) {
      auto velho = std::min_element(destinos_.begin(), destinos_.end(), [](auto& a, auto& b) {
        return a.second->ultimoUso < b.second->ultimoUso;
      });
      esquecido = std::move(velho->second);
      destinos_.erase(velho);
    }
    return resultado;
  }

  // The destination's idle connection when it can still take a request.
  std::unique_ptr<TCurlHandle::TConexao> Tomar(TDestino& d) {
    std::unique_ptr<TCurlHandle::TConexao> c;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      c = std::move(d.ociosa);
    }
    if (c && !c->Utilizavel()) c.reset();
    return c;
  }

  void Devolver(TDestino& d, std::unique_ptr<TCurlHandle::TConexao> c) {
    c->devolvida = Relogio::now();
    std::lock_guard<std::mutex> lock(mutex_);
    if (manter_) std::swap(d.ociosa, c);  // one kept per destination: the newest
  }

 private:
  std::mutex mutex_;
  bool manter_ = true;
  uint64_t usos_ = 0;
  std::map<std::string, std::shared_ptr<TDestino>> destinos_;
};

}  // namespace

void ManterConexoes(bool manter) { TConexoesMantidas::Instancia().Manter(manter); }

void EsquecerConexoes() { TConexoesMantidas::Instancia().Esquecer(); }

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
  versaoTLS_ = v.minima | v.maxima;
  return curl_easy_setopt(easy_.get(), CURLOPT_SSLVERSION, versaoTLS_) == CURLE_OK;
}

bool TCurlHandle::DefinirURL(const std::string& url) {
  url_ = url;
  return curl_easy_setopt(easy_.get(), CURLOPT_URL, url.c_str()) == CURLE_OK;
}

bool TCurlHandle::DefinirProxy(const std::string& proxy, const std::string& semProxy) {
  proxy_ = proxy;
  semProxy_ = semProxy;
  CURL* e = easy_.get();
  return curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str()) == CURLE_OK &&
         (semProxy.empty() || curl_easy_setopt(e, CURLOPT_NOPROXY, semProxy.c_str()) == CURLE_OK);
}

bool TCurlHandle::DefinirUsuarioProxy(const std::string& usuario, const std::string& senha) {
  usuarioProxy_ = usuario;
  CURL* e = easy_.get();
  return curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, usuario.c_str()) == CURLE_OK &&
         (senha.empty() || curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, senha.c_str()) == CURLE_OK);
}

bool TCurlHandle::DefinirCorpo(const std::string& corpo) {
  corpoReq_ = corpo;
  CURL* e = easy_.get();
  return curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                          static_cast<curl_off_t>(corpoReq_.size())) == CURLE_OK &&
         curl_easy_setopt(e, CURLOPT_POSTFIELDS, corpoReq_.data()) == CURLE_OK;
}

std::string TCurlHandle::Identidade() const {
  const std::string chave =
      certCliente_ && chaveCliente_ ? ImpressaoDigital(certCliente_.get()) : "";
  return Origem(url_) + "\n" + proxy_ + "\n" + semProxy_ + "\n" + usuarioProxy_ + "\n" + chave +
         "\n" + pastaExtra_ + "\n" + std::to_string(MarcaDaPasta(pastaExtra_)) + "\n" +
         hostEsperado_ + "\n" + std::to_string(versaoTLS_);
}

bool TCurlHandle::RequisicaoSaiu() const {
  long bytes = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_REQUEST_SIZE, &bytes);
  return bytes > 0;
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
  // Heads without end (or endless interim replies) are cut here, below
  // libcurl's own limit, so the failure is known for what it is.
  h->bytesCabecalho_ += linha.size();
  if (h->bytesCabecalho_ > kLimiteCabecalhos) {
    if (h->resultadoAtual_) h->resultadoAtual_->cabecalhoExcedido = true;
    return 0;
  }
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
  SSL_CTX_set_ex_data(ctx, IndiceDaConexao(), h->conexaoAtual_);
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
  // Between transfers (a kept connection closing) nobody is told.
  auto* c = static_cast<TConexao*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), IndiceDaConexao()));
  TCurlHandle* h = c ? c->emUso : nullptr;
  if (!h || !h->resultadoAtual_) return;
  h->resultadoAtual_->alertaRecebido = valor & 0xff;
  // OpenSSL has no name for TLS 1.3's "certificate required".
  h->resultadoAtual_->alertaTexto = (valor & 0xff) == SSL_AD_CERTIFICATE_REQUIRED
                                        ? "certificate required"
                                        : SSL_alert_desc_string_long(valor);
}

TCurlResultado TCurlHandle::Executar(long conexaoMs, long inatividadeMs) {
  TCurlResultado r;
  CURL* e = easy_.get();
  cabecalhos_.clear();
  bytesCabecalho_ = 0;
  corpo_.clear();
  erro_[0] = '\0';
  falhaConfianca_.clear();
  reenvioRecusado_ = false;
  r.certificadoClienteEnviado = certCliente_ && chaveCliente_;
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, conexaoMs);

  TConexoesMantidas& mantidas = TConexoesMantidas::Instancia();
  const bool manter = mantidas.Manter();
  std::shared_ptr<TDestino> destino;
  std::unique_ptr<TConexao> conexao;
  if (manter) {
    destino = mantidas.Destino(Identidade());
    conexao = mantidas.Tomar(*destino);
  }
  if (!conexao) conexao = std::make_unique<TConexao>();
  CURLM* multi = conexao->Multi();
  curl_easy_setopt(e, CURLOPT_FORBID_REUSE, manter ? 0L : 1L);
  curl_easy_setopt(e, CURLOPT_SHARE, destino ? destino->share.get() : nullptr);
  conexao->Associar(e);
  conexao->emUso = this;
  conexaoAtual_ = conexao.get();
  if (!multi || curl_multi_add_handle(multi, e) != CURLM_OK) {
    curl_easy_setopt(e, CURLOPT_SHARE, nullptr);
    conexaoAtual_ = nullptr;
    r.codigo = CURLE_OUT_OF_MEMORY;
    r.mensagem = curl_easy_strerror(r.codigo);
    return r;
  }
  {
    std::lock_guard<std::mutex> lock(mutexMulti_);
    multiAtivo_ = multi;
  }
  resultadoAtual_ = &r;

  CURLcode fim = CURLE_OK;
  bool conectado = false;
  curl_off_t movidoAntes = -1;
  auto ultimaAtividade = Relogio::now();
  for (;;) {
    int rodando = 0;
    if (curl_multi_perform(multi, &rodando) != CURLM_OK) {
      fim = CURLE_OUT_OF_MEMORY;
      break;
    }
    bool terminou = false;
    int naFila = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &naFila)) {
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
      if (pronto > 0 || RequisicaoSaiu()) {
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
    curl_multi_timeout(multi, &timeoutCurl);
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
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max(espera, 0L)), nullptr);
  }

  {
    std::lock_guard<std::mutex> lock(mutexMulti_);
    multiAtivo_ = nullptr;
    abortar_ = false;
  }
  // A connection is kept only after a whole exchange (libcurl may keep one
  // that failed). Any other is closed here, while this transfer still hears
  // the TLS alerts read on the way out: a server that refused the
  // certificate may have said so just before it hung up, while the request
  // was going out.
  curl_multi_remove_handle(multi, e);
  curl_easy_setopt(e, CURLOPT_SHARE, nullptr);
  if (manter && fim == CURLE_OK) {
    conexao->emUso = nullptr;
    mantidas.Devolver(*destino, std::move(conexao));
  }
  conexao.reset();
  resultadoAtual_ = nullptr;
  conexaoAtual_ = nullptr;

  if (reenvioRecusado_) {
    // The kept connection ended with no reply after the request went out.
    r.reenvioRecusado = true;
    r.requisicaoIniciada = true;
    fim = CURLE_GOT_NOTHING;
  }
  r.codigo = fim;
  if (fim == CURLE_OPERATION_TIMEDOUT) r.tempoEsgotado = true;
  if (fim == CURLE_FILESIZE_EXCEEDED) r.corpoExcedido = true;
  // libcurl refuses a single header line beyond its limit as out of memory.
  if (fim == CURLE_OUT_OF_MEMORY && r.statusRecebido && !r.cabecalhosCompletos)
    r.cabecalhoExcedido = true;
  r.limiteCorpo = limiteCorpo_;
  if (r.corpoExcedido) corpo_.clear();
  curl_easy_getinfo(e, CURLINFO_SSL_VERIFYRESULT, &r.verificacao);
  curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &r.erroSO);
  curl_off_t pronto = 0;
  curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &pronto);
  // On a new connection the request goes out only once it is established
  // (through the proxy's tunnel, past the TLS handshake); the bytes counted
  // before are the proxy's CONNECT. On a kept one, any byte counts.
  long novas = 0;
  curl_easy_getinfo(e, CURLINFO_NUM_CONNECTS, &novas);
  r.requisicaoIniciada = r.requisicaoIniciada || pronto > 0 || (novas == 0 && RequisicaoSaiu());
  if (r.reenvioRecusado)
    r.mensagem = "conexão encerrada pelo servidor sem resposta; a requisição não é reenviada";
  else if (!falhaConfianca_.empty())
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
