#include "client/web_services.h"

#include "client/vevu_nfe.h"
#include "platform/exceptions.h"

namespace nfe {

namespace {
[[noreturn]] void ServicoIndisponivel(const std::string& servico) {
  throw EVEVuNFeException("Serviço " + servico + " não disponível");
}
}  // namespace

TWebServices::TWebServices(TVEVuNFe& AOwner)
    : FVEVuNFe(&AOwner),
      FStatusServico(std::make_unique<TNFeStatusServico>(AOwner)),
      FEnviar(std::make_unique<TNFeRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRetorno(std::make_unique<TNFeRetRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRecibo(std::make_unique<TNFeRecibo>(AOwner, AOwner.NotasFiscais())) {}

void TWebServices::LimparEnvio() {
  FEnviar->Clear();
  FRetorno->Clear();
}

bool TWebServices::Envia(int64_t ALote, bool ASincrono, bool AZipado) {
  return Envia(std::to_string(ALote), ASincrono, AZipado);
}

bool TWebServices::Envia(const std::string& ALote, bool ASincrono, bool AZipado) {
  LimparEnvio();
  FEnviar->Lote(ALote);
  FEnviar->Sincrono(ASincrono);
  FEnviar->Zipado(AZipado);
  // A handled refusal is still no batch sent: it never reads as success.
  if (!FEnviar->Executar()) {
    FVEVuNFe->GerarException(FEnviar->Msg());
    return false;
  }
  // A synchronous request may still be answered with a receipt (103): the
  // authority may yet authorise it, so its result is asked for like any
  // other batch's, never sent again.
  if (ASincrono && !(FEnviar->cStat() == 103 && !FEnviar->Recibo().empty())) return true;

  FRetorno->Recibo(FEnviar->Recibo());
  if (!FRetorno->Executar()) {
    FVEVuNFe->GerarException(FRetorno->Msg());
    return false;
  }
  return true;
}

bool TWebServices::Consulta(const std::string&, bool) {
  ServicoIndisponivel("NFeConsultaProtocolo");
}

void TWebServices::Inutiliza(const std::string&, const std::string&, int, int, int, int, int) {
  ServicoIndisponivel("NFeInutilizacao");
}

}  // namespace nfe
