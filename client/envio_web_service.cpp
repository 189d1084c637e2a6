/*
 * Fills the base web-service call's steps from what the caller set. The address and SOAP action
 * are taken as given, and the service namespace is cut from the action. The request is sent
 * unchanged, with its versao attribute read for the versaoDados header. Only the content of the
 * reply's SOAP Body is kept.
 */
#include "client/envio_web_service.h"

#include "client/vevu_nfe.h"
#include "model/leitor.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {

std::string TNFeEnvioWebService::NamespaceDaAcao(const std::string& Acao) {
  // The authorities' actions are "<namespace>/<operation>" with the
  // namespace ".../wsdl/<Service>"; older services use the namespace itself
  // as the action.
  const std::string::size_type wsdl = Acao.find("/wsdl/");
  if (wsdl == std::string::npos) return Acao;
  // wsdl + 6 skips the six characters of "/wsdl/", so the search starts inside the service name.
  // For example, ".../wsdl/NFeStatusServico4/nfeStatusServicoNF" is cut to
  // ".../wsdl/NFeStatusServico4".
  const std::string::size_type operacao = Acao.find('/', wsdl + 6);
  return operacao == std::string::npos ? Acao : Acao.substr(0, operacao);
}

TNFeEnvioWebService::TNFeEnvioWebService(TVEVuNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

void TNFeEnvioWebService::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusVEVuNFe::stEnvioWebService;
  FVersao.clear();
}

void TNFeEnvioWebService::DefinirURL() { FPURL = FPURLEnvio; }

void TNFeEnvioWebService::DefinirServicoEAction() {
  FPSoapAction = FSoapActionEnvio;
  FPServico = NamespaceDaAcao(FPSoapAction);
}

void TNFeEnvioWebService::DefinirDadosMsg() {
  TLeitor leitor;
  leitor.SetGrupo(FXMLEnvio);
  FVersao = leitor.rAtributo("versao");
  // The message goes out exactly as the caller wrote it; only its versao is read.
  FPDadosMsg = FXMLEnvio;
}

bool TNFeEnvioWebService::TratarResposta() {
  FPRetWS = ConteudoDaTag(FPRetornoWS, "soap:Body", false, false, true);
  if (FPRetWS.empty()) {
    // Authorities write the envelope under prefixes of their own.
    const std::string::size_type fim = FPRetornoWS.find(":Envelope");
    const std::string::size_type inicio =
        fim == std::string::npos ? fim : FPRetornoWS.rfind('<', fim);
    if (inicio != std::string::npos) {
      // For a reply starting "<env:Envelope", inicio is at '<' and fim at ':', so the prefix is
      // "env" and the search is for "env:Body".
      const std::string prefixo = FPRetornoWS.substr(inicio + 1, fim - inicio - 1);
      FPRetWS = ConteudoDaTag(FPRetornoWS, prefixo + ":Body", false, false, true);
    }
  }
  // Runs even when no Body content was found; the test expects an empty body to end in "Erro ao
  // obter resposta do webservice.".
  ExigirRetorno();
  return true;
}

std::string TNFeEnvioWebService::TextoErro(const std::exception&) {
  // The exception is not read; the message names the namespace that DefinirServicoEAction stored.
  return "WebService: " + FPServico + "\r\n- Inativo ou Inoperante tente novamente.";
}

std::string TNFeEnvioWebService::GerarVersaoDadosSoap() {
  return "<versaoDados>" + FVersao + "</versaoDados>";
}

}  // namespace nfe
