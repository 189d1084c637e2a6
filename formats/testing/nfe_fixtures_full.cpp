/*
 * Builds complete NF-e and NFC-e documents in memory for tests and benchmarks, plus helpers that
 * simulate signing and authorisation and read the written XML. Each builder sets the shared
 * identification and issuer, appends items through AdicionarItem and sets their taxes, mostly
 * through the Tributar routines. It then calls Totalizar before filling payment, billing or
 * installments, which all read vNF. GerarAssinado runs a writer twice, so the key from the first
 * run feeds the signature and QR code written by the second. Trecho, Ocorrencias and Alertas
 * inspect the output text and the writer's alert list.
 */
#include "formats/testing/nfe_fixtures_full.h"

#include <cmath>
#include <map>
#include <memory>

#include "model/access_key.h"
#include "model/time_zone.h"
#include "platform/date_time.h"
#include "platform/text.h"

namespace nfe::testing {

namespace {

// Codes written into cUF, cMunFG, the addresses, the fuel origin and the transport retention.
constexpr int kUFSP = 35;
constexpr int kSaoPaulo = 3550308;
constexpr int kCampinas = 3509502;

// Rounds to cents with std::round, halves away from zero: 55.80 × 0.18 = 10.044 becomes 10.04, and
// 8.6203 becomes 8.62. Every derived amount goes through it, so item values and totals stay at two
// decimals.
Currency Arredondado(double valor) { return Currency(std::round(valor * 100.0) / 100.0); }

// The same ide is shared by all builders. For 65, modelo selects the NFC-e print type and the
// final-consumer flag; any other model gets portrait printing and a non-final consumer. cNF and
// the issue moment are fixed, so the same model, series and number always give the same access
// key.
void PreencherIdentificacao(TNFe& nfe, int modelo, int nNF) {
  nfe.infNFe.SetVersao(4.00);
  TIde& ide = nfe.Ide;
  ide.cUF = kUFSP;
  ide.cNF = 20261212;
  ide.natOp = "VENDA DE MERCADORIA";
  ide.modelo = modelo;
  ide.serie = 1;
  ide.nNF = nNF;
  ide.dEmi = EncodeDate(2026, 12, 12) + EncodeTime(10, 30, 15, 0);
  ide.tpNF = TpcnTipoNFe::tnSaida;
  ide.idDest = TpcnDestinoOperacao::doInterna;
  ide.cMunFG = kSaoPaulo;
  ide.tpImp = modelo == 65 ? TpcnTipoImpressao::tiNFCe : TpcnTipoImpressao::tiRetrato;
  ide.tpEmis = TpcnTipoEmissao::teNormal;
  ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
  ide.finNFe = TpcnFinalidadeNFe::fnNormal;
  ide.indFinal = modelo == 65 ? TpcnConsumidorFinal::cfConsumidorFinal : TpcnConsumidorFinal::cfNao;
  ide.indPres = TpcnPresencaComprador::pcPresencial;
  ide.indIntermed = TindIntermed::iiOperacaoSemIntermediador;
  ide.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
  ide.verProc = "NFCe Monitor 1.0";
}

// Fills the issuer identity and address shared by all fixtures. Only the tax regime varies, and
// some builders overwrite xNome afterwards.
void PreencherEmitente(TNFe& nfe, TpcnCRT crt) {
  TEmit& e = nfe.Emit;
  e.CNPJCPF = "11222333000181";
  e.xNome = "Mercado Boa Compra Ltda";
  e.xFant = "Boa Compra";
  e.EnderEmit.xLgr = "Rua das Flores";
  e.EnderEmit.nro = "120";
  e.EnderEmit.xBairro = "Centro";
  e.EnderEmit.cMun = kSaoPaulo;
  e.EnderEmit.xMun = "São Paulo";
  e.EnderEmit.UF = "SP";
  e.EnderEmit.CEP = 1001000;
  e.EnderEmit.cPais = 1058;
  e.EnderEmit.xPais = "BRASIL";
  e.EnderEmit.fone = "1133334444";
  e.IE = "110042490114";
  e.CRT = crt;
}

void PreencherResponsavelTecnico(TNFe& nfe) {
  nfe.infRespTec.CNPJ = "12345678000195";
  nfe.infRespTec.xContato = "Suporte Técnico";
  nfe.infRespTec.email = "suporte@software.com.br";
  nfe.infRespTec.fone = "1140028922";
}

// One catalogue line. qCom may be fractional for goods sold by weight, such as 1.235 KG.
struct Produto {
  const char* cProd;
  const char* xProd;
  const char* NCM;
  const char* uCom;
  double qCom;
  double vUnCom;
};

// Numbers the item from the collection size after New, so items are 1, 2, 3 in insertion order.
// vProd is qCom × vUnCom rounded: 1.235 × 6.98 = 8.6203 gives 8.62. Trade and taxable units,
// quantities and prices come from the same fields. Callers pass the returned reference to the tax
// routines.
TDetCollectionItem& AdicionarItem(TNFe& nfe, const Produto& p, const char* cfop) {
  TDetCollectionItem& det = nfe.Det.New();
  TProd& prod = det.Prod;
  prod.nItem = nfe.Det.Count();
  prod.cProd = p.cProd;
  prod.cEAN = "SEM GTIN";
  prod.xProd = p.xProd;
  prod.NCM = p.NCM;
  prod.CFOP = cfop;
  prod.uCom = p.uCom;
  prod.qCom = p.qCom;
  prod.vUnCom = p.vUnCom;
  prod.vProd = Arredondado(p.qCom * p.vUnCom);
  prod.cEANTrib = "SEM GTIN";
  prod.uTrib = p.uCom;
  prod.qTrib = p.qCom;
  prod.vUnTrib = p.vUnCom;
  prod.IndTot = TpcnIndicadorTotal::itSomaTotalNFe;
  return det;
}

// Simples Nacional without credit: CSOSN 102, PIS and COFINS 49 at zero.
void TributarSimples(TDetCollectionItem& det) {
  det.Imposto.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
  det.Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
  det.Imposto.PIS.CST = TpcnCstPis::pis49;
  det.Imposto.COFINS.CST = TpcnCstCofins::cof49;
  // The approximate-tax figure is 18 % of vProd, so 15.50 gives 2.79.
  det.Imposto.vTotTrib = Arredondado(det.Prod.vProd.ToDouble() * 0.18);
}

// Normal regime: ICMS 00 at 18 %, PIS 1.65 % and COFINS 7.6 %.
void TributarNormal(TDetCollectionItem& det, double pICMS = 18.0) {
  // The base is read at call time, so a discount must already be in vDesc to count. For 55.80 at
  // 18 % this gives vICMS 10.04, vPIS 0.92, vCOFINS 4.24 and vTotTrib 17.55.
  const double base = det.Prod.vProd.ToDouble() - det.Prod.vDesc.ToDouble();
  TICMS& icms = det.Imposto.ICMS;
  icms.orig = TpcnOrigemMercadoria::oeNacional;
  icms.CST = TpcnCSTIcms::cst00;
  icms.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
  icms.vBC = Arredondado(base);
  icms.pICMS = pICMS;
  icms.vICMS = Arredondado(base * pICMS / 100.0);
  TPIS& pis = det.Imposto.PIS;
  pis.CST = TpcnCstPis::pis01;
  pis.vBC = Arredondado(base);
  pis.pPIS = 1.65;
  pis.vPIS = Arredondado(base * 0.0165);
  TCOFINS& cofins = det.Imposto.COFINS;
  cofins.CST = TpcnCstCofins::cof01;
  cofins.vBC = Arredondado(base);
  cofins.pCOFINS = 7.6;
  cofins.vCOFINS = Arredondado(base * 0.076);
  det.Imposto.vTotTrib = Arredondado(base * 0.3145);
}

// Sets only the codes. vBC and the tax values are left as they are, so a freshly added item
// carries no tax amounts.
void TributarIsento(TDetCollectionItem& det, TpcnCSTIcms cst) {
  det.Imposto.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
  det.Imposto.ICMS.CST = cst;
  det.Imposto.PIS.CST = TpcnCstPis::pis07;
  det.Imposto.COFINS.CST = TpcnCstCofins::cof07;
}

// Every payment starts as paid on the spot. Callers change indPag or add card data on the returned
// entry.
TpagCollectionItem& AdicionarPagamento(TNFe& nfe, TpcnFormaPagamento forma, Currency valor) {
  TpagCollectionItem& p = nfe.pag.New();
  p.indPag = TpcnIndicadorPagamento::ipVista;
  p.tPag = forma;
  p.vPag = valor;
  return p;
}

// Produces a string of the length base64 gives for `bytes` bytes: four characters per full group
// of three, plus one padded group for any remainder. For 20 bytes that is 6 × 4 + 4 = 28
// characters; 256 bytes give 344. Results are cached per size in a static map, whose entries keep
// their address, so the returned reference stays usable across calls.
const std::string& TextoBase64(size_t bytes) {
  static std::map<size_t, std::string> cache;
  std::string& s = cache[bytes];
  if (s.empty()) {
    static constexpr char kAlfabeto[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t grupos = bytes / 3;
    for (size_t i = 0; i < grupos * 4; ++i) s.push_back(kAlfabeto[(i * 7 + 3) % 64]);
    if (bytes % 3 == 1) s += "QQ==";
    if (bytes % 3 == 2) s += "QUE=";
  }
  return s;
}

}  // namespace

// PreencherNFeComTransporte takes a second parameter with a default, which
// std::function<void(TNFe&)> cannot bind directly. The lambda wraps it, so this case gets the
// default three items.
std::vector<TDocumentoDeTeste> DocumentosDeTeste() {
  return {
      {"NFCeUmItem", PreencherNFCeUmItem},
      {"NFCeDezItens", PreencherNFCeDezItens},
      {"NFCeCombustivel", PreencherNFCeCombustivel},
      {"NFeComTransporte", [](TNFe& n) { PreencherNFeComTransporte(n); }},
      {"NFeGruposRaros", PreencherNFeGruposRaros},
  };
}

// Starts from a fresh TICMSTot, so earlier totals are discarded, and a builder that adds items
// afterwards must call it again. Only ICMSTot is replaced; ISSQNtot and retTrib keep their values.
// vNF is vProd minus discounts, plus ST, freight, insurance, other costs, II and IPI.
void Totalizar(TNFe& nfe) {
  TICMSTot t;
  for (int i = 0; i < nfe.Det.Count(); ++i) {
    const TDetCollectionItem& d = nfe.Det[i];
    t.vProd += d.Prod.vProd;
    t.vDesc += d.Prod.vDesc;
    t.vFrete += d.Prod.vFrete;
    t.vSeg += d.Prod.vSeg;
    t.vOutro += d.Prod.vOutro;
    t.vBC += d.Imposto.ICMS.vBC;
    t.vICMS += d.Imposto.ICMS.vICMS;
    t.vBCST += d.Imposto.ICMS.vBCST;
    t.vST += d.Imposto.ICMS.vICMSST;
    t.vIPI += d.Imposto.IPI.vIPI;
    t.vII += d.Imposto.II.vII;
    t.vPIS += d.Imposto.PIS.vPIS;
    t.vCOFINS += d.Imposto.COFINS.vCOFINS;
    t.vTotTrib += d.Imposto.vTotTrib;
    t.vICMSMonoRet += d.Imposto.ICMS.vICMSMonoRet;
  }
  t.vNF = t.vProd - t.vDesc + t.vST + t.vFrete + t.vSeg + t.vOutro + t.vII + t.vIPI;
  nfe.Total.ICMSTot = t;
}

void PreencherNFCeUmItem(TNFe& nfe) {
  PreencherIdentificacao(nfe, 65, 101);
  PreencherEmitente(nfe, TpcnCRT::crtSimplesNacional);
  TributarSimples(AdicionarItem(
      nfe, {"7891", "Café torrado e moído 500 g", "09012100", "UN", 1, 15.5}, "5102"));
  Totalizar(nfe);
  nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;
  // Cash of 20.00 against vNF 15.50 leaves the 4.50 change set below.
  AdicionarPagamento(nfe, TpcnFormaPagamento::fpDinheiro, 20);
  nfe.pag.vTroco = Currency(4.5);
  nfe.InfAdic.infCpl = "Obrigado pela preferência";
  PreencherResponsavelTecnico(nfe);
}

void PreencherNFCeDezItens(TNFe& nfe) {
  PreencherIdentificacao(nfe, 65, 102);
  PreencherEmitente(nfe, TpcnCRT::crtRegimeNormal);
  static const Produto kProdutos[] = {
      {"1001", "Arroz tipo 1 5 kg", "10063021", "UN", 2, 27.9},
      {"1002", "Feijão carioca 1 kg", "07133319", "UN", 3, 8.49},
      {"1003", "Óleo de soja 900 ml", "15079011", "UN", 1, 7.99},
      {"1004", "Açúcar refinado 1 kg", "17019900", "UN", 2, 4.79},
      {"1005", "Leite integral 1 l", "04012010", "UN", 12, 5.39},
      {"1006", "Banana prata", "08039000", "KG", 1.235, 6.98},
      {"1007", "Sabão em pó 1 kg", "34022000", "UN", 1, 14.9},
      {"1008", "Refrigerante cola 2 l", "22021000", "UN", 2, 9.49},
      {"1009", "Pão francês", "19059090", "KG", 0.48, 16.9},
      {"1010", "Detergente 500 ml", "34022000", "UN", 3, 2.59},
  };
  int n = 0;
  for (const Produto& p : kProdutos) {
    TDetCollectionItem& det = AdicionarItem(nfe, p, "5102");
    // Taxes rotate by position: items 1, 4, 7 and 10 at 18 %, items 2, 5 and 8 exempt under CST
    // 40, and items 3, 6 and 9 at 12 %.
    switch (n++ % 3) {
      case 0:
        TributarNormal(det);
        break;
      case 1:
        TributarIsento(det, TpcnCSTIcms::cst40);
        break;
      default:
        TributarNormal(det, 12.0);
        break;
    }
  }
  // Item 5 (12 × 5.39 = 64.68) gets a 3.00 discount. Being exempt, it has no tax base to change,
  // so only the totals move: vProd 221.90 and vNF 218.90.
  nfe.Det[4].Prod.vDesc = Currency(3.0);
  TributarIsento(nfe.Det[4], TpcnCSTIcms::cst40);
  Totalizar(nfe);
  nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;

  // vNF is read after Totalizar. Cards cover 150.00 and cash covers the rest, rounded up to a
  // whole amount: 218.90 − 150 = 68.90, so cash is 69.00 and the change is 0.10.
  const Currency total = nfe.Total.ICMSTot.vNF;
  TpagCollectionItem& credito = AdicionarPagamento(nfe, TpcnFormaPagamento::fpCartaoCredito, 100);
  // The integrated credit payment carries the acquirer CNPJ, brand and authorisation code. The
  // debit entry below is non-integrated and carries none of them.
  credito.tpIntegra = TtpIntegra::tiPagIntegrado;
  credito.CNPJ = "01425787000104";
  credito.tBand = TpcnBandeiraCartao::bcVisa;
  credito.cAut = "A1B2C3";
  TpagCollectionItem& debito = AdicionarPagamento(nfe, TpcnFormaPagamento::fpCartaoDebito, 50);
  debito.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
  const Currency resto = total - Currency(150);
  AdicionarPagamento(nfe, TpcnFormaPagamento::fpDinheiro, Currency(std::ceil(resto.ToDouble())));
  nfe.pag.vTroco = Currency(std::ceil(resto.ToDouble())) - resto;
  nfe.InfAdic.infCpl = "Trib aprox R$ federal e estadual; Fonte: IBPT";
  PreencherResponsavelTecnico(nfe);
}

void PreencherNFCeCombustivel(TNFe& nfe) {
  PreencherIdentificacao(nfe, 65, 103);
  PreencherEmitente(nfe, TpcnCRT::crtRegimeNormal);
  nfe.Emit.xNome = "Auto Posto Estrada Ltda";
  TDetCollectionItem& det =
      AdicionarItem(nfe, {"GC", "Gasolina C comum", "27101259", "L", 32.154, 6.219}, "5656");
  // 32.154 L × 6.219 = 199.965726, rounded to 199.97. That is also vNF and the amount of the
  // instant payment.
  TComb& comb = det.Prod.comb;
  comb.cProdANP = 320102001;
  comb.descANP = "GASOLINA C COMUM";
  comb.UFcons = "SP";
  comb.encerrante.nBico = 3;
  comb.encerrante.nBomba = 1;
  comb.encerrante.nTanque = 2;
  // The two meter readings differ by 32.154, matching the quantity sold.
  comb.encerrante.vEncIni = Currency(150320.512);
  comb.encerrante.vEncFin = Currency(150352.666);
  TorigCombCollectionItem& origem = comb.origComb.New();
  origem.indImport = TindImport::iiNacional;
  origem.cUFOrig = kUFSP;
  origem.pOrig = Currency(100);
  TICMS& icms = det.Imposto.ICMS;
  icms.orig = TpcnOrigemMercadoria::oeNacional;
  // ICMS CST 60 and PIS/COFINS 04 are set without values, so the totals hold only vProd.
  icms.CST = TpcnCSTIcms::cst60;
  det.Imposto.PIS.CST = TpcnCstPis::pis04;
  det.Imposto.COFINS.CST = TpcnCstCofins::cof04;
  Totalizar(nfe);
  nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;
  AdicionarPagamento(nfe, TpcnFormaPagamento::fpPagamentoInstantaneo, nfe.Total.ICMSTot.vNF);
  PreencherResponsavelTecnico(nfe);
}

void PreencherNFeComTransporte(TNFe& nfe, int itens) {
  PreencherIdentificacao(nfe, 55, 5501);
  PreencherEmitente(nfe, TpcnCRT::crtRegimeNormal);
  nfe.Emit.xNome = "Distribuidora Paulista de Alimentos Ltda";
  // dSaiEnt is one hour after dEmi, since dates count in days.
  nfe.Ide.dSaiEnt = nfe.Ide.dEmi + 1.0 / 24;
  nfe.Ide.indPres = TpcnPresencaComprador::pcNao;

  TDest& d = nfe.Dest;
  d.CNPJCPF = "34028316000103";
  d.xNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
  d.EnderDest.xLgr = "Avenida Brasil";
  d.EnderDest.nro = "2000";
  d.EnderDest.xCpl = "Galpão 3";
  d.EnderDest.xBairro = "Jardim Chapadão";
  d.EnderDest.cMun = kCampinas;
  d.EnderDest.xMun = "Campinas";
  d.EnderDest.UF = "SP";
  d.EnderDest.CEP = 13070178;
  d.EnderDest.cPais = 1058;
  d.EnderDest.xPais = "BRASIL";
  d.EnderDest.fone = "1932325000";
  d.indIEDest = TpcnindIEDest::inContribuinte;
  d.IE = "244089000111";
  d.Email = "compras@cliente.com.br";

  static const Produto kProdutos[] = {
      {"A-100", "Farinha de trigo 25 kg", "11010010", "SC", 40, 89.9},
      {"A-200", "Macarrão espaguete 500 g cx 20", "19021900", "CX", 15, 52.4},
      {"A-300", "Molho de tomate 340 g cx 24", "21032010", "CX", 10, 61.2},
  };
  // The items cycle through the three products, and each cProd gets a -1, -2… suffix so repeated
  // products stay distinct. With the default three items, vProd and vNF are 3596.00 + 786.00 +
  // 612.00 = 4994.00, because the IPI here holds only codes.
  for (int i = 0; i < itens; ++i) {
    const Produto& p = kProdutos[i % 3];
    TDetCollectionItem& det = AdicionarItem(nfe, p, "5102");
    det.Prod.cProd = std::string(p.cProd) + "-" + std::to_string(i + 1);
    det.Prod.xPed = "PC-4471";
    det.Prod.nItemPed = std::to_string(i + 1);
    TributarNormal(det);
    TIPI& ipi = det.Imposto.IPI;
    ipi.cEnq = "999";
    ipi.CST = TpcnCstIpi::ipi53;
  }
  Totalizar(nfe);

  TTransp& t = nfe.Transp;
  t.modFrete = TpcnModalidadeFrete::mfContaEmitente;
  t.Transporta.CNPJCPF = "60701190000104";
  t.Transporta.xNome = "Transportes Rápidos S.A.";
  t.Transporta.IE = "ISENTO";
  t.Transporta.xEnder = "Rodovia Anhanguera km 100";
  t.Transporta.xMun = "Campinas";
  t.Transporta.UF = "SP";
  t.veicTransp.placa = "ABC1D23";
  t.veicTransp.UF = "SP";
  t.veicTransp.RNTC = "12345678";
  // A truck, two trailers and one volume with three seals. The rare-groups builder swaps the truck
  // and trailers for a wagon.
  for (const char* placa : {"REB1A11", "REB2B22"}) {
    TreboqueCollectionItem& r = t.Reboque.New();
    r.placa = placa;
    r.UF = "SP";
  }
  TVolCollectionItem& vol = t.Vol.New();
  vol.qVol = 65;
  vol.esp = "Caixas e sacos";
  vol.marca = "BOA MESA";
  vol.nVol = "1-65";
  vol.pesoL = Currency(1500.25);
  vol.pesoB = Currency(1580.5);
  for (const char* lacre : {"L-0001", "L-0002", "L-0003"}) vol.Lacres.New().nLacre = lacre;

  TCobr& c = nfe.Cobr;
  c.Fat.nFat = "5501";
  c.Fat.vOrig = nfe.Total.ICMSTot.vNF;
  c.Fat.vDesc = Currency(0);
  c.Fat.vLiq = nfe.Total.ICMSTot.vNF;
  // 4994.00 / 3 = 1664.666…, so the first two installments are 1664.67 and the third takes the
  // remainder, 1664.66. The three add up to vNF exactly, and they fall due on the 10th of January,
  // February and March.
  const Currency parcela = Arredondado(nfe.Total.ICMSTot.vNF.ToDouble() / 3);
  for (int i = 1; i <= 3; ++i) {
    TDupCollectionItem& dup = c.Dup.New();
    dup.nDup = "00" + std::to_string(i);
    dup.dVenc = EncodeDate(2027, i, 10);
    dup.vDup = i < 3 ? parcela : nfe.Total.ICMSTot.vNF - parcela - parcela;
  }
  // A single deferred boleto payment for the full vNF, matching the billing group.
  TpagCollectionItem& boleto =
      AdicionarPagamento(nfe, TpcnFormaPagamento::fpBoletoBancario, nfe.Total.ICMSTot.vNF);
  boleto.indPag = TpcnIndicadorPagamento::ipPrazo;

  nfe.InfAdic.infAdFisco = "Documento emitido por ME ou EPP optante";
  nfe.InfAdic.infCpl = "Pedido PC-4471. Entrega agendada.";
  TobsContCollectionItem& obs = nfe.InfAdic.obsCont.New();
  obs.xCampo = "Vendedor";
  obs.xTexto = "Carlos & Filhos";
  TobsFiscoCollectionItem& obsFisco = nfe.InfAdic.obsFisco.New();
  obsFisco.xCampo = "RegimeEspecial";
  obsFisco.xTexto = "Processo 1234/2025";
  TprocRefCollectionItem& proc = nfe.InfAdic.procRef.New();
  proc.nProc = "0001234-56.2025.8.26.0100";
  proc.indProc = TpcnIndicadorProcesso::ipSEFAZ;
  proc.tpAto = TtpAto::taTermoAcordo;
  nfe.compra.xPed = "PC-4471";
  nfe.compra.xCont = "CT-2026/015";
  PreencherResponsavelTecnico(nfe);
}

void PreencherNFeGruposRaros(TNFe& nfe) {
  // Starts from the transport NF-e with one item (flour, 3596.00), then changes the number and
  // presence on top of it, adds an intermediary and appends four more items.
  PreencherNFeComTransporte(nfe, 1);
  nfe.Ide.nNF = 5502;
  nfe.Ide.indIntermed = TindIntermed::iiOperacaoComIntermediador;
  nfe.Ide.indPres = TpcnPresencaComprador::pcInternet;
  nfe.infIntermed.CNPJ = "03007331000141";
  nfe.infIntermed.idCadIntTran = "loja-boa-compra";
  // Rail transport instead of a truck: the layout has vagao in place of the
  // vehicle and trailers.
  nfe.Transp.veicTransp = TveicTransp();
  nfe.Transp.Reboque.Clear();
  nfe.Transp.vagao = "VAG-7781";
  TretTransp& ret = nfe.Transp.retTransp;
  // Retention on the transport service: 12 % of 350.00 is 42.00.
  ret.vServ = Currency(350);
  ret.vBCRet = Currency(350);
  ret.pICMSRet = Currency(12);
  ret.vICMSRet = Currency(42);
  ret.CFOP = "5.352";
  ret.cMunFG = kCampinas;

  // ISS 10.00 is 5 % of 200.00. These totals sit outside ICMSTot, so the later Totalizar keeps
  // them.
  TISSQNtot& iss = nfe.Total.ISSQNtot;
  iss.vServ = Currency(200);
  iss.vBC = Currency(200);
  iss.vISS = Currency(10);
  iss.dCompet = EncodeDate(2026, 12, 12);
  iss.cRegTrib = TpcnRegTribISSQN::RTISSMEEPP;
  TretTrib& rt = nfe.Total.retTrib;
  rt.vRetPIS = Currency(1.3);
  rt.vRetCOFINS = Currency(6);
  rt.vRetCSLL = Currency(2);
  rt.vBCIRRF = Currency(200);
  rt.vIRRF = Currency(3);

  nfe.exporta.UFSaidaPais = "SP";
  nfe.exporta.xLocExporta = "Porto de Santos";
  nfe.exporta.xLocDespacho = "Recinto alfandegado";
  nfe.compra.xNEmp = "2026NE000123";

  // Parties and references that only an NF-e carries.
  const std::string chaveAnterior = MontarChaveAcesso(
      kUFSP, EncodeDate(2026, 11, 10), "11222333000181", 1, 5499, 1, 20261110, 55, -1);
  // The key built above for note 5499 of the same issuer serves both as this reference and as the
  // export item's chNFe.
  nfe.Ide.NFref.New().refNFe = chaveAnterior;
  TRetirada& r = nfe.Retirada;
  r.CNPJCPF = "11222333000181";
  r.xNome = "Depósito Boa Compra";
  r.xLgr = "Rua do Armazém";
  r.nro = "10";
  r.xBairro = "Brás";
  r.cMun = kSaoPaulo;
  r.xMun = "São Paulo";
  r.UF = "SP";
  r.cPais = 1058;
  r.xPais = "BRASIL";
  TEntrega& en = nfe.Entrega;
  en.CNPJCPF = "34028316000103";
  en.xNome = "Cliente Filial";
  en.xLgr = "Rua da Entrega";
  en.nro = "55";
  en.xBairro = "Cambuí";
  en.cMun = kCampinas;
  en.xMun = "Campinas";
  en.UF = "SP";
  en.cPais = 1058;
  en.xPais = "BRASIL";
  nfe.autXML.New().CNPJCPF = "34028316000103";
  nfe.autXML.New().CNPJCPF = "12345678909";

  // Item details: an imported item with its declaration and batches, a
  // medicine, a firearm, a vehicle and an exported item.
  TProd& importado = nfe.Det[0].Prod;
  nfe.Det[0].Imposto.ICMS.orig = TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
  TDICollectionItem& di = importado.DI.New();
  di.nDi = "2612345678";
  di.dDi = EncodeDate(2026, 11, 20);
  di.xLocDesemb = "Porto de Santos";
  di.UFDesemb = "SP";
  di.dDesemb = EncodeDate(2026, 11, 25);
  di.tpViaTransp = TpcnTipoViaTransp::tvMaritima;
  di.vAFRMM = Currency(120);
  di.tpIntermedio = TpcnTipoIntermedio::tiContaPropria;
  di.cExportador = "EXP-001";
  TAdiCollectionItem& adi = di.adi.New();
  adi.nAdicao = 1;
  adi.nSeqAdi = 1;
  adi.cFabricante = "FAB-01";
  TRastroCollectionItem& lote = importado.rastro.New();
  lote.nLote = "L2026-11";
  lote.qLote = Currency(40);
  lote.dFab = EncodeDate(2026, 10, 1);
  lote.dVal = EncodeDate(2027, 10, 1);
  TII& ii = nfe.Det[0].Imposto.II;
  ii.vBc = Currency(3000);
  ii.vDespAdu = Currency(150);
  ii.vII = Currency(420);
  ii.vIOF = Currency(12);
  // IPI 179.80 is 5 % of the item's 3596.00. Totalizar adds it to vNF together with the vII of
  // 420.00.
  TIPI& ipiTrib = nfe.Det[0].Imposto.IPI;
  ipiTrib.CST = TpcnCstIpi::ipi50;
  ipiTrib.vBC = Currency(3596);
  ipiTrib.pIPI = Currency(5);
  ipiTrib.vIPI = Currency(179.8);
  TPISST& pisST = nfe.Det[0].Imposto.PISST;
  pisST.vBc = Currency(100);
  pisST.pPis = Currency(1.65);
  pisST.vPIS = Currency(1.65);
  TCOFINSST& cofinsST = nfe.Det[0].Imposto.COFINSST;
  cofinsST.vBC = Currency(100);
  cofinsST.pCOFINS = Currency(7.6);
  cofinsST.vCOFINS = Currency(7.6);
  nfe.Det[0].pDevol = Currency(10);
  nfe.Det[0].vIPIDevol = Currency(17.98);
  nfe.Det[0].infAdProd = "Produto importado";
  nfe.Det[0].obsCont.xCampo = "Lote";
  nfe.Det[0].obsCont.xTexto = "L2026-11";

  TDetCollectionItem& remedio =
      AdicionarItem(nfe, {"MED-1", "Dipirona 500 mg cx 10", "30049099", "CX", 5, 8.9}, "5102");
  TributarNormal(remedio);
  TmedCollectionItem& med = remedio.Prod.med.New();
  med.cProdANVISA = "1234567890123";
  med.vPMC = Currency(12.5);
  TRastroCollectionItem& loteMed = remedio.Prod.rastro.New();
  loteMed.nLote = "DIP-01";
  loteMed.qLote = Currency(5);
  loteMed.dFab = EncodeDate(2026, 6, 1);
  loteMed.dVal = EncodeDate(2028, 6, 1);

  TDetCollectionItem& arma =
      AdicionarItem(nfe, {"ARM-1", "Carabina de pressão", "93040000", "UN", 1, 1500}, "5102");
  TributarNormal(arma);
  TarmaCollectionItem& a = arma.Prod.arma.New();
  a.tpArma = TpcnTipoArma::taUsoPermitido;
  a.nSerie = "SN12345";
  a.nCano = "CN98765";
  a.descr = "Carabina calibre 5.5";
  // Destination share: (18 − 12) % of 1500.00 is 90.00.
  TICMSUFDest& partilha = arma.Imposto.ICMSUFDest;
  partilha.vBCUFDest = Currency(1500);
  partilha.pICMSUFDest = Currency(18);
  partilha.pICMSInter = Currency(12);
  partilha.pICMSInterPart = Currency(100);
  partilha.vICMSUFDest = Currency(90);

  TDetCollectionItem& carro =
      AdicionarItem(nfe, {"VEI-1", "Automóvel 1.0 flex", "87032100", "UN", 1, 65000}, "5102");
  TributarNormal(carro);
  TveicProd& v = carro.Prod.veicProd;
  v.tpOP = TpcnTipoOperacao::toVendaConcessionaria;
  v.chassi = "9BWZZZ377VT004251";
  v.cCor = "01";
  v.xCor = "Branco";
  v.pot = "75";
  v.Cilin = "999";
  v.pesoL = "950";
  v.pesoB = "1000";
  v.nSerie = "123456789";
  v.tpComb = "16";
  v.nMotor = "MOT123456";
  v.CMT = "1400";
  v.dist = "2400";
  v.anoMod = 2027;
  v.anoFab = 2026;
  v.tpPint = "S";
  v.tpVeic = 6;
  v.espVeic = 1;
  v.VIN = "N";
  v.condVeic = TpcnCondicaoVeiculo::cvAcabado;
  v.cMod = "123456";
  v.cCorDENATRAN = "16";
  v.lota = 5;
  v.tpRest = 0;

  TDetCollectionItem& exportado =
      AdicionarItem(nfe, {"EXP-1", "Café verde saca 60 kg", "09011110", "SC", 10, 900}, "7101");
  // The export item uses CFOP 7101 and ICMS CST 41, with no tax amounts.
  TributarIsento(exportado, TpcnCSTIcms::cst41);
  TdetExportCollectionItem& ex = exportado.Prod.detExport.New();
  ex.nRE = "261234567890";
  ex.chNFe = chaveAnterior;
  ex.qExport = Currency(10);
  // Totals are recomputed over all five items: vProd is 3596.00 + 44.50 + 1500.00 + 65000.00 +
  // 9000.00 = 79140.50. vNF adds II 420.00 and IPI 179.80, giving 79740.30.
  Totalizar(nfe);
  // The installments were computed for the old total, so billing is dropped and the single payment
  // is raised to the new vNF.
  nfe.Cobr = TCobr();
  nfe.pag[0].vPag = nfe.Total.ICMSTot.vNF;

  TCana& cana = nfe.cana;
  cana.safra = "2025/2026";
  cana.ref = "12/2026";
  // The daily amounts 121.50, 122.50 and 123.50 add up to qTotMes 367.50. With 1200 from before,
  // qTotGer is 1567.50, and vLiqFor is 9800 − 25 = 9775.
  for (int dia = 1; dia <= 3; ++dia) {
    TForDiaCollectionItem& f = cana.fordia.New();
    f.dia = dia;
    f.qtde = Currency(120.5 + dia);
  }
  cana.qTotMes = 367.5;
  cana.qTotAnt = 1200;
  cana.qTotGer = 1567.5;
  TDeducCollectionItem& ded = cana.deduc.New();
  ded.xDed = "Taxa de fomento";
  ded.vDed = Currency(25);
  cana.vFor = Currency(9800);
  cana.vTotDed = Currency(25);
  cana.vLiqFor = Currency(9775);
}

void SimularAssinatura(TNFe& nfe, const std::string& chave) {
  // Sizes match base64 of a 20-byte digest, a 256-byte signature and a 1200-byte certificate. The
  // QR text puts the given key after p= and appends fixed fields separated by |.
  nfe.signature.DigestValue = TextoBase64(20);
  nfe.signature.SignatureValue = TextoBase64(256);
  nfe.signature.X509Certificate = TextoBase64(1200);
  if (nfe.Ide.modelo == 65) {
    nfe.infNFeSupl.qrCode =
        "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/"
        "ConsultaQRCode.aspx?p=" +
        chave + "|2|2|1|0123456789abcdef0123456789abcdef01234567";
    nfe.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
  }
}

void SimularAutorizacao(TNFe& nfe, const std::string& chave) {
  TProcNFe& p = nfe.procNFe;
  p.tpAmb = TpcnTipoAmbiente::taHomologacao;
  p.verAplic = "SP_NFE_PL009_V4";
  p.chNFe = chave;
  // Receipt time is two seconds after dEmi (2/86400 of a day).
  p.dhRecbto = nfe.Ide.dEmi + 2.0 / 86400;
  p.nProt = "135260000123456";
  p.digVal = TextoBase64(20);
  p.cStat = 100;
  p.xMotivo = "Autorizado o uso da NF-e";
}

// Order matters: the first GerarXml sets infNFe.ID, and its digits become the key for the
// signature and QR code. Only the second run writes those, and the text returned comes from that
// run.
std::string GerarAssinado(TNFeW& writer) {
  writer.GerarXml();
  SimularAssinatura(writer.NFe, SoDigitos(writer.NFe.infNFe.ID));
  writer.GerarXml();
  return writer.Gerador.ArquivoFormatoXML;
}

std::string Trecho(const std::string& xml, std::string_view tag) {
  const std::string abertura = "<" + std::string(tag);
  size_t inicio = 0;
  // Matches that continue the name are skipped: for "det", an opening "<detExport" is passed over,
  // while "<det " or "<det>" is taken.
  while ((inicio = xml.find(abertura, inicio)) != std::string::npos) {
    const char seguinte = xml[inicio + abertura.size()];
    if (seguinte == '>' || seguinte == ' ' || seguinte == '/') break;
    inicio += abertura.size();
  }
  if (inicio == std::string::npos) return "";
  const size_t fimAbertura = xml.find('>', inicio);
  // An empty element such as <x a="1"/> is returned on its own, with no search for a closing tag.
  // Otherwise the result runs to the first closing tag of that name after the opening.
  if (xml[fimAbertura - 1] == '/') return xml.substr(inicio, fimAbertura + 1 - inicio);
  const std::string fechamento = "</" + std::string(tag) + ">";
  const size_t fim = xml.find(fechamento, fimAbertura);
  if (fim == std::string::npos) return "";
  return xml.substr(inicio, fim + fechamento.size() - inicio);
}

int Ocorrencias(const std::string& xml, std::string_view tag) {
  int n = 0;
  // Each spelling of the opening is counted separately. "<tag>" matches only the first, "<tag
  // attr" only the second and "<tag/>" only the third, so one element is never counted twice.
  for (const char* depois : {">", " ", "/>"}) {
    const std::string abertura = "<" + std::string(tag) + depois;
    for (size_t p = xml.find(abertura); p != std::string::npos; p = xml.find(abertura, p + 1)) ++n;
  }
  return n;
}

std::string Alertas(const TNFeW& writer) { return JoinLines(writer.Gerador.ListaDeAlertas, "\n"); }

}  // namespace nfe::testing
