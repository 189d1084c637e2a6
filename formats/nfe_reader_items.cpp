// Items of the document (det): product, product details and taxes.
#include <limits>
#include <string>
#include <string_view>

#include "formats/nfe_reader.h"
#include "model/document_codes.h"
#include "model/tax_codes.h"
#include "platform/exceptions.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace {

constexpr size_t npos = std::string_view::npos;
using T = TpcnTipoCampo;

// The item number as written between the quotes of nItem: strict, as a
// number that is not one cannot name the item.
int NumeroDoItem(std::string_view item, char aspas) {
  // A missing attribute, or one right at the end of the item, leaves numero empty, and the parse
  // below then fails. Without a closing quote, the rest of the item is taken, tags included.
  size_t inicio = item.find("nItem=");
  std::string_view numero;
  if (inicio != npos) {
    // 6 is the length of "nItem=". The check below keeps substr from throwing when the quote would
    // lie past the end.
    inicio += 6 + 1;  // past the attribute name and its opening quote
    if (inicio <= item.size()) {
      const size_t fim = item.find(aspas, inicio);
      numero = item.substr(inicio, fim == npos ? npos : fim - inicio);
    }
  }
  int64_t n = 0;
  // Values outside int's range are refused as well as text that does not parse, so "02" gives 2.
  if (!TryStrToInt(numero, n) || n < std::numeric_limits<int>::min() ||
      n > std::numeric_limits<int>::max()) {
    // Keep the message short even when the quote is never found.
    throw EVEVuException("'" + std::string(numero.substr(0, 40)) +
                         "' não é um valor inteiro válido");
  }
  return static_cast<int>(n);
}

}  // namespace

void TNFeR::LerDet() {
  // Each item is cut out of the text and read as a document of its own, so
  // one item can never be given another's fields. Cutting walks the text
  // once: the cost per item does not grow with the number of items.
  const std::string_view texto = Leitor.Arquivo();
  std::string_view itens;
  // Items are looked for only from the first "<det nItem=" up to the first "<total". If either is
  // missing, or "<total" comes first, itens stays empty and the document gets no items.
  const size_t inicio = texto.find("<det nItem=");
  const size_t total = texto.find("<total");
  if (inicio != npos && total != npos && total > inicio)
    itens = texto.substr(inicio, total - inicio);

  // Det is cleared before cutting, so a document with no item region ends with no items even if
  // Det held some.
  NFe.Det.Clear();
  size_t pos = 0;
  for (;;) {
    const size_t a = itens.find("<det nItem=", pos);
    if (a == npos) break;
    const size_t f = itens.find("</det>", a);
    // Each item runs from its "<det nItem=" through "</det>" (6 characters); an item without
    // "</det>" takes the rest of the region. Starting the next search at b keeps the walk to a
    // single pass.
    const size_t b = f == npos ? itens.size() : f + 6;
    const std::string_view item = itens.substr(a, b - a);
    pos = b;

    // ReiniciarNiveis gets the cut item before its number and fields are read, and the whole text
    // again after the loop, so reading that follows LerDet sees the full document.
    ReiniciarNiveis(item);
    int nItem = 0;
    try {
      nItem = NumeroDoItem(item, FAspas);
    } catch (const EVEVuException&) {
      // The reader's text is replaced by the failing item, prefixed with "Item ", so the caller
      // can see where reading stopped. No item has been added to Det for it yet.
      Leitor.SetArquivo("Item " + std::string(item));  // the text being read
      throw;
    }
    // Groups are extracted by level: det at 1, prod, imposto and the other item groups at 2, and
    // their sub-groups at 3 and 4.
    Extrair(1, "det");
    // The item is added before its fields are read, so an exception in LerItem leaves a partly
    // filled item in NFe.Det.
    TDetCollectionItem& det = NFe.Det.Add();
    det.Prod.nItem = nItem;
    LerItem(det);
  }
  ReiniciarNiveis(texto);
}

void TNFeR::LerItem(TDetCollectionItem& det) {
  // This is read at det level, before any level-2 group is extracted.
  det.infAdProd = Str("infAdProd");

  Extrair(2, "prod");
  LerProd(det.Prod);
  LerDetalhesProd(det.Prod);
  LerImposto(det);

  if (Extrair(2, "impostoDevol")) {
    det.pDevol = Cur("pDevol");
    if (Extrair(3, "IPI")) det.vIPIDevol = Cur("vIPIDevol");
  }

  if (Extrair(2, "obsItem")) {
    if (Extrair(3, "obsCont")) {
      // A missing xCampo attribute reads as the empty string given here.
      det.obsCont.xCampo = Atributo("xCampo", "");
      det.obsCont.xTexto = Str("xTexto");
    }
    if (Extrair(3, "obsFisco")) {
      det.obsFisco.xCampo = Atributo("xCampo", "");
      det.obsFisco.xTexto = Str("xTexto");
    }
  }
}

void TNFeR::LerProd(TProd& prod) {
  // Read whether or not prod was found: an absent product reads empty.
  prod.cProd = Str("cProd");
  prod.cEAN = Str("cEAN");
  prod.cBarra = Str("cBarra");
  prod.xProd = Str("xProd");
  prod.NCM = Str("NCM");
  prod.CEST = Str("CEST");
  // indEscala, CNPJFab and cBenef are read only for version 4.0 and later; for older versions they
  // are not read.
  if (VersaoAoMenos(4.0)) {
    prod.indEscala = Codigo(CodeToIndEscala, "indEscala");
    prod.CNPJFab = Str("CNPJFab");
    prod.cBenef = Str("cBenef");
  }
  prod.EXTIPI = Str("EXTIPI");
  prod.CFOP = Esp("CFOP");
  prod.uCom = Str("uCom");
  // The quantities use Cur with four decimals, while the unit values use Dec with ten, which keeps
  // them as doubles.
  prod.qCom = Cur("qCom", T::tcDe4);
  prod.vUnCom = Dec("vUnCom", T::tcDe10);
  prod.vProd = Cur("vProd");
  prod.cEANTrib = Str("cEANTrib");
  prod.cBarraTrib = Str("cBarraTrib");
  prod.uTrib = Str("uTrib");
  prod.qTrib = Cur("qTrib", T::tcDe4);
  prod.vUnTrib = Dec("vUnTrib", T::tcDe10);
  prod.vFrete = Cur("vFrete");
  prod.vSeg = Cur("vSeg");
  prod.vDesc = Cur("vDesc");
  prod.vOutro = Cur("vOutro");
  // indTot is read as a number, turned back into text and then mapped by CodeToIndicadorTotal.
  prod.IndTot = Converter(CodeToIndicadorTotal, RealParaTexto(Dec("indTot")));
  prod.xPed = Str("xPed");
  prod.nItemPed = Str("nItemPed");
  prod.nRECOPI = Str("nRECOPI");
  prod.nFCI = Str("nFCI");
}

void TNFeR::LerDetalhesProd(TProd& prod) {
  prod.NVE.Clear();
  // Each repeated group is cleared first and then taken by occurrence number from 1 until Extrair
  // finds none. DI, detExport, rastro, med, arma and origComb are read the same way.
  for (int i = 1; Extrair(3, "NVE", i); ++i) prod.NVE.Add().NVE = Str("NVE");

  prod.DI.Clear();
  for (int i = 1; Extrair(3, "DI", i); ++i) {
    TDICollectionItem& di = prod.DI.Add();
    di.nDi = Str("nDI");
    di.dDi = Dat("dDI");
    di.xLocDesemb = Str("xLocDesemb");
    di.UFDesemb = Str("UFDesemb");
    di.dDesemb = Dat("dDesemb");
    // The Int result is turned into text before Converter maps it; tpIntermedio is read the same
    // way.
    di.tpViaTransp = Converter(CodeToTipoViaTransp, std::to_string(Int("tpViaTransp")));
    di.vAFRMM = Cur("vAFRMM");
    di.tpIntermedio = Converter(CodeToTipoIntermedio, std::to_string(Int("tpIntermedio")));
    di.CNPJ = CNPJCPF();
    di.UFTerceiro = Str("UFTerceiro");
    di.cExportador = Str("cExportador");
    di.adi.Clear();
    // adi is at level 4 under the current DI, so each DI gets its own list, and j starts again at
    // 1 for each DI.
    for (int j = 1; Extrair(4, "adi", j); ++j) {
      TAdiCollectionItem& adi = di.adi.Add();
      adi.nAdicao = Int("nAdicao");
      adi.nSeqAdi = Int("nSeqAdic");
      adi.cFabricante = Str("cFabricante");
      adi.vDescDI = Cur("vDescDI");
      adi.nDraw = Str("nDraw");
    }
  }

  prod.detExport.Clear();
  for (int i = 1; Extrair(3, "detExport", i); ++i) {
    TdetExportCollectionItem& exp = prod.detExport.Add();
    exp.nDraw = Str("nDraw");
    // The result is not checked, so nRE and chNFe are read whether or not exportInd is present.
    Extrair(4, "exportInd");
    exp.nRE = Str("nRE");
    exp.chNFe = Str("chNFe");
    exp.qExport = Cur("qExport", T::tcDe4);
  }

  prod.rastro.Clear();
  for (int i = 1; Extrair(3, "rastro", i); ++i) {
    TRastroCollectionItem& rastro = prod.rastro.Add();
    rastro.nLote = Str("nLote");
    rastro.qLote = Cur("qLote", T::tcDe3);
    rastro.dFab = Dat("dFab");
    rastro.dVal = Dat("dVal");
    rastro.cAgreg = Str("cAgreg");
  }

  if (Extrair(3, "veicProd")) {
    TveicProd& v = prod.veicProd;
    v.tpOP = Codigo(CodeToTipoOperacao, "tpOp");
    v.chassi = Str("chassi");
    v.cCor = Str("cCor");
    v.xCor = Str("xCor");
    v.pot = Str("pot");
    v.Cilin = Str("cilin");
    v.pesoL = Str("pesoL");
    v.pesoB = Str("pesoB");
    v.nSerie = Str("nSerie");
    v.tpComb = Str("tpComb");
    v.nMotor = Str("nMotor");
    v.CMT = Str("CMT");
    v.dist = Str("dist");
    v.anoMod = Int("anoMod");
    v.anoFab = Int("anoFab");
    v.tpPint = Str("tpPint");
    v.tpVeic = Int("tpVeic");
    v.espVeic = Int("espVeic");
    v.VIN = Str("VIN");
    v.condVeic = Codigo(CodeToCondicaoVeiculo, "condVeic");
    v.cMod = Str("cMod");
    v.cCorDENATRAN = Str("cCorDENATRAN");
    v.lota = Int("lota");
    v.tpRest = Int("tpRest");
  }

  prod.med.Clear();
  for (int i = 1; Extrair(3, "med", i); ++i) {
    TmedCollectionItem& med = prod.med.Add();
    med.cProdANVISA = Str("cProdANVISA");
    med.xMotivoIsencao = Str("xMotivoIsencao");
    med.nLote = Str("nLote");
    med.qLote = Cur("qLote", T::tcDe3);
    med.dFab = Dat("dFab");
    med.dVal = Dat("dVal");
    med.vPMC = Cur("vPMC");
  }

  prod.arma.Clear();
  for (int i = 1; Extrair(3, "arma", i); ++i) {
    TarmaCollectionItem& arma = prod.arma.Add();
    arma.tpArma = Codigo(CodeToTipoArma, "tpArma");
    arma.nSerie = Str("nSerie");
    arma.nCano = Str("nCano");
    arma.descr = Str("descr");
  }

  // LerComb runs with comb as the level-3 group, and its own groups are extracted at level 4.
  if (Extrair(3, "comb")) LerComb(prod.comb);
}

void TNFeR::LerComb(TComb& comb) {
  comb.cProdANP = Int("cProdANP");
  comb.pMixGN = Cur("pMixGN", T::tcDe4);
  comb.descANP = Str("descANP");
  comb.pGLP = Cur("pGLP", T::tcDe4);
  comb.pGNn = Cur("pGNn", T::tcDe4);
  comb.pGNi = Cur("pGNi", T::tcDe4);
  comb.vPart = Cur("vPart");
  comb.CODIF = Esp("CODIF");
  comb.qTemp = Cur("qTemp", T::tcDe4);
  comb.UFcons = Str("UFCons");
  // Field names match without regard to case: this is the comb's UFCons.
  comb.ICMSCons.UFcons = Str("UFcons");
  comb.pBio = Cur("pBio", T::tcDe4);

  comb.origComb.Clear();
  for (int i = 1; Extrair(4, "origComb", i); ++i) {
    TorigCombCollectionItem& orig = comb.origComb.Add();
    orig.indImport = Codigo(CodeToIndImport, "indImport");
    orig.cUFOrig = Int("cUFOrig");
    orig.pOrig = Cur("pOrig", T::tcDe4);
  }
  if (Extrair(4, "CIDE")) {
    comb.CIDE.qBCProd = Cur("qBCProd", T::tcDe4);
    comb.CIDE.vAliqProd = Cur("vAliqProd", T::tcDe4);
    comb.CIDE.vCIDE = Cur("vCIDE");
  }
  if (Extrair(4, "encerrante")) {
    comb.encerrante.nBico = Int("nBico");
    comb.encerrante.nBomba = Int("nBomba");
    comb.encerrante.nTanque = Int("nTanque");
    comb.encerrante.vEncIni = Cur("vEncIni", T::tcDe3);
    comb.encerrante.vEncFin = Cur("vEncFin", T::tcDe3);
  }
  if (Extrair(4, "ICMSComb")) {
    comb.ICMS.vBCICMS = Cur("vBCICMS");
    comb.ICMS.vICMS = Cur("vICMS");
    comb.ICMS.vBCICMSST = Cur("vBCICMSST");
    comb.ICMS.vICMSST = Cur("vICMSST");
  }
  if (Extrair(4, "ICMSInter")) {
    comb.ICMSInter.vBCICMSSTDest = Cur("vBCICMSSTDest");
    comb.ICMSInter.vICMSSTDest = Cur("vICMSSTDest");
  }
  if (Extrair(4, "ICMSCons")) {
    comb.ICMSCons.vBCICMSSTCons = Cur("vBCICMSSTCons");
    comb.ICMSCons.vICMSSTCons = Cur("vICMSSTCons");
    // When an ICMSCons group exists, its UFcons overwrites the value read at comb level; without
    // it, the comb-level value stays.
    comb.ICMSCons.UFcons = Str("UFcons");
  }
}

void TNFeR::LerImposto(TDetCollectionItem& det) {
  TImposto& imposto = det.Imposto;
  Extrair(2, "imposto");
  imposto.vTotTrib = Cur("vTotTrib");  // 0 without the group

  // Each tax group below is optional and is read only when Extrair finds it.
  if (Extrair(3, "ICMS")) LerICMS(imposto.ICMS);

  if (Extrair(3, "ICMSUFDest")) {
    TICMSUFDest& u = imposto.ICMSUFDest;
    u.vBCUFDest = Cur("vBCUFDest");
    u.vBCFCPUFDest = Cur("vBCFCPUFDest");
    u.pFCPUFDest = Cur("pFCPUFDest");
    u.pICMSUFDest = Cur("pICMSUFDest");
    u.pICMSInter = Cur("pICMSInter");
    u.pICMSInterPart = Cur("pICMSInterPart");
    u.vFCPUFDest = Cur("vFCPUFDest");
    u.vICMSUFDest = Cur("vICMSUFDest");
    u.vICMSUFRemet = Cur("vICMSUFRemet");
  }

  if (Extrair(3, "IPI")) {
    TIPI& ipi = imposto.IPI;
    ipi.clEnq = Str("clEnq");
    ipi.CNPJProd = Str("CNPJProd");
    ipi.cSelo = Str("cSelo");
    ipi.qSelo = Int("qSelo");
    ipi.cEnq = Str("cEnq");
    // An IPI group without its sub-groups keeps the code of the document type.
    if (NFe.Ide.tpNF == TpcnTipoNFe::tnEntrada)
      ipi.CST = TpcnCstIpi::ipi53;
    else if (NFe.Ide.tpNF == TpcnTipoNFe::tnSaida)
      ipi.CST = TpcnCstIpi::ipi03;
    // IPITrib and IPINT replace the tpNF default with the CST they hold. When neither is present
    // the default stays, and when tpNF is neither entrada nor saida the CST is not set here.
    if (Extrair(3, "IPITrib")) {
      ipi.CST = Codigo(CodeToCstIpi, "CST");
      ipi.vBC = Cur("vBC");
      ipi.qUnid = Cur("qUnid", T::tcDe4);
      ipi.vUnid = Cur("vUnid", T::tcDe4);
      ipi.pIPI = Cur("pIPI");
      ipi.vIPI = Cur("vIPI");
    }
    // This is tried after IPITrib, so when both are present, IPINT's CST is the one kept.
    if (Extrair(3, "IPINT")) ipi.CST = Codigo(CodeToCstIpi, "CST");
  }

  if (Extrair(3, "II")) {
    imposto.II.vBc = Cur("vBC");
    imposto.II.vDespAdu = Cur("vDespAdu");
    imposto.II.vII = Cur("vII");
    imposto.II.vIOF = Cur("vIOF");
  }

  if (Extrair(3, "PIS")) {
    TPIS& pis = imposto.PIS;
    // As in LerICMS, no sub-group of PIS is extracted; each field is taken from wherever it lies
    // inside the PIS group.
    pis.CST = Codigo(CodeToCstPis, "CST");
    pis.vBC = Cur("vBC");
    pis.pPIS = Cur("pPIS");
    pis.vPIS = Cur("vPIS");
    pis.qBCProd = Cur("qBCProd", T::tcDe4);
    pis.vAliqProd = Cur("vAliqProd", T::tcDe4);
  }

  if (Extrair(3, "PISST")) {
    TPISST& st = imposto.PISST;
    st.vBc = Cur("vBC");
    st.pPis = Cur("pPIS");
    st.qBCProd = Cur("qBCProd", T::tcDe4);
    st.vAliqProd = Cur("vAliqProd", T::tcDe4);
    st.vPIS = Cur("vPIS");
    st.indSomaPISST = Codigo(CodeToIndSomaPISST, "indSomaPISST");
  }

  if (Extrair(3, "COFINS")) {
    TCOFINS& cofins = imposto.COFINS;
    cofins.CST = Codigo(CodeToCstCofins, "CST");
    cofins.vBC = Cur("vBC");
    cofins.pCOFINS = Cur("pCOFINS");
    cofins.qBCProd = Cur("qBCProd", T::tcDe4);
    cofins.vAliqProd = Cur("vAliqProd", T::tcDe4);
    cofins.vCOFINS = Cur("vCOFINS");
  }

  if (Extrair(3, "COFINSST")) {
    TCOFINSST& st = imposto.COFINSST;
    st.vBC = Cur("vBC");
    st.pCOFINS = Cur("pCOFINS");
    st.qBCProd = Cur("qBCProd", T::tcDe4);
    st.vAliqProd = Cur("vAliqProd", T::tcDe4);
    st.vCOFINS = Cur("vCOFINS");
    st.indSomaCOFINSST = Codigo(CodeToIndSomaCOFINSST, "indSomaCOFINSST");
  }

  if (Extrair(3, "ISSQN")) {
    TISSQN& iss = imposto.ISSQN;
    iss.vBC = Cur("vBC");
    iss.vAliq = Cur("vAliq");
    iss.vISSQN = Cur("vISSQN");
    iss.cMunFG = Int("cMunFG");
    iss.cListServ = Str("cListServ");
    iss.cSitTrib = Codigo(CodeToISSQNcSitTrib, "cSitTrib");
    iss.vDeducao = Cur("vDeducao");
    iss.vOutro = Cur("vOutro");
    iss.vDescIncond = Cur("vDescIncond");
    iss.vDescCond = Cur("vDescCond");
    iss.vISSRet = Cur("vISSRet");
    iss.indISS = Codigo(CodeToIndISS, "indISS");
    iss.cServico = Str("cServico");
    iss.cMun = Int("cMun");
    iss.cPais = Int("cPais");
    iss.nProcesso = Str("nProcesso");
    iss.indIncentivo = Codigo(CodeToIndIncentivo, "indIncentivo");
  }
}

void TNFeR::LerICMS(TICMS& icms) {
  // Each tag is taken from wherever it lies inside ICMS: the sub-group the
  // writer chose is not extracted.
  icms.orig = Codigo(CodeToOrigemMercadoria, "orig");
  icms.CST = Codigo(CodeToCSTIcms, "CST");
  // CSOSN is read as an integer and turned into text for CodeToCSOSNIcms; the test reads 102 as
  // csosn102 and leaves CST as cstVazio.
  icms.CSOSN = Converter(CodeToCSOSNIcms, std::to_string(Int("CSOSN")));
  icms.modBC = Codigo(CodeToDeterminacaoBaseIcms, "modBC");
  icms.pRedBC = Cur("pRedBC");
  icms.vBC = Cur("vBC");
  icms.pICMS = Cur("pICMS");
  icms.vICMSOp = Cur("vICMSOp");
  icms.pDif = Cur("pDif", T::tcDe4);
  icms.vICMSDif = Cur("vICMSDif");
  icms.vICMS = Cur("vICMS");
  icms.vBCFCP = Cur("vBCFCP");
  icms.pFCP = Cur("pFCP", T::tcDe4);
  icms.vFCP = Cur("vFCP");
  icms.modBCST = Codigo(CodeToDeterminacaoBaseIcmsST, "modBCST");
  icms.pMVAST = Cur("pMVAST");
  icms.pRedBCST = Cur("pRedBCST");
  icms.vBCST = Cur("vBCST");
  icms.pICMSST = Cur("pICMSST");
  icms.vICMSST = Cur("vICMSST");
  icms.vBCFCPST = Cur("vBCFCPST");
  icms.pFCPST = Cur("pFCPST", T::tcDe4);
  icms.vFCPST = Cur("vFCPST");
  icms.UFST = Str("UFST");
  icms.pBCOp = Cur("pBCOp");
  icms.vBCSTRet = Cur("vBCSTRet");
  icms.vICMSSTRet = Cur("vICMSSTRet");
  icms.vICMSDeson = Cur("vICMSDeson");
  icms.vBCFCPSTRet = Cur("vBCFCPSTRet");
  icms.pFCPSTRet = Cur("pFCPSTRet", T::tcDe4);
  icms.vFCPSTRet = Cur("vFCPSTRet");
  icms.pST = Cur("pST", T::tcDe4);
  icms.motDesICMS = Codigo(CodeToMotivoDesoneracaoICMS, "motDesICMS");
  icms.pCredSN = Cur("pCredSN");
  icms.vCredICMSSN = Cur("vCredICMSSN");
  icms.vBCSTDest = Cur("vBCSTDest");
  icms.vICMSSTDest = Cur("vICMSSTDest");
  icms.pRedBCEfet = Cur("pRedBCEfet", T::tcDe4);
  icms.vBCEfet = Cur("vBCEfet");
  icms.pICMSEfet = Cur("pICMSEfet", T::tcDe4);
  icms.vICMSEfet = Cur("vICMSEfet");
  icms.vICMSSTDeson = Cur("vICMSSTDeson");
  icms.motDesICMSST = Codigo(CodeToMotivoDesoneracaoICMS, "motDesICMSST");
  icms.pFCPDif = Cur("pFCPDif", T::tcDe4);
  icms.vFCPDif = Cur("vFCPDif");
  icms.vFCPEfet = Cur("vFCPEfet");
  icms.adRemICMS = Cur("adRemICMS", T::tcDe4);
  icms.vICMSMono = Cur("vICMSMono");
  icms.adRemICMSReten = Cur("adRemICMSReten", T::tcDe4);
  icms.vICMSMonoReten = Cur("vICMSMonoReten");
  icms.adRemICMSDif = Cur("adRemICMSDif", T::tcDe4);
  icms.vICMSMonoDif = Cur("vICMSMonoDif");
  icms.adRemICMSRet = Cur("adRemICMSRet", T::tcDe4);
  icms.vICMSMonoRet = Cur("vICMSMonoRet");
  icms.vICMSSubstituto = Cur("vICMSSubstituto");

  // The CST alone cannot tell the partition and retained-ST groups apart:
  // the group name does.
  if (Extrair(4, "ICMSPart")) {
    // With ICMSPart, only CST 10 and 90 change: 10 becomes cstPart10 and 90 becomes cstPart90, and
    // any other CST is kept.
    if (icms.CST == TpcnCSTIcms::cst10) icms.CST = TpcnCSTIcms::cstPart10;
    if (icms.CST == TpcnCSTIcms::cst90) icms.CST = TpcnCSTIcms::cstPart90;
  } else if (Extrair(4, "ICMSST")) {
    // This is reached only when there is no ICMSPart. ICMSST turns 41 into cstRep41 and 60 into
    // cstRep60, while ICMS60 with CST 60 stays cst60.
    if (icms.CST == TpcnCSTIcms::cst41) icms.CST = TpcnCSTIcms::cstRep41;
    if (icms.CST == TpcnCSTIcms::cst60) icms.CST = TpcnCSTIcms::cstRep60;
  }
}

}  // namespace nfe
