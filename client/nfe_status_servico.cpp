/*
 * Asks for the service status and keeps the reply's fields. Clear resets them and sets the layout,
 * status and file prefixes, taking environment and state from the configuration.
 * DefinirServicoEAction chooses service and action by layout version, and DefinirDadosMsg writes
 * consStatServ. TratarResposta reads retConsStatServ from any of three result elements, corrects
 * the virtual authority's receipt time and may reset the query wait. It is true only for 107, and
 * TextoResumo formats the fields for the log.
 */
#include "client/nfe_status_servico.h"

#include <cmath>
#include <utility>

#include "client/cons_stat_serv.h"
#include "client/vevu_nfe.h"
#include "model/conversions.h"
#include "model/fiscal_text.h"
#include "model/time_zone.h"
#include "platform/xml_text.h"
#include "security/integrador.h"

namespace nfe {

// Clearing in the constructor makes environment and state show the configuration until a reply
// replaces them.
TNFeStatusServico::TNFeStatusServico(TVEVuNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

void TNFeStatusServico::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusVEVuNFe::stNFeStatusServico;
  FPLayout = TLayOut::LayNfeStatusServico;
  FPArqEnv = "ped-sta";
  FPArqResp = "sta";
  Fversao.clear();
  FverAplic.clear();
  FxMotivo.clear();
  FxObs.clear();
  FcStat = 0;
  FdhRecbto = 0;
  FTMed = 0;
  FdhRetorno = 0;
  FtpAmb = FPConfiguracoes->WebServices().Ambiente();
  FcUF = FPConfiguracoes->WebServices().UFCodigo();
}

void TNFeStatusServico::DefinirServicoEAction() {
  const TGeralConfNFe& geral = FPConfiguracoesNFe->Geral();
  // From 4.00 on, only names the services table left empty are filled in.
  if (geral.VersaoDF() >= TpcnVersaoDF::ve400) {
    // Addresses from the services table may bring their own.
    if (FPServico.empty()) FPServico = RaizServicoWsdl() + "NFeStatusServico4";
    if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeStatusServicoNF";
  } else if (FPConfiguracoes->WebServices().UFCodigo() == 29 &&
             geral.ModeloDF() == TpcnModeloDF::moNFe && geral.VersaoDF() == TpcnVersaoDF::ve310 &&
             geral.FormaEmissao() == TpcnTipoEmissao::teNormal) {
    FPServico = RaizServicoWsdl() + "NfeStatusServico";
    FPSoapAction = FPServico + "/NfeStatusServicoNF";
  } else {
    FPServico = RaizServicoWsdl() + "NfeStatusServico2";
    FPSoapAction = FPServico;
  }
}

void TNFeStatusServico::PrepararIntegrador() {
  TNFeWebService::PrepararIntegrador();
  TVEVuIntegrador& integrador = *Owner().Integrador();
  integrador.Parametro("versaoDados", VersaoDFToCode(FPConfiguracoesNFe->Geral().VersaoDF()));
  // The method name, with a flag set only in homologation.
  integrador.SetNomeMetodo("NfeStatusServico2Soap12", FPConfiguracoes->WebServices().Ambiente() ==
                                                          TpcnTipoAmbiente::taHomologacao);
}

void TNFeStatusServico::DefinirDadosMsg() {
  TConsStatServ consStatServ(FPVersaoServico, "xmlns=\"" + Owner().GetNameSpaceURI() + "\"", "",
                             true);
  consStatServ.tpAmb(FPConfiguracoes->WebServices().Ambiente());
  consStatServ.cUF(FPConfiguracoes->WebServices().UFCodigo());
  AplicarOpcoesGerador(consStatServ.Gerador());
  // Alerts do not stop the call: the authority answers what it cannot take.
  consStatServ.GerarXML();
  FPDadosMsg = consStatServ.Gerador().ArquivoFormatoXML;
}

bool TNFeStatusServico::TratarResposta() {
  // Any of the three result element names is accepted, with or without a namespace prefix.
  FPRetWS =
      ExtrairRetorno({"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"},
                     {"retConsStatServ"});
  ExigirRetorno();

  TRetConsStatServ retorno;
  if (!retorno.LerXml(NoDoRetorno())) RespostaIlegivel();

  Fversao = retorno.versao();
  FtpAmb = retorno.tpAmb();
  FverAplic = retorno.verAplic();
  FcStat = retorno.cStat();
  FxMotivo = retorno.xMotivo();
  FcUF = retorno.cUF();

  // The shared virtual authority stamps its receipt in summer time all year.
  FdhRecbto = retorno.dhRecbto();
  // The hour is taken off only when the address is the virtual authority's, the stamp is more than
  // 50 whole minutes from now in either direction, and the reply's state is outside summer time
  // then. For example, now 10:00 with a stamp of 11:10 gives 70 minutes and 10:10; exactly 50
  // minutes truncates to 50 and is left alone.
  if (!FHostAutoridadeVirtual.empty() && FPURL.find(FHostAutoridadeVirtual) != std::string::npos &&
      std::trunc(std::fabs(Now() - retorno.dhRecbto()) * 24 * 60) > 50 &&
      !EmHorarioDeVerao(UFCodeToSigla(retorno.cUF()), retorno.dhRecbto()))
    FdhRecbto = retorno.dhRecbto() - 1.0 / 24;

  FTMed = retorno.tMed();
  FdhRetorno = retorno.dhRetorno();
  FxObs = retorno.xObs();
  // The two are joined even when xObs is empty, giving "motivo\r\n".
  FPMsg = FxMotivo + "\r\n" + FxObs;

  TWebServicesConf& ws = FPConfiguracoes->WebServices();
  // The average time comes in seconds and the wait is in milliseconds: 3 gives 3000.
  if (ws.AjustaAguardaConsultaRet()) ws.AguardarConsultaRet(static_cast<uint32_t>(FTMed) * 1000);

  // 108 and 109 return false, but every field is still filled from the reply.
  return FcStat == 107;
}

std::string TNFeStatusServico::TextoResumo() {
  // A zero date prints as empty text, as Retorno does when the reply has none.
  auto dataHora = [](TDateTime d) { return d == 0 ? std::string() : FormatarDataHoraBr(d); };
  // The monitor's log reads these lines back: keep them as they are.
  const std::pair<const char*, std::string> linhas[] = {
      {"Versão Layout: ", Fversao + " "},       {"Ambiente: ", TipoAmbienteToCode(FtpAmb)},
      {"Versão Aplicativo: ", FverAplic + " "}, {"Status Código: ", std::to_string(FcStat)},
      {"Status Descrição: ", FxMotivo},         {"UF: ", SiglaUFDoCodigo(FcUF)},
      {"Recebimento: ", dataHora(FdhRecbto)},   {"Tempo Médio: ", std::to_string(FTMed)},
      {"Retorno: ", dataHora(FdhRetorno)},      {"Observação: ", FxObs},
  };
  std::string texto;
  // Every label gets its line even when its value is empty.
  for (const auto& [rotulo, valor] : linhas) texto += rotulo + valor + "\r\n";
  return texto;
}

// The exception is ignored: the message is always this fixed text.
std::string TNFeStatusServico::TextoErro(const std::exception&) {
  return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace nfe
