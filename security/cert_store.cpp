/*
 * Implements certificate contexts, the store folders, PFX import and export, readers for
 * certificate fields, and digests with RSA signatures, all over OpenSSL. Each TCertContext made
 * from a store folder or a PFX registers itself in a process-wide map under a generated container
 * name. Its private key is attached as an in-memory key, a PEM file path, or a PKCS#11 module and
 * URI, and AdquirirChavePrivada loads it on first use. Failing routines record a per-thread code
 * through Falhar, and UltimoErroCrypt reads that code back. A TCryptHash comes only from Criar,
 * takes data through Atualizar, and is sealed by the first Valor, which both Assinar and Verificar
 * call.
 */
#include "security/cert_store.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/date_time.h"
#include "platform/encoding.h"
#include "platform/text.h"
#include "security/openssl_init.h"
#include "security/pkcs11_chave.h"

namespace nfe {

namespace {
// This is per thread, so a failure on one thread never replaces the code another thread is about
// to read; 0 means nothing has been recorded on this thread.
thread_local uint32_t ultimoErro = 0;

// Drops OpenSSL's queued errors so they do not show up in later calls, and returns the code so
// callers can write return Falhar(x).
uint32_t Falhar(uint32_t codigo) {
  ERR_clear_error();
  ultimoErro = codigo;
  return codigo;
}

// A missing or unreadable file gives an empty string rather than an exception.
// AdquirirChavePrivada treats that as a keyset failure, and AbrirSistema skips the file because it
// parses as no certificate.
std::string LerArquivoTodo(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Most specific part first, ", " between parts, UTF-8 kept as it is.
std::string NomeX509(X509_NAME* nome,
                     unsigned long flags = XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN |
                                           ASN1_STRFLGS_UTF8_CONVERT | ASN1_STRFLGS_ESC_CTRL) {
  // The default flags include XN_FLAG_DN_REV, so a subject stored as C=BR, O=X, CN=Y prints as
  // CN=Y, O=X, C=BR. A null name or a print error gives an empty string.
  if (!nome) return {};
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (X509_NAME_print_ex(bio.get(), nome, 0, flags) < 0) return {};
  char* dados = nullptr;
  // The memory BIO is not NUL-terminated, so the string is built from the length that
  // BIO_get_mem_data reports.
  long n = BIO_get_mem_data(bio.get(), &dados);
  return std::string(dados, static_cast<size_t>(n));
}
}  // namespace

uint32_t UltimoErroCrypt() { return ultimoErro; }
void DefinirUltimoErroCrypt(uint32_t codigo) { ultimoErro = codigo; }

// --- TCertContext -----------------------------------------------------------

// Every live context by the key container name it answers to, so that a
// key can be reached by that name as a cryptographic provider would.
std::mutex travaContainers;
// Being a function-local static, the map exists before any TCertContext is built, whatever the
// static initialisation order; each shown access holds travaContainers.
std::map<TCertContext*, std::string>& Containers() {
  static std::map<TCertContext*, std::string> c;
  return c;
}

// The counter is atomic because contexts are built on any thread. Each context gets a distinct
// name (mem:1, mem:2, ...), which DescricaoDaChave reports when the context has neither a key file
// nor a token URI.
TCertContext::TCertContext(X509Ptr cert) : cert_(std::move(cert)) {
  static std::atomic<uint64_t> sequencia{0};
  container_ = "mem:" + std::to_string(++sequencia);
  std::lock_guard<std::mutex> lock(travaContainers);
  Containers()[this] = container_;
}

// The entry is removed under the same lock that ChaveDoContainer holds, so its walk cannot pick up
// this context once the members start to be destroyed.
TCertContext::~TCertContext() {
  std::lock_guard<std::mutex> lock(travaContainers);
  Containers().erase(this);
}

// Matches on the name DescricaoDaChave gives now, not the registered name, so a key file path or a
// PKCS#11 URI also finds its context. The first match in map (pointer) order whose key loads is
// returned, with its reference raised so the key outlives the context.
EvpPkeyPtr ChaveDoContainer(const std::string& container, X509Ptr* certificado) {
  std::lock_guard<std::mutex> lock(travaContainers);
  for (const auto& [ctx, nome] : Containers()) {
    int tipo = 0;
    std::string provedor, atual;
    ctx->DescricaoDaChave(tipo, provedor, atual);
    if (atual != container) continue;
    EVP_PKEY* chave = ctx->AdquirirChavePrivada();
    // A context whose key does not load is skipped, and the search goes on; AdquirirChavePrivada
    // has already recorded that failure.
    if (!chave || EVP_PKEY_up_ref(chave) != 1) continue;
    // The certificate is handed over only when its reference could be raised, so the caller's
    // X509Ptr owns a reference of its own.
    if (certificado && X509_up_ref(ctx->Cert()) == 1) certificado->reset(ctx->Cert());
    return EvpPkeyPtr(chave);
  }
  return nullptr;
}

void TCertContext::DefinirChave(EvpPkeyPtr chave) {
  std::lock_guard<std::mutex> lock(mutex_);
  chave_ = std::move(chave);
}

void TCertContext::DefinirArquivoChave(const std::string& arquivo) {
  std::lock_guard<std::mutex> lock(mutex_);
  arquivoChave_ = arquivo;
}

void TCertContext::DefinirChavePkcs11(const std::string& modulo, const std::string& uri) {
  std::lock_guard<std::mutex> lock(mutex_);
  pkcs11Modulo_ = modulo;
  pkcs11Uri_ = uri;
}

// True as soon as any way to the key is set, without loading it. A key file that later fails to
// parse still counts.
bool TCertContext::TemChavePrivada() const {
  return chave_ || !arquivoChave_.empty() || !pkcs11Uri_.empty();
}

// tipo is 0 for a token key and 1 for a software key. container is the token URI, else the key
// file path, else the generated mem: name.
void TCertContext::DescricaoDaChave(int& tipo, std::string& provedor,
                                    std::string& container) const {
  if (!pkcs11Uri_.empty()) {
    tipo = 0;
    provedor = "PKCS#11 " + pkcs11Modulo_;
    container = pkcs11Uri_;
  } else {
    tipo = 1;
    provedor = "OpenSSL";
    container = arquivoChave_.empty() ? container_ : arquivoChave_;
  }
}

// Tried in order: the key already in memory, then the token, then the key file. A loaded key is
// cached in chave_, so it is read once, while failures are not cached and each call tries again.
// The pointer returned stays owned by the context.
EVP_PKEY* TCertContext::AdquirirChavePrivada() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (chave_) return chave_.get();
  if (!pkcs11Uri_.empty()) {
    uint32_t erro = 0;
    chave_ = CarregarChavePkcs11(pkcs11Modulo_, pkcs11Uri_, pin_.str(), erro);
    if (!chave_) Falhar(erro);
    return chave_.get();
  }
  if (arquivoChave_.empty()) {
    Falhar(CodigoErroCrypt::KeysetNaoAbre);
    return nullptr;
  }
  TBytesSeguros pem(LerArquivoTodo(arquivoChave_));
  if (pem.empty()) {
    Falhar(CodigoErroCrypt::KeysetNaoAbre);
    return nullptr;
  }
  BioPtr bio(BIO_new_mem_buf(pem.str().data(), static_cast<int>(pem.str().size())));
  chave_.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!chave_) {
    Falhar(CodigoErroCrypt::ChaveCorrompida);
    return nullptr;
  }
  // A key that parses but does not match the certificate's public key is dropped and reported as
  // ChaveCorrompida, so a wrong .key beside a .pem is not returned.
  if (X509_check_private_key(cert_.get(), chave_.get()) != 1) {
    chave_.reset();
    Falhar(CodigoErroCrypt::ChaveCorrompida);
  }
  return chave_.get();
}

// Only token keys take a PIN: for any other context this returns 0 and stores nothing. For a token
// it always drops the cached key, so the next use logs in with the new PIN. An empty PIN stops
// there and returns 0. A failed login calls Limpar on the stored PIN and returns the recorded
// code.
uint32_t TCertContext::DefinirPIN(std::string_view pin) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pkcs11Uri_.empty()) return 0;
  pin_ = TBytesSeguros(std::string(pin));
  chave_.reset();
  if (pin.empty()) return 0;
  uint32_t erro = 0;
  chave_ = CarregarChavePkcs11(pkcs11Modulo_, pkcs11Uri_, pin_.str(), erro);
  if (!chave_) {
    pin_.Limpar();
    return Falhar(erro);
  }
  return 0;
}

// --- TCertStore -------------------------------------------------------------

std::string TCertStore::PastaDaStore(TSSLStoreLocation local, const std::string& nome) {
  // Worked example: with HOME=/home/u, no XDG_DATA_HOME and store "My" under slCurrentUser, the
  // result is /home/u/.local/share/nfce/certificados/my. Other locations, or a current user with
  // no HOME, give "".
  std::string base;
  if (local == TSSLStoreLocation::slLocalMachine) {
    const char* maquina = std::getenv("NFCE_CERTIFICADOS_MAQUINA");
    base = (maquina && *maquina) ? maquina : "/var/lib/nfce/certificados";
  } else if (local == TSSLStoreLocation::slCurrentUser) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) {
      base = std::string(xdg) + "/nfce/certificados";
    } else {
      const char* home = std::getenv("HOME");
      if (!home || !*home) return {};
      base = std::string(home) + "/.local/share/nfce/certificados";
    }
  } else {
    return {};
  }
  // Store names are matched without regard to case ("My", "MY").
  return base + "/" + LowerCase(nome);
}

std::unique_ptr<TCertStore> TCertStore::AbrirSistema(TSSLStoreLocation local,
                                                     const std::string& nome) {
  GarantirOpenSSLInicializado();
  namespace fs = std::filesystem;
  std::string pasta = PastaDaStore(local, nome);
  // The name becomes a path component under the base folder, so a blank name, or one with a slash
  // or "..", is refused as NaoEncontrado.
  if (pasta.empty() || Trim(nome).empty() || nome.find('/') != std::string::npos ||
      nome.find("..") != std::string::npos) {
    Falhar(CodigoErroCrypt::NaoEncontrado);
    return nullptr;
  }
  auto store = std::make_unique<TCertStore>();
  std::error_code ec;
  if (!fs::exists(pasta, ec)) return store;  // a store nobody installed into yet is empty
  // A path that exists but is not a directory is reported as not found rather than as an empty
  // store.
  if (!fs::is_directory(pasta, ec)) {
    Falhar(CodigoErroCrypt::NaoEncontrado);
    return nullptr;
  }
  std::vector<fs::path> pems;
  for (const auto& ent : fs::directory_iterator(pasta, ec))
    if (ent.path().extension() == ".pem") pems.push_back(ent.path());
  // Only .pem files are read, sorted by path, so the store lists certificates in the same order on
  // every open, whatever order the directory gives.
  std::sort(pems.begin(), pems.end());
  for (const auto& p : pems) {
    std::string pem = LerArquivoTodo(p);
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    // A .pem that holds no readable certificate is skipped and its OpenSSL error is dropped, so
    // one bad file does not make the whole store fail.
    if (!cert) {
      ERR_clear_error();
      continue;
    }
    auto ctx = std::make_shared<TCertContext>(std::move(cert));
    // The key is looked up beside the certificate under the same stem: a.pem pairs with a.key or,
    // failing that, a.p11. A .key wins when both exist.
    fs::path chave = p, p11 = p;
    chave.replace_extension(".key");
    p11.replace_extension(".p11");
    if (fs::exists(chave, ec)) {
      ctx->DefinirArquivoChave(chave.string());
    } else if (fs::exists(p11, ec)) {
      // Lines are trimmed and other lines are ignored. A later uri= or module= line overrides an
      // earlier one, and both must be present, or the certificate is listed without a key.
      std::istringstream linhas(LerArquivoTodo(p11));
      std::string linha, uri, modulo;
      while (std::getline(linhas, linha)) {
        linha = Trim(linha);
        if (linha.rfind("uri=", 0) == 0) uri = linha.substr(4);
        if (linha.rfind("module=", 0) == 0) modulo = linha.substr(7);
      }
      if (!uri.empty() && !modulo.empty()) ctx->DefinirChavePkcs11(modulo, uri);
    }
    store->Certificados().push_back(std::move(ctx));
  }
  return store;
}

// --- PFX --------------------------------------------------------------------

namespace {
// Parses DER PKCS#12 and clears the error queue either way; null means the bytes are not a PFX.
Pkcs12Ptr LerPkcs12(std::string_view dados) {
  GarantirOpenSSLInicializado();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(dados.data());
  Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(dados.size())));
  ERR_clear_error();
  return p12;
}

// An empty password may have been written either as no password or as an
// empty one; both forms are tried, as the system does.
const char* SenhaQueConfere(PKCS12* p12, const std::string& senha) {
  // Returns what PKCS12_parse should get: the given password when the MAC checks with it, or null
  // when only the no-password form checks. When neither checks, it returns the pointer value 1 as
  // a marker, which the callers here compare against and do not read through.
  if (PKCS12_verify_mac(p12, senha.c_str(), static_cast<int>(senha.size()))) return senha.c_str();
  if (senha.empty() && PKCS12_verify_mac(p12, nullptr, 0)) return nullptr;
  return reinterpret_cast<const char*>(1);  // marker: wrong
}
}  // namespace

// Only checks that the bytes parse as PKCS#12; no password is tried.
bool PFXIsPFXBlob(std::string_view dados) { return LerPkcs12(dados) != nullptr; }

bool PFXVerifyPassword(std::string_view dados, std::string_view senha) {
  Pkcs12Ptr p12 = LerPkcs12(dados);
  if (!p12) return false;
  TBytesSeguros s{std::string(senha)};
  bool ok = SenhaQueConfere(p12.get(), s.str()) != reinterpret_cast<const char*>(1);
  ERR_clear_error();
  return ok;
}

// The MAC is checked before parsing, so a wrong password is reported as SenhaInvalida rather than
// the general Falha.
std::unique_ptr<TCertStore> PFXImportCertStore(std::string_view dados, std::string_view senha) {
  Pkcs12Ptr p12 = LerPkcs12(dados);
  if (!p12) {
    Falhar(CodigoErroCrypt::Falha);
    return nullptr;
  }
  TBytesSeguros s{std::string(senha)};
  const char* pass = SenhaQueConfere(p12.get(), s.str());
  if (pass == reinterpret_cast<const char*>(1)) {
    Falhar(CodigoErroCrypt::SenhaInvalida);
    return nullptr;
  }
  EVP_PKEY* pkey = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* ca = nullptr;
  // PKCS12_parse hands back new objects, and each is wrapped at once so every return path below
  // frees what it does not pass on.
  if (!PKCS12_parse(p12.get(), pass, &pkey, &cert, &ca)) {
    Falhar(CodigoErroCrypt::Falha);
    return nullptr;
  }
  EvpPkeyPtr chave(pkey);
  X509Ptr certPtr(cert);
  X509StackPtr cadeia(ca);
  auto store = std::make_unique<TCertStore>();
  // If the file yields no certificate for the key, cert is null: only the chain certificates are
  // stored, and the key is freed with chave.
  if (certPtr) {
    auto ctx = std::make_shared<TCertContext>(std::move(certPtr));
    if (chave) ctx->DefinirChave(std::move(chave));
    store->Certificados().push_back(std::move(ctx));
  }
  // Certificates are shifted off the front, so their order in the store follows the stack's, and
  // each one's ownership passes to its new context.
  while (cadeia && sk_X509_num(cadeia.get()) > 0) {
    X509Ptr outro(sk_X509_shift(cadeia.get()));
    store->Certificados().push_back(std::make_shared<TCertContext>(std::move(outro)));
  }
  ERR_clear_error();
  return store;
}

std::string PFXExportCert(TCertContext& ctx, const std::vector<X509*>& cadeia,
                          std::string_view senha) {
  // Token keys and contexts with no key are refused here as KeysetNaoAbre, before any attempt to
  // load the key.
  if (!ctx.ChaveExportavel()) {
    Falhar(CodigoErroCrypt::KeysetNaoAbre);
    return {};
  }
  EVP_PKEY* chave = ctx.AdquirirChavePrivada();
  // AdquirirChavePrivada has already recorded why the key could not be reached.
  if (!chave) return {};
  X509StackPtr ca(sk_X509_new_null());
  for (X509* c : cadeia) {
    // A certificate is pushed only after its reference is raised, so the stack holds references of
    // its own; one that cannot be raised is left out.
    if (X509_up_ref(c) != 1) continue;
    sk_X509_push(ca.get(), c);
  }
  TBytesSeguros s{std::string(senha)};
  Pkcs12Ptr p12(
      PKCS12_create(s.str().c_str(), nullptr, chave, ctx.Cert(), ca.get(), 0, 0, 0, 0, 0));
  if (!p12) {
    Falhar(CodigoErroCrypt::Falha);
    return {};
  }
  std::string out = DerDe([&](unsigned char** der) { return i2d_PKCS12(p12.get(), der); });
  // An empty encoding is recorded as a failure, and the empty string is returned as it is.
  if (out.empty()) Falhar(CodigoErroCrypt::Falha);
  return out;
}

// --- fields -----------------------------------------------------------------

std::string NumeroSerieX509(X509* cert) {
  // The serial's content bytes are taken as stored, most significant first; for example, the
  // serial 0x01A2 gives 01A2.
  if (!cert) return {};
  const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
  return BytesParaHex(std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(serial)),
                                       static_cast<size_t>(ASN1_STRING_length(serial))));
}

std::string NomeX509NaOrdem(X509_NAME* nome) {
  // The same printer without XN_FLAG_DN_REV and without control-character escaping, so the parts
  // keep the certificate's order.
  return NomeX509(nome, XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_FN_SN | ASN1_STRFLGS_UTF8_CONVERT);
}

std::string SubjectNameX509(X509* cert) {
  return cert ? NomeX509(X509_get_subject_name(cert)) : "";
}
std::string IssuerNameX509(X509* cert) { return cert ? NomeX509(X509_get_issuer_name(cert)) : ""; }

TDateTime DataVencX509(X509* cert) {
  // 0 is returned when the certificate is null or its NotAfter cannot be converted.
  if (!cert) return 0;
  struct tm t {};
  if (ASN1_TIME_to_tm(X509_get0_notAfter(cert), &t) != 1) return 0;
  // ASN1_TIME_to_tm fills a UTC broken-down time, so timegm, not mktime, turns it into Unix
  // seconds before the conversion to local time.
  return DataHoraLocalDeUnix(static_cast<int64_t>(timegm(&t)));
}

std::string ThumbPrintX509(X509* cert) {
  if (!cert) return {};
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // A SHA-1 digest is 20 bytes, so the thumbprint is 40 hex characters.
  if (!X509_digest(cert, EVP_sha1(), md, &n)) return {};
  return BytesParaHex(std::string_view(reinterpret_cast<char*>(md), n));
}

std::string DERX509(X509* cert) {
  if (!cert) return {};
  return DerDe([&](unsigned char** der) { return i2d_X509(cert, der); });
}

// Parses one DER certificate; any bytes after it are ignored, and the error queue is cleared
// either way.
X509Ptr X509DeDER(std::string_view der) {
  GarantirOpenSSLInicializado();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  ERR_clear_error();
  return cert;
}

std::string OtherNameX509(X509* cert, const char* oid) {
  if (!cert) return {};
  // Decodes the subjectAltName extension into a new GENERAL_NAMES list owned by nomes. A
  // certificate without that extension gives null, and so "".
  GeneralNamesPtr nomes(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
  if (!nomes) return {};
  // With no_name set to 1, OBJ_txt2obj takes only the dotted-number form, so oid must be numeric,
  // such as 1.2.3.4.
  const Asn1ObjectPtr alvo(OBJ_txt2obj(oid, 1));
  for (int i = 0; i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
    GENERAL_NAME* gn = sk_GENERAL_NAME_value(nomes.get(), i);
    if (gn->type != GEN_OTHERNAME) continue;
    if (OBJ_cmp(gn->d.otherName->type_id, alvo.get()) != 0) continue;
    // The whole ASN1_TYPE is encoded, so the value comes back with its own tag and length.
    return DerDe([&](unsigned char** der) { return i2d_ASN1_TYPE(gn->d.otherName->value, der); });
  }
  return {};
}

// --- TCryptHash -------------------------------------------------------------

std::unique_ptr<TCryptHash> TCryptHash::Criar(TSSLDgst digest) {
  GarantirOpenSSLInicializado();
  const char* nome = nullptr;
  // dgstSHA and dgstSHA1 both map to SHA1. A name the loaded providers do not offer fails in
  // EVP_MD_fetch and ends as BadAlgId.
  switch (digest) {
    case TSSLDgst::dgstMD2:
      nome = "MD2";
      break;
    case TSSLDgst::dgstMD4:
      nome = "MD4";
      break;
    case TSSLDgst::dgstMD5:
      nome = "MD5";
      break;
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1:
      nome = "SHA1";
      break;
    case TSSLDgst::dgstSHA256:
      nome = "SHA256";
      break;
    case TSSLDgst::dgstSHA512:
      nome = "SHA512";
      break;
    case TSSLDgst::dgstRMD160:
      nome = "RIPEMD160";
      break;
  }
  // Fetched digests are cached per name; fetching per call costs more than
  // hashing an invoice.
  static std::mutex m;
  static std::map<std::string, EvpMdPtr> cache;
  const EVP_MD* md = nullptr;
  {
    std::lock_guard<std::mutex> lock(m);
    auto it = cache.find(nome);
    if (it == cache.end()) {
      EvpMdPtr f(EVP_MD_fetch(nullptr, nome, nullptr));
      // Only successful fetches are cached, so a missing digest is fetched again on each call.
      // Cached EVP_MD objects live for the process and are shared by all hashes.
      if (f) it = cache.emplace(nome, std::move(f)).first;
    }
    if (it != cache.end()) md = it->second.get();
  }
  if (!md) {
    Falhar(CodigoErroCrypt::BadAlgId);
    return nullptr;
  }
  // Chave is private, so only Criar can name it, and so only Criar can build a TCryptHash.
  auto h = std::make_unique<TCryptHash>(TCryptHash::Chave{});
  h->md_ = md;
  h->ctx_.reset(EVP_MD_CTX_new());
  // A failed context set-up discards h, so the caller never gets a hash that cannot take data.
  if (!h->ctx_ || EVP_DigestInit_ex(h->ctx_.get(), md, nullptr) != 1) {
    Falhar(CodigoErroCrypt::BadAlgId);
    return nullptr;
  }
  return h;
}

bool TCryptHash::Atualizar(std::string_view bytes) {
  // Once Valor has finalised the context, no more data is accepted; the comma expression records
  // Falha and yields false.
  if (finalizado_) return Falhar(CodigoErroCrypt::Falha), false;
  if (EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) != 1)
    return Falhar(CodigoErroCrypt::Falha), false;
  return true;
}

std::string TCryptHash::Valor() {
  // The first call finalises and caches the digest, and later calls return the same bytes. That is
  // what lets Assinar and Verificar call it after the caller already has.
  if (!finalizado_) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_.get(), md, &n);
    valor_.assign(reinterpret_cast<char*>(md), n);
    finalizado_ = true;
  }
  return valor_;
}

// Signs the finished digest with RSA PKCS#1 v1.5. Setting the signature digest to md_ makes
// OpenSSL wrap dig in that digest's DigestInfo before padding. The first EVP_PKEY_sign call only
// asks for the size; the second writes the signature.
bool TCryptHash::Assinar(EVP_PKEY* chave, std::string& assinaturaLE) {
  std::string dig = Valor();
  EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new(chave, nullptr));
  size_t n = 0;
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_CTX_set_signature_md(ctx.get(), md_) != 1 ||
      EVP_PKEY_sign(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(dig.data()),
                    dig.size()) != 1) {
    return Falhar(CodigoErroCrypt::Falha), false;
  }
  std::string sig(n, '\0');
  if (EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n,
                    reinterpret_cast<const unsigned char*>(dig.data()), dig.size()) != 1) {
    return Falhar(CodigoErroCrypt::Falha), false;
  }
  // The second call can report fewer bytes than the estimate, so the buffer is cut to that length
  // before it is reversed; bytes 01 02 03 come out as 03 02 01.
  sig.resize(n);
  // The signature keeps the key's full length: leading zero bytes of the
  // big-endian value are part of it.
  assinaturaLE.assign(sig.rbegin(), sig.rend());
  return true;
}

// Reverses the least-significant-first signature into OpenSSL's order and checks it against this
// hash's digest. It returns false only when the check cannot be set up. A signature that does not
// verify still returns true, with valida false and its OpenSSL errors dropped.
bool TCryptHash::Verificar(EVP_PKEY* chavePublica, std::string_view assinaturaLE, bool& valida) {
  std::string dig = Valor();
  std::string sig(assinaturaLE.rbegin(), assinaturaLE.rend());
  EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new(chavePublica, nullptr));
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_CTX_set_signature_md(ctx.get(), md_) != 1) {
    return Falhar(CodigoErroCrypt::Falha), false;
  }
  int r = EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                          reinterpret_cast<const unsigned char*>(dig.data()), dig.size());
  ERR_clear_error();
  valida = r == 1;
  return true;
}

}  // namespace nfe
