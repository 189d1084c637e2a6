#include "client/web_services.h"

#include "platform/exceptions.h"

namespace nfe {

namespace {
[[noreturn]] void ServicoIndisponivel(const std::string& servico) {
  throw EVEVuNFeException("Serviço " + servico + " não disponível");
}
}  // namespace

TWebServices::TWebServices(TVEVuNFe& AOwner)
    : FVEVuNFe(&AOwner), FStatusServico(std::make_unique<TNFeStatusServico>(AOwner)) {}

bool TWebServices::Envia(const std::string&, bool, bool) { ServicoIndisponivel("NFeAutorizacao"); }

bool TWebServices::Consulta(const std::string&, bool) {
  ServicoIndisponivel("NFeConsultaProtocolo");
}

void TWebServices::Inutiliza(const std::string&, const std::string&, int, int, int, int, int) {
  ServicoIndisponivel("NFeInutilizacao");
}

}  // namespace nfe
