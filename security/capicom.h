#pragma once
// The CAPICOM provider: the system-store provider with a second, CAPICOM
// form of the loaded certificate, from which the certificate's data are read
// and which the MSXML signer with CAPICOM signs with.
#include <memory>
#include <string>

#include "security/capicom_objects.h"
#include "security/win_crypt.h"

namespace nfe {

class TDFeCapicom : public TDFeWinCrypt {
 public:
  explicit TDFeCapicom(TDFeSSL& aDFeSSL);
  ~TDFeCapicom() override;

  void CarregarCertificadoDeDadosPFX() override;
  void CarregarCertificadoDeNumeroSerie() override;
  void LerDadosDoCertificado() override;
  void DescarregarCertificado() override;
  std::string SelecionarCertificado() override;
  std::string ClassName() const override { return "TDFeCapicom"; }

  ICertificate2* Certificado() const { return FCertificado.get(); }
  TCapicomStore* Store() const { return FCertStoreMem.get(); }

 private:
  std::string CNPJDasExtensoesCapicom();

  ICertificate2Ptr FCertificado;
  std::unique_ptr<TCapicomStore> FCertStoreMem;
};

}  // namespace nfe
