/*
 * Declares the base provider for certificates and hashes. A certificate can be loaded from a PFX
 * file, a URL, PFX data or a serial number; it can be read, listed from a store or cleared, and
 * hashes can be calculated and checked over a stream. The provider owns its certificate details
 * and its certificate list through unique_ptr, keeps a pointer to its TDFeSSL facade, and cannot
 * be copied.
 */
#pragma once
// Base of the certificate and hash providers.
#include <istream>
#include <memory>
#include <string>

#include "security/dados_certificado.h"
#include "security/ssl_types.h"

namespace nfe {

class TDFeSSL;
class TCertContext;

class TDFeSSLCryptClass {
 public:
  explicit TDFeSSLCryptClass(TDFeSSL& aDFeSSL);
  virtual ~TDFeSSLCryptClass();
  // Copying is deleted because the unique_ptr members give each provider sole ownership of its
  // certificate details and list.
  TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
  TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

  // Operating-system certificate handle of the loaded certificate (none here).
  virtual TCertContext* CertContextWinApi();
  virtual std::string CertPFXData();
  virtual void CarregarCertificadoDeArquivoPFX();
  virtual void CarregarCertificadoDeURLPFX();
  virtual void CarregarCertificadoDeDadosPFX();
  virtual void CarregarCertificadoDeNumeroSerie();
  virtual void LerDadosDoCertificado();
  virtual void Clear();
  virtual std::string Versao();
  virtual std::string CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina);
  virtual bool ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash,
                           bool Assinado);
  virtual void DescarregarCertificado();
  virtual std::string SelecionarCertificado();
  virtual void LerCertificadosStore();
  virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);

  void CarregarCertificado();
  void CarregarCertificadoSeNaoLido();
  void CarregarDadosSeNecessario();

  // FpCertificadoLido starts false for every new provider.
  bool CertificadoLido() const { return FpCertificadoLido; }
  std::string CertNumeroSerie();
  std::string CertIssuerName();
  std::string CertCertificadora();
  TDateTime CertDataVenc();
  std::string CertSubjectName();
  std::string CertRazaoSocial();
  std::string CertCNPJ();
  TSSLTipoCertificado CertTipo();
  // Dereferences without a check, so FpDadosCertificado must be set; the same holds for
  // FpListaCertificados below.
  TDadosCertificado& DadosCertificado() { return *FpDadosCertificado; }
  TListaCertificados& ListaCertificados() { return *FpListaCertificados; }

  // Class name shown in the "not supported" texts.
  virtual std::string ClassName() const { return "TDFeSSLCryptClass"; }

 protected:
  std::unique_ptr<TDadosCertificado> FpDadosCertificado;
  std::unique_ptr<TListaCertificados> FpListaCertificados;
  // Pointer to the facade this provider works for.
  TDFeSSL* FpDFeSSL;
  bool FpCertificadoLido = false;
};

}  // namespace nfe
