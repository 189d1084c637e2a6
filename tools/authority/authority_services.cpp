#include "tools/authority/authority_services.h"

#include <libxml/xmlsave.h>

#include <cmath>
#include <stdexcept>

#include "platform/date_time.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/libxml2_context.h"
#include "tools/authority/soap_message.h"

namespace nfe::authority {

namespace {

constexpr const char* kNfeNs = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* kSoap12Ns = "http://www.w3.org/2003/05/soap-envelope";

std::string Tag(const std::string& nome, const std::string& valor) {
  return "<" + nome + ">" + valor + "</" + nome + ">";
}

}  // namespace

const std::map<std::string, TServiceInfo>& Services() {
  static const std::map<std::string, TServiceInfo> servicos = [] {
    std::map<std::string, TServiceInfo> m;
    auto add = [&m](const std::string& op, const std::string& metodo, const std::string& pedido,
                    const std::string& retorno) {
      m[op] = {op, "/ws/" + op + ".asmx", metodo, pedido, retorno};
    };
    add("NFeStatusServico4", "nfeStatusServicoNF", "consStatServ", "retConsStatServ");
    add("NFeAutorizacao4", "nfeAutorizacaoLote", "enviNFe", "retEnviNFe");
    add("NFeRetAutorizacao4", "nfeRetAutorizacaoLote", "consReciNFe", "retConsReciNFe");
    add("NFeConsultaProtocolo4", "nfeConsultaNF", "consSitNFe", "retConsSitNFe");
    add("NFeInutilizacao4", "nfeInutilizacaoNF", "inutNFe", "retInutNFe");
    add("NFeRecepcaoEvento4", "nfeRecepcaoEvento", "envEvento", "retEnvEvento");
    add("CadConsultaCadastro4", "consultaCadastro", "ConsCad", "retConsCad");
    add("CscNFCe", "admCscNFCe", "admCscNFCe", "retAdmCscNFCe");
    add("NFeDistribuicaoDFe", "nfeDistDFeInteresse", "distDFeInt", "retDistDFeInt");
    return m;
  }();
  return servicos;
}

std::string ServiceNamespace(const std::string& operation) {
  return std::string(kNfeNs) + "/wsdl/" + operation;
}

std::string SoapFault(const std::string& code, const std::string& reason) {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") +
         "<soap:Envelope xmlns:soap=\"" + kSoap12Ns + "\"><soap:Body><soap:Fault><soap:Code>" +
         "<soap:Value>" + code + "</soap:Value></soap:Code><soap:Reason>" +
         "<soap:Text xml:lang=\"pt-BR\">" + ConverterEntidadesXml(reason, false) +
         "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

std::string DataHoraAutoridade() {
  const TDateTime agora = Now();
  const int desloc = DeslocamentoLocalMinutosEm(agora);
  const int absoluto = std::abs(desloc);
  return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", agora) + (desloc < 0 ? "-" : "+") +
         InteiroComZeros(absoluto / 60, 2) + ":" + InteiroComZeros(absoluto % 60, 2);
}

TAuthorityServices::TAuthorityServices(const TAuthorityOptions& options)
    : options_(options), form_(options.form) {}

void TAuthorityServices::SetForm(const TEnvelopeForm& form) {
  std::lock_guard<std::mutex> lock(mutex_);
  form_ = form;
}

std::string TAuthorityServices::Envelope(const TServiceInfo& service,
                                         const std::string& content) const {
  TEnvelopeForm form;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    form = form_;
  }
  const std::string p = form.prefix.empty() ? "" : form.prefix + ":";
  const std::string ns = ServiceNamespace(service.operation);
  std::string env = "<" + p + "Envelope xmlns" + (form.prefix.empty() ? "" : ":" + form.prefix) +
                    "=\"" + kSoap12Ns +
                    "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">";
  if (form.header)
    env += "<" + p + "Header><nfeCabecMsg xmlns=\"" + ns + "\">" +
           Tag("cUF", std::to_string(options_.cUF)) + Tag("versaoDados", "4.00") +
           "</nfeCabecMsg></" + p + "Header>";
  env += "<" + p + "Body>" + content + "</" + p + "Body></" + p + "Envelope>";
  return FormatarXml(env, form.indent, form.declaration);
}

TServiceReply TAuthorityServices::Answer(const TSoapRequest& request, TFaultKind fault) {
  const TServiceInfo& servico = *request.service;
  TServiceReply r;
  TSoapMessage msg;
  std::string erro;
  if (!LerMensagemSoap(request.body, ServiceNamespace(servico.operation), msg, erro)) {
    r.httpStatus = 500;
    r.body = SoapFault("soap:Sender", erro);
    return r;
  }
  const std::string acaoEsperada = ServiceNamespace(servico.operation) + "/" + servico.method;
  if (!request.action.empty() && request.action != acaoEsperada) {
    r.httpStatus = 500;
    r.body = SoapFault("soap:Sender", "Ação SOAP desconhecida: " + request.action);
    return r;
  }

  TReplyDoc doc;
  if (servico.operation == "NFeStatusServico4") {
    doc = Status(msg, fault);
  } else {
    r.httpStatus = 500;
    r.body = SoapFault("soap:Receiver", "Serviço não disponível: " + servico.operation);
    return r;
  }
  r.cStat = doc.cStat;

  const std::string ns = ServiceNamespace(servico.operation);
  std::string conteudo;
  switch (fault) {
    case TFaultKind::NoResultElement:
      conteudo = "<nfeOutroElemento xmlns=\"" + ns + "\"/>";
      break;
    case TFaultKind::NonXmlResult:
      conteudo = "<nfeResultMsg xmlns=\"" + ns +
                 "\">Servico temporariamente indisponivel - tente mais tarde</nfeResultMsg>";
      break;
    case TFaultKind::WrongRoot:
      conteudo = "<nfeResultMsg xmlns=\"" + ns + "\"><retOutroServico versao=\"4.00\" xmlns=\"" +
                 kNfeNs + "\">" + Tag("cStat", "999") + "</retOutroServico></nfeResultMsg>";
      break;
    default:
      conteudo = "<nfeResultMsg xmlns=\"" + ns + "\">" + doc.xml + "</nfeResultMsg>";
  }
  r.body = Envelope(servico, conteudo);
  return r;
}

// consStatServ: 107 while the service runs, 108/109 on demand.
TAuthorityServices::TReplyDoc TAuthorityServices::Status(const TSoapMessage& msg,
                                                         TFaultKind fault) {
  std::string erro;
  int cStat = 107;
  std::string tpAmb = "2";
  if (msg.root != "consStatServ" || !ValidarEsquema(options_.schemasDir, msg.message,
                                                    "consStatServ_v4.00.xsd", erro)) {
    cStat = 215;
  } else {
    xmlNode* raiz = xmlDocGetRootElement(msg.doc.get());
    tpAmb = TextoDe(raiz, "tpAmb");
    if (TextoDe(raiz, "cUF") != std::to_string(options_.cUF))
      cStat = 289;
    else if (tpAmb != std::to_string(options_.tpAmb))
      cStat = 252;
    else if (fault == TFaultKind::Paralyzed108)
      cStat = 108;
    else if (fault == TFaultKind::Paralyzed109)
      cStat = 109;
  }
  std::string xml = "<retConsStatServ versao=\"4.00\" xmlns=\"" + std::string(kNfeNs) + "\">" +
                    Tag("tpAmb", std::to_string(options_.tpAmb)) +
                    Tag("verAplic", options_.verAplic) + Tag("cStat", std::to_string(cStat)) +
                    Tag("xMotivo", ConverterEntidadesXml(MotivoDoStatus(cStat), false)) +
                    Tag("cUF", std::to_string(options_.cUF)) +
                    Tag("dhRecbto", DataHoraAutoridade());
  if (cStat == 107) xml += Tag("tMed", std::to_string(options_.tMed));
  if (!options_.xObs.empty()) xml += Tag("xObs", ConverterEntidadesXml(options_.xObs, false));
  xml += "</retConsStatServ>";
  return {std::to_string(cStat), xml};
}

}  // namespace nfe::authority
