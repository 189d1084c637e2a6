/*
 * Fills a TNFe with a fixed, self-consistent one-item sale, runs the TNFeW writer over it and
 * offers helpers over the resulting text. Tests call PreencherDocumento first, change the item's
 * taxes, then pass the document to Escrever. The XML and alerts it returns feed Fragmento,
 * Alertas, ErrosDeSchema and BemFormado.
 */
#include "formats/testing/nfe_tax_fixtures.h"

#include "formats/testing/xml_schema_check.h"
#include "platform/date_time.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe::taxes_fixtures {

// A realistic consumer invoice of layout 4.00 with one item; the tests
// change the item's taxes.
void PreencherDocumento(TNFe& nfe, int modelo) {
  nfe.infNFe.SetVersao(4.0);
  TIde& ide = nfe.Ide;
  ide.cUF = 35;
  ide.cNF = 12345678;
  ide.natOp = "VENDA";
  ide.modelo = modelo;
  ide.serie = 1;
  ide.nNF = 1001;
  ide.dEmi = EncodeDateTime(2026, 3, 10, 14, 30, 0, 0);
  ide.tpNF = TpcnTipoNFe::tnSaida;
  ide.idDest = TpcnDestinoOperacao::doInterna;
  ide.cMunFG = 3550308;
  // The print type follows the model: 65 prints as tiNFCe and any other model as tiRetrato.
  ide.tpImp = modelo == 65 ? TpcnTipoImpressao::tiNFCe : TpcnTipoImpressao::tiRetrato;
  ide.tpEmis = TpcnTipoEmissao::teNormal;
  ide.tpAmb = TpcnTipoAmbiente::taProducao;
  ide.finNFe = TpcnFinalidadeNFe::fnNormal;
  ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
  ide.indPres = TpcnPresencaComprador::pcPresencial;
  ide.verProc = "1.0";

  TEmit& emit = nfe.Emit;
  emit.CNPJCPF = "11222333000181";
  emit.xNome = "MERCADO EXEMPLO LTDA";
  emit.EnderEmit.xLgr = "RUA DAS FLORES";
  emit.EnderEmit.nro = "100";
  emit.EnderEmit.xBairro = "CENTRO";
  emit.EnderEmit.cMun = 3550308;
  emit.EnderEmit.xMun = "SAO PAULO";
  emit.EnderEmit.UF = "SP";
  emit.EnderEmit.CEP = 1001000;
  emit.EnderEmit.cPais = 1058;
  emit.EnderEmit.xPais = "BRASIL";
  emit.IE = "110042490114";
  emit.CRT = TpcnCRT::crtRegimeNormal;

  // Only model 55 gets a recipient; for other models the Dest group is left as the caller's TNFe
  // had it.
  if (modelo == 55) {
    TDest& dest = nfe.Dest;
    dest.CNPJCPF = "11444777000161";
    dest.xNome = "CLIENTE EXEMPLO LTDA";
    dest.EnderDest.xLgr = "AVENIDA BRASIL";
    dest.EnderDest.nro = "200";
    dest.EnderDest.xBairro = "JARDIM";
    dest.EnderDest.cMun = 3550308;
    dest.EnderDest.xMun = "SAO PAULO";
    dest.EnderDest.UF = "SP";
    dest.EnderDest.CEP = 1002000;
    dest.EnderDest.cPais = 1058;
    dest.EnderDest.xPais = "BRASIL";
    dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
  }

  TDetCollectionItem& det = nfe.Det.New();
  TProd& prod = det.Prod;
  prod.nItem = 1;
  prod.cProd = "7891";
  prod.cEAN = "SEM GTIN";
  prod.xProd = "ARROZ TIPO 1 5KG";
  prod.NCM = "10063021";
  prod.CFOP = "5102";
  prod.uCom = "UN";
  prod.qCom = 1;
  prod.vUnCom = 100;
  prod.vProd = 100;
  prod.cEANTrib = "SEM GTIN";
  prod.uTrib = "UN";
  prod.qTrib = 1;
  prod.vUnTrib = 100;
  prod.IndTot = TpcnIndicadorTotal::itSomaTotalNFe;

  TImposto& imposto = det.Imposto;
  // The operation value is the base, so 100 at 18% gives the 18 in vICMS; CSTs 07 keep PIS and
  // COFINS out of the totals.
  imposto.ICMS.CST = TpcnCSTIcms::cst00;
  imposto.ICMS.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
  imposto.ICMS.vBC = 100;
  imposto.ICMS.pICMS = 18;
  imposto.ICMS.vICMS = 18;
  imposto.PIS.CST = TpcnCstPis::pis07;
  imposto.COFINS.CST = TpcnCstCofins::cof07;

  // The totals restate the single item, and vNF equals vProd because nothing else is added. A test
  // that changes the item's values must change these by hand to keep them matching.
  nfe.Total.ICMSTot.vBC = 100;
  nfe.Total.ICMSTot.vICMS = 18;
  nfe.Total.ICMSTot.vProd = 100;
  nfe.Total.ICMSTot.vNF = 100;
  TpagCollectionItem& pag = nfe.pag.New();
  pag.tPag = TpcnFormaPagamento::fpDinheiro;
  pag.vPag = 100;
}

// A new writer is built on each call, so the options apply only to this run; the XML and alerts
// are read from its generator after GerarXml.
TResultado Escrever(TNFe& nfe, const TNFeW::TGeradorOpcoes& opcoes) {
  TNFeW w(nfe);
  w.Opcoes = opcoes;
  w.GerarXml();
  return {w.Gerador.ArquivoFormatoXML, w.Gerador.ListaDeAlertas};
}

std::string Fragmento(const std::string& xml, const std::string& tag) {
  return ConteudoDaTag(xml, tag, true);
}

std::string Alertas(const std::vector<std::string>& alertas) {
  std::string s;
  // Each alert ends with a newline, so an empty list gives empty text.
  for (const auto& a : alertas) s += a + "\n";
  return s;
}

std::string ErrosDeSchema(const std::string& xml) {
  // No validator message joins to the empty text that tests compare against.
  return JoinLines(nfe::testing::ValidarContraEsquema(xml, "nfe_v4.00.xsd"), "\n");
}

bool BemFormado(const std::string& xml) {
  std::string erros;
  // The parser's messages are collected into erros but dropped; only the verdict is returned.
  return nfe::testing::XmlBemFormado(xml, erros);
}

}  // namespace nfe::taxes_fixtures
