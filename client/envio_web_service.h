#pragma once
// TNFeEnvioWebService sends a request the caller wrote in full to the address
// and SOAP action the caller names, through the whole call (envelope,
// certificate, transport, saving, log, errors), and hands back the body of
// the reply unread. It serves the authority's services that have no class of
// their own.
#include <string>

#include "client/dfe_web_service.h"

namespace nfe {

class TNFeEnvioWebService : public TNFeWebService {
 public:
  explicit TNFeEnvioWebService(TVEVuNFe& AOwner);

  void Clear() override;
  std::string ClassName() const override { return "TNFeEnvioWebService"; }
  bool Executar() override { return TNFeWebService::Executar(); }

  const std::string& XMLEnvio() const { return FXMLEnvio; }
  void XMLEnvio(const std::string& v) { FXMLEnvio = v; }
  const std::string& URLEnvio() const { return FPURLEnvio; }
  void URLEnvio(const std::string& v) { FPURLEnvio = v; }
  const std::string& SoapActionEnvio() const { return FSoapActionEnvio; }
  void SoapActionEnvio(const std::string& v) { FSoapActionEnvio = v; }
  // The versao attribute of the request's first element that has one.
  const std::string& Versao() const { return FVersao; }

  // The namespace of the body element for a SOAP action: the action up to
  // its operation, or the whole action when it names none.
  static std::string NamespaceDaAcao(const std::string& Acao);

 protected:
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string TextoErro(const std::exception& E) override;
  std::string GerarVersaoDadosSoap() override;

 private:
  std::string FXMLEnvio;
  std::string FPURLEnvio;
  std::string FVersao;
  std::string FSoapActionEnvio;
};

}  // namespace nfe
