/*
 * Produces the SOAP 1.2 replies of the authority's services. A table built once maps each
 * operation to its path, SOAP method, request and reply roots and the element that carries the
 * result. Answer parses a request, checks its SOAP action, runs the operation's handler under
 * mutex_, then wraps the handler's document in the result element and in the envelope form
 * currently set. Handlers check root, namespace, schema and environment through ChecarMensagem and
 * return a cStat with the reply document; faults that alter the content are applied only after the
 * handler has run, so its effects on the state still take place.
 */
#include "tools/authority/authority_services.h"

#include <cmath>
#include <stdexcept>

#include "platform/date_time.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe::authority {

namespace {

constexpr const char* kSoap12Ns = "http://www.w3.org/2003/05/soap-envelope";

}  // namespace

// Writes the value as it stands, without escaping, so text that may hold markup characters is
// escaped by the caller, as Motivo and xObs do.
std::string Tag(const std::string& nome, const std::string& valor) {
  return "<" + nome + ">" + valor + "</" + nome + ">";
}

const std::map<std::string, TServiceInfo>& Services() {
  // Built once, on the first call; a function-local static is initialised safely even when threads
  // race for it.
  static const std::map<std::string, TServiceInfo> servicos = [] {
    std::map<std::string, TServiceInfo> m;
    auto add = [&m](const std::string& op, const std::string& metodo, const std::string& pedido,
                    const std::string& retorno, const std::string& envoltorio = "",
                    const std::string& resultado = "nfeResultMsg") {
      // By default there is no wrapper and the result is nfeResultMsg; NFeStatusServico4, for
      // example, gets the path /ws/NFeStatusServico4.asmx.
      m[op] = {op, "/ws/" + op + ".asmx", metodo, pedido, retorno, envoltorio, resultado};
    };
    add("NFeStatusServico4", "nfeStatusServicoNF", "consStatServ", "retConsStatServ");
    add("NFeAutorizacao4", "nfeAutorizacaoLote", "enviNFe", "retEnviNFe");
    add("NFeRetAutorizacao4", "nfeRetAutorizacaoLote", "consReciNFe", "retConsReciNFe");
    add("NFeConsultaProtocolo4", "nfeConsultaNF", "consSitNFe", "retConsSitNFe");
    add("NFeInutilizacao4", "nfeInutilizacaoNF", "inutNFe", "retInutNFe");
    add("NFeRecepcaoEvento4", "nfeRecepcaoEvento", "envEvento", "retEnvEvento");
    // A wrapper but the plain nfeResultMsg result: Answer still writes the result element directly
    // in the Body.
    add("CadConsultaCadastro4", "consultaCadastro", "ConsCad", "retConsCad", "consultaCadastro");
    add("CscNFCe", "admCscNFCe", "admCscNFCe", "retAdmCscNFCe", "", "cscNFCeResult");
    // The only entry with both a wrapper and its own result element, so the only one Answer nests
    // in a <method>Response element.
    add("NFeDistribuicaoDFe", "nfeDistDFeInteresse", "distDFeInt", "retDistDFeInt",
        "nfeDistDFeInteresse", "nfeDistDFeInteresseResult");
    return m;
  }();
  return servicos;
}

std::string ServiceNamespace(const std::string& operation) {
  return std::string(kNfeNs) + "/wsdl/" + operation;
}

// Always uses the "soap" prefix and an XML declaration, whatever envelope form is set; the reason
// is entity-escaped.
std::string SoapFault(const std::string& code, const std::string& reason) {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") +
         "<soap:Envelope xmlns:soap=\"" + kSoap12Ns + "\"><soap:Body><soap:Fault><soap:Code>" +
         "<soap:Value>" + code + "</soap:Value></soap:Code><soap:Reason>" +
         "<soap:Text xml:lang=\"pt-BR\">" + ConverterEntidadesXml(reason, false) +
         "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

// Appends the local UTC offset in hours and minutes: an offset of -180 minutes gives 180/60 = 3
// and 180%60 = 0, so "-03:00"; an offset of 0 gives "+00:00".
std::string DataHoraAutoridade(TDateTime agora) {
  const int desloc = DeslocamentoLocalMinutosEm(agora);
  const int absoluto = std::abs(desloc);
  return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", agora) + (desloc < 0 ? "-" : "+") +
         InteiroComZeros(absoluto / 60, 2) + ":" + InteiroComZeros(absoluto % 60, 2);
}

// Modulo-11 check digit: weights 2 to 9 applied from the rightmost digit, starting over at 2 after
// 9; a remainder of 0 or 1 gives 0, a remainder of 5 gives 11 - 5 = 6.
int DigitoDaChaveAutoridade(const std::string& chave43) {
  int soma = 0, peso = 2;
  for (auto it = chave43.rbegin(); it != chave43.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

TAuthorityServices::TAuthorityServices(const TAuthorityOptions& options, std::string caFile)
    : options_(options),
      caFile_(std::move(caFile)),
      form_(options.form),
      state_(options.stateFile) {
  // The CSC id is parsed as a number, falling back to 1 when it is not one.
  cscs_.push_back({static_cast<int>(StrToIntDef(options.idCsc, 1)), options.csc});
}

void TAuthorityServices::SetForm(const TEnvelopeForm& form) {
  std::lock_guard<std::mutex> lock(mutex_);
  form_ = form;
}

void TAuthorityServices::Distribuir(const std::string& schema, const std::string& xml,
                                    std::vector<std::string> cnpjs) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.Distribuir(schema, xml, std::move(cnpjs));
}

// The authority's own clock when a test gave one, else the program's clock.
TDateTime TAuthorityServices::Agora() const { return options_.clock ? options_.clock() : Now(); }

TRegrasDaAutoridade TAuthorityServices::Regras() const {
  return TRegrasDaAutoridade(options_, Agora());
}

std::string TAuthorityServices::Motivo(int cStat) const {
  // The replies' texts are held to Latin-1 by the schemas: the table's
  // typographic quotes go out as plain ones.
  const std::string texto =
      StringReplace(StringReplace(MotivoDoStatus(cStat), "\u201C", "\""), "\u201D", "\"");
  return ConverterEntidadesXml(texto, false);
}

// Returns 0 when the message passes; codigoEsquema when its root, namespace or schema is wrong;
// 252 when the schema passed but tpAmb differs from the server's environment.
int TAuthorityServices::ChecarMensagem(const TSoapMessage& msg, const char* raiz,
                                       const std::string& esquema, bool checarAmbiente,
                                       int codigoEsquema) const {
  std::string erro;
  if (msg.root != raiz || msg.rootNs != kNfeNs ||
      !ValidarEsquema(options_.schemasDir, msg.message, esquema, erro))
    return codigoEsquema;
  if (checarAmbiente &&
      TextoDe(xmlDocGetRootElement(msg.doc.get()), "tpAmb") != std::to_string(options_.tpAmb))
    return 252;
  return 0;
}

std::string TAuthorityServices::Envelope(const TServiceInfo& service,
                                         const std::string& content) const {
  // Copied once so that the whole envelope uses one form; Answer calls this while holding mutex_,
  // the lock SetForm takes.
  const TEnvelopeForm form = form_;
  const std::string p = form.prefix.empty() ? "" : form.prefix + ":";
  const std::string ns = ServiceNamespace(service.operation);
  // An empty prefix declares the SOAP namespace as the default one, and the elements go out
  // unprefixed.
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
  const std::string ns = ServiceNamespace(servico.operation);
  TServiceReply r;
  TSoapMessage msg;
  std::string erro;
  // A body that cannot be read as this service's SOAP message gets a Sender fault before any
  // handler or state is touched, and no cStat.
  if (!LerMensagemSoap(request.body, ns, servico.wrapper, msg, erro)) {
    r.httpStatus = 500;
    r.body = SoapFault("soap:Sender", erro);
    return r;
  }
  // A zipped request expects the method followed by "ZIP", e.g.
  // ".../NFeStatusServico4/nfeStatusServicoNFZIP".
  const std::string acaoEsperada = ns + "/" + servico.method + (msg.zipped ? "ZIP" : "");
  // A request without an action skips the check.
  if (!request.action.empty() && request.action != acaoEsperada) {
    r.httpStatus = 500;
    r.body = SoapFault("soap:Sender", "Ação SOAP desconhecida: " + request.action);
    return r;
  }

  // Held until return, so the handlers' shared state and the envelope form are not changed while a
  // reply is being built.
  std::lock_guard<std::mutex> lock(mutex_);
  TReplyDoc doc;
  const std::string& op = servico.operation;
  if (op == "NFeStatusServico4")
    doc = Status(msg, fault);
  else if (op == "NFeAutorizacao4")
    doc = Autorizacao(msg, fault);
  else if (op == "NFeRetAutorizacao4")
    doc = RetAutorizacao(msg);
  else if (op == "NFeConsultaProtocolo4")
    doc = ConsultaProtocolo(msg);
  else if (op == "NFeInutilizacao4")
    doc = Inutilizacao(msg);
  else if (op == "NFeRecepcaoEvento4")
    doc = RecepcaoEvento(msg);
  else if (op == "CadConsultaCadastro4")
    doc = ConsultaCadastro(msg);
  else if (op == "CscNFCe")
    doc = AdministracaoCsc(msg, request.clientCnpj);
  else
    doc = Distribuicao(msg, request.clientCnpj);
  r.cStat = doc.cStat;
  r.dropConnection = doc.dropConnection;

  // The result element: in the service's namespace, or, for the services
  // that answer in a response element, inside it.
  const bool resposta = servico.result != "nfeResultMsg" && !servico.wrapper.empty();
  auto resultado = [&](const std::string& conteudo) {
    const std::string el = "<" + servico.result + (resposta ? "" : " xmlns=\"" + ns + "\"") + ">" +
                           conteudo + "</" + servico.result + ">";
    return resposta ? "<" + servico.method + "Response xmlns=\"" + ns + "\">" + el + "</" +
                          servico.method + "Response>"
                    : el;
  };
  std::string conteudo;
  // Content faults replace what the handler produced; the handler has already run, so an
  // authorisation it stored stays stored.
  switch (fault) {
    case TFaultKind::NoResultElement:
      conteudo = "<" + servico.method + "Response xmlns=\"" + ns + "\"/>";
      break;
    case TFaultKind::ReplyInBody:
      conteudo = doc.xml;
      break;
    case TFaultKind::NonXmlResult:
      conteudo = resultado("Servico temporariamente indisponivel - tente mais tarde");
      break;
    case TFaultKind::WrongRoot:
      conteudo = resultado("<retOutroServico versao=\"4.00\" xmlns=\"" + std::string(kNfeNs) +
                           "\">" + Tag("cStat", "999") + "</retOutroServico>");
      break;
    default:
      conteudo = resultado(doc.xml);
  }
  r.body = Envelope(servico, conteudo);
  return r;
}

// consStatServ: 107 while the service runs, 108/109 on demand.
TAuthorityServices::TReplyDoc TAuthorityServices::Status(const TSoapMessage& msg,
                                                         TFaultKind fault) {
  // The environment is checked as well, so a request with tpAmb 1 against the default server gets
  // 252.
  int cStat = ChecarMensagem(msg, "consStatServ", "consStatServ_v4.00.xsd");
  if (cStat == 0) {
    cStat = 107;
    // The state check comes before the paralysis faults, so a wrong cUF answers 289 even when 108
    // or 109 was asked for.
    if (TextoDe(xmlDocGetRootElement(msg.doc.get()), "cUF") != std::to_string(options_.cUF))
      cStat = 289;
    else if (fault == TFaultKind::Paralyzed108)
      cStat = 108;
    else if (fault == TFaultKind::Paralyzed109)
      cStat = 109;
  }
  std::string xml = "<retConsStatServ versao=\"4.00\" xmlns=\"" + std::string(kNfeNs) + "\">" +
                    Tag("tpAmb", std::to_string(options_.tpAmb)) +
                    Tag("verAplic", options_.verAplic) + Tag("cStat", std::to_string(cStat)) +
                    Tag("xMotivo", Motivo(cStat)) + Tag("cUF", std::to_string(options_.cUF)) +
                    Tag("dhRecbto", DataHora());
  // The average time is reported only while the service runs.
  if (cStat == 107) xml += Tag("tMed", std::to_string(options_.tMed));
  if (!options_.xObs.empty()) xml += Tag("xObs", ConverterEntidadesXml(options_.xObs, false));
  xml += "</retConsStatServ>";
  return {std::to_string(cStat), xml};
}

}  // namespace nfe::authority
