/*
 * Implements the taxpayer registry query in three layers. TConsCad writes ConsCad with the service
 * text, the state and at most one identifier, taking IE first, then CNPJ, then CPF. TRetConsCad
 * reads infCons's header and one item per infCad, each field taken from infCad itself or, when
 * absent there, from its ender group. TNFeConsultaCadastro supplies the hooks TNFeWebService
 * calls: endpoint and version, service and action, the request body, reply handling and summary.
 * PrepararServico saves the body element and EncerrarServico restores it, so the MT swap under
 * 4.00 lasts one call.
 */
#include "client/consulta_cadastro.h"

#include <utility>

#include "client/vevu_nfe.h"
#include "model/leitor_xml.h"
#include "model/fiscal_text.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/integrador.h"

namespace nfe {

// --- request ---------------------------------------------------------------------

bool TConsCad::GerarXML() {
  TGerador& g = FGerador;
  g.ArquivoFormatoXML.clear();
  g.wGrupo("ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + Versao + "\"");
  g.wGrupo("infCons");
  g.wCampo(TpcnTipoCampo::tcStr, "GP04", "xServ", 8, 8, 1, "CONS-CAD", "Descrição do serviço");
  g.wCampo(TpcnTipoCampo::tcStr, "GP05", "UF", 2, 2, 1, UF, "Sigla da UF");
  // IE wins over CNPJ and CNPJ over CPF; with none set, infCons holds only xServ and UF.
  if (!IE.empty())
    g.wCampo(TpcnTipoCampo::tcStr, "GP06", "IE", 2, 14, 1, IE, "Inscrição Estadual");
  else if (!CNPJ.empty())
    g.wCampoCNPJCPF("GP07", "CNPJ", CNPJ);
  else if (!CPF.empty())
    g.wCampoCNPJCPF("GP08", "CPF", CPF);
  g.wGrupo("/infCons");
  g.wGrupo("/ConsCad");
  return g.ListaDeAlertas.empty();
}

// --- reply -----------------------------------------------------------------------

void TRetConsCad::LerCNPJCPF(const xmlNode* grupo, std::string& CNPJ, std::string& CPF) {
  CNPJ = TLeitorXml::Texto(grupo, "CNPJ");
  // Short numbers are left-padded with zeros: CNPJ "123" becomes "00000000000123" and CPF
  // "123456789" becomes "00123456789"; an absent tag stays empty.
  if (!CNPJ.empty() && CNPJ.size() < 14) CNPJ = CompletarAEsquerda(CNPJ, 14, '0');
  CPF = TLeitorXml::Texto(grupo, "CPF");
  if (!CPF.empty() && CPF.size() < 11) CPF = CompletarAEsquerda(CPF, 11, '0');
}

bool TRetConsCad::LerXML() {
  TLeitorXml leitor;
  return leitor.Carregar(FLeitor.Arquivo()) && LerXML(leitor.Raiz());
}

bool TRetConsCad::LerXML(const xmlNode* de) {
  try {
    using X = TLeitorXml;
    using T = TpcnTipoCampo;
    const xmlNode* r = X::Procurar(de, "retConsCad");
    const xmlNode* cons = X::Filho(r, "infCons");
    // No infCons means no answer: false before any field is written.
    if (!cons) return false;
    Fversao = X::Atributo(r, "versao");
    // The query's own fields are infCons's children: one of a taxpayer's
    // (an IE, a CNPJ the query did not name) never passes for them.
    LerCNPJCPF(cons, FCNPJ, FCPF);
    FverAplic = X::Campo(cons, T::tcStr, "verAplic").AsString();
    FcStat = X::Campo(cons, T::tcInt, "cStat").AsInteger();
    FxMotivo = X::Campo(cons, T::tcStr, "xMotivo").AsString();
    FUF = X::Campo(cons, T::tcStr, "UF").AsString();
    FIE = X::Campo(cons, T::tcStr, "IE").AsString();
    FdhCons = X::Campo(cons, T::tcDatHor, "dhCons").AsDateTime();
    FcUF = X::Campo(cons, T::tcInt, "cUF").AsInteger();

    // One item per infCad, in document order.
    for (const xmlNode* cad : X::Filhos(cons, "infCad")) {
      TInfCadCollectionItem& item = FInfCad.Add();
      LerCNPJCPF(cad, item.CNPJ, item.CPF);
      // The address fields stand in its ender group.
      const xmlNode* ender = X::Filho(cad, "ender");
      // A tag present directly in infCad is read there, otherwise from ender; with neither, the
      // field reads empty or zero, as the test's second establishment shows for CEP.
      auto grupo = [&](const char* tag) { return X::Filho(cad, tag) ? cad : ender; };
      auto texto = [&](const char* tag) { return X::Campo(grupo(tag), T::tcStr, tag).AsString(); };
      auto inteiro = [&](const char* tag) {
        return X::Campo(grupo(tag), T::tcInt, tag).AsInteger();
      };
      auto data = [&](const char* tag) {
        return X::Campo(grupo(tag), T::tcDat, tag).AsDateTime();
      };
      item.IE = texto("IE");
      item.UF = texto("UF");
      item.cSit = inteiro("cSit");
      item.indCredNFe = inteiro("indCredNFe");
      item.indCredCTe = inteiro("indCredCTe");
      item.xNome = texto("xNome");
      item.xFant = texto("xFant");
      item.xRegApur = texto("xRegApur");
      item.CNAE = inteiro("CNAE");
      item.dIniAtiv = data("dIniAtiv");
      item.dUltSit = data("dUltSit");
      item.dBaixa = data("dBaixa");
      item.IEUnica = texto("IEUnica");
      item.IEAtual = texto("IEAtual");
      item.xLgr = texto("xLgr");
      item.nro = texto("nro");
      item.xCpl = texto("xCpl");
      item.xBairro = texto("xBairro");
      item.cMun = inteiro("cMun");
      item.xMun = texto("xMun");
      item.CEP = inteiro("CEP");
    }
    // An answer with no infCad still gets one empty item, so rejected queries show a single item
    // with an empty name.
    if (FInfCad.Empty()) FInfCad.Add();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// --- service ---------------------------------------------------------------------

TNFeConsultaCadastro::TNFeConsultaCadastro(TVEVuNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

// An empty value clears only this identifier; a non-empty one empties the other two, so at most
// one is ever set.
void TNFeConsultaCadastro::IE(const std::string& v) {
  FIE = v;
  if (v.empty()) return;
  FCNPJ.clear();
  FCPF.clear();
}

// Same rule as IE: a non-empty CNPJ clears IE and CPF.
void TNFeConsultaCadastro::CNPJ(const std::string& v) {
  FCNPJ = v;
  if (v.empty()) return;
  FIE.clear();
  FCPF.clear();
}

// Same rule as IE: a non-empty CPF clears IE and CNPJ.
void TNFeConsultaCadastro::CPF(const std::string& v) {
  FCPF = v;
  if (v.empty()) return;
  FIE.clear();
  FCNPJ.clear();
}

void TNFeConsultaCadastro::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusVEVuNFe::stNFeCadastro;
  FPLayout = TLayOut::LayNfeCadastro;
  FPArqEnv = "ped-cad";
  FPArqResp = "cad";
  FverAplic.clear();
  FxMotivo.clear();
  Fversao.clear();
  FcStat = 0;
  FdhCons = 0;
  // cUF restarts at the configured state's code, and a new reader drops the previous answer's
  // items.
  FcUF = FPConfiguracoes->WebServices().UFCodigo();
  FRetConsCad = std::make_unique<TRetConsCad>();
}

// The state is uppercased, so "mt" counts; document versions below 4.00 never take this path.
bool TNFeConsultaCadastro::EhMatoGrosso400() const {
  return FPConfiguracoesNFe->Geral().VersaoDF() >= TpcnVersaoDF::ve400 && UpperCase(FUF) == "MT";
}

void TNFeConsultaCadastro::PrepararServico() {
  TNFeWebService::PrepararServico();
  // Saved so EncerrarServico can restore the base's body element after an MT call has replaced it.
  FOldBodyElement = FPBodyElement;
  if (EhMatoGrosso400()) FPBodyElement = "consultaCadastro";
}

void TNFeConsultaCadastro::DefinirURL() {
  FPVersaoServico.clear();
  FPURL.clear();
  // An empty state takes the configured one and keeps it for later calls.
  if (FUF.empty()) FUF = FPConfiguracoes->WebServices().UF();
  double versao = VersaoDFToNumber(FPConfiguracoesNFe->Geral().VersaoDF());
  Owner().TabelaServicos().LerServicoDeParams(
      ModeloDFToName(FPConfiguracoesNFe->Geral().ModeloDF()), FUF,
      FPConfiguracoes->WebServices().Ambiente(), LayOutToServiceName(FPLayout), versao, FPURL,
      FPServico, FPSoapAction);
  // Written with a dot and two decimals: 4 becomes "4.00".
  FPVersaoServico = RealParaTexto(versao, '.', "0.00");
}

void TNFeConsultaCadastro::DefinirServicoEAction() {
  // Below 4.00 the version-2 names always replace whatever the table gave; from 4.00 on the
  // table's values stay and only empty ones get defaults.
  if (FPConfiguracoesNFe->Geral().VersaoDF() < TpcnVersaoDF::ve400) {
    FPServico = RaizServicoWsdl() + "CadConsultaCadastro2";
    FPSoapAction = FPServico;
    return;
  }
  if (FPServico.empty()) FPServico = RaizServicoWsdl() + "CadConsultaCadastro4";
  if (FPSoapAction.empty()) FPSoapAction = FPServico + "/consultaCadastro";
}

void TNFeConsultaCadastro::DefinirDadosMsg() {
  TConsCad consCad;
  consCad.UF = FUF;
  consCad.IE = FIE;
  consCad.CNPJ = FCNPJ;
  consCad.CPF = FCPF;
  // The request layout is written as 2.00 whatever the document version.
  consCad.Versao = "2.00";
  AplicarOpcoesGerador(consCad.Gerador());
  consCad.GerarXML();
  FPDadosMsg = consCad.Gerador().ArquivoFormatoXML;
  // For MT under 4.00 the body element is consultaCadastro, so the message gets its own
  // nfeDadosMsg wrapper.
  if (EhMatoGrosso400()) FPDadosMsg = "<nfeDadosMsg>" + FPDadosMsg + "</nfeDadosMsg>";
}

void TNFeConsultaCadastro::PrepararIntegrador() {
  TNFeWebService::PrepararIntegrador();
  TVEVuIntegrador& integrador = *Owner().Integrador();
  integrador.Parametro("versaoDados", VersaoDFToCode(FPConfiguracoesNFe->Geral().VersaoDF()));
  integrador.SetNomeMetodo(
      "CadConsultaCadastro2Soap12",
      FPConfiguracoes->WebServices().Ambiente() == TpcnTipoAmbiente::taHomologacao);
}

bool TNFeConsultaCadastro::TratarResposta() {
  // retConsCad is sought inside any of the three result elements the service versions answer with.
  FPRetWS = ExtrairRetorno({"consultaCadastro2Result", "nfeResultMsg", "consultaCadastro4Result"},
                           {"retConsCad"});
  ExigirRetorno();

  FRetConsCad->LerXML(NoDoRetorno());
  Fversao = FRetConsCad->versao();
  FverAplic = FRetConsCad->verAplic();
  FcStat = FRetConsCad->cStat();
  FxMotivo = FRetConsCad->xMotivo();
  FdhCons = FRetConsCad->dhCons();
  FcUF = FRetConsCad->cUF();
  FPMsg = FxMotivo;
  // Only 111 and 112 count as success; the test answers 112 for two establishments under one IE,
  // and 259 or 289 for rejections whose reason still reaches Msg.
  return FcStat == 111 || FcStat == 112;
}

void TNFeConsultaCadastro::EncerrarServico() {
  TNFeWebService::EncerrarServico();
  // Restores the saved body element, so an MT call does not change the next call's envelope.
  FPBodyElement = FOldBodyElement;
}

std::string TNFeConsultaCadastro::TextoResumo() {
  const TRetConsCad& r = *FRetConsCad;
  // Each line ends in " \r\n"; the UF line shows the state sign taken from cUF, and the date is
  // written day first.
  return "Versão Layout: " + r.versao() + " \r\nVersão Aplicativo: " + r.verAplic() +
         " \r\nStatus Código: " + std::to_string(r.cStat()) +
         " \r\nStatus Descrição: " + r.xMotivo() + " \r\nUF: " + SiglaUFDoCodigo(r.cUF()) +
         " \r\nConsulta: " + FormatarDataHoraBr(r.dhCons(), "DD/MM/YYYY hh:nn:ss") + " \r\n";
}

std::string TNFeConsultaCadastro::TagUFSoap() {
  // The SOAP header carries the numeric code of the uppercased state.
  return "<cUF>" + std::to_string(CodigoDaSiglaUF(UpperCase(FUF))) + "</cUF>";
}

}  // namespace nfe
