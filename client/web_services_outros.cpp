// The services of TWebServices that issuing never calls.
#include "client/web_services.h"

namespace nfe {

namespace {

// Builds the service from the owner on the first call and returns that same object on each later
// one; the unique_ptr field keeps it until the TWebServices is destroyed.
template <class TServico>
TServico& CriarNoPrimeiroUso(std::unique_ptr<TServico>& servico, TVEVuNFe& dono) {
  if (!servico) servico = std::make_unique<TServico>(dono);
  return *servico;
}

}  // namespace

TNFeConsultaCadastro& TWebServices::ConsultaCadastro() {
  return CriarNoPrimeiroUso(FConsultaCadastro, *FVEVuNFe);
}

TAdministrarCSCNFCe& TWebServices::AdministrarCSCNFCe() {
  return CriarNoPrimeiroUso(FAdministrarCSCNFCe, *FVEVuNFe);
}

TDistribuicaoDFe& TWebServices::DistribuicaoDFe() {
  return CriarNoPrimeiroUso(FDistribuicaoDFe, *FVEVuNFe);
}

TNFeEnvioWebService& TWebServices::EnvioWebService() {
  return CriarNoPrimeiroUso(FEnvioWebService, *FVEVuNFe);
}

}  // namespace nfe
