#pragma once
// The certificate and hash provider over OpenSSL alone: the merchant's
// certificate from PFX bytes, digests by OpenSSL's names, RSA signatures.
// It has no certificate store.
#include <memory>
#include <string>

#include "security/cert_store.h"
#include "security/ssl_crypt_class.h"
#include "security/ssl_util.h"

namespace nfe {

class TDFeOpenSSL : public TDFeSSLCryptClass {
 public:
  explicit TDFeOpenSSL(TDFeSSL& aDFeSSL);
  ~TDFeOpenSSL() override;

  TCertContext* CertContextWinApi() override;
  void CarregarCertificadoDeDadosPFX() override;
  void Clear() override;
  std::string Versao() override;
  std::string CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina) override;
  bool ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash,
                   bool Assinado) override;
  void DescarregarCertificado() override;
  bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;
  std::string ClassName() const override { return "TDFeOpenSSL"; }

  X509* Certificado() const { return FCert.get(); }
  // The linked library's own version text ("OpenSSL 3.0.x ...").
  std::string OpenSSLVersion();
  bool OpenSSLOldVersion();

 private:
  bool CarregarPFXOpenSSL(const std::string& dados);
  void PreencherDadosX509(X509* cert);
  void AlimentarDigest(EVP_MD_CTX* ctx, std::istream& AStream, TSSLDgst Digest);

  std::unique_ptr<TCertStore> FStoreWinApi;
  TCertContextPtr FCertContextWinApi;
  EvpPkeyPtr FPrivKey;
  X509Ptr FCert;
  std::string FVersion;
  bool FOldVersion = false;
};

// The name OpenSSL knows a digest by ("sha1").
std::string NomeDigestOpenSSL(TSSLDgst d);
// The library's version as "01.01.01.xxx" from its number (or the second word
// of its text when the number is 0), and whether that is below 1.1.0.
std::string VersaoOpenSSLDoNumero(unsigned long numero, const std::string& texto);
bool VersaoOpenSSLAntiga(const std::string& versao);

}  // namespace nfe
