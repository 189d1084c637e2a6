/*
 * Voids a range of invoice numbers at the tax authority, using the shared web-service base. The
 * caller sets the range, model, series, year, CNPJ and justification. The endpoint and service
 * version come from the services table, and the inutNFe request is generated with that version and
 * signed over infInut. The reply's fields are copied onto the object; on status 102 or 563 a
 * ProcInutNFe document joining request and reply is composed and, when saving is on, written to
 * disk. DefinirURL must run before DefinirDadosMsg, since the request's version is the one
 * DefinirURL stored.
 */
#include "client/nfe_inutilizacao.h"

#include "client/inut_nfe.h"
#include "client/vevu_nfe.h"
#include "model/fiscal_text.h"
#include "model/layout_codes.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/integrador.h"

namespace nfe {

// Clear sets the defaults at construction, so a new object already has its status, layout and file
// suffixes.
TNFeInutilizacao::TNFeInutilizacao(TVEVuNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

void TNFeInutilizacao::Clear() {
  // Every reply field is reset, and the environment and state are reread from configuration, so a
  // reused object shows nothing of the last call.
  TNFeWebService::Clear();
  FPStatus = TStatusVEVuNFe::stNFeInutilizacao;
  FPLayout = TLayOut::LayNfeInutilizacao;
  FPArqEnv = "ped-inu";
  FPArqResp = "inu";
  FverAplic.clear();
  FxMotivo.clear();
  Fversao.clear();
  FProtocolo.clear();
  FXML_ProcInutNFe.clear();
  FcStat = 0;
  FdhRecbto = 0;
  FTpAmb = FPConfiguracoes->WebServices().Ambiente();
  FcUF = FPConfiguracoes->WebServices().UFCodigo();
}

// The text is trimmed before it is checked. '   Quinze letras!!  ' therefore counts as 15 and
// passes. size() counts bytes, not characters.
void TNFeInutilizacao::Justificativa(const std::string& AValue) {
  const std::string texto = Trim(AValue);
  if (texto.empty())
    GerarException(
        "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
  else if (texto.size() < 15)
    GerarException(
        "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no "
        "minimo 15 caracteres");
  FJustificativa = texto;
}

// A model that CodeToModeloDF does not accept throws 'Modelo Inválido: ' plus the number, e.g. 12.
// The version held after the table lookup is written with a dot and two decimals, so 4 becomes
// '4.00'.
void TNFeInutilizacao::DefinirURL() {
  FPVersaoServico.clear();
  FPURL.clear();
  bool ok = false;
  const TpcnModeloDF modelo = CodeToModeloDF(std::to_string(FModelo), ok);
  if (!ok) throw EVEVuNFeException("Modelo Inválido: " + std::to_string(FModelo));
  double versao = VersaoDFToNumber(FPConfiguracoesNFe->Geral().VersaoDF());
  const TWebServicesConf& ws = FPConfiguracoes->WebServices();
  Owner().TabelaServicos().LerServicoDeParams(ModeloDFToName(modelo), ws.UF(), ws.Ambiente(),
                                              LayOutToServiceName(FPLayout), versao, FPURL,
                                              FPServico, FPSoapAction);
  FPVersaoServico = RealParaTexto(versao, '.', "0.00");
}

// From version 4.00 up, only empty entries are filled, with NFeInutilizacao4 and its
// nfeInutilizacaoNF action. For state code 29 with model 55, version 3.10 and normal emission, the
// action is always rebuilt from the service. Every other case overwrites both with
// NfeInutilizacao2, and the action equals the service.
void TNFeInutilizacao::DefinirServicoEAction() {
  const TGeralConfNFe& geral = FPConfiguracoesNFe->Geral();
  if (geral.VersaoDF() >= TpcnVersaoDF::ve400) {
    if (FPServico.empty()) FPServico = RaizServicoWsdl() + "NFeInutilizacao4";
    if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeInutilizacaoNF";
  } else if (FPConfiguracoes->WebServices().UFCodigo() == 29 && FModelo == 55 &&
             geral.VersaoDF() == TpcnVersaoDF::ve310 &&
             geral.FormaEmissao() == TpcnTipoEmissao::teNormal) {
    if (FPServico.empty()) FPServico = RaizServicoWsdl() + "NfeInutilizacao";
    FPSoapAction = FPServico + "/NfeInutilizacao";
  } else {
    FPServico = RaizServicoWsdl() + "NfeInutilizacao2";
    FPSoapAction = FPServico;
  }
}

void TNFeInutilizacao::DefinirDadosMsg() {
  TinutNFe inut;
  AplicarOpcoesGerador(inut.Gerador);
  // Environment and state are read from configuration here rather than from FTpAmb and FcUF, which
  // a previous reply may have overwritten.
  inut.tpAmb = FPConfiguracoes->WebServices().Ambiente();
  inut.cUF = FPConfiguracoes->WebServices().UFCodigo();
  inut.ano = FAno;
  inut.CNPJ = FCNPJ;
  inut.modelo = FModelo;
  inut.serie = FSerie;
  inut.nNFIni = FNumeroInicial;
  inut.nNFFin = FNumeroFinal;
  inut.xJust = FJustificativa;
  inut.Versao = FPVersaoServico;
  // Alerts do not stop the call: the authority answers what it cannot take.
  inut.GerarXML();
  // The generated text is signed as UTF-8 bytes over infInut inside inutNFe. The given text
  // prefixes any signing failure.
  AssinarDadosMsg(BytesUTF8DoTexto(inut.Gerador.ArquivoFormatoXML), "inutNFe", "infInut",
                  "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
  // The Id exists only after generation. PrefixoDosArquivos and the saved file name both depend on
  // it.
  FID = inut.ID;
}

// After the base setup, passes the data version and a method name, flagged for the homologation
// environment, to the integrator.
void TNFeInutilizacao::PrepararIntegrador() {
  TNFeWebService::PrepararIntegrador();
  TVEVuIntegrador& integrador = *Owner().Integrador();
  integrador.Parametro("versaoDados", FPVersaoServico);
  integrador.SetNomeMetodo("NfeInutilizacao2Soap12", FPConfiguracoes->WebServices().Ambiente() ==
                                                         TpcnTipoAmbiente::taHomologacao);
}

bool TNFeInutilizacao::TratarResposta() {
  // Accepts retInutNFe inside any of three result element names. A reply that cannot be parsed
  // goes to RespostaIlegivel before any field is copied.
  FPRetWS = ExtrairRetorno({"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"},
                           {"retInutNFe"});
  ExigirRetorno();

  TRetInutNFe retorno;
  if (!retorno.LerXml(NoDoRetorno())) RespostaIlegivel();
  Fversao = retorno.versao;
  FTpAmb = retorno.tpAmb;
  FverAplic = retorno.verAplic;
  FcStat = retorno.cStat;
  FxMotivo = retorno.xMotivo;
  FcUF = retorno.cUF;
  FdhRecbto = retorno.dhRecbto;
  FProtocolo = retorno.nProt;
  FPMsg = FxMotivo;

  // 563 (the same range voided again, in the tests) also gets a processed document, but the method
  // returns false for it, so the caller reports a failure while XML_ProcInutNFe is filled.
  if (FcStat == 102 || FcStat == 563) {
    FXML_ProcInutNFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"" +
                       FPVersaoServico + "\" xmlns=\"" + Owner().GetNameSpaceURI() + "\">" +
                       XmlSemDeclaracao(FPDadosMsg) + retorno.XMLRetorno + "</ProcInutNFe>";
    TArquivosConfNFe& arquivos = FPConfiguracoesNFe->Arquivos();
    // With SepararPorCNPJ the folder is chosen per CNPJ, otherwise with an empty CNPJ.
    const std::string pasta =
        ComBarraFinal(arquivos.GetPathInu(arquivos.SepararPorCNPJ() ? FCNPJ : "", ""));
    const std::string nome = PrefixoDosArquivos() + "-procInutNFe.xml";
    // FNomeArquivo is set even when saving is off, so it names the place the file would go.
    FNomeArquivo = pasta + nome;
    if (arquivos.Salvar()) Owner().Gravar(nome, FXML_ProcInutNFe, pasta, true);
  }
  return FcStat == 102;
}

// Builds one 'label value' line per field, each ending in ' \r\n'. A receipt time of zero prints
// as empty rather than as a zero date.
std::string TNFeInutilizacao::TextoResumo() {
  const std::pair<const char*, std::string> linhas[] = {
      {"Versão Layout: ", Fversao},
      {"Ambiente: ", TipoAmbienteToCode(FTpAmb)},
      {"Versão Aplicativo: ", FverAplic},
      {"Status Código: ", std::to_string(FcStat)},
      {"Status Descrição: ", FxMotivo},
      {"UF: ", SiglaUFDoCodigo(FcUF)},
      {"Recebimento: ", FdhRecbto == 0 ? std::string() : FormatarDataHoraBr(FdhRecbto)},
  };
  std::string texto;
  for (const auto& [rotulo, valor] : linhas) texto += rotulo + valor + " \r\n";
  return texto;
}

// The digits of the Id, so 'ID3523…' gives '3523…'.
std::string TNFeInutilizacao::PrefixoDosArquivos() { return Trim(SoDigitos(FID)); }

}  // namespace nfe
