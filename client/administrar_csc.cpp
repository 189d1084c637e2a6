/*
 * Builds the CSC administration request, reads the authority's reply and runs the call between
 * them. TAdministrarCSCNFCe::DefinirDadosMsg fills a TAdmCSCNFCe from the configured environment
 * and the call's own fields, and takes the XML it generates as the message body. TratarResposta
 * pulls retAdmCscNFCe out of the reply, throws when nothing came back, and reads it into the reply
 * object that Clear recreates for each run. No code or reply text is written to the summary or to
 * error messages.
 */
#include "client/administrar_csc.h"

#include "client/vevu_nfe.h"
#include "model/document_codes.h"
#include "model/leitor_xml.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {

// --- request ---------------------------------------------------------------------

bool TAdmCSCNFCe::GerarXML() {
  // The text is cleared first, so a reused request never carries an earlier document.
  TGerador& g = FGerador;
  g.ArquivoFormatoXML.clear();
  g.wGrupo("admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + Versao + "\"");
  g.wCampo(TpcnTipoCampo::tcStr, "AP03", "tpAmb", 1, 1, 1, TipoAmbienteToCode(tpAmb),
           "Identificação do Ambiente");
  g.wCampo(TpcnTipoCampo::tcStr, "AP04", "indOp", 1, 1, 1, IndOperacaoToCode(indOP),
           "Indicador de Operação");
  g.wCampo(TpcnTipoCampo::tcStr, "AP05", "raizCNPJ", 8, 8, 1, raizCNPJ, "Raiz do CNPJ");
  // Only a revocation carries the dadosCsc pair; for a query or a new code, any id and code set on
  // the request are left out.
  if (indOP == TpcnIndOperacao::ioRevogaCSC) {
    g.wGrupo("dadosCsc");
    // The id is zero-padded to six digits, so 2 becomes "000002".
    g.wCampo(TpcnTipoCampo::tcStr, "AP07", "idCsc", 6, 6, 1, InteiroComZeros(idCsc, 6),
             "Identificador do CSC");
    g.wCampo(TpcnTipoCampo::tcStr, "AP08", "codigoCsc", 16, 16, 1, codigoCsc, "Código do CSC");
    g.wGrupo("/dadosCsc");
  }
  g.wGrupo("/admCscNFCe");
  // Field checks report problems as alerts, so the request is valid only when there are none.
  return g.ListaDeAlertas.empty();
}

std::string TAdmCSCNFCe::ObterNomeArquivo() const {
  return FormatDateTime("yyyymmddhhnnss", Now()) + "-ped-csc.xml";
}

// --- reply -----------------------------------------------------------------------

bool TRetAdmCSCNFCe::LerXml() {
  // Parses the text held by FLeitor and gives false when it does not parse or holds no
  // retAdmCscNFCe.
  TLeitorXml leitor;
  return leitor.Carregar(FLeitor.Arquivo()) && LerXml(leitor.Raiz());
}

bool TRetAdmCSCNFCe::LerXml(const xmlNode* de) {
  try {
    using X = TLeitorXml;
    using T = TpcnTipoCampo;
    const xmlNode* r = X::Procurar(de, "retAdmCscNFCe");
    if (!r) return false;
    Fversao = X::Atributo(r, "versao");
    bool ok = false;
    FtpAmb = CodeToTipoAmbiente(X::Texto(r, "tpAmb"), ok);
    // An unknown environment code falls back to production, and an unknown operation code to a
    // query.
    if (!ok) FtpAmb = TpcnTipoAmbiente::taProducao;
    FindOP = CodeToIndOperacao(X::Texto(r, "indOp"), ok);
    if (!ok) FindOP = TpcnIndOperacao::ioConsultaCSC;
    FcStat = X::Campo(r, T::tcInt, "cStat").AsInteger();
    FxMotivo = X::Campo(r, T::tcStr, "xMotivo").AsString();
    // Each dadosCsc child adds one entry, and idCsc "000001" reads as 1.
    for (const xmlNode* dados : X::Filhos(r, "dadosCsc")) {
      TRetdadosCscCollectionItem& item = FdadosCsc.Add();
      item.idCsc = X::Campo(dados, T::tcInt, "idCsc").AsInteger();
      item.codigoCsc = X::Campo(dados, T::tcStr, "codigoCsc").AsString();
    }
    // With no codes in the reply there is still one entry, with id 0 and an empty code, so index 0
    // is always valid after a successful read.
    if (FdadosCsc.Empty()) FdadosCsc.Add();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// --- service ---------------------------------------------------------------------

TAdministrarCSCNFCe::TAdministrarCSCNFCe(TVEVuNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

void TAdministrarCSCNFCe::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusVEVuNFe::stAdmCSCNFCe;
  FPLayout = TLayOut::LayAdministrarCSCNFCe;
  FPArqEnv = "ped-csc";
  FPArqResp = "csc";
  FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
}

void TAdministrarCSCNFCe::DefinirServicoEAction() {
  // The action is the service name plus "/admCscNFCe", so both depend on RaizServicoWsdl.
  FPServico = RaizServicoWsdl() + "CscNFCe";
  FPSoapAction = FPServico + "/admCscNFCe";
}

void TAdministrarCSCNFCe::DefinirDadosMsg() {
  TAdmCSCNFCe pedido;
  pedido.tpAmb = FPConfiguracoes->WebServices().Ambiente();
  pedido.raizCNPJ = FRaizCNPJ;
  pedido.indOP = FindOp;
  pedido.idCsc = FIdCSC;
  pedido.codigoCsc = FCodigoCSC;
  pedido.Versao = FPVersaoServico;
  // The generator options are applied before GerarXML, so they shape the text it writes.
  AplicarOpcoesGerador(pedido.Gerador());
  pedido.GerarXML();
  FPDadosMsg = pedido.Gerador().ArquivoFormatoXML;
}

bool TAdministrarCSCNFCe::TratarResposta() {
  FPRetWS = ExtrairRetorno({"cscNFCeResult", "nfeResultMsg"}, {"retAdmCscNFCe"});
  // This throws before any reading, so an empty reply never reaches LerXml.
  ExigirRetorno();
  TRetAdmCSCNFCe& r = *FretAdmCSCNFCe;
  r.LerXml(NoDoRetorno());
  FPMsg = r.xMotivo();
  // Success means cStat 150 to 153, the codes the tests see for query, new code, revocation and no
  // active code. Any other code, such as 462, gives false.
  return r.cStat() >= 150 && r.cStat() <= 153;
}

std::string TAdministrarCSCNFCe::TextoResumo() {
  // The codes themselves never go to the log.
  const TRetAdmCSCNFCe& r = *FretAdmCSCNFCe;
  return "Versão Layout: " + r.versao() + " \r\nAmbiente: " + TipoAmbienteToCode(r.tpAmb()) +
         " \r\nStatus Código: " + std::to_string(r.cStat()) +
         " \r\nStatus Descrição: " + r.xMotivo() + " \r\n";
}

void TAdministrarCSCNFCe::ExigirRetorno() {
  // The message carries no reply text.
  if (FPRetWS.empty()) throw RUROdUZiZarivadev("Erro ao obter resposta do webservice.");
}

std::string TAdministrarCSCNFCe::TextoErro(const std::exception&) {
  // The text is fixed, and the exception's own message is left out.
  return "WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace nfe
