#include "client/web_services.h"

#include "client/vevu_nfe.h"
#include "model/fiscal_text.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace nfe {

namespace {
[[noreturn]] void ServicoIndisponivel(const std::string& servico) {
  throw EVEVuNFeException("Serviço " + servico + " não disponível");
}
}  // namespace

TWebServices::TWebServices(TVEVuNFe& AOwner)
    : FVEVuNFe(&AOwner),
      FStatusServico(std::make_unique<TNFeStatusServico>(AOwner)),
      FConsulta(std::make_unique<TNFeConsulta>(AOwner, AOwner.NotasFiscais())),
      FInutilizacao(std::make_unique<TNFeInutilizacao>(AOwner)),
      FEnvEvento(std::make_unique<TNFeEnvEvento>(AOwner, AOwner.EventoNFe())) {}

bool TWebServices::Envia(const std::string&, bool, bool) { ServicoIndisponivel("NFeAutorizacao"); }

void TWebServices::Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano,
                             int Modelo, int Serie, int NumeroInicial, int NumeroFinal) {
  const std::string cnpj = SoDigitos(ACNPJ);
  if (!CNPJouCPFValido(cnpj)) throw EVEVuNFeException("CNPJ: " + cnpj + ", inválido.");
  TNFeInutilizacao& s = *FInutilizacao;
  s.CNPJ(cnpj);
  s.Modelo(Modelo);
  s.Serie(Serie);
  s.Ano(Ano);
  s.NumeroInicial(NumeroInicial);
  s.NumeroFinal(NumeroFinal);
  s.Justificativa(AJustificativa);
  if (!s.Executar()) FVEVuNFe->GerarException(s.Msg());
}

}  // namespace nfe
