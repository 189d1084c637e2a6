#pragma once
// The certificate and hash provider of the system's certificate store and
// key storage (the CryptoAPI provider), over the OpenSSL stand-in.
#include <memory>
#include <string>

#include "security/cert_store.h"
#include "security/ssl_crypt_class.h"

namespace nfe {

class TDFeWinCrypt : public TDFeSSLCryptClass {
 public:
  explicit TDFeWinCrypt(TDFeSSL& aDFeSSL);
  ~TDFeWinCrypt() override;

  TCertContext* CertContextWinApi() override;
  std::string CertPFXData() override;
  void CarregarCertificadoDeDadosPFX() override;
  void CarregarCertificadoDeNumeroSerie() override;
  void LerDadosDoCertificado() override;
  std::string Versao() override;
  std::string CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina) override;
  bool ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash,
                   bool Assinado) override;
  void DescarregarCertificado() override;
  std::string SelecionarCertificado() override;
  void LerCertificadosStore() override;
  bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;
  std::string ClassName() const override { return "TDFeWinCrypt"; }

  TCertContext* Certificado() const { return FpCertContext.get(); }
  void AbrirStore();
  void PreencherDadosCertificado(TDadosCertificado& dados, TCertContext& ctx, bool comTipo);

 private:
  TCertContextPtr FpCertContext;
  std::unique_ptr<TCertStore> FpStore;
  TBytesSeguros FpPFXData;
};

// Routines of the provider, shared with the other providers and signers.
std::string DescricaoErroProvedor(uint32_t codigo = 0);
std::string NumeroSerieDoCertificado(TCertContext* ctx);
std::string ThumbPrintDoCertificado(TCertContext* ctx);
std::string SubjectNameDoCertificado(TCertContext* ctx);
std::string IssuerNameDoCertificado(TCertContext* ctx);
TDateTime DataVencDoCertificado(TCertContext* ctx);
bool ChaveEmHardware(TCertContext* ctx);
std::string CNPJDoCertificado(TCertContext* ctx);
// The company's CNPJ from the 2.16.76.1.3.3 other name, else the person's CPF
// from characters 9 to 19 of the 2.16.76.1.3.1 one.
std::string CNPJDoX509(X509* cert);
// Where the key lives: provider type 1 (software key, RSA full) or 0 (token),
// the provider's name and the key's container (its file or PKCS#11 address).
void InfoDoProvedorDaChave(TCertContext* ctx, int& tipo, std::string& provedor,
                           std::string& container);
std::string DERBase64DoCertificado(TCertContext* ctx);
void ImportarPFX(const std::string& dadosPFX, const std::string& senha,
                 std::unique_ptr<TCertStore>& store, TCertContextPtr& ctx);
std::string ExportarPFX(TCertContext* ctx, const std::string& senha, TCertStore* store);
void DefinirPIN(TCertContext* ctx, const std::string& pin, bool levantarOutrosErros);

}  // namespace nfe
