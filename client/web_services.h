#pragma once
// TWebServices: the web-service objects of the NF-e component, grouped. The
// component hands every call to the authority to it: service status, batch
// submission with result polling, protocol query, voiding and events.
#include <cstdint>
#include <memory>
#include <string>

#include "client/nfe_consulta.h"
#include "client/nfe_env_evento.h"
#include "client/nfe_inutilizacao.h"
#include "client/nfe_recepcao.h"
#include "client/nfe_ret_recepcao.h"
#include "client/nfe_status_servico.h"

// Services the component offers beside issuing.
#include "client/administrar_csc.h"
#include "client/consulta_cadastro.h"
#include "client/distribuicao_dfe.h"
#include "client/envio_web_service.h"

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
  TNFeRecepcao& Enviar() { return *FEnviar; }
  TNFeRetRecepcao& Retorno() { return *FRetorno; }
  TNFeRecibo& Recibo() { return *FRecibo; }
  TNFeConsulta& Consulta() { return *FConsulta; }
  TNFeInutilizacao& Inutilizacao() { return *FInutilizacao; }
  TNFeEnvEvento& EnvEvento() { return *FEnvEvento; }

  // Clears the batch and polling services before a new batch.
  virtual void LimparEnvio();
  // Submits the component's invoices as batch ALote and, when the authority
  // answers with a receipt, polls for the result. A refusal is raised with
  // the authority's reason; False only when the log handler took that
  // failure as handled.
  virtual bool Envia(const std::string& ALote, bool ASincrono, bool AZipado);
  bool Envia(int64_t ALote, bool ASincrono, bool AZipado);
  // Voids a range of numbers; returns only when the authority voided it.
  virtual void Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano,
                         int Modelo, int Serie, int NumeroInicial, int NumeroFinal);

  // Registry query, CSC administration, document distribution and a
  // free-form call; each is created at its first use.
  TNFeConsultaCadastro& ConsultaCadastro();
  TAdministrarCSCNFCe& AdministrarCSCNFCe();
  TDistribuicaoDFe& DistribuicaoDFe();
  TNFeEnvioWebService& EnvioWebService();

 private:
  TVEVuNFe* FVEVuNFe;
  std::unique_ptr<TNFeConsultaCadastro> FConsultaCadastro;
  std::unique_ptr<TAdministrarCSCNFCe> FAdministrarCSCNFCe;
  std::unique_ptr<TDistribuicaoDFe> FDistribuicaoDFe;
  std::unique_ptr<TNFeEnvioWebService> FEnvioWebService;
  std::unique_ptr<TNFeStatusServico> FStatusServico;
  std::unique_ptr<TNFeRecepcao> FEnviar;
  std::unique_ptr<TNFeRetRecepcao> FRetorno;
  std::unique_ptr<TNFeRecibo> FRecibo;
  std::unique_ptr<TNFeConsulta> FConsulta;
  std::unique_ptr<TNFeInutilizacao> FInutilizacao;
  std::unique_ptr<TNFeEnvEvento> FEnvEvento;
};

}  // namespace nfe
