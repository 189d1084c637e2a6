#pragma once
// The certificate objects the CAPICOM provider drives (a certificate with
// its private key, its extensions and a store of certificates), over the
// certificate store of this program.
#include <memory>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "security/cert_store.h"
#include "security/ssl_types.h"

namespace nfe {

class IPrivateKey {
 public:
  explicit IPrivateKey(TCertContextPtr ctx) : ctx_(std::move(ctx)) {}
  bool IsHardwareDevice() const { return ctx_->ChaveEmHardware(); }
  int ProviderType() const;
  std::string ProviderName() const;
  std::string ContainerName() const;

 private:
  TCertContextPtr ctx_;
};

class IExtension {
 public:
  explicit IExtension(X509_EXTENSION* ext) : ext_(ext) {}
  // The extension's data as text; in the multi-line form an other name is a
  // line "<OID>=<its bytes in hexadecimal, separated by blanks>".
  std::string Format(bool multiLinha) const;

 private:
  X509_EXTENSION* ext_;  // belongs to the certificate
};

class ICertificate2 {
 public:
  ICertificate2() = default;
  explicit ICertificate2(TCertContextPtr ctx) : ctx_(std::move(ctx)) {}

  // Loads the certificate holding the key from a PFX file; raises
  // EOleException when it cannot.
  void Load(const std::string& arquivo, const std::string& senha, int keyStorageFlag,
            int keyLocation);
  // The same, from the PFX bytes themselves.
  void LoadFromPFX(const std::string& dadosPFX, const std::string& senha);

  std::string SerialNumber() const;
  std::string SubjectName() const;
  std::string IssuerName() const;
  TDateTime ValidToDate() const;
  IPrivateKey PrivateKey() const;
  std::vector<IExtension> Extensions() const;
  const TCertContextPtr& Contexto() const { return ctx_; }

 private:
  void Exigir() const;
  std::unique_ptr<TCertStore> store_;  // the PFX's certificates, when loaded from one
  TCertContextPtr ctx_;
};
using ICertificate2Ptr = std::shared_ptr<ICertificate2>;

class TCapicomStore {
 public:
  // Location 0 is a new memory store named `nome`; 1 and 2 the system store
  // of that name. Raises EOleException when it cannot be opened.
  void Open(int location, const std::string& nome, int modo);
  std::vector<ICertificate2Ptr>& Certificates() { return certificados_; }
  // The certificates the user picks (one at most without multiplos); none
  // when cancelled.
  std::vector<ICertificate2Ptr> Select(const std::string& titulo, const std::string& texto,
                                       bool multiplos);
  void Add(const ICertificate2Ptr& c) { certificados_.push_back(c); }
  void Close() { certificados_.clear(); }

 private:
  std::vector<ICertificate2Ptr> certificados_;
};

}  // namespace nfe
