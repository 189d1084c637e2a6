// INI form of the groups after the items: totals, transport, billing,
// payments, intermediary, additional information, export, purchase, sugar
// cane, technical responsible and the authorisation protocol.
#include "formats/nfe_ini.h"
#include "formats/nfe_ini_valores.h"
#include "platform/text.h"

namespace nfe {

namespace {

// A list ends at the first entry whose key is missing (the readers pass "FIM" as the default),
// present but empty, or literally "FIM". Numbering is not searched past a gap: with Reboque001 and
// Reboque003 only the first is read.
bool Fim(const std::string& v) { return v == "FIM" || v.empty(); }

}  // namespace

// --- writing -----------------------------------------------------------------

void TNFeIni::GerarTotal() {
  // Writes the three total sections whether or not the document uses them, so a document without
  // services still gets an ISSQNtot section of zeros, which the reader reads back as zeros. Each
  // amount goes through GravarDec, which turns the Currency into a double and prints it with the
  // regional decimal separator.
  const TICMSTot& t = NFe.Total.ICMSTot;
  // One string is reassigned for each fixed section instead of calling Secao, so FSecao is left as
  // it was.
  std::string s = "Total";
  GravarDec(s, "vBC", t.vBC);
  GravarDec(s, "vICMS", t.vICMS);
  GravarDec(s, "vICMSDeson", t.vICMSDeson);
  GravarDec(s, "vFCP", t.vFCP);
  GravarDec(s, "vICMSUFDest", t.vICMSUFDest);
  GravarDec(s, "vICMSUFRemet", t.vICMSUFRemet);
  GravarDec(s, "vFCPUFDest", t.vFCPUFDest);
  GravarDec(s, "vBCST", t.vBCST);
  GravarDec(s, "vST", t.vST);
  GravarDec(s, "vFCPST", t.vFCPST);
  GravarDec(s, "vFCPSTRet", t.vFCPSTRet);
  GravarDec(s, "vICMSMono", t.vICMSMono);
  GravarDec(s, "vICMSMonoReten", t.vICMSMonoReten);
  GravarDec(s, "vICMSMonoRet", t.vICMSMonoRet);
  GravarDec(s, "vProd", t.vProd);
  GravarDec(s, "vFrete", t.vFrete);
  GravarDec(s, "vSeg", t.vSeg);
  GravarDec(s, "vDesc", t.vDesc);
  GravarDec(s, "vII", t.vII);
  GravarDec(s, "vIPI", t.vIPI);
  GravarDec(s, "vIPIDevol", t.vIPIDevol);
  GravarDec(s, "vPIS", t.vPIS);
  GravarDec(s, "vCOFINS", t.vCOFINS);
  GravarDec(s, "vOutro", t.vOutro);
  GravarDec(s, "vNF", t.vNF);
  GravarDec(s, "vTotTrib", t.vTotTrib);

  const TISSQNtot& iss = NFe.Total.ISSQNtot;
  s = "ISSQNtot";
  GravarDec(s, "vServ", iss.vServ);
  GravarDec(s, "vBC", iss.vBC);
  GravarDec(s, "vISS", iss.vISS);
  GravarDec(s, "vPIS", iss.vPIS);
  GravarDec(s, "vCOFINS", iss.vCOFINS);
  // GravarDataHora writes only the date when the time is midnight, otherwise date and time.
  // LerData reads either form back, and reads a missing key as "0".
  GravarDataHora(s, "dCompet", iss.dCompet);
  GravarDec(s, "vDeducao", iss.vDeducao);
  GravarDec(s, "vOutro", iss.vOutro);
  GravarDec(s, "vDescIncond", iss.vDescIncond);
  GravarDec(s, "vDescCond", iss.vDescCond);
  GravarDec(s, "vISSRet", iss.vISSRet);
  // Stored as the tax regime's code. The reader falls back to "1" when the key is missing.
  Gravar(s, "cRegTrib", RegTribISSQNToCode(iss.cRegTrib));

  const TretTrib& r = NFe.Total.retTrib;
  s = "retTrib";
  GravarDec(s, "vRetPIS", r.vRetPIS);
  GravarDec(s, "vRetCOFINS", r.vRetCOFINS);
  GravarDec(s, "vRetCSLL", r.vRetCSLL);
  GravarDec(s, "vBCIRRF", r.vBCIRRF);
  GravarDec(s, "vIRRF", r.vIRRF);
  GravarDec(s, "vBCRetPrev", r.vBCRetPrev);
  GravarDec(s, "vRetPrev", r.vRetPrev);
}

// Writes the carrier under "Transportador". The reader also accepts the section "transp", but only
// as a whole section and never mixed key by key.
void TNFeIni::GerarTransp() {
  const TTransp& t = NFe.Transp;
  const std::string s = "Transportador";
  Gravar(s, "modFrete", ModalidadeFreteToCode(t.modFrete));
  Gravar(s, "CNPJCPF", t.Transporta.CNPJCPF);
  Gravar(s, "xNome", t.Transporta.xNome);
  Gravar(s, "IE", t.Transporta.IE);
  Gravar(s, "xEnder", t.Transporta.xEnder);
  Gravar(s, "xMun", t.Transporta.xMun);
  Gravar(s, "UF", t.Transporta.UF);
  GravarDec(s, "vServ", t.retTransp.vServ);
  GravarDec(s, "vBCRet", t.retTransp.vBCRet);
  GravarDec(s, "pICMSRet", t.retTransp.pICMSRet);
  GravarDec(s, "vICMSRet", t.retTransp.vICMSRet);
  Gravar(s, "CFOP", t.retTransp.CFOP);
  GravarInt(s, "cMunFG", t.retTransp.cMunFG);
  Gravar(s, "Placa", t.veicTransp.placa);
  Gravar(s, "UFPlaca", t.veicTransp.UF);
  Gravar(s, "RNTC", t.veicTransp.RNTC);
  Gravar(s, "vagao", t.vagao);
  Gravar(s, "balsa", t.balsa);

  // The authorised parties come here in the text, though read before the items.
  GerarAutXML();

  for (int n = 0; n < t.Reboque.Count(); ++n) {
    const TreboqueCollectionItem& r = t.Reboque[n];
    // Secao returns a reference to FSecao, which the next Secao call overwrites. Entries are
    // numbered from 1 with three digits, so the first trailer is "Reboque001".
    const std::string sr = Secao("Reboque", n + 1);
    Gravar(sr, "placa", r.placa);
    Gravar(sr, "UF", r.UF);
    Gravar(sr, "RNTC", r.RNTC);
  }

  for (int n = 0; n < t.Vol.Count(); ++n) {
    const TVolCollectionItem& v = t.Vol[n];
    // The volume's name is copied out of FSecao because the seal loop below calls Secao again.
    // Holding the reference instead would send the later volume keys to the last seal's section.
    const std::string sv = Secao("Volume", n + 1);
    GravarInt(sv, "qVol", v.qVol);
    Gravar(sv, "esp", v.esp);
    Gravar(sv, "marca", v.marca);
    Gravar(sv, "nVol", v.nVol);
    GravarDec(sv, "pesoL", v.pesoL);
    GravarDec(sv, "pesoB", v.pesoB);
    // Seal sections carry the volume number, then the seal number, e.g. "Lacre001002" for the
    // second seal of the first volume.
    for (int m = 0; m < v.Lacres.Count(); ++m)
      Gravar(Secao("Lacre", n + 1, m + 1), "nLacre", v.Lacres[m].nLacre);
  }
}

// The invoice section is always written. Each installment goes to "Duplicata001" and onward, with
// its due date in the short date form only.
void TNFeIni::GerarCobr() {
  const TCobr& c = NFe.Cobr;
  const std::string s = "Fatura";
  Gravar(s, "nFat", c.Fat.nFat);
  GravarDec(s, "vOrig", c.Fat.vOrig);
  GravarDec(s, "vDesc", c.Fat.vDesc);
  GravarDec(s, "vLiq", c.Fat.vLiq);
  for (int n = 0; n < c.Dup.Count(); ++n) {
    const TDupCollectionItem& d = c.Dup[n];
    const std::string sd = Secao("Duplicata", n + 1);
    Gravar(sd, "nDup", d.nDup);
    GravarData(sd, "dVenc", d.dVenc);
    GravarDec(sd, "vDup", d.vDup);
  }
}

void TNFeIni::GerarPag() {
  const TpagCollection& pag = NFe.pag;
  for (int n = 0; n < pag.Count(); ++n) {
    const TpagCollectionItem& p = pag[n];
    // This name also stays in FSecao after the loop, and the change write below relies on it. Any
    // Secao call added between the last payment and that write would move vTroco to another
    // section.
    const std::string s = Secao("pag", n + 1);
    Gravar(s, "tPag", FormaPagamentoToCode(p.tPag));
    Gravar(s, "xPag", p.xPag);
    GravarDec(s, "vPag", p.vPag);
    Gravar(s, "indPag", IndicadorPagamentoToCode(p.indPag));
    Gravar(s, "tpIntegra", TpIntegraToCode(p.tpIntegra));
    Gravar(s, "CNPJ", p.CNPJ);
    Gravar(s, "tBand", BandeiraCartaoToCode(p.tBand));
    Gravar(s, "cAut", p.cAut);
  }
  // The change goes with the last payment; without payments the reader
  // would never look for it, so it is not written.
  if (pag.Count() > 0) GravarDec(FSecao, "vTroco", pag.vTroco);
}

// The intermediary and the two free texts are always written. Free-text observations are written
// under "InfAdic001" and onward, the older name the reader accepts after "obsCont".
void TNFeIni::GerarInfAdic() {
  const TinfIntermed& im = NFe.infIntermed;
  Gravar("infIntermed", "CNPJ", im.CNPJ);
  Gravar("infIntermed", "idCadIntTran", im.idCadIntTran);

  const TInfAdic& a = NFe.InfAdic;
  Gravar("DadosAdicionais", "infAdFisco", a.infAdFisco);
  Gravar("DadosAdicionais", "infCpl", a.infCpl);
  for (int n = 0; n < a.obsCont.Count(); ++n) {
    const std::string s = Secao("InfAdic", n + 1);
    Gravar(s, "xCampo", a.obsCont[n].xCampo);
    Gravar(s, "xTexto", a.obsCont[n].xTexto);
  }
  for (int n = 0; n < a.obsFisco.Count(); ++n) {
    const std::string s = Secao("ObsFisco", n + 1);
    Gravar(s, "xCampo", a.obsFisco[n].xCampo);
    Gravar(s, "xTexto", a.obsFisco[n].xTexto);
  }
  for (int n = 0; n < a.procRef.Count(); ++n) {
    const std::string s = Secao("procRef", n + 1);
    Gravar(s, "nProc", a.procRef[n].nProc);
    Gravar(s, "indProc", IndicadorProcessoToCode(a.procRef[n].indProc));
    Gravar(s, "tpAto", TpAtoToCode(a.procRef[n].tpAto));
  }
}

// Export is written only when one of its states is filled, and purchase only when xNEmp is filled.
// The sugar cane and technical responsible sections are always written, empty or not.
void TNFeIni::GerarFechamento() {
  const TExporta& e = NFe.exporta;
  if (!e.UFembarq.empty() || !e.UFSaidaPais.empty()) {
    const std::string s = "Exporta";
    Gravar(s, "UFembarq", e.UFembarq);
    Gravar(s, "xLocEmbarq", e.xLocEmbarq);
    Gravar(s, "UFSaidaPais", e.UFSaidaPais);
    Gravar(s, "xLocExporta", e.xLocExporta);
    Gravar(s, "xLocDespacho", e.xLocDespacho);
  }

  const TCompra& c = NFe.compra;
  if (!c.xNEmp.empty()) {
    Gravar("Compra", "xNEmp", c.xNEmp);
    Gravar("Compra", "xPed", c.xPed);
    Gravar("Compra", "xCont", c.xCont);
  }

  const TCana& cana = NFe.cana;
  std::string s = "cana";
  Gravar(s, "safra", cana.safra);
  Gravar(s, "ref", cana.ref);
  // These quantities are written as doubles, not amounts. LerDbl reads them back without rounding
  // to four places.
  GravarDbl(s, "qTotMes", cana.qTotMes);
  GravarDbl(s, "qTotAnt", cana.qTotAnt);
  GravarDbl(s, "qTotGer", cana.qTotGer);
  GravarDec(s, "vFor", cana.vFor);
  GravarDec(s, "vTotDed", cana.vTotDed);
  GravarDec(s, "vLiqFor", cana.vLiqFor);
  for (int n = 0; n < cana.fordia.Count(); ++n) {
    s = Secao("forDia", n + 1);
    GravarInt(s, "dia", cana.fordia[n].dia);
    GravarDec(s, "qtde", cana.fordia[n].qtde);
  }
  for (int n = 0; n < cana.deduc.Count(); ++n) {
    s = Secao("deduc", n + 1);
    Gravar(s, "xDed", cana.deduc[n].xDed);
    GravarDec(s, "vDed", cana.deduc[n].vDed);
  }

  const TinfRespTec& r = NFe.infRespTec;
  s = "infRespTec";
  Gravar(s, "CNPJ", r.CNPJ);
  Gravar(s, "xContato", r.xContato);
  Gravar(s, "email", r.email);
  Gravar(s, "fone", r.fone);
}

// The authorisation protocol: environment code, receipt date and time, status as an integer and
// the other fields as text.
void TNFeIni::GerarProcNFe() {
  const TProcNFe& p = NFe.procNFe;
  const std::string s = "procNFe";
  Gravar(s, "tpAmb", TipoAmbienteToCode(p.tpAmb));
  Gravar(s, "verAplic", p.verAplic);
  Gravar(s, "chNFe", p.chNFe);
  GravarDataHora(s, "dhRecbto", p.dhRecbto);
  Gravar(s, "nProt", p.nProt);
  Gravar(s, "digVal", p.digVal);
  GravarInt(s, "cStat", p.cStat);
  Gravar(s, "xMotivo", p.xMotivo);
}

// --- reading -----------------------------------------------------------------

void TNFeIni::LerTotal() {
  // Every field is overwritten. A missing key reads as 0, so a text without a Total section zeroes
  // the totals. The layout tag is tried first, then the older name. A figure too large for an
  // amount raises instead of being cut.
  TICMSTot& t = NFe.Total.ICMSTot;
  std::string s = "Total";
  t.vBC = LerDec(s, {"vBC", "BaseICMS"});
  t.vICMS = LerDec(s, {"vICMS", "ValorICMS"});
  t.vICMSDeson = LerDec(s, {"vICMSDeson"});
  t.vFCP = LerDec(s, {"vFCP", "ValorFCP"});
  t.vICMSUFDest = LerDec(s, {"vICMSUFDest"});
  t.vICMSUFRemet = LerDec(s, {"vICMSUFRemet"});
  t.vFCPUFDest = LerDec(s, {"vFCPUFDest"});
  t.vBCST = LerDec(s, {"vBCST", "BaseICMSSubstituicao"});
  t.vST = LerDec(s, {"vST", "ValorICMSSubstituicao"});
  t.vFCPST = LerDec(s, {"vFCPST", "ValorFCPST"});
  t.vFCPSTRet = LerDec(s, {"vFCPSTRet", "ValorFCPSTRet"});
  t.vICMSMono = LerDec(s, {"vICMSMono"});
  t.vICMSMonoReten = LerDec(s, {"vICMSMonoReten"});
  t.vICMSMonoRet = LerDec(s, {"vICMSMonoRet"});
  t.vProd = LerDec(s, {"vProd", "ValorProduto"});
  t.vFrete = LerDec(s, {"vFrete", "ValorFrete"});
  t.vSeg = LerDec(s, {"vSeg", "ValorSeguro"});
  t.vDesc = LerDec(s, {"vDesc", "ValorDesconto"});
  t.vII = LerDec(s, {"vII", "ValorII"});
  t.vIPI = LerDec(s, {"vIPI", "ValorIPI"});
  t.vIPIDevol = LerDec(s, {"vIPIDevol", "ValorIPIDevol"});
  t.vPIS = LerDec(s, {"vPIS", "ValorPIS"});
  t.vCOFINS = LerDec(s, {"vCOFINS", "ValorCOFINS"});
  t.vOutro = LerDec(s, {"vOutro", "ValorOutrasDespesas"});
  t.vNF = LerDec(s, {"vNF", "ValorNota"});
  t.vTotTrib = LerDec(s, {"vTotTrib"});

  TISSQNtot& iss = NFe.Total.ISSQNtot;
  s = "ISSQNtot";
  iss.vServ = LerDec(s, {"vServ", "ValorServicos"});
  iss.vBC = LerDec(s, {"vBC", "ValorBaseISS"});
  iss.vISS = LerDec(s, {"vISS", "ValorISSQN"});
  iss.vPIS = LerDec(s, {"vPIS", "ValorPISISS"});
  iss.vCOFINS = LerDec(s, {"vCOFINS", "ValorCONFINSISS"});
  iss.dCompet = LerData(s, {"dCompet"});
  iss.vDeducao = LerDec(s, {"vDeducao"});
  iss.vOutro = LerDec(s, {"vOutro"});
  iss.vDescIncond = LerDec(s, {"vDescIncond"});
  iss.vDescCond = LerDec(s, {"vDescCond"});
  iss.vISSRet = LerDec(s, {"vISSRet"});
  // A missing regime key is read as code "1".
  iss.cRegTrib = PorCodigo(CodeToRegTribISSQN, Ler(s, {"cRegTrib"}, "1"));

  TretTrib& r = NFe.Total.retTrib;
  s = "retTrib";
  r.vRetPIS = LerDec(s, {"vRetPIS"});
  r.vRetCOFINS = LerDec(s, {"vRetCOFINS"});
  r.vRetCSLL = LerDec(s, {"vRetCSLL"});
  r.vBCIRRF = LerDec(s, {"vBCIRRF"});
  r.vIRRF = LerDec(s, {"vIRRF"});
  r.vBCRetPrev = LerDec(s, {"vBCRetPrev"});
  r.vRetPrev = LerDec(s, {"vRetPrev"});
}

void TNFeIni::LerTransp() {
  TTransp& t = NFe.Transp;
  // SecaoOu picks one section for the whole group: "Transportador" when the text has it, otherwise
  // "transp", even when "transp" is absent too. In that case every key reads as its default.
  const std::string s = SecaoOu("Transportador", "transp");
  t.modFrete = PorCodigo(CodeToModalidadeFrete, Ler(s, {"modFrete", "FretePorConta"}, "0"));
  t.Transporta.CNPJCPF = Ler(s, {"CNPJCPF"});
  t.Transporta.xNome = Ler(s, {"xNome", "NomeRazao"});
  t.Transporta.IE = Ler(s, {"IE"});
  t.Transporta.xEnder = Ler(s, {"xEnder", "Endereco"});
  t.Transporta.xMun = Ler(s, {"xMun", "Cidade"});
  t.Transporta.UF = Ler(s, {"UF"});
  t.retTransp.vServ = LerDec(s, {"vServ", "ValorServico"});
  t.retTransp.vBCRet = LerDec(s, {"vBCRet", "ValorBase"});
  t.retTransp.pICMSRet = LerDec(s, {"pICMSRet", "Aliquota"});
  t.retTransp.vICMSRet = LerDec(s, {"vICMSRet", "Valor"});
  t.retTransp.CFOP = Ler(s, {"CFOP"});
  // LerInt skips a key whose value is not an integer and tries the next, so "abc" under cMunFG
  // with no CidadeCod gives 0.
  t.retTransp.cMunFG = static_cast<int>(LerInt(s, {"cMunFG", "CidadeCod"}, 0));
  t.veicTransp.placa = Ler(s, {"Placa"});
  t.veicTransp.UF = Ler(s, {"UFPlaca"});
  t.veicTransp.RNTC = Ler(s, {"RNTC"});
  t.vagao = Ler(s, {"vagao"});
  t.balsa = Ler(s, {"balsa"});

  // Trailers are read from "Reboque001" upward until the first one without a plate.
  for (int n = 1;; ++n) {
    const std::string sr = Secao("Reboque", n);
    const std::string placa = Ler(sr, {"placa"}, "FIM");
    if (Fim(placa)) break;
    TreboqueCollectionItem& r = t.Reboque.New();
    r.placa = placa;
    r.UF = Ler(sr, {"UF"});
    r.RNTC = Ler(sr, {"RNTC"});
  }

  for (int n = 1;; ++n) {
    // SecaoOu takes its names by value. Under C++17 each parameter is initialised as soon as its
    // own Secao call returns, so both names survive even though each call rewrites FSecao. Taking
    // them as views would leave both naming whichever section was composed last.
    const std::string sv = SecaoOu(Secao("Volume", n), Secao("vol", n));
    // A volume counts only when at least one of its six fields is non-empty. Because "0" is not
    // empty, a written volume with zero quantity still reads back.
    if (Ler(sv, {"qVol", "Quantidade"}).empty() && Ler(sv, {"esp", "Especie"}).empty() &&
        Ler(sv, {"Marca"}).empty() && Ler(sv, {"nVol", "Numeracao"}).empty() &&
        Ler(sv, {"pesoL", "PesoLiquido"}).empty() && Ler(sv, {"pesoB", "PesoBruto"}).empty())
      break;
    TVolCollectionItem& v = t.Vol.New();
    // A quantity that is not a decimal integer becomes 0, unlike the seal and day fields, which
    // raise.
    v.qVol = static_cast<int>(StrToIntDef(Ler(sv, {"qVol", "Quantidade"}, "0"), 0));
    v.esp = Ler(sv, {"esp", "Especie"});
    v.marca = Ler(sv, {"Marca"});
    v.nVol = Ler(sv, {"nVol", "Numeracao"});
    v.pesoL = LerDec(sv, {"pesoL", "PesoLiquido"});
    v.pesoB = LerDec(sv, {"pesoB", "PesoBruto"});
    for (int m = 1;; ++m) {
      // The seal name "lacres" is tried before "Lacre" and carries the volume and seal numbers,
      // e.g. volume 2 seal 1 is "lacres002001" or "Lacre002001".
      const std::string sl = SecaoOu(Secao("lacres", n, m), Secao("Lacre", n, m));
      const std::string lacre = Ler(sl, {"nLacre"}, "FIM");
      if (Fim(lacre)) break;
      v.Lacres.New().nLacre = lacre;
    }
  }
}

void TNFeIni::LerCobr() {
  TCobr& c = NFe.Cobr;
  // The invoice section is "Fatura", or "fat" when the text has no "Fatura".
  const std::string s = SecaoOu("Fatura", "fat");
  c.Fat.nFat = Ler(s, {"nFat", "Numero"});
  c.Fat.vOrig = LerDec(s, {"vOrig", "ValorOriginal"});
  c.Fat.vDesc = LerDec(s, {"vDesc", "ValorDesconto"});
  c.Fat.vLiq = LerDec(s, {"vLiq", "ValorLiquido"});

  for (int n = 1;; ++n) {
    // The installment list ends at the first number without nDup or Numero.
    const std::string sd = SecaoOu(Secao("Duplicata", n), Secao("dup", n));
    const std::string nDup = Ler(sd, {"nDup", "Numero"}, "FIM");
    if (Fim(nDup)) break;
    TDupCollectionItem& d = c.Dup.New();
    d.nDup = nDup;
    d.dVenc = LerData(sd, {"dVenc", "DataVencimento"});
    d.vDup = LerDec(sd, {"vDup", "Valor"});
  }
}

// Payments are read only under "pag" section names.
void TNFeIni::LerPag() {
  for (int n = 1;; ++n) {
    const std::string s = Secao("pag", n);
    const std::string tPag = Ler(s, {"tpag"}, "FIM");
    if (Fim(tPag)) break;
    TpagCollectionItem& p = NFe.pag.New();
    p.tPag = PorCodigo(CodeToFormaPagamento, tPag);
    p.xPag = Ler(s, {"xPag"});
    p.vPag = LerDec(s, {"vPag"});
    p.indPag = PorCodigo(CodeToIndicadorPagamento, Ler(s, {"indPag"}));
    p.tpIntegra = PorCodigo(CodeToTpIntegra, Ler(s, {"tpIntegra"}));
    p.CNPJ = Ler(s, {"CNPJ"});
    // A missing card brand is read as code "99".
    p.tBand = PorCodigo(CodeToBandeiraCartao, Ler(s, {"tBand"}, "99"));
    p.cAut = Ler(s, {"cAut"});
    // A change is taken from any payment section whose value is above zero, and a later one
    // replaces an earlier one. Zero or negative values leave vTroco as it was.
    if (const Currency troco = LerDec(s, {"vTroco"}); troco > Currency(0)) NFe.pag.vTroco = troco;
  }
}

void TNFeIni::LerInfAdic() {
  TinfIntermed& im = NFe.infIntermed;
  // Read unconditionally, so a text without this section empties both fields.
  im.CNPJ = Ler("infIntermed", {"CNPJ"});
  im.idCadIntTran = Ler("infIntermed", {"idCadIntTran"});

  TInfAdic& a = NFe.InfAdic;
  const std::string s = SecaoOu("DadosAdicionais", "infAdic");
  a.infAdFisco = Ler(s, {"infAdFisco", "Fisco"});
  a.infCpl = Ler(s, {"infCpl", "Complemento"});

  for (int n = 1;; ++n) {
    // "obsCont001" is preferred. "InfAdic001", the name the writer uses, is the fallback.
    const std::string so = SecaoOu(Secao("obsCont", n), Secao("InfAdic", n));
    const std::string campo = Ler(so, {"xCampo", "Campo"}, "FIM");
    if (Fim(campo)) break;
    TobsContCollectionItem& o = a.obsCont.New();
    o.xCampo = campo;
    o.xTexto = Ler(so, {"xTexto", "Texto"});
  }
  for (int n = 1;; ++n) {
    const std::string so = Secao("obsFisco", n);
    const std::string campo = Ler(so, {"xCampo", "Campo"}, "FIM");
    if (Fim(campo)) break;
    TobsFiscoCollectionItem& o = a.obsFisco.New();
    o.xCampo = campo;
    o.xTexto = Ler(so, {"xTexto", "Texto"});
  }
  for (int n = 1;; ++n) {
    const std::string sp = Secao("procRef", n);
    const std::string proc = Ler(sp, {"nProc"}, "FIM");
    if (Fim(proc)) break;
    TprocRefCollectionItem& p = a.procRef.New();
    p.nProc = proc;
    // A missing process origin is read as code "0".
    p.indProc = PorCodigo(CodeToIndicadorProcesso, Ler(sp, {"indProc"}, "0"));
    p.tpAto = PorCodigo(CodeToTpAto, Ler(sp, {"tpAto"}));
  }
}

void TNFeIni::LerFechamento() {
  // The writer puts out both state keys, one of them usually empty (older
  // layouts use UFembarq, 4.00 UFSaidaPais): either one filled opens the group.
  std::string s = "exporta";
  // LerPreenchido returns the first non-empty state. Fim then also treats a value of "FIM" as no
  // export. Without a filled state the export group keeps its previous values.
  if (!Fim(LerPreenchido(s, {"UFembarq", "UFSaidaPais"}))) {
    TExporta& e = NFe.exporta;
    e.UFembarq = Ler(s, {"UFembarq"});
    e.xLocEmbarq = Ler(s, {"xLocEmbarq"});
    e.UFSaidaPais = Ler(s, {"UFSaidaPais"});
    e.xLocExporta = Ler(s, {"xLocExporta"});
    e.xLocDespacho = Ler(s, {"xLocDespacho"});
  }

  s = "compra";
  // Any of the three fields filled opens the group. Otherwise the purchase fields keep their
  // earlier values, as the header's rule for untouched fields says.
  if (!LerPreenchido(s, {"xNEmp", "xPed", "xCont"}).empty()) {
    NFe.compra.xNEmp = Ler(s, {"xNEmp"});
    NFe.compra.xPed = Ler(s, {"xPed"});
    NFe.compra.xCont = Ler(s, {"xCont"});
  }

  // Sugar cane head fields are always overwritten, with empty strings and zeros when the section
  // is absent.
  TCana& cana = NFe.cana;
  s = "cana";
  cana.safra = Ler(s, {"safra"});
  cana.ref = Ler(s, {"ref"});
  cana.qTotMes = LerDbl(s, {"qTotMes"});
  cana.qTotAnt = LerDbl(s, {"qTotAnt"});
  cana.qTotGer = LerDbl(s, {"qTotGer"});
  cana.vFor = LerDec(s, {"vFor"});
  cana.vTotDed = LerDec(s, {"vTotDed"});
  cana.vLiqFor = LerDec(s, {"vLiqFor"});
  for (int n = 1;; ++n) {
    s = Secao("forDia", n);
    const std::string dia = Ler(s, {"dia"}, "FIM");
    if (Fim(dia)) break;
    TForDiaCollectionItem& f = cana.fordia.New();
    // InteiroEstrito accepts only decimal or "0x" hexadecimal ("0x1F" gives 31) and raises on
    // anything else, e.g. "12a". The read stops there, leaving the entries read so far in the
    // document.
    f.dia = static_cast<int>(InteiroEstrito(dia));
    f.qtde = LerDec(s, {"qtde"});
  }
  for (int n = 1;; ++n) {
    s = Secao("deduc", n);
    const std::string xDed = Ler(s, {"xDed"}, "FIM");
    if (Fim(xDed)) break;
    TDeducCollectionItem& d = cana.deduc.New();
    d.xDed = xDed;
    d.vDed = LerDec(s, {"vDed"});
  }

  // The technical responsible is replaced only when its section exists. A present section with
  // missing keys sets those fields empty.
  if (FIni.SectionExists("infRespTec")) {
    TinfRespTec& r = NFe.infRespTec;
    s = "infRespTec";
    r.CNPJ = Ler(s, {"CNPJ"});
    r.xContato = Ler(s, {"xContato"});
    r.email = Ler(s, {"email"});
    r.fone = Ler(s, {"fone"});
  }
}

}  // namespace nfe
