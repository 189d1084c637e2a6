#pragma once
// TWebServices: the web-service objects of the NF-e component, grouped. The
// component hands every call to the authority to it: service status, batch
// submission with result polling, protocol query, voiding and events. Until a
// service is in place its call raises EVEVuNFeException naming it, so that a
// batch is never taken as sent.
#include <memory>
#include <string>

#include "client/nfe_consulta.h"
#include "client/nfe_env_evento.h"
#include "client/nfe_inutilizacao.h"
#include "client/nfe_status_servico.h"

namespace nfe {

class TVEVuNFe;

class TWebServices {
 public:
  explicit TWebServices(TVEVuNFe& AOwner);
  virtual ~TWebServices() = default;
  TWebServices(const TWebServices&) = delete;
  TWebServices& operator=(const TWebServices&) = delete;

  TVEVuNFe& VEVuNFe() const { return *FVEVuNFe; }
  TNFeStatusServico& StatusServico() { return *FStatusServico; }
  TNFeConsulta& Consulta() { return *FConsulta; }
  TNFeInutilizacao& Inutilizacao() { return *FInutilizacao; }
  TNFeEnvEvento& EnvEvento() { return *FEnvEvento; }

  // Clears the batch and polling services before a new batch.
  virtual void LimparEnvio() {}
  // Submits the component's invoices as batch ALote and, when needed, polls
  // for the result.
  virtual bool Envia(const std::string& ALote, bool ASincrono, bool AZipado);
  // Voids a range of numbers; returns only when the authority voided it.
  virtual void Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano,
                         int Modelo, int Serie, int NumeroInicial, int NumeroFinal);

 private:
  TVEVuNFe* FVEVuNFe;
  std::unique_ptr<TNFeStatusServico> FStatusServico;
  std::unique_ptr<TNFeConsulta> FConsulta;
  std::unique_ptr<TNFeInutilizacao> FInutilizacao;
  std::unique_ptr<TNFeEnvEvento> FEnvEvento;
};

}  // namespace nfe
