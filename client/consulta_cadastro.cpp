#include "client/consulta_cadastro.h"

#include <utility>

#include "client/vevu_nfe.h"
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

void TRetConsCad::LerCNPJCPF(std::string& CNPJ, std::string& CPF, std::string_view parada) {
  TLeitor& l = FLeitor;
  CNPJ = Trim(l.rCampo(TpcnTipoCampo::tcStr, "CNPJ", parada).AsString());
  if (!CNPJ.empty() && CNPJ.size() < 14) CNPJ = CompletarAEsquerda(CNPJ, 14, '0');
  CPF = Trim(l.rCampo(TpcnTipoCampo::tcStr, "CPF", parada).AsString());
  if (!CPF.empty() && CPF.size() < 11) CPF = CompletarAEsquerda(CPF, 11, '0');
}

bool TRetConsCad::LerXML() {
  try {
    TLeitor& l = FLeitor;
    l.SetGrupo(l.Arquivo());
    Fversao = l.rAtributo("versao");
    if (l.rExtrai(1, "infCons").empty()) return false;
    // The query's own fields come before the taxpayers: one of theirs
    // (an IE, a CNPJ the query did not name) must not pass for it.
    const std::string_view proprio = "infCad";
    LerCNPJCPF(FCNPJ, FCPF, proprio);
    FverAplic = l.rCampo(TpcnTipoCampo::tcStr, "verAplic", proprio).AsString();
    FcStat = l.rCampo(TpcnTipoCampo::tcInt, "cStat", proprio).AsInteger();
    FxMotivo = l.rCampo(TpcnTipoCampo::tcStr, "xMotivo", proprio).AsString();
    FUF = l.rCampo(TpcnTipoCampo::tcStr, "UF", proprio).AsString();
    FIE = l.rCampo(TpcnTipoCampo::tcStr, "IE", proprio).AsString();
    FdhCons = l.rCampo(TpcnTipoCampo::tcDatHor, "dhCons", proprio).AsDateTime();
    FcUF = l.rCampo(TpcnTipoCampo::tcInt, "cUF", proprio).AsInteger();

    for (int n = 1; !l.rExtrai(2, "infCad", "", n).empty(); ++n) {
      TInfCadCollectionItem& item = FInfCad.Add();
      LerCNPJCPF(item.CNPJ, item.CPF);
      auto texto = [&l](const char* tag) { return l.rCampo(TpcnTipoCampo::tcStr, tag).AsString(); };
      auto inteiro = [&l](const char* tag) {
        return l.rCampo(TpcnTipoCampo::tcInt, tag).AsInteger();
      };
      auto data = [&l](const char* tag) {
        return l.rCampo(TpcnTipoCampo::tcDat, tag).AsDateTime();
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
    if (FInfCad.Empty()) FInfCad.Add();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// --- service ---------------------------------------------------------------------

TNFeConsultaCadastro::TNFeConsultaCadastro(TVEVuNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

void TNFeConsultaCadastro::IE(const std::string& v) {
  FIE = v;
  if (v.empty()) return;
  FCNPJ.clear();
  FCPF.clear();
}

void TNFeConsultaCadastro::CNPJ(const std::string& v) {
  FCNPJ = v;
  if (v.empty()) return;
  FIE.clear();
  FCPF.clear();
}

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
  FcUF = FPConfiguracoes->WebServices().UFCodigo();
  FRetConsCad = std::make_unique<TRetConsCad>();
}

bool TNFeConsultaCadastro::EhMatoGrosso400() const {
  return FPConfiguracoesNFe->Geral().VersaoDF() >= TpcnVersaoDF::ve400 && UpperCase(FUF) == "MT";
}

void TNFeConsultaCadastro::PrepararServico() {
  TNFeWebService::PrepararServico();
  FOldBodyElement = FPBodyElement;
  if (EhMatoGrosso400()) FPBodyElement = "consultaCadastro";
}

void TNFeConsultaCadastro::DefinirURL() {
  FPVersaoServico.clear();
  FPURL.clear();
  if (FUF.empty()) FUF = FPConfiguracoes->WebServices().UF();
  double versao = VersaoDFToNumber(FPConfiguracoesNFe->Geral().VersaoDF());
  Owner().TabelaServicos().LerServicoDeParams(
      ModeloDFToName(FPConfiguracoesNFe->Geral().ModeloDF()), FUF,
      FPConfiguracoes->WebServices().Ambiente(), LayOutToServiceName(FPLayout), versao, FPURL,
      FPServico, FPSoapAction);
  FPVersaoServico = RealParaTexto(versao, '.', "0.00");
}

void TNFeConsultaCadastro::DefinirServicoEAction() {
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
  consCad.Versao = "2.00";
  AplicarOpcoesGerador(consCad.Gerador());
  consCad.GerarXML();
  FPDadosMsg = consCad.Gerador().ArquivoFormatoXML;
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
  FPRetWS = ExtrairRetorno({"consultaCadastro2Result", "nfeResultMsg", "consultaCadastro4Result"},
                           {"retConsCad"});
  ExigirRetorno();

  FRetConsCad->Leitor().SetArquivo(ConverterEntidadesXml(FPRetWS, true, true));
  FRetConsCad->LerXML();
  Fversao = FRetConsCad->versao();
  FverAplic = FRetConsCad->verAplic();
  FcStat = FRetConsCad->cStat();
  FxMotivo = FRetConsCad->xMotivo();
  FdhCons = FRetConsCad->dhCons();
  FcUF = FRetConsCad->cUF();
  FPMsg = FxMotivo;
  return FcStat == 111 || FcStat == 112;
}

void TNFeConsultaCadastro::EncerrarServico() {
  TNFeWebService::EncerrarServico();
  FPBodyElement = FOldBodyElement;
}

std::string TNFeConsultaCadastro::TextoResumo() {
  const TRetConsCad& r = *FRetConsCad;
  return "Versão Layout: " + r.versao() + " \r\nVersão Aplicativo: " + r.verAplic() +
         " \r\nStatus Código: " + std::to_string(r.cStat()) +
         " \r\nStatus Descrição: " + r.xMotivo() + " \r\nUF: " + SiglaUFDoCodigo(r.cUF()) +
         " \r\nConsulta: " + FormatarDataHoraBr(r.dhCons(), "DD/MM/YYYY hh:nn:ss") + " \r\n";
}

std::string TNFeConsultaCadastro::TagUFSoap() {
  return "<cUF>" + std::to_string(CodigoDaSiglaUF(UpperCase(FUF))) + "</cUF>";
}

}  // namespace nfe
