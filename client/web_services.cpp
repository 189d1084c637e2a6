#include "client/web_services.h"

#include "client/vevu_nfe.h"
#include "model/fiscal_text.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace nfe {

TWebServices::TWebServices(TVEVuNFe& AOwner)
    : FVEVuNFe(&AOwner),
      FStatusServico(std::make_unique<TNFeStatusServico>(AOwner)),
      FEnviar(std::make_unique<TNFeRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRetorno(std::make_unique<TNFeRetRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRecibo(std::make_unique<TNFeRecibo>(AOwner, AOwner.NotasFiscais())),
      FConsulta(std::make_unique<TNFeConsulta>(AOwner, AOwner.NotasFiscais())),
      FInutilizacao(std::make_unique<TNFeInutilizacao>(AOwner)),
      FEnvEvento(std::make_unique<TNFeEnvEvento>(AOwner, AOwner.EventoNFe())) {}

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
