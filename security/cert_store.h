#pragma once
// Stand-in for the operating system's certificate store and key storage,
// over OpenSSL 3. It offers what the CryptoAPI provider asks of the system:
// PFX import and export, certificate contexts with their private key (in
// software or on a PKCS#11 token), the personal store as a folder, hashing
// and RSA PKCS#1 v1.5 signatures in the byte order CryptoAPI gives them.
//
// The personal store of a location is a folder holding, per certificate,
// "<name>.pem" (the certificate) and either "<name>.key" (its private key,
// PKCS#8 PEM, mode 0600) or "<name>.p11" (lines "uri=pkcs11:..." and
// "module=<PKCS#11 library>" for a key on a token or smart card). Listing
// reads the certificates only, so it needs no password or PIN.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "security/ssl_types.h"
#include "security/ssl_util.h"

namespace nfe {

// Error codes in the form the operating system gives them.
namespace CodigoErroCrypt {
constexpr uint32_t BadSignature = 0x80090006;
constexpr uint32_t BadAlgId = 0x80090008;
constexpr uint32_t KeysetNaoAbre = 0x80090016;
constexpr uint32_t ProvedorNaoEncontrado = 0x80090019;
constexpr uint32_t ChaveCorrompida = 0x8009001A;
constexpr uint32_t NaoEncontrado = 0x80092004;
constexpr uint32_t SenhaInvalida = 0x80070056;
constexpr uint32_t PinErrado = 0x8010006B;
constexpr uint32_t PinBloqueado = 0x8010006C;
constexpr uint32_t Falha = 0x80004005;
}  // namespace CodigoErroCrypt

// The calling thread's last error of the routines below (GetLastError).
uint32_t UltimoErroCrypt();
void DefinirUltimoErroCrypt(uint32_t codigo);

// One certificate and how to reach its private key.
class TCertContext {
 public:
  explicit TCertContext(X509Ptr cert);
  ~TCertContext();
  TCertContext(const TCertContext&) = delete;
  TCertContext& operator=(const TCertContext&) = delete;

  X509* Cert() const { return cert_.get(); }

  void DefinirChave(EvpPkeyPtr chave);                   // key held in memory
  void DefinirArquivoChave(const std::string& arquivo);  // PKCS#8 file, read when needed
  void DefinirChavePkcs11(const std::string& modulo, const std::string& uri);

  bool TemChavePrivada() const;
  bool ChaveEmHardware() const { return !pkcs11Uri_.empty(); }
  bool ChaveExportavel() const { return !ChaveEmHardware() && TemChavePrivada(); }
  void DescricaoDaChave(int& tipo, std::string& provedor, std::string& container) const;
  // The private key (loading it from its file or token on first use); null
  // with UltimoErroCrypt set when it cannot be reached.
  EVP_PKEY* AdquirirChavePrivada();
  // PIN of a token key; empty forgets it. Logs in at once so a wrong PIN is
  // known here; returns 0 or the error code (PinErrado...).
  uint32_t DefinirPIN(std::string_view pin);

 private:
  X509Ptr cert_;
  std::mutex mutex_;
  EvpPkeyPtr chave_;
  std::string arquivoChave_;
  std::string pkcs11Modulo_;
  std::string pkcs11Uri_;
  TBytesSeguros pin_;
  std::string container_;  // the name of an in-memory key's container
};
using TCertContextPtr = std::shared_ptr<TCertContext>;

// The private key (a new reference) of a live context whose key container
// has this name (DescricaoDaChave), with its certificate when asked; null
// when none reaches one.
EvpPkeyPtr ChaveDoContainer(const std::string& container, X509Ptr* certificado = nullptr);

// A set of certificate contexts: a memory store or a system store folder.
class TCertStore {
 public:
  std::vector<TCertContextPtr>& Certificados() { return certificados_; }
  // Folder of a system store; "" for locations that have none here.
  static std::string PastaDaStore(TSSLStoreLocation local, const std::string& nome);
  // Opens a system store read-only; null with UltimoErroCrypt set on failure.
  static std::unique_ptr<TCertStore> AbrirSistema(TSSLStoreLocation local, const std::string& nome);

 private:
  std::vector<TCertContextPtr> certificados_;
};

// PFX (PKCS#12) import and export.
bool PFXIsPFXBlob(std::string_view dados);
bool PFXVerifyPassword(std::string_view dados, std::string_view senha);
// The store gets the certificate that holds the key first (with its key),
// then the other certificates of the file; null with UltimoErroCrypt set.
std::unique_ptr<TCertStore> PFXImportCertStore(std::string_view dados, std::string_view senha);
// PFX of the certificate, its chain and its private key; empty with
// UltimoErroCrypt set when the key cannot be exported.
std::string PFXExportCert(TCertContext& ctx, const std::vector<X509*>& cadeia,
                          std::string_view senha);

// Certificate fields.
std::string NumeroSerieX509(X509* cert);  // most significant byte first, upper-case hex
std::string SubjectNameX509(X509* cert);  // "CN=..., OU=..., O=..., C=BR"
std::string IssuerNameX509(X509* cert);
// A name as OpenSSL prints it: the certificate's order, short field names,
// ", " between parts and " + " inside one, no escaping.
std::string NomeX509NaOrdem(X509_NAME* nome);
TDateTime DataVencX509(X509* cert);      // NotAfter in local time
std::string ThumbPrintX509(X509* cert);  // SHA-1 of the DER, upper-case hex
std::string DERX509(X509* cert);
// The value of the first subject-alternative-name OtherName with this OID,
// as its DER bytes (tag and length included); "" when absent.
std::string OtherNameX509(X509* cert, const char* oid);
X509Ptr X509DeDER(std::string_view der);

// A running digest; the signature comes least significant byte first, as
// CryptoAPI gives it, and the verification takes it in the same order.
class TCryptHash {
  struct Chave {
    explicit Chave() = default;
  };

 public:
  // Fails (UltimoErroCrypt BadAlgId) for a digest the providers do not have.
  static std::unique_ptr<TCryptHash> Criar(TSSLDgst digest);
  explicit TCryptHash(Chave) {}  // only through Criar
  bool Atualizar(std::string_view bytes);
  std::string Valor();  // the digest; ends the hash
  bool Assinar(EVP_PKEY* chave, std::string& assinaturaLE);
  bool Verificar(EVP_PKEY* chavePublica, std::string_view assinaturaLE, bool& valida);

 private:
  EvpMdCtxPtr ctx_;
  const EVP_MD* md_ = nullptr;
  std::string valor_;
  bool finalizado_ = false;
};

}  // namespace nfe
