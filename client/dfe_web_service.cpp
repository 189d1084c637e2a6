#include "client/dfe_web_service.h"

#include <filesystem>

#include "client/vevu_nfe.h"
#include "model/access_key.h"
#include "model/gerador.h"
#include "model/leitor_xml.h"
#include "model/time_zone.h"
#include "platform/code_page.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"
#include "platform/xml_text.h"
#include "security/integrador.h"
#include "security/ssl_types.h"
#include "security/ssl_xml_sign_class.h"

namespace nfe {

namespace {

// An element of the SOAP envelope (1.2, or 1.1 as some servers answer).
bool EhDoEnvelope(const xmlNode* no, std::string_view nome) {
  return TLeitorXml::EhElemento(no, nome, "http://www.w3.org/2003/05/soap-envelope") ||
         TLeitorXml::EhElemento(no, nome, "http://schemas.xmlsoap.org/soap/envelope/");
}

// What the transport takes by default is what the reply reader reads.
static_assert(kTamanhoMaximoRespostaPadrao == kTamanhoMaximoResposta);

constexpr const char* AtributosEnvelope =
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";

}  // namespace

// --- TDFeWebService -----------------------------------------------------------

TDFeWebService::TDFeWebService(TVEVuDFe& AOwner)
    : FPSoapVersion("soap12"),
      FPSoapEnvelopeAtributtes(AtributosEnvelope),
      FPHeaderElement("nfeCabecMsg"),
      FPBodyElement("nfeDadosMsg"),
      FPConfiguracoes(&AOwner.Configuracoes()),
      FPDFeOwner(&AOwner) {}

bool TDFeWebService::UsaIntegrador() const { return FPDFeOwner->Integrador() != nullptr; }

void TDFeWebService::AplicarOpcoesGerador(TGerador& Gerador) {
  const TGeralConf& geral = FPConfiguracoes->Geral();
  Gerador.Opcoes.FormatoAlerta = geral.FormatoAlerta();
  Gerador.Opcoes.RetirarAcentos = geral.RetirarAcentos();
  Gerador.Opcoes.RetirarEspacos = geral.RetirarEspacos();
  Gerador.Opcoes.IdentarXML = geral.IdentarXML();
  ConfiguracaoFusoHorario().Assign(FPConfiguracoes->WebServices().TimeZoneConf());
  Gerador.Opcoes.QuebraLinha = FPConfiguracoes->WebServices().QuebradeLinha();
}

void TDFeWebService::Clear() {
  FPTransmitido = false;
  FPSemConexao = false;
  FPDadosMsg.clear();
  FPRetornoWS.clear();
  FPRetWS.clear();
  FPMsg.clear();
  if (UsaIntegrador()) FPDFeOwner->Integrador()->Clear();
}

void TDFeWebService::FazerLog(const std::string& Msg, bool Exibir) {
  if (Msg.empty()) return;
  bool tratado = false;
  FPDFeOwner->FazerLog(Msg, tratado);
  if (!tratado && Exibir && FPConfiguracoes->WebServices().Visualizar() &&
      UiHooks().MostrarMensagem)
    UiHooks().MostrarMensagem(Msg);
}

void TDFeWebService::GerarException(const std::string& Msg, const std::exception* E) {
  FPDFeOwner->GerarException(Msg, E);
}

bool TDFeWebService::Executar() {
  FazerLog("Inicio " + ClassName(), false);
  FInicioChamada = Now();
  PrepararServico();

  bool resultado = false;
  try {
    DefinirDadosMsg();
    if (UsaIntegrador()) PrepararIntegrador();
    MontarEnvelopeSoap();
    GravarRequisicao();
    try {
      TransmitirEnvelope();
      try {
        resultado = TratarResposta();
      } catch (...) {
        // The summary and the reply files tell support what came back.
        FazerLog(TextoResumo(), true);
        GravarRetorno();
        throw;
      }
      FazerLog(TextoResumo(), true);
      GravarRetorno();
    } catch (const std::exception& E) {
      resultado = false;
      GerarException(TextoErro(E), &E);
    }
  } catch (...) {
    EncerrarServico();
    throw;
  }
  EncerrarServico();
  return resultado;
}

void TDFeWebService::PrepararServico() {
  Clear();
  DefinirURL();
  if (FPURL.empty()) GerarException("URL não definida para: " + ClassName());
  DefinirServicoEAction();
  if (FPServico.empty()) GerarException("Servico não definido para: " + ClassName());
  if (FPSoapAction.empty()) GerarException("SoapAction não definido para: " + ClassName());
  // "*" in the services table means no action at all.
  if (FPSoapAction == "*") FPSoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction() {
  FPServico.clear();
  FPSoapAction.clear();
  GerarException("DefinirServicoEAction não implementado para: " + ClassName());
}

void TDFeWebService::DefinirURL() {
  GerarException("DefinirURL não implementado para: " + ClassName());
}

void TDFeWebService::DefinirDadosMsg() {
  FPDadosMsg.clear();
  GerarException("DefinirDadosMsg não implementado para: " + ClassName());
}

void TDFeWebService::PrepararIntegrador() {
  TVEVuIntegrador& integrador = *FPDFeOwner->Integrador();
  integrador.Clear();
  integrador.Parametro("versaoDados", FPVersaoServico);
  integrador.Parametro("cUF", std::to_string(FPConfiguracoes->WebServices().UFCodigo()));
}

void TDFeWebService::MontarEnvelopeSoap() {
  const std::string& p = FPSoapVersion;
  std::string env = "<" + p + ":Envelope " + FPSoapEnvelopeAtributtes + ">";
  if (!FPHeaderElement.empty()) {
    env += "<" + p + ":Header><" + FPHeaderElement + " xmlns=\"" + FPServico + "\">" +
           ConteudoCabecalho() + "</" + FPHeaderElement + "></" + p + ":Header>";
  }
  env += "<" + p + ":Body><" + FPBodyElement + " xmlns=\"" + FPServico + "\">" + FPDadosMsg + "</" +
         FPBodyElement + "></" + p + ":Body></" + p + ":Envelope>";
  FPEnvelopeSoap = std::move(env);
}

void TDFeWebService::SalvarArquivo(const std::string& Sufixo, const std::string& Conteudo,
                                   bool EhUTF8) {
  // The name comes partly from the call's data: a separator in it must not
  // take the file out of the configured folder.
  std::string nome = PrefixoDosArquivos() + "-" + Sufixo;
  nome = StringReplace(StringReplace(nome, "/", "_"), "\\", "_");
  // A relative folder is the program's, never whatever folder it was started in.
  std::string pasta = FPConfiguracoes->Arquivos().PathSalvar();
  if (!std::filesystem::path(pasta).is_absolute()) pasta = PastaDoPrograma() + pasta;
  FPDFeOwner->Gravar(nome, Conteudo, pasta, EhUTF8, true);
}

void TDFeWebService::GravarRequisicao() {
  if (FPArqEnv.empty()) return;
  if (FPConfiguracoes->Geral().Salvar())
    SalvarArquivo(FPArqEnv + ".xml", FPDadosMsg, XmlContemAssinatura(FPDadosMsg));
  if (FPConfiguracoes->WebServices().Salvar())
    SalvarArquivo(FPArqEnv + "-soap.xml", FPEnvelopeSoap, XmlContemAssinatura(FPEnvelopeSoap));
}

void TDFeWebService::GravarRetorno() {
  if (FPArqResp.empty()) return;
  if (FPConfiguracoes->Geral().Salvar()) SalvarArquivo(FPArqResp + ".xml", FPRetWS, true);
  if (FPConfiguracoes->WebServices().Salvar())
    SalvarArquivo(FPArqResp + "-soap.xml", FPRetornoWS, true);
}

void TDFeWebService::TransmitirEnvelope() {
  FPRetWS.clear();
  FPRetornoWS.clear();

  // An expired certificate stops the call before anything leaves.
  const TCertificadosConf& cert = FPConfiguracoes->Certificados();
  if ((!cert.NumeroSerie().empty() || !cert.DadosPFX().empty() || !cert.ArquivoPFX().empty()) &&
      cert.VerificarValidade()) {
    const TDateTime vencimento = FPDFeOwner->SSL().CertDataVenc();
    if (Now() > vencimento)
      throw RUROdUZiZarivadev("Data de Validade do Certificado já expirou: " +
                              FormatDateTime("dd/mm/yyyy", vencimento));
  }

  // A signed envelope is already in its final UTF-8 form: re-encoding it
  // would break the signature.
  if ((FPMimeType.empty() || LowerCase(FPMimeType).find("xml") != std::string::npos) &&
      !FPEnvelopeSoap.empty() && !XmlContemAssinatura(FPEnvelopeSoap))
    FPEnvelopeSoap = XmlParaUTF8(FPEnvelopeSoap);

  const int maximoRetentativas = FPConfiguracoes->WebServices().MaximoRetentativas();
  int retentativas = 0;
  for (bool retentar = true; retentar;) {
    retentar = false;
    bool tratado = false;
    FPRetWS.clear();
    FPRetornoWS.clear();
    int httpResultCode = 0;
    int internalErrorCode = 0;
    FPSemConexao = false;
    try {
      if (FPDFeOwner->OnTransmit) {
        // What a handler or the integrator does with the request is not
        // known here: it may have reached the authority.
        FPTransmitido = true;
        FPDFeOwner->OnTransmit(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType, FPRetornoWS,
                               httpResultCode, internalErrorCode);
        if (internalErrorCode != 0) throw RUROdUZiZarivadev("Erro ao Transmitir");
      } else if (UsaIntegrador()) {
        FPTransmitido = true;
        TVEVuIntegrador& integrador = *FPDFeOwner->Integrador();
        integrador.Parametro("dados", CodificarBase64(Utf8ParaAnsi(FPEnvelopeSoap)));
        integrador.Enviar(true);
        const std::vector<std::string>& respostas = integrador.Respostas();
        if (respostas.size() < 7) {
          if (respostas.size() >= 3) throw RUROdUZiZarivadev(respostas[2]);
          throw RUROdUZiZarivadev("Resposta do Integrador inválida");
        }
        FPRetornoWS = EhBase64(respostas[6]) ? DecodificarBase64(respostas[6]) : respostas[6];
      } else {
        Transmitir();
      }
    } catch (const std::exception&) {
      if (!FPDFeOwner->OnTransmitError) throw;
      if (!FPDFeOwner->OnTransmit && !UsaIntegrador()) {
        httpResultCode = FPDFeOwner->SSL().HTTPResultCode();
        internalErrorCode = FPDFeOwner->SSL().InternalErrorCode();
      }
      FPDFeOwner->OnTransmitError(httpResultCode, internalErrorCode, FPURL, FPEnvelopeSoap,
                                  FPSoapAction, retentar, tratado);
      // A handler that always asks again must not keep the caller forever.
      if (retentar && retentativas >= maximoRetentativas) retentar = false;
      if (retentar) {
        ++retentativas;
        continue;
      }
      if (!tratado) throw;
    }
  }
}

void TDFeWebService::Transmitir() {
  TDFeSSL& ssl = FPDFeOwner->SSL();
  try {
    FPRetornoWS = ssl.Enviar(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType, FPAuthorizationHeader,
                             FPValidateReturnCode);
  } catch (...) {
    // An earlier attempt of this call may have gone out already.
    FPTransmitido = FPTransmitido || ssl.RequisicaoEnviada();
    FPSemConexao = !FPTransmitido && ssl.SemConexao();
    throw;
  }
  FPTransmitido = true;
}

bool TDFeWebService::TratarResposta() {
  GerarException("TratarResposta não implementado para: " + ClassName());
  return false;
}

void TDFeWebService::ExigirRetorno() {
  if (FPRetWS.empty()) RespostaIlegivel();
}

std::string TDFeWebService::ExtrairRetorno(const std::vector<std::string>& Resultados,
                                           const std::vector<std::string>& Raizes) {
  using X = TLeitorXml;
  FNoRetorno = nullptr;
  FErroRetorno.clear();
  FLeitorInterno = X();
  X& leitor = FLeitorRetorno;
  if (!leitor.CarregarResposta(FPRetornoWS, &FErroRetorno)) return "";
  // The reply's elements: those of the envelope's one Body, or the document
  // itself when the transport handed the message over without envelope.
  const xmlNode* raiz = leitor.Raiz();
  std::vector<const xmlNode*> corpo{raiz};
  if (EhDoEnvelope(raiz, "Envelope")) {
    std::vector<const xmlNode*> bodies;
    for (const xmlNode* e : X::Elementos(raiz))
      if (EhDoEnvelope(e, "Body")) bodies.push_back(e);
    if (bodies.size() != 1) return "";
    corpo = X::Elementos(bodies[0]);
  }
  // The one element the service expects: a result element (named in any
  // letter case, under any prefix) or the reply document itself. A second
  // one, in whatever letter case, leaves no way to tell which is the
  // authority's.
  auto candidato = [&](const xmlNode* e) {
    for (const std::string& r : Resultados)
      if (SameText(X::NomeLocal(e), r)) return true;
    for (const std::string& r : Raizes)
      if (SameText(X::NomeLocal(e), r)) return true;
    return false;
  };
  // A server that wraps its answer in an element of its own (a "Response")
  // has the result one level down.
  std::vector<const xmlNode*> elementos;
  for (const xmlNode* e : corpo) {
    if (candidato(e)) {
      elementos.push_back(e);
      continue;
    }
    for (const xmlNode* f : X::Elementos(e))
      if (candidato(f)) elementos.push_back(f);
  }
  if (elementos.size() != 1) return "";
  const xmlNode* achado = elementos[0];
  const std::string_view nome = X::NomeLocal(achado);
  // The reply document is the NF-e's: one without namespace where the reply
  // names the NF-e's elsewhere (xmlns="") is another.
  auto documento = [&](const xmlNode* no) -> std::string {
    if (X::Namespace(no) != kNamespaceNFe) return "";
    FNoRetorno = no;
    return X::Escrever(no, "");
  };
  for (const std::string& r : Raizes)
    if (SameText(nome, r)) {
      // A document is known by its exact name in the NF-e namespace.
      if (nome != r) return "";
      return documento(achado);
    }

  // The result holds the reply document as an element, or as text (escaped
  // or in CDATA) that is a document of its own.
  const std::vector<const xmlNode*> documentos = X::Elementos(achado);
  if (documentos.size() > 1) return "";
  if (documentos.size() == 1) return documento(documentos[0]);
  std::string texto = Trim(X::Conteudo(achado));
  if (FLeitorInterno.Carregar(texto)) return documento(FLeitorInterno.Raiz());
  // Not XML as it stands (a message escaped twice, or with entities XML does
  // not know): it is read with its entities decoded, and kept as it came.
  if (FLeitorInterno.Carregar(ConverterEntidadesXml(texto, true, true)))
    documento(FLeitorInterno.Raiz());
  return texto;
}

void TDFeWebService::RespostaIlegivel() {
  std::string texto = "Erro ao obter resposta do webservice.";
  // A reply over the bound is named by its size, not repeated whole.
  if (FPRetornoWS.size() > kTamanhoMaximoResposta)
    texto += "\r\n" + FErroRetorno;
  else if (!FPRetornoWS.empty())
    texto += "\r\n" + FPRetornoWS;
  throw RUROdUZiZarivadev(texto);
}

std::string TDFeWebService::RaizServicoWsdl() { return FPDFeOwner->GetNameSpaceURI() + "/wsdl/"; }

void TDFeWebService::AssinarDadosMsg(const std::string& ConteudoXML, const std::string& docElement,
                                     const std::string& infElement, const std::string& MsgErro,
                                     const std::string& SignatureNode,
                                     const std::string& SelectionNamespaces,
                                     const std::string& IdSignature) {
  try {
    FPDadosMsg = FPDFeOwner->SSL().Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                           SelectionNamespaces, IdSignature, "");
  } catch (const std::exception& e) {
    GerarException(MsgErro + (MsgErro.empty() ? "" : "\r\n") + e.what());
  }
}

std::string TDFeWebService::ConteudoCabecalho() { return TagUFSoap() + GerarVersaoDadosSoap(); }

std::string TDFeWebService::GerarVersaoDadosSoap() {
  GerarException("GerarVersaoDadosSoap não implementado para: " + ClassName());
  return "";
}

std::string TDFeWebService::TagUFSoap() {
  return "<cUF>" + std::to_string(FPConfiguracoes->WebServices().UFCodigo()) + "</cUF>";
}

std::string TDFeWebService::PrefixoDosArquivos() {
  // One moment for the whole call, so its request and reply files share it.
  return FormatDateTime("yyyymmddhhnnss", FInicioChamada != 0 ? FInicioChamada : Now());
}

// --- TNFeWebService -----------------------------------------------------------

TNFeWebService::TNFeWebService(TVEVuNFe& AOwner)
    : TDFeWebService(AOwner), FPConfiguracoesNFe(&AOwner.Configuracoes()) {}

TVEVuNFe& TNFeWebService::OwnerNFe() const { return static_cast<TVEVuNFe&>(Owner()); }

void TNFeWebService::Clear() {
  TDFeWebService::Clear();
  FPStatus = TStatusVEVuNFe::stIdle;
  // Every call authenticates with the merchant's certificate.
  Owner().SSL().UseCertificateHTTP(true);
}

void TNFeWebService::PrepararServico() {
  TDFeWebService::PrepararServico();
  FOldSSLType = Owner().SSL().SSLType();
  FOldHeaderElement = FPHeaderElement;
  // Layout 4.00 services take no SOAP header.
  if (FPConfiguracoesNFe->Geral().VersaoDF() > TpcnVersaoDF::ve310) FPHeaderElement.clear();
  OwnerNFe().SetStatus(FPStatus);
}

void TNFeWebService::DefinirURL() {
  FPVersaoServico.clear();
  FPURL.clear();
  FPServico.clear();
  FPSoapAction.clear();
  double versao = 0;
  OwnerNFe().LerServicoDeParams(FPLayout, versao, FPURL, FPServico, FPSoapAction);
  FPVersaoServico = RealParaTexto(versao, '.', "0.00");
}

void TNFeWebService::PrepararIntegrador() {
  TDFeWebService::PrepararIntegrador();
  Owner().Integrador()->NomeComponente =
      UpperCase(ModeloDFToName(FPConfiguracoesNFe->Geral().ModeloDF()));
}

void TNFeWebService::TransmitirEnvelope() {
  // The integrator only carries NFC-e traffic: an NF-e goes over HTTPS.
  TVEVuIntegrador* integrador = Owner().Integrador();
  if (!integrador || FPConfiguracoesNFe->Geral().ModeloDF() != TpcnModeloDF::moNFe) {
    TDFeWebService::TransmitirEnvelope();
    return;
  }
  Owner().Integrador(nullptr);
  try {
    TDFeWebService::TransmitirEnvelope();
  } catch (...) {
    Owner().Integrador(integrador);
    throw;
  }
  Owner().Integrador(integrador);
}

void TNFeWebService::EncerrarServico() {
  RestaurarTransporte();
  OwnerNFe().SetStatus(TStatusVEVuNFe::stIdle);
}

void TNFeWebService::RestaurarTransporte() {
  Owner().SSL().SSLType(FOldSSLType);
  FPHeaderElement = FOldHeaderElement;
}

std::string TNFeWebService::GerarVersaoDadosSoap() {
  if (FPVersaoServico.empty()) FPVersaoServico = OwnerNFe().LerVersaoDeParams(FPLayout);
  return "<versaoDados>" + FPVersaoServico + "</versaoDados>";
}

TpcnModeloDF TNFeWebService::ModeloDaChaveOuPadrao(const std::string& AChave) const {
  const std::string chave = Trim(AChave);
  if (!chave.empty()) {
    bool ok = false;
    const TpcnModeloDF modelo = CodeToModeloDF(ModeloDaChave(chave), ok);
    if (ok) return modelo;
  }
  return FPConfiguracoesNFe->Geral().ModeloDF();
}

}  // namespace nfe
