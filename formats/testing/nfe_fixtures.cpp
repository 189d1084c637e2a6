/*
 * Builds test documents and offers helpers for reading generated XML.
 * PreencherNFCeConsumidorNaoIdentificado fills the header and then the items, whose sum sets
 * vProd, vNF and the single cash payment. The consumer variants start from a one-item document and
 * add a recipient. PreencherAssinaturaEQrCode adds signature fields and QR text built from the
 * current infNFe.ID. TrechoXml cuts one element out of an XML string, and AlertasCom counts the
 * alert lines that contain a given text.
 */
#include "formats/testing/nfe_fixtures.h"

#include <string>

#include "model/time_zone.h"
#include "platform/currency.h"
#include "platform/date_time.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe::testing {

namespace {

// One catalogue row. qCom and vUnCom are doubles that PreencherItens turns into the item's
// amounts.
struct TProdutoDeTeste {
  const char* cProd;
  const char* cEAN;  // empty: "SEM GTIN"
  const char* xProd;
  const char* NCM;
  const char* uCom;
  double qCom;
  double vUnCom;
};

// Ten products of a small grocery; item n takes product (n - 1) mod 10.
constexpr TProdutoDeTeste kProdutos[] = {
    {"1001", "7891000315507", "CAFE TORRADO E MOIDO 500G", "09012100", "UN", 2, 15.9},
    {"1002", "7896020100010", "ARROZ BRANCO TIPO 1 5KG", "10063021", "UN", 1, 27.45},
    {"1003", "", "PAO FRANCES", "19059090", "KG", 0.535, 16.99},
    {"1004", "7891010102036", "SABONETE GLICERINADO 90G", "34011190", "UN", 3, 2.49},
    {"1005", "", "BANANA PRATA", "08039000", "KG", 1.25, 6.98},
    {"1006", "7891000315507", "CAFE TORRADO E MOIDO 250G", "09012100", "UN", 1, 8.5},
    {"1007", "", "QUEIJO MUSSARELA FATIADO", "04069010", "KG", 0.3, 49.9},
    {"1008", "7896020100010", "FEIJAO CARIOCA TIPO 1 1KG", "07133319", "UN", 2, 8.79},
    {"1009", "", "TOMATE ITALIANO", "07020000", "KG", 0.85, 7.49},
    {"1010", "7891010102036", "DETERGENTE LIQUIDO 500ML", "34022000", "UN", 4, 2.19},
};

void PreencherCabecalho(TNFe& NFe) {
  // Set first; version 4.00 turns on both the 3.10 and the 4.00 branches of the writers.
  NFe.infNFe.SetVersao(4.00);

  TIde& ide = NFe.Ide;
  ide.cUF = 35;
  ide.cNF = 20483917;
  ide.natOp = "VENDA DE MERCADORIA";
  ide.modelo = 65;
  ide.serie = 1;
  ide.nNF = 1532;
  ide.dEmi = DataEmissaoDeTeste();
  ide.tpNF = TpcnTipoNFe::tnSaida;
  ide.idDest = TpcnDestinoOperacao::doInterna;
  ide.cMunFG = 3550308;
  ide.tpImp = TpcnTipoImpressao::tiNFCe;
  ide.tpEmis = TpcnTipoEmissao::teNormal;
  ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
  ide.finNFe = TpcnFinalidadeNFe::fnNormal;
  ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
  ide.indPres = TpcnPresencaComprador::pcPresencial;
  ide.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
  ide.verProc = "Monitor NFC-e 1.0";

  TEmit& emit = NFe.Emit;
  emit.CNPJCPF = "11222333000181";
  emit.xNome = "MERCADINHO BOA VISTA LTDA";
  emit.xFant = "MERCADINHO BOA VISTA";
  emit.IE = "110042490114";
  emit.CRT = TpcnCRT::crtSimplesNacional;
  TenderEmit& ender = emit.EnderEmit;
  ender.xLgr = "AVENIDA PAULISTA";
  ender.nro = "1578";
  ender.xCpl = "LOJA 2";
  ender.xBairro = "BELA VISTA";
  ender.cMun = 3550308;
  ender.xMun = "SAO PAULO";
  ender.UF = "SP";
  ender.CEP = 1310200;
  ender.fone = "(11) 3251-4000";
}

// Adds items numbered 1 to quantidadeItens and also sets freight mode, payment, additional info
// and technical contact, so it runs once per document. A second call would add items numbered from
// 1 again and a second payment. With zero items no det is added, and the totals and payment stay
// at the default Currency.
void PreencherItens(TNFe& NFe, int quantidadeItens) {
  Currency total;
  for (int n = 1; n <= quantidadeItens; ++n) {
    // Products repeat every ten items; item 11, for example, takes product 1001 again.
    const TProdutoDeTeste& p = kProdutos[(n - 1) % 10];
    TDetCollectionItem& det = NFe.Det.New();
    TProd& prod = det.Prod;
    prod.nItem = n;
    prod.cProd = p.cProd;
    prod.cEAN = p.cEAN;
    prod.xProd = p.xProd;
    prod.NCM = p.NCM;
    prod.CFOP = "5102";
    prod.uCom = p.uCom;
    prod.qCom = Currency(p.qCom);
    prod.vUnCom = p.vUnCom;
    // Each item is rounded to two places before summing. For example, 0.535 KG at 16.99 gives
    // 9.08965, which becomes 9.09.
    prod.vProd = Currency(ArredondarABNT(p.qCom * p.vUnCom, 2));
    prod.cEANTrib = p.cEAN;
    prod.uTrib = p.uCom;
    prod.qTrib = prod.qCom;
    prod.vUnTrib = p.vUnCom;
    prod.IndTot = TpcnIndicadorTotal::itSomaTotalNFe;

    TImposto& imposto = det.Imposto;
    imposto.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
    imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
    imposto.PIS.CST = TpcnCstPis::pis07;
    imposto.COFINS.CST = TpcnCstCofins::cof07;
    total += prod.vProd;
  }

  TICMSTot& tot = NFe.Total.ICMSTot;
  // No discount, freight or other amounts are set, so vNF equals the item sum.
  tot.vProd = total;
  tot.vNF = total;

  NFe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;

  TpagCollectionItem& pag = NFe.pag.New();
  pag.tPag = TpcnFormaPagamento::fpDinheiro;
  // The single payment matches vNF.
  pag.vPag = total;

  NFe.InfAdic.infCpl = "Obrigado pela preferencia & volte sempre";

  TinfRespTec& resp = NFe.infRespTec;
  resp.CNPJ = "11222333000181";
  resp.xContato = "SUPORTE TECNICO";
  resp.email = "suporte@example.com.br";
  resp.fone = "1132514000";
}

}  // namespace

// A fixed emission moment, so the filled documents do not depend on the current clock.
TDateTime DataEmissaoDeTeste() { return EncodeDateTime(2026, 3, 7, 16, 13, 0, 0); }

void PreencherNFCeConsumidorNaoIdentificado(TNFe& NFe, int quantidadeItens) {
  PreencherCabecalho(NFe);
  PreencherItens(NFe, quantidadeItens);
}

// One item plus a recipient identified by an 11-digit CPF and marked as a non-contributor.
void PreencherNFCeConsumidorComCPF(TNFe& NFe) {
  PreencherNFCeConsumidorNaoIdentificado(NFe, 1);
  NFe.Dest.CNPJCPF = "11144477735";
  NFe.Dest.xNome = "JOSE DA SILVA";
  NFe.Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
}

// One item plus a foreign recipient identified by idEstrangeiro instead of a CPF, with cMun 0 and
// UF EX in the address.
void PreencherNFCeConsumidorEstrangeiro(TNFe& NFe) {
  PreencherNFCeConsumidorNaoIdentificado(NFe, 1);
  TDest& dest = NFe.Dest;
  dest.idEstrangeiro = "P4366918";
  dest.xNome = "JOHN SMITH";
  dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
  TenderDest& ender = dest.EnderDest;
  ender.xLgr = "MAIN STREET";
  ender.nro = "221";
  ender.xBairro = "DOWNTOWN";
  ender.cMun = 0;
  ender.xMun = "BOSTON";
  ender.UF = "EX";
  ender.cPais = 2496;
  ender.xPais = "ESTADOS UNIDOS";
}

void PreencherAssinaturaEQrCode(TNFe& NFe) {
  // Only the digits of infNFe.ID go into the QR text, so the text reflects whatever ID the
  // document has when this is called.
  const std::string chave = SoDigitos(NFe.infNFe.ID);
  NFe.signature.DigestValue = "q2Zx5tVv3tW0pK1kqB4nLm7wJ8sR9aYcE6dF0gH1iJk=";
  NFe.signature.SignatureValue =
      "Yk9uZSBvZiB0aGVzZSBieXRlcyBpcyBhIHJlYWwgc2lnbmF0dXJlLCBvbmx5IGl0cyBzaGFwZS4=";
  NFe.signature.X509Certificate =
      "TUlJQ2VydGlmaWNhZG9EZVRlc3RlU29tZW50ZVBhcmFBRm9ybWFEb0dydXBvU2lnbmF0dXJl";
  NFe.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + chave +
                          "|2|2|1|3A5B7C9D1E3F5A7B9C1D3E5F7A9B1C3D5E7F9A1B";
  NFe.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
}

}  // namespace nfe::testing

namespace nfe::testing {

// Finds the first element named exactly tag. A match is kept only when "<tag" is followed by '>',
// a space or '/', so asking for vICMS skips <vICMSDeson>. A self-closing element such as <nFat/>
// is returned alone; otherwise the text runs to the first "</tag>" after the start. Returns an
// empty string when the element or its closing tag is not found.
std::string TrechoXml(const std::string& xml, const std::string& tag) {
  size_t inicio = 0;
  while ((inicio = xml.find("<" + tag, inicio)) != std::string::npos) {
    const char seguinte = xml[inicio + tag.size() + 1];
    if (seguinte == '>' || seguinte == ' ' || seguinte == '/') break;
    ++inicio;
  }
  if (inicio == std::string::npos) return "";
  const size_t fimAbertura = xml.find('>', inicio);
  if (fimAbertura != std::string::npos && xml[fimAbertura - 1] == '/')
    return xml.substr(inicio, fimAbertura + 1 - inicio);
  const std::string fechamento = "</" + tag + ">";
  const size_t fim = xml.find(fechamento, inicio);
  if (fim == std::string::npos) return "";
  return xml.substr(inicio, fim + fechamento.size() - inicio);
}

// Counts the alerts containing trecho; an empty trecho matches every alert.
int AlertasCom(const std::vector<std::string>& alertas, const std::string& trecho) {
  int n = 0;
  for (const std::string& a : alertas)
    if (a.find(trecho) != std::string::npos) ++n;
  return n;
}

}  // namespace nfe::testing
