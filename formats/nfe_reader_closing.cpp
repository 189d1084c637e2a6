// Groups after the items: totals, transport, billing, payment, the closing
// groups, the signature values, infNFeSupl and the protocol.
#include <cstdint>
#include <limits>
#include <string>

#include "formats/nfe_reader.h"
#include "model/document_codes.h"
#include "model/tax_codes.h"
#include "platform/text.h"

namespace nfe {

namespace {

using T = TpcnTipoCampo;

// An integer held as text: an empty or non-numeric text reads 0 rather than
// stopping the whole document on one field.
int InteiroOuZero(const std::string& texto) {
  // Parsed into 64 bits first, so a figure such as 3000000000 parses and then fails the int range
  // check, reading 0 instead of wrapping; an empty text fails the parse and also reads 0.
  int64_t v = 0;
  if (!TryStrToInt(Trim(texto), v) || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max())
    return 0;
  return static_cast<int>(v);
}

}  // namespace

// Without total the model's totals stay as they were, and each subgroup is read only when found;
// inside a found one an absent field reads as empty. Amounts default to two decimals, and one
// beyond Currency raises the range error naming its tag.
void TNFeR::LerTotal() {
  if (!Extrair(1, "total")) return;
  TTotal& total = NFe.Total;
  if (Extrair(2, "ICMSTot")) {
    TICMSTot& t = total.ICMSTot;
    t.vBC = Cur("vBC");
    t.vICMS = Cur("vICMS");
    t.vICMSDeson = Cur("vICMSDeson");
    t.vFCPUFDest = Cur("vFCPUFDest");
    t.vICMSUFDest = Cur("vICMSUFDest");
    t.vICMSUFRemet = Cur("vICMSUFRemet");
    t.vFCP = Cur("vFCP");
    t.vBCST = Cur("vBCST");
    t.vST = Cur("vST");
    t.vFCPST = Cur("vFCPST");
    t.vFCPSTRet = Cur("vFCPSTRet");
    t.vICMSMono = Cur("vICMSMono");
    t.vICMSMonoReten = Cur("vICMSMonoReten");
    t.vICMSMonoRet = Cur("vICMSMonoRet");
    t.vProd = Cur("vProd");
    t.vFrete = Cur("vFrete");
    t.vSeg = Cur("vSeg");
    t.vDesc = Cur("vDesc");
    t.vII = Cur("vII");
    t.vIPI = Cur("vIPI");
    t.vIPIDevol = Cur("vIPIDevol");
    t.vPIS = Cur("vPIS");
    t.vCOFINS = Cur("vCOFINS");
    t.vOutro = Cur("vOutro");
    t.vNF = Cur("vNF");
    t.vTotTrib = Cur("vTotTrib");
  }
  if (Extrair(2, "ISSQNtot")) {
    TISSQNtot& t = total.ISSQNtot;
    t.vServ = Cur("vServ");
    t.vBC = Cur("vBC");
    t.vISS = Cur("vISS");
    t.vPIS = Cur("vPIS");
    t.vCOFINS = Cur("vCOFINS");
    // These ISSQN fields are read only from layout 3.00 on; an older document leaves them as the
    // model held them.
    if (VersaoAoMenos(3.0)) {
      t.dCompet = Dat("dCompet");
      t.vDeducao = Cur("vDeducao");
      t.vOutro = Cur("vOutro");
      t.vDescIncond = Cur("vDescIncond");
      t.vDescCond = Cur("vDescCond");
      t.vISSRet = Cur("vISSRet");
      t.cRegTrib = Codigo(CodeToRegTribISSQN, "cRegTrib");
    }
  }
  if (Extrair(2, "retTrib")) {
    TretTrib& t = total.retTrib;
    t.vRetPIS = Cur("vRetPIS");
    t.vRetCOFINS = Cur("vRetCOFINS");
    t.vRetCSLL = Cur("vRetCSLL");
    t.vBCIRRF = Cur("vBCIRRF");
    t.vIRRF = Cur("vIRRF");
    t.vBCRetPrev = Cur("vBCRetPrev");
    t.vRetPrev = Cur("vRetPrev");
  }
}

void TNFeR::LerTransp() {
  if (!Extrair(1, "transp")) return;
  TTransp& transp = NFe.Transp;
  // Read while transp is still the current group: each successful Extrair below makes its subgroup
  // current, and a transp field read after that would be searched there.
  transp.modFrete = Codigo(CodeToModalidadeFrete, "modFrete");
  transp.vagao = Str("vagao");
  transp.balsa = Str("balsa");

  if (Extrair(2, "transporta")) {
    TTransporta& t = transp.Transporta;
    t.CNPJCPF = CNPJCPF();
    t.xNome = Str("xNome");
    t.IE = Str("IE");
    t.xEnder = Str("xEnder");
    t.xMun = Str("xMun");
    t.UF = Str("UF");
  }
  if (Extrair(2, "retTransp")) {
    TretTransp& r = transp.retTransp;
    r.vServ = Cur("vServ");
    r.vBCRet = Cur("vBCRet");
    r.pICMSRet = Cur("pICMSRet");
    r.vICMSRet = Cur("vICMSRet");
    r.CFOP = Esp("CFOP");
    // An empty or non-numeric value gives 0 here, not an error.
    r.cMunFG = InteiroOuZero(Str("cMunFG"));
  }
  if (Extrair(2, "veicTransp")) {
    transp.veicTransp.placa = Str("placa");
    transp.veicTransp.UF = Str("UF");
    transp.veicTransp.RNTC = Str("RNTC");
  }
  // Emptied before the loop so a reread replaces the list rather than appending to it; a document
  // without transp returned above and keeps the old lists.
  transp.Reboque.Clear();
  // Occurrences are asked for by index from 1, and the loop ends at the first index not found.
  for (int i = 1; Extrair(2, "reboque", i); ++i) {
    TreboqueCollectionItem& r = transp.Reboque.Add();
    r.placa = Str("placa");
    r.UF = Str("UF");
    r.RNTC = Str("RNTC");
  }
  transp.Vol.Clear();
  for (int i = 1; Extrair(2, "vol", i); ++i) {
    TVolCollectionItem& vol = transp.Vol.Add();
    vol.qVol = Int("qVol");
    vol.esp = Str("esp");
    vol.marca = Str("marca");
    vol.nVol = Str("nVol");
    vol.pesoL = Cur("pesoL", T::tcDe3);
    vol.pesoB = Cur("pesoB", T::tcDe3);
    vol.Lacres.Clear();
    // Seals are looked for at level 3 inside the current vol and cleared per volume, so a volume
    // without lacres ends empty; the vol's own fields are read first, before lacres becomes
    // current.
    for (int j = 1; Extrair(3, "lacres", j); ++j) vol.Lacres.Add().nLacre = Str("nLacre");
  }
}

void TNFeR::LerCobr() {
  if (!Extrair(1, "cobr")) return;
  // fat and dup are searched in the whole text.
  if (Extrair(1, "fat")) {
    TFat& fat = NFe.Cobr.Fat;
    fat.nFat = Str("nFat");
    fat.vOrig = Cur("vOrig");
    fat.vDesc = Cur("vDesc");
    fat.vLiq = Cur("vLiq");
  }
  // Reached only when cobr exists; otherwise the function returned above, and both fat and the
  // model's duplicates stay untouched even if a fat appears in the text.
  NFe.Cobr.Dup.Clear();
  for (int i = 1; Extrair(1, "dup", i); ++i) {
    TDupCollectionItem& dup = NFe.Cobr.Dup.Add();
    dup.nDup = Str("nDup");
    dup.dVenc = Dat("dVenc");
    dup.vDup = Cur("vDup");
  }
}

void TNFeR::LerPag() {
  // Before layout 3.00 there is no payment group, and the model's list is left as it was, not even
  // cleared.
  if (!VersaoAoMenos(3.0)) return;
  TpagCollection& pag = NFe.pag;
  pag.Clear();
  std::string_view tagItem = "pag";
  // From 4.00 each item is a detPag and pag holds vTroco; in 3.10 each pag is itself an item and
  // vTroco keeps the model's value.
  if (VersaoAoMenos(4.0)) {
    if (Extrair(1, "pag")) pag.vTroco = Cur("vTroco");
    tagItem = "detPag";
  }
  for (int i = 1; Extrair(1, tagItem, i); ++i) {
    TpagCollectionItem& item = pag.Add();
    item.indPag = Codigo(CodeToIndicadorPagamento, "indPag");
    item.tPag = Codigo(CodeToFormaPagamento, "tPag");
    item.xPag = Str("xPag");
    item.vPag = Cur("vPag");
    // Without card the item's card fields stay as Add created them.
    if (Extrair(2, "card")) {
      item.tpIntegra = Codigo(CodeToTpIntegra, "tpIntegra");
      item.CNPJ = Str("CNPJ");
      item.tBand = Codigo(CodeToBandeiraCartao, "tBand");
      item.cAut = Str("cAut");
    }
  }
}

void TNFeR::LerInfIntermed() {
  if (!Extrair(1, "infIntermed")) return;
  NFe.infIntermed.CNPJ = Str("CNPJ");
  NFe.infIntermed.idCadIntTran = Str("idCadIntTran");
}

void TNFeR::LerInfAdic() {
  if (!Extrair(1, "infAdic")) return;
  TInfAdic& adic = NFe.InfAdic;
  adic.infAdFisco = Str("infAdFisco");
  adic.infCpl = Str("infCpl");
  adic.obsCont.Clear();
  for (int i = 1; Extrair(2, "obsCont", i); ++i) {
    TobsContCollectionItem& obs = adic.obsCont.Add();
    // With an empty tag the attribute is taken as rAtributo finds it in the current obsCont group.
    obs.xCampo = Atributo("xCampo", "");
    obs.xTexto = Str("xTexto");
  }
  adic.obsFisco.Clear();
  for (int i = 1; Extrair(2, "obsFisco", i); ++i) {
    TobsFiscoCollectionItem& obs = adic.obsFisco.Add();
    obs.xCampo = Atributo("xCampo", "");
    obs.xTexto = Str("xTexto");
  }
  adic.procRef.Clear();
  for (int i = 1; Extrair(2, "procRef", i); ++i) {
    TprocRefCollectionItem& ref = adic.procRef.Add();
    ref.nProc = Str("nProc");
    ref.indProc = Codigo(CodeToIndicadorProcesso, "indProc");
    ref.tpAto = Codigo(CodeToTpAto, "tpAto");
  }
}

void TNFeR::LerExporta() {
  if (!Extrair(1, "exporta")) return;
  TExporta& e = NFe.exporta;
  e.UFembarq = Str("UFEmbarq");
  e.xLocEmbarq = Str("xLocEmbarq");
  e.UFSaidaPais = Str("UFSaidaPais");
  e.xLocExporta = Str("xLocExporta");
  e.xLocDespacho = Str("xLocDespacho");
}

void TNFeR::LerCompra() {
  if (!Extrair(1, "compra")) return;
  NFe.compra.xNEmp = Str("xNEmp");
  NFe.compra.xPed = Str("xPed");
  NFe.compra.xCont = Str("xCont");
}

void TNFeR::LerCana() {
  if (!Extrair(1, "cana")) return;
  TCana& cana = NFe.cana;
  cana.safra = Str("safra");
  cana.ref = Str("ref");
  // The quantities are doubles read with ten decimals; qtde below, though also ten-decimal, goes
  // into Currency.
  cana.qTotMes = Dec("qTotMes", T::tcDe10);
  cana.qTotAnt = Dec("qTotAnt", T::tcDe10);
  cana.qTotGer = Dec("qTotGer", T::tcDe10);
  cana.vFor = Cur("vFor");
  cana.vTotDed = Cur("vTotDed");
  cana.vLiqFor = Cur("vLiqFor");
  cana.fordia.Clear();
  for (int i = 1; Extrair(2, "forDia", i); ++i) {
    TForDiaCollectionItem& dia = cana.fordia.Add();
    // An empty dia reads 0 rather than stopping the document.
    dia.dia = InteiroOuZero(Atributo("dia", ""));
    dia.qtde = Cur("qtde", T::tcDe10);
  }
  cana.deduc.Clear();
  for (int i = 1; Extrair(2, "deduc", i); ++i) {
    TDeducCollectionItem& deduc = cana.deduc.Add();
    deduc.xDed = Str("xDed");
    deduc.vDed = Cur("vDed");
  }
}

void TNFeR::LerInfRespTec() {
  if (!Extrair(1, "infRespTec")) return;
  TinfRespTec& r = NFe.infRespTec;
  // Only CNPJ is read, so a party identified by CPF leaves it empty.
  r.CNPJ = Str("CNPJ");
  r.xContato = Str("xContato");
  r.email = Str("email");
  r.fone = Str("fone");
  r.idCSRT = Int("idCSRT");
  r.hashCSRT = Str("hashCSRT");
}

void TNFeR::LerAssinatura() {
  // Always: an unsigned document clears the values a model held.
  FGrupo = Leitor.Arquivo();
  // With the whole text as the current group, each signature value is found wherever it appears,
  // and an absent one reads empty.
  TSignature& s = NFe.signature;
  s.URI = Atributo("Reference URI=", "");
  s.DigestValue = Str("DigestValue");
  s.SignatureValue = Str("SignatureValue");
  s.X509Certificate = Str("X509Certificate");
}

void TNFeR::LerInfNFeSupl() {
  if (!Extrair(1, "infNFeSupl")) return;
  std::string qrCode = Str("qrCode");
  // Written with or without CDATA, the text comes back without its markers.
  if (size_t p = qrCode.find("<![CDATA["); p != std::string::npos) qrCode.erase(p, 9);
  if (size_t p = qrCode.find("]]>"); p != std::string::npos) qrCode.erase(p, 3);
  // Decoded once, an escaped & comes back as & while the | separators stay as written.
  NFe.infNFeSupl.qrCode = qrCode;
  NFe.infNFeSupl.urlChave = Str("urlChave");
}

void TNFeR::LerProtNFe() {
  // A bare NFe has no protNFe, so the protocol values the model held remain.
  if (!Extrair(1, "protNFe")) return;
  TProcNFe& p = NFe.procNFe;
  p.tpAmb = Codigo(CodeToTipoAmbiente, "tpAmb");
  p.verAplic = Str("verAplic");
  p.chNFe = Str("chNFe");
  p.dhRecbto = DatHor("dhRecbto");
  p.nProt = Str("nProt");
  p.digVal = Str("digVal");
  p.cStat = Int("cStat");
  p.xMotivo = Str("xMotivo");
  p.cMsg = Int("cMsg");
  p.xMsg = Str("xMsg");
}

}  // namespace nfe
