// INI form of the items: product, its detail lists and groups, fuel and the
// item's taxes. Every section carries the item's number.
#include <stdexcept>

#include "formats/nfe_ini.h"
#include "formats/nfe_ini_valores.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace {

bool Fim(const std::string& v) { return v == "FIM" || v.empty(); }

}  // namespace

// --- writing -----------------------------------------------------------------

void TNFeIni::GerarDet(int i) {
  // Writes one item's sections in a fixed order: the product, then its detail lists, then fuel,
  // then taxes. Each helper takes the 0-based index i and numbers its sections i+1, so Det[0]
  // lands in sections numbered 1.
  GerarProd(i);
  GerarDetalhesProd(i);
  GerarComb(i);
  GerarImposto(i);
}

// Writes the Produto section for item i+1. LerDet reads that section back under the same number
// and sets nItem from the section number, not from the stored nItem.
void TNFeIni::GerarProd(int i) {
  const TDetCollectionItem& det = NFe.Det[i];
  const TProd& p = det.Prod;
  const std::string s = Secao("Produto", i + 1);
  GravarInt(s, "nItem", p.nItem);
  Gravar(s, "infAdProd", det.infAdProd);
  Gravar(s, "cProd", p.cProd);
  Gravar(s, "cEAN", p.cEAN);
  Gravar(s, "cBarra", p.cBarra);
  Gravar(s, "xProd", p.xProd);
  Gravar(s, "NCM", p.NCM);
  Gravar(s, "CEST", p.CEST);
  // Enumerated fields are stored as their codes. LerDet turns them back with PorCodigo and the
  // matching CodeTo table.
  Gravar(s, "indEscala", IndEscalaToCode(p.indEscala));
  Gravar(s, "CNPJFab", p.CNPJFab);
  Gravar(s, "cBenef", p.cBenef);
  Gravar(s, "EXTIPI", p.EXTIPI);
  Gravar(s, "CFOP", p.CFOP);
  Gravar(s, "uCom", p.uCom);
  GravarDec(s, "qCom", p.qCom);
  // vUnCom and vUnTrib go through the double writer, and the reader pairs them with LerDbl. The
  // other amounts use the decimal writer and LerDec.
  GravarDbl(s, "vUnCom", p.vUnCom);
  GravarDec(s, "vProd", p.vProd);
  Gravar(s, "cEANTrib", p.cEANTrib);
  Gravar(s, "cBarraTrib", p.cBarraTrib);
  Gravar(s, "uTrib", p.uTrib);
  GravarDec(s, "qTrib", p.qTrib);
  GravarDbl(s, "vUnTrib", p.vUnTrib);
  GravarDec(s, "vFrete", p.vFrete);
  GravarDec(s, "vSeg", p.vSeg);
  GravarDec(s, "vDesc", p.vDesc);
  GravarDec(s, "vOutro", p.vOutro);
  Gravar(s, "IndTot", IndicadorTotalToCode(p.IndTot));
  Gravar(s, "xPed", p.xPed);
  Gravar(s, "nItemPed", p.nItemPed);
  Gravar(s, "nFCI", p.nFCI);
  Gravar(s, "nRECOPI", p.nRECOPI);
  // pDevol and vIPIDevol go here on every write. They also go to impostoDevol when pDevol is above
  // zero. On reading, impostoDevol is read after this section, so its values override these.
  GravarDec(s, "pDevol", det.pDevol);
  GravarDec(s, "vIPIDevol", det.vIPIDevol);
  // vTotTrib belongs to Imposto but is kept in the product section. LerDet reads it from the same
  // place.
  GravarDec(s, "vTotTrib", det.Imposto.vTotTrib);
}

// Writes the numbered lists and optional groups hanging off the product. List entries are numbered
// from 1 without gaps because LerDetalhesProd walks numbers upward and stops at the first missing
// one.
void TNFeIni::GerarDetalhesProd(int i) {
  const TDetCollectionItem& det = NFe.Det[i];
  const TProd& p = det.Prod;
  const int n = i + 1;

  // The loop ends at the first NVE entry with an empty value. Entries after it are not written,
  // which matches the reader: it stops at the first empty NVE anyway.
  for (int j = 0; j < p.NVE.Count() && !p.NVE[j].NVE.empty(); ++j)
    Gravar(Secao("NVE", n, j + 1), "NVE", p.NVE[j].NVE);

  // Same rule for rastro. An empty nLote ends the written list, just as it ends the read list.
  for (int j = 0; j < p.rastro.Count() && !p.rastro[j].nLote.empty(); ++j) {
    const TRastroCollectionItem& r = p.rastro[j];
    const std::string s = Secao("Rastro", n, j + 1);
    Gravar(s, "nLote", r.nLote);
    GravarDec(s, "qLote", r.qLote);
    GravarDataHora(s, "dFab", r.dFab);
    GravarDataHora(s, "dVal", r.dVal);
    Gravar(s, "cAgreg", r.cAgreg);
  }

  // DI entries stop at the first empty nDi. Each DI's additions get three-level sections numbered
  // item, DI, addition.
  for (int j = 0; j < p.DI.Count() && !p.DI[j].nDi.empty(); ++j) {
    const TDICollectionItem& di = p.DI[j];
    const std::string s = Secao("DI", n, j + 1);
    Gravar(s, "nDi", di.nDi);
    GravarData(s, "dDi", di.dDi);
    Gravar(s, "xLocDesemb", di.xLocDesemb);
    Gravar(s, "UFDesemb", di.UFDesemb);
    GravarData(s, "dDesemb", di.dDesemb);
    Gravar(s, "cExportador", di.cExportador);
    // tpViaTransp is written only when it converts to a non-empty code. vAFRMM is written only for
    // maritime transport, so it is never emitted on its own.
    if (const std::string via = TipoViaTranspToCode(di.tpViaTransp); !via.empty()) {
      Gravar(s, "tpViaTransp", via);
      if (di.tpViaTransp == TpcnTipoViaTransp::tvMaritima) GravarDec(s, "vAFRMM", di.vAFRMM);
    }
    if (const std::string interm = TipoIntermedioToCode(di.tpIntermedio); !interm.empty()) {
      Gravar(s, "tpIntermedio", interm);
      // CNPJ and UFTerceiro are written only when the intermediation type is not on the importer's
      // own account. The reader reads them regardless and gets empty values when they are absent.
      if (di.tpIntermedio != TpcnTipoIntermedio::tiContaPropria) {
        Gravar(s, "CNPJ", di.CNPJ);
        Gravar(s, "UFTerceiro", di.UFTerceiro);
      }
    }
    // Every addition of the DI is written, with no stop on empty values. On reading, an addition
    // section without nAdicao ends that DI's list.
    for (int k = 0; k < di.adi.Count(); ++k) {
      const TAdiCollectionItem& adi = di.adi[k];
      const std::string sa = Secao("LADI", n, j + 1, k + 1);
      GravarInt(sa, "nAdicao", adi.nAdicao);
      GravarInt(sa, "nSeqAdi", adi.nSeqAdi);
      Gravar(sa, "cFabricante", adi.cFabricante);
      GravarDec(sa, "vDescDI", adi.vDescDI);
      Gravar(sa, "nDraw", adi.nDraw);
    }
  }

  // An entry is kept whenever the reader would take it back (any of nDraw,
  // nRE, chNFe), numbered without gaps: a gap would end the list on reading,
  // and a 4.00 entry without drawback would be lost.
  int numeroExport = 0;
  // Entries with all three identifiers empty are skipped. numeroExport counts only written
  // entries, so skipping entries 1 and 3 of three writes the second as detExport number 1.
  for (int j = 0; j < p.detExport.Count(); ++j) {
    const TdetExportCollectionItem& e = p.detExport[j];
    if (e.nDraw.empty() && e.nRE.empty() && e.chNFe.empty()) continue;
    const std::string s = Secao("detExport", n, ++numeroExport);
    Gravar(s, "nDraw", e.nDraw);
    // The key is written as nRe and read as nRE, which relies on case-blind key matching.
    Gravar(s, "nRe", e.nRE);
    Gravar(s, "chNFe", e.chNFe);
    GravarDec(s, "qExport", e.qExport);
  }

  // The separate impostoDevol section appears only for a positive pDevol. The reader checks that
  // pDevol is present before reading this section.
  if (det.pDevol > Currency(0)) {
    const std::string s = Secao("impostoDevol", n);
    GravarDec(s, "pDevol", det.pDevol);
    GravarDec(s, "vIPIDevol", det.vIPIDevol);
  }

  const TveicProd& v = p.veicProd;
  // An empty chassi means the item has no vehicle. The reader likewise opens a vehicle only when
  // Chassi is present and not empty.
  if (!v.chassi.empty()) {
    const std::string s = Secao("Veiculo", n);
    Gravar(s, "tpOP", TipoOperacaoToCode(v.tpOP));
    Gravar(s, "Chassi", v.chassi);
    Gravar(s, "cCor", v.cCor);
    Gravar(s, "xCor", v.xCor);
    Gravar(s, "pot", v.pot);
    Gravar(s, "Cilin", v.Cilin);
    Gravar(s, "pesoL", v.pesoL);
    Gravar(s, "pesoB", v.pesoB);
    Gravar(s, "nSerie", v.nSerie);
    Gravar(s, "tpComb", v.tpComb);
    Gravar(s, "nMotor", v.nMotor);
    Gravar(s, "CMT", v.CMT);
    Gravar(s, "dist", v.dist);
    GravarInt(s, "anoMod", v.anoMod);
    GravarInt(s, "anoFab", v.anoFab);
    Gravar(s, "tpPint", v.tpPint);
    GravarInt(s, "tpVeic", v.tpVeic);
    GravarInt(s, "espVeic", v.espVeic);
    Gravar(s, "VIN", v.VIN);
    Gravar(s, "condVeic", CondicaoVeiculoToCode(v.condVeic));
    Gravar(s, "cMod", v.cMod);
    Gravar(s, "cCorDENATRAN", v.cCorDENATRAN);
    GravarInt(s, "lota", v.lota);
    GravarInt(s, "tpRest", v.tpRest);
  }

  // The small tolerance keeps a version stored as slightly under 4.0 in floating point on the 4.00
  // branch.
  const bool v400 = NFe.infNFe.Versao() >= 4.0 - 1e-6;
  for (int j = 0; j < p.med.Count(); ++j) {
    const TmedCollectionItem& m = p.med[j];
    const std::string s = Secao("Medicamento", n, j + 1);
    // 4.00 files get cProdANVISA and xMotivoIsencao, older ones get the lot fields. vPMC is
    // written in both cases.
    if (v400) {
      Gravar(s, "cProdANVISA", m.cProdANVISA);
      Gravar(s, "xMotivoIsencao", m.xMotivoIsencao);
    } else {
      Gravar(s, "nLote", m.nLote);
      GravarDec(s, "qLote", m.qLote);
      GravarData(s, "dFab", m.dFab);
      GravarData(s, "dVal", m.dVal);
    }
    GravarDec(s, "vPMC", m.vPMC);
  }

  // Every arma entry is written. The reader ends the list at the first section without nSerie.
  for (int j = 0; j < p.arma.Count(); ++j) {
    const TarmaCollectionItem& a = p.arma[j];
    const std::string s = Secao("Arma", n, j + 1);
    Gravar(s, "tpArma", TipoArmaToCode(a.tpArma));
    Gravar(s, "nSerie", a.nSerie);
    Gravar(s, "nCano", a.nCano);
    Gravar(s, "descr", a.descr);
  }
}

// Writes the fuel group for item i+1. A cProdANP of zero or below means there is no fuel, and
// nothing at all is written: no CIDE, encerrante or ICMSComb either.
void TNFeIni::GerarComb(int i) {
  const TComb& c = NFe.Det[i].Prod.comb;
  if (c.cProdANP <= 0) return;
  const int n = i + 1;
  std::string s = Secao("Combustivel", n);
  GravarInt(s, "cProdANP", c.cProdANP);
  GravarDec(s, "pMixGN", c.pMixGN);
  Gravar(s, "descANP", c.descANP);
  GravarDec(s, "pGLP", c.pGLP);
  GravarDec(s, "pGNn", c.pGNn);
  GravarDec(s, "pGNi", c.pGNi);
  GravarDec(s, "vPart", c.vPart);
  Gravar(s, "CODIF", c.CODIF);
  GravarDec(s, "qTemp", c.qTemp);
  Gravar(s, "UFCons", c.UFcons);
  GravarDec(s, "pBio", c.pBio);

  for (int j = 0; j < c.origComb.Count(); ++j) {
    const TorigCombCollectionItem& o = c.origComb[j];
    // origComb uses SecaoCurta rather than Secao. LerComb builds the same short name when reading
    // it back.
    s = SecaoCurta("origComb", n, j + 1);
    Gravar(s, "indImport", IndImportToCode(o.indImport));
    GravarInt(s, "cUFOrig", o.cUFOrig);
    GravarDec(s, "pOrig", o.pOrig);
  }

  // CIDE, encerrante and ICMSComb are written for every fuel item even when all their values are
  // zero. LerComb reads them without any presence check.
  s = Secao("CIDE", n);
  GravarDec(s, "qBCprod", c.CIDE.qBCProd);
  GravarDec(s, "vAliqProd", c.CIDE.vAliqProd);
  GravarDec(s, "vCIDE", c.CIDE.vCIDE);

  s = Secao("encerrante", n);
  GravarInt(s, "nBico", c.encerrante.nBico);
  GravarInt(s, "nBomba", c.encerrante.nBomba);
  GravarInt(s, "nTanque", c.encerrante.nTanque);
  GravarDec(s, "vEncIni", c.encerrante.vEncIni);
  GravarDec(s, "vEncFin", c.encerrante.vEncFin);

  s = Secao("ICMSComb", n);
  GravarDec(s, "vBCICMS", c.ICMS.vBCICMS);
  GravarDec(s, "vICMS", c.ICMS.vICMS);
  GravarDec(s, "vBCICMSST", c.ICMS.vBCICMSST);
  GravarDec(s, "vICMSST", c.ICMS.vICMSST);

  // ICMSInter and ICMSCons are written only with a positive base. LerComb reads each one only when
  // its base key is present.
  if (c.ICMSInter.vBCICMSSTDest > Currency(0)) {
    s = Secao("ICMSInter", n);
    GravarDec(s, "vBCICMSSTDest", c.ICMSInter.vBCICMSSTDest);
    GravarDec(s, "vICMSSTDest", c.ICMSInter.vICMSSTDest);
  }
  if (c.ICMSCons.vBCICMSSTCons > Currency(0)) {
    s = Secao("ICMSCons", n);
    GravarDec(s, "vBCICMSSTCons", c.ICMSCons.vBCICMSSTCons);
    GravarDec(s, "vICMSSTCons", c.ICMSCons.vICMSSTCons);
    Gravar(s, "UFCons", c.ICMSCons.UFcons);
  }
}

// Writes the tax sections for item i+1. ICMS, ICMSUFDEST, PIS and COFINS are always written. IPI,
// II, PISST, COFINSST, ISSQN and the two observation groups depend on their values.
void TNFeIni::GerarImposto(int i) {
  const TDetCollectionItem& det = NFe.Det[i];
  const TImposto& imp = det.Imposto;
  const int n = i + 1;

  const TICMS& c = imp.ICMS;
  // Every ICMS field is written whatever the CST or CSOSN, including fields that don't apply. Zero
  // amounts still produce keys.
  std::string s = Secao("ICMS", n);
  Gravar(s, "orig", OrigemMercadoriaToCode(c.orig));
  Gravar(s, "CST", CSTIcmsToCode(c.CST));
  Gravar(s, "CSOSN", CSOSNIcmsToCode(c.CSOSN));
  Gravar(s, "modBC", DeterminacaoBaseIcmsToCode(c.modBC));
  GravarDec(s, "pRedBC", c.pRedBC);
  GravarDec(s, "vBC", c.vBC);
  GravarDec(s, "pICMS", c.pICMS);
  GravarDec(s, "vICMS", c.vICMS);
  GravarDec(s, "vBCFCP", c.vBCFCP);
  GravarDec(s, "pFCP", c.pFCP);
  GravarDec(s, "vFCP", c.vFCP);
  Gravar(s, "modBCST", DeterminacaoBaseIcmsSTToCode(c.modBCST));
  GravarDec(s, "pMVAST", c.pMVAST);
  GravarDec(s, "pRedBCST", c.pRedBCST);
  GravarDec(s, "vBCST", c.vBCST);
  GravarDec(s, "pICMSST", c.pICMSST);
  GravarDec(s, "vICMSST", c.vICMSST);
  GravarDec(s, "vBCFCPST", c.vBCFCPST);
  GravarDec(s, "pFCPST", c.pFCPST);
  GravarDec(s, "vFCPST", c.vFCPST);
  Gravar(s, "UFST", c.UFST);
  GravarDec(s, "pBCOp", c.pBCOp);
  GravarDec(s, "vBCSTRet", c.vBCSTRet);
  GravarDec(s, "pST", c.pST);
  GravarDec(s, "vICMSSTRet", c.vICMSSTRet);
  GravarDec(s, "vBCFCPSTRet", c.vBCFCPSTRet);
  GravarDec(s, "pFCPSTRet", c.pFCPSTRet);
  GravarDec(s, "vFCPSTRet", c.vFCPSTRet);
  Gravar(s, "motDesICMS", MotivoDesoneracaoICMSToCode(c.motDesICMS));
  GravarDec(s, "pCredSN", c.pCredSN);
  GravarDec(s, "vCredICMSSN", c.vCredICMSSN);
  GravarDec(s, "vBCSTDest", c.vBCSTDest);
  GravarDec(s, "vICMSSTDest", c.vICMSSTDest);
  GravarDec(s, "vICMSDeson", c.vICMSDeson);
  GravarDec(s, "vICMSOp", c.vICMSOp);
  GravarDec(s, "pDif", c.pDif);
  GravarDec(s, "vICMSDif", c.vICMSDif);
  GravarDec(s, "pRedBCEfet", c.pRedBCEfet);
  GravarDec(s, "vBCEfet", c.vBCEfet);
  GravarDec(s, "pICMSEfet", c.pICMSEfet);
  GravarDec(s, "vICMSEfet", c.vICMSEfet);
  GravarDec(s, "vICMSSubstituto", c.vICMSSubstituto);
  GravarDec(s, "vICMSSTDeson", c.vICMSSTDeson);
  Gravar(s, "motDesICMSST", MotivoDesoneracaoICMSToCode(c.motDesICMSST));
  GravarDec(s, "pFCPDif", c.pFCPDif);
  GravarDec(s, "vFCPDif", c.vFCPDif);
  GravarDec(s, "vFCPEfet", c.vFCPEfet);
  GravarDec(s, "adRemICMS", c.adRemICMS);
  GravarDec(s, "vICMSMono", c.vICMSMono);
  GravarDec(s, "adRemICMSReten", c.adRemICMSReten);
  GravarDec(s, "vICMSMonoReten", c.vICMSMonoReten);
  GravarDec(s, "adRemICMSDif", c.adRemICMSDif);
  GravarDec(s, "vICMSMonoDif", c.vICMSMonoDif);
  GravarDec(s, "adRemICMSRet", c.adRemICMSRet);
  GravarDec(s, "vICMSMonoRet", c.vICMSMonoRet);

  const TICMSUFDest& u = imp.ICMSUFDest;
  s = Secao("ICMSUFDEST", n);
  GravarDec(s, "vBCUFDest", u.vBCUFDest);
  GravarDec(s, "vBCFCPUFDest", u.vBCFCPUFDest);
  GravarDec(s, "pICMSUFDest", u.pICMSUFDest);
  GravarDec(s, "pICMSInter", u.pICMSInter);
  GravarDec(s, "pICMSInterPart", u.pICMSInterPart);
  GravarDec(s, "vICMSUFDest", u.vICMSUFDest);
  GravarDec(s, "vICMSUFRemet", u.vICMSUFRemet);
  GravarDec(s, "pFCPUFDest", u.pFCPUFDest);
  GravarDec(s, "vFCPUFDest", u.vFCPUFDest);

  const TIPI& ipi = imp.IPI;
  // IPI is written when any of base, quantity or value is positive, or when cEnq is exactly "999".
  // An item with all three at zero and another cEnq loses its IPI section.
  if (ipi.vBC > Currency(0) || ipi.qUnid > Currency(0) || ipi.vIPI > Currency(0) ||
      ipi.cEnq == "999") {
    s = Secao("IPI", n);
    Gravar(s, "CST", CstIpiToCode(ipi.CST));
    Gravar(s, "cEnq", ipi.cEnq);
    Gravar(s, "clEnq", ipi.clEnq);
    Gravar(s, "CNPJProd", ipi.CNPJProd);
    Gravar(s, "cSelo", ipi.cSelo);
    GravarInt(s, "qSelo", ipi.qSelo);
    GravarDec(s, "vBC", ipi.vBC);
    GravarDec(s, "qUnid", ipi.qUnid);
    GravarDec(s, "vUnid", ipi.vUnid);
    GravarDec(s, "pIPI", ipi.pIPI);
    GravarDec(s, "vIPI", ipi.vIPI);
  }

  const TII& ii = imp.II;
  // II is written only with a positive base. The key is vBc here, while the reader looks up vBC,
  // which depends on case-blind matching.
  if (ii.vBc > Currency(0)) {
    s = Secao("II", n);
    GravarDec(s, "vBc", ii.vBc);
    GravarDec(s, "vDespAdu", ii.vDespAdu);
    GravarDec(s, "vII", ii.vII);
    GravarDec(s, "vIOF", ii.vIOF);
  }

  const TPIS& pis = imp.PIS;
  // PIS is always written. GravarContribuicao decides from the CST which value keys go with it.
  GravarContribuicao(Secao("PIS", n), "PIS", CstPisToCode(pis.CST),
                     {pis.vBC, pis.pPIS, pis.qBCProd, pis.vAliqProd, pis.vPIS});
  const TPISST& pisst = imp.PISST;
  // PISST is written only with a positive base. It passes vBc and pPis as its key names, and
  // LerContribuicaoST relies on case-blind matching to find them as vBC and pPIS.
  if (pisst.vBc > Currency(0))
    GravarContribuicaoST(Secao("PISST", n), "PIS", "vBc", "pPis",
                         {pisst.vBc, pisst.pPis, pisst.qBCProd, pisst.vAliqProd, pisst.vPIS},
                         IndSomaPISSTToCode(pisst.indSomaPISST));

  const TCOFINS& cof = imp.COFINS;
  GravarContribuicao(Secao("COFINS", n), "COFINS", CstCofinsToCode(cof.CST),
                     {cof.vBC, cof.pCOFINS, cof.qBCProd, cof.vAliqProd, cof.vCOFINS});
  const TCOFINSST& cofst = imp.COFINSST;
  // COFINSST follows the same rule as PISST, with the key names vBC and pCOFINS.
  if (cofst.vBC > Currency(0))
    GravarContribuicaoST(Secao("COFINSST", n), "COFINS", "vBC", "pCOFINS",
                         {cofst.vBC, cofst.pCOFINS, cofst.qBCProd, cofst.vAliqProd, cofst.vCOFINS},
                         IndSomaCOFINSSTToCode(cofst.indSomaCOFINSST));

  const TISSQN& iss = imp.ISSQN;
  // ISSQN is written only with a positive base. The reader applies the same rule, so a zero base
  // is dropped both ways.
  if (iss.vBC > Currency(0)) {
    s = Secao("ISSQN", n);
    GravarDec(s, "vBC", iss.vBC);
    GravarDec(s, "vAliq", iss.vAliq);
    GravarDec(s, "vISSQN", iss.vISSQN);
    GravarInt(s, "cMunFG", iss.cMunFG);
    Gravar(s, "cListServ", iss.cListServ);
    Gravar(s, "cSitTrib", ISSQNcSitTribToCode(iss.cSitTrib));
    GravarDec(s, "vDeducao", iss.vDeducao);
    GravarDec(s, "vOutro", iss.vOutro);
    GravarDec(s, "vDescIncond", iss.vDescIncond);
    GravarDec(s, "vDescCond", iss.vDescCond);
    GravarDec(s, "vISSRet", iss.vISSRet);
    Gravar(s, "indISS", IndISSToCode(iss.indISS));
    Gravar(s, "cServico", iss.cServico);
    GravarInt(s, "cMun", iss.cMun);
    GravarInt(s, "cPais", iss.cPais);
    Gravar(s, "nProcesso", iss.nProcesso);
    Gravar(s, "indIncentivo", IndIncentivoToCode(iss.indIncentivo));
  }

  // The observation groups are written only when their text is non-empty. LerImposto reads both
  // groups unconditionally, so absent sections give empty fields.
  if (!det.obsCont.xTexto.empty()) {
    s = Secao("obsContItem", n);
    Gravar(s, "xCampo", det.obsCont.xCampo);
    Gravar(s, "xTexto", det.obsCont.xTexto);
  }
  if (!det.obsFisco.xTexto.empty()) {
    s = Secao("obsFiscoItem", n);
    Gravar(s, "xCampo", det.obsFisco.xCampo);
    Gravar(s, "xTexto", det.obsFisco.xTexto);
  }
}

// --- reading -----------------------------------------------------------------

bool TNFeIni::LerDet(int i) {
  // Reads item i, with i as the 1-based section number. SecaoOu chooses between the Produto and
  // det section names, so either naming is accepted.
  const std::string s = SecaoOu(Secao("Produto", i), Secao("det", i));
  // If neither Codigo nor cProd is found, the read falls back to "FIM" and the item does not
  // exist. The false result tells the caller to stop, and nothing is added to Det.
  if (Ler(s, {"Codigo", "cProd"}, "FIM") == "FIM") return false;

  // The item is added to Det before its fields are read. Every later read fills this new entry in
  // place.
  TDetCollectionItem& det = NFe.Det.New();
  TProd& p = det.Prod;
  p.nItem = i;
  det.infAdProd = Ler(s, {"infAdProd"});
  p.cProd = Ler(s, {"cProd", "Codigo"});
  // cEAN is overwritten only when a non-empty value is found. Otherwise the value the new item
  // already had stays.
  if (const std::string v = LerPreenchido(s, {"cEAN", "EAN"}); !v.empty()) p.cEAN = v;
  p.cBarra = Ler(s, {"cBarra"});
  p.xProd = Ler(s, {"xProd", "Descricao"});
  p.NCM = Ler(s, {"NCM"});
  p.CEST = Ler(s, {"CEST"});
  p.indEscala = PorCodigo(CodeToIndEscala, Ler(s, {"indEscala"}));
  p.CNPJFab = Ler(s, {"CNPJFab"});
  p.cBenef = Ler(s, {"cBenef"});
  p.EXTIPI = Ler(s, {"EXTIPI"});
  p.CFOP = Ler(s, {"CFOP"});
  p.uCom = Ler(s, {"uCom", "Unidade"});
  p.qCom = LerDec(s, {"qCom", "Quantidade"});
  p.vUnCom = LerDbl(s, {"vUnCom", "ValorUnitario"});
  p.vProd = LerDec(s, {"vProd", "ValorTotal"});
  // cEANTrib is read directly through FIni, with no alias and no fallback. It is kept only when
  // non-empty, like cEAN.
  if (const std::string v = FIni.ReadString(s, "cEANTrib"); !v.empty()) p.cEANTrib = v;
  p.cBarraTrib = Ler(s, {"cBarraTrib"});
  // The taxable unit, quantity and unit price fall back to their commercial counterparts. For
  // example, qCom 10 with no qTrib key gives qTrib 10.
  p.uTrib = Ler(s, {"uTrib"}, p.uCom);
  p.qTrib = LerDec(s, {"qTrib"}, p.qCom.ToDouble());
  p.vUnTrib = LerDbl(s, {"vUnTrib"}, p.vUnCom);
  p.vFrete = LerDec(s, {"vFrete"});
  p.vSeg = LerDec(s, {"vSeg"});
  p.vDesc = LerDec(s, {"vDesc", "ValorDesconto"});
  p.vOutro = LerDec(s, {"vOutro"});
  // IndTot defaults to code "1" when indTot is absent.
  p.IndTot = PorCodigo(CodeToIndicadorTotal, Ler(s, {"indTot"}, "1"));
  p.xPed = Ler(s, {"xPed"});
  p.nItemPed = Ler(s, {"nItemPed"});
  p.nFCI = Ler(s, {"nFCI"});
  p.nRECOPI = Ler(s, {"nRECOPI"});
  // These values can be replaced later by LerDetalhesProd when an impostoDevol section is present.
  det.pDevol = LerDec(s, {"pDevol"});
  det.vIPIDevol = LerDec(s, {"vIPIDevol"});
  det.Imposto.vTotTrib = LerDec(s, {"vTotTrib"});

  // The order is fixed: details, then fuel, then taxes. All of them work on the item just added,
  // under the same section number i.
  LerDetalhesProd(i, det);
  LerComb(i, p);
  LerImposto(i, det);
  return true;
}

void TNFeIni::LerDetalhesProd(int i, TDetCollectionItem& det) {
  TProd& p = det.Prod;

  // Each list is read from number 1 upward and ends at the first number whose key value is empty.
  // A gap in numbering hides every later entry.
  for (int j = 1;; ++j) {
    const std::string s = Secao("NVE", i, j);
    const std::string nve = Ler(s, {"NVE"});
    if (nve.empty()) break;
    p.NVE.New().NVE = nve;
  }

  for (int j = 1;; ++j) {
    const std::string s = Secao("Rastro", i, j);
    const std::string lote = Ler(s, {"nLote"});
    if (lote.empty()) break;
    TRastroCollectionItem& r = p.rastro.New();
    r.nLote = lote;
    r.qLote = LerDec(s, {"qLote"});
    r.dFab = LerData(s, {"dFab"});
    r.dVal = LerData(s, {"dVal"});
    r.cAgreg = Ler(s, {"cAgreg"});
  }

  for (int j = 1;; ++j) {
    const std::string s = Secao("DI", i, j);
    // Both the older NumeroDI key and nDi are accepted. An empty value ends the DI list.
    const std::string nDi = Ler(s, {"NumeroDI", "nDi"});
    if (nDi.empty()) break;
    TDICollectionItem& di = p.DI.New();
    di.nDi = nDi;
    di.dDi = LerData(s, {"dDi", "DataRegistroDI"});
    di.xLocDesemb = Ler(s, {"xLocDesemb", "LocalDesembaraco"});
    di.UFDesemb = Ler(s, {"UFDesemb", "UFDesembaraco"});
    di.dDesemb = LerData(s, {"dDesemb", "DataDesembaraco"});
    di.tpViaTransp = PorCodigo(CodeToTipoViaTransp, Ler(s, {"tpViaTransp"}));
    di.vAFRMM = LerDec(s, {"vAFRMM"});
    di.tpIntermedio = PorCodigo(CodeToTipoIntermedio, Ler(s, {"tpIntermedio"}));
    di.CNPJ = Ler(s, {"CNPJ"});
    di.UFTerceiro = Ler(s, {"UFTerceiro"});
    di.cExportador = Ler(s, {"cExportador", "CodigoExportador"});

    for (int k = 1;; ++k) {
      // Additions come from LADI or adi sections, and a missing or empty nAdicao ends them.
      // nAdicao is parsed with InteiroEstrito, not through a defaulting read.
      const std::string sa = SecaoOu(Secao("LADI", i, j, k), Secao("adi", i, j, k));
      const std::string nAdicao = Ler(sa, {"nAdicao", "NumeroAdicao"}, "FIM");
      if (Fim(nAdicao)) break;
      TAdiCollectionItem& adi = di.adi.New();
      adi.nAdicao = static_cast<int>(InteiroEstrito(nAdicao));
      // nSeqAdi defaults to the addition's position. A third addition without nSeqAdi gets 3.
      adi.nSeqAdi = static_cast<int>(LerInt(sa, {"nSeqAdi"}, k));
      adi.cFabricante = Ler(sa, {"cFabricante", "CodigoFabricante"});
      adi.vDescDI = LerDec(sa, {"vDescDI", "DescontoADI"});
      adi.nDraw = Ler(sa, {"nDraw"});
    }
  }

  for (int j = 1;; ++j) {
    const std::string s = Secao("detExport", i, j);
    // A detExport entry continues the list when any one of nRE, chNFe or nDraw is present and
    // non-empty. The list ends only when all three are absent or empty.
    if (Fim(Ler(s, {"nRE"}, "FIM")) && Fim(Ler(s, {"chNFe"}, "FIM")) &&
        Fim(Ler(s, {"nDraw"}, "FIM")))
      break;
    TdetExportCollectionItem& e = p.detExport.New();
    e.nDraw = Ler(s, {"nDraw"});
    e.nRE = Ler(s, {"nRE"});
    e.chNFe = Ler(s, {"chNFe"});
    e.qExport = LerDec(s, {"qExport"});
  }

  {
    const std::string s = Secao("impostoDevol", i);
    // The impostoDevol values override those read from the product section, but only when pDevol
    // is present there.
    if (!Fim(Ler(s, {"pDevol"}, "FIM"))) {
      det.pDevol = LerDec(s, {"pDevol"});
      det.vIPIDevol = LerDec(s, {"vIPIDevol"});
    }
  }

  {
    const std::string s = SecaoOu(Secao("Veiculo", i), Secao("veicProd", i));
    // Chassi decides whether a vehicle exists. When it is absent or empty, veicProd is left as the
    // new item had it.
    const std::string chassi = Ler(s, {"Chassi"}, "FIM");
    if (!Fim(chassi)) {
      TveicProd& v = p.veicProd;
      v.tpOP = PorCodigo(CodeToTipoOperacao, Ler(s, {"tpOP"}, "0"));
      v.chassi = chassi;
      v.cCor = Ler(s, {"cCor"});
      v.xCor = Ler(s, {"xCor"});
      v.pot = Ler(s, {"pot"});
      // Cilin and CMT also accept the older CM3 and CMKG keys.
      v.Cilin = Ler(s, {"Cilin", "CM3"});
      v.pesoL = Ler(s, {"pesoL"});
      v.pesoB = Ler(s, {"pesoB"});
      v.nSerie = Ler(s, {"nSerie"});
      v.tpComb = Ler(s, {"tpComb"});
      v.nMotor = Ler(s, {"nMotor"});
      v.CMT = Ler(s, {"CMT", "CMKG"});
      v.dist = Ler(s, {"dist"});
      v.anoMod = static_cast<int>(LerInt(s, {"anoMod"}, 0));
      v.anoFab = static_cast<int>(LerInt(s, {"anoFab"}, 0));
      v.tpPint = Ler(s, {"tpPint"});
      v.tpVeic = static_cast<int>(LerInt(s, {"tpVeic"}, 0));
      v.espVeic = static_cast<int>(LerInt(s, {"espVeic"}, 0));
      v.VIN = Ler(s, {"VIN"});
      v.condVeic = PorCodigo(CodeToCondicaoVeiculo, Ler(s, {"condVeic"}, "1"));
      v.cMod = Ler(s, {"cMod"});
      v.cCorDENATRAN = Ler(s, {"cCorDENATRAN"});
      v.lota = static_cast<int>(LerInt(s, {"lota"}, 0));
      v.tpRest = static_cast<int>(LerInt(s, {"tpRest"}, 0));
    }
  }

  for (int j = 1;; ++j) {
    const std::string s = SecaoOu(Secao("Medicamento", i, j), Secao("med", i, j));
    // A medicine entry exists only when cProdANVISA is present and not empty. The lot fields are
    // read on every entry whatever the version.
    const std::string anvisa = Ler(s, {"cProdANVISA"}, "FIM");
    if (Fim(anvisa)) break;
    TmedCollectionItem& m = p.med.New();
    m.cProdANVISA = anvisa;
    m.xMotivoIsencao = Ler(s, {"xMotivoIsencao"});
    m.nLote = Ler(s, {"nLote"});
    m.qLote = LerDec(s, {"qLote"});
    m.dFab = LerData(s, {"dFab"});
    m.dVal = LerData(s, {"dVal"});
    m.vPMC = LerDec(s, {"vPMC"});
  }

  for (int j = 1;; ++j) {
    const std::string s = Secao("Arma", i, j);
    // nSerie marks a weapon entry. tpArma defaults to code "0".
    const std::string serie = Ler(s, {"nSerie"}, "FIM");
    if (Fim(serie)) break;
    TarmaCollectionItem& a = p.arma.New();
    a.tpArma = PorCodigo(CodeToTipoArma, Ler(s, {"tpArma"}, "0"));
    a.nSerie = serie;
    a.nCano = Ler(s, {"nCano"});
    a.descr = Ler(s, {"descr"});
  }
}

void TNFeIni::LerComb(int i, TProd& p) {
  // The fuel group is read from Combustivel or comb. Without cProdANP the whole fuel group,
  // including CIDE and the ICMS parts, is left untouched.
  const std::string s = SecaoOu(Secao("Combustivel", i), Secao("comb", i));
  if (Fim(Ler(s, {"cProdANP"}, "FIM"))) return;
  TComb& c = p.comb;
  c.cProdANP = static_cast<int>(LerInt(s, {"cProdANP"}, 0));
  c.pMixGN = LerDec(s, {"pMixGN"});
  c.descANP = Ler(s, {"descANP"});
  c.pGLP = LerDec(s, {"pGLP"});
  c.pGNn = LerDec(s, {"pGNn"});
  c.pGNi = LerDec(s, {"pGNi"});
  c.vPart = LerDec(s, {"vPart"});
  c.CODIF = Ler(s, {"CODIF"});
  c.qTemp = LerDec(s, {"qTemp"});
  c.UFcons = Ler(s, {"UFCons"});
  c.pBio = LerDec(s, {"pBio"});

  for (int j = 1;; ++j) {
    const std::string so = SecaoCurta("origComb", i, j);
    // cUFOrig marks an origin entry. StrToIntDef turns a non-numeric value into 0 rather than
    // ending the list.
    const std::string uf = Ler(so, {"cUFOrig"}, "FIM");
    if (Fim(uf)) break;
    TorigCombCollectionItem& o = c.origComb.New();
    o.indImport = PorCodigo(CodeToIndImport, Ler(so, {"indImport"}, "0"));
    o.cUFOrig = static_cast<int>(StrToIntDef(uf, 0));
    o.pOrig = LerDec(so, {"pOrig"});
  }

  // CIDE, encerrante and ICMSComb are read without any presence check. Missing keys leave whatever
  // value LerDec returns for an absent key.
  std::string sc = Secao("CIDE", i);
  c.CIDE.qBCProd = LerDec(sc, {"qBCprod"});
  c.CIDE.vAliqProd = LerDec(sc, {"vAliqProd"});
  c.CIDE.vCIDE = LerDec(sc, {"vCIDE"});

  sc = Secao("encerrante", i);
  c.encerrante.nBico = static_cast<int>(LerInt(sc, {"nBico"}, 0));
  c.encerrante.nBomba = static_cast<int>(LerInt(sc, {"nBomba"}, 0));
  c.encerrante.nTanque = static_cast<int>(LerInt(sc, {"nTanque"}, 0));
  c.encerrante.vEncIni = LerDec(sc, {"vEncIni"});
  c.encerrante.vEncFin = LerDec(sc, {"vEncFin"});

  sc = Secao("ICMSComb", i);
  c.ICMS.vBCICMS = LerDec(sc, {"vBCICMS"});
  c.ICMS.vICMS = LerDec(sc, {"vICMS"});
  c.ICMS.vBCICMSST = LerDec(sc, {"vBCICMSST"});
  c.ICMS.vICMSST = LerDec(sc, {"vICMSST"});

  sc = Secao("ICMSInter", i);
  if (!Fim(Ler(sc, {"vBCICMSSTDest"}, "FIM"))) {
    c.ICMSInter.vBCICMSSTDest = LerDec(sc, {"vBCICMSSTDest"});
    c.ICMSInter.vICMSSTDest = LerDec(sc, {"vICMSSTDest"});
  }

  sc = Secao("ICMSCons", i);
  if (!Fim(Ler(sc, {"vBCICMSSTCons"}, "FIM"))) {
    c.ICMSCons.vBCICMSSTCons = LerDec(sc, {"vBCICMSSTCons"});
    c.ICMSCons.vICMSSTCons = LerDec(sc, {"vICMSSTCons"});
    c.ICMSCons.UFcons = Ler(sc, {"UFCons"});
  }
}

void TNFeIni::LerImposto(int i, TDetCollectionItem& det) {
  TImposto& imp = det.Imposto;

  std::string s = Secao("ICMS", i);
  std::string cst = Ler(s, {"CST"}, "FIM");
  // An ICMS section holding only CSOSN is still read. CST then falls back to "00" in the
  // assignment below.
  if (Fim(cst)) cst = Ler(s, {"CSOSN"}, "FIM");
  if (!Fim(cst)) {
    TICMS& c = imp.ICMS;
    c.orig = PorCodigo(CodeToOrigemMercadoria, Ler(s, {"orig", "Origem"}, "0"));
    // CST and CSOSN are both read, so a section holding both keeps both codes.
    c.CST = PorCodigo(CodeToCSTIcms, Ler(s, {"CST"}, "00"));
    c.CSOSN = PorCodigo(CodeToCSOSNIcms, Ler(s, {"CSOSN"}));
    c.modBC = PorCodigo(CodeToDeterminacaoBaseIcms, Ler(s, {"modBC", "Modalidade"}, "0"));
    c.pRedBC = LerDec(s, {"pRedBC", "PercentualReducao"});
    c.vBC = LerDec(s, {"vBC", "ValorBase"});
    c.pICMS = LerDec(s, {"pICMS", "Aliquota"});
    c.vICMS = LerDec(s, {"vICMS", "Valor"});
    c.vBCFCP = LerDec(s, {"vBCFCP", "ValorBaseFCP"});
    c.pFCP = LerDec(s, {"pFCP", "PercentualFCP"});
    c.vFCP = LerDec(s, {"vFCP", "ValorFCP"});
    c.modBCST = PorCodigo(CodeToDeterminacaoBaseIcmsST, Ler(s, {"modBCST", "ModalidadeST"}, "0"));
    c.pMVAST = LerDec(s, {"pMVAST", "PercentualMargemST"});
    c.pRedBCST = LerDec(s, {"pRedBCST", "PercentualReducaoST"});
    c.vBCST = LerDec(s, {"vBCST", "ValorBaseST"});
    c.pICMSST = LerDec(s, {"pICMSST", "AliquotaST"});
    c.vICMSST = LerDec(s, {"vICMSST", "ValorST"});
    c.vBCFCPST = LerDec(s, {"vBCFCPST", "ValorBaseFCPST"});
    c.pFCPST = LerDec(s, {"pFCPST", "PercentualFCPST"});
    c.vFCPST = LerDec(s, {"vFCPST", "ValorFCPST"});
    c.UFST = Ler(s, {"UFST"});
    c.pBCOp = LerDec(s, {"pBCOp"});
    c.vBCSTRet = LerDec(s, {"vBCSTRet"});
    c.pST = LerDec(s, {"pST"});
    c.vICMSSTRet = LerDec(s, {"vICMSSTRet"});
    c.vBCFCPSTRet = LerDec(s, {"vBCFCPSTRet", "ValorBaseFCPSTRes"});
    c.pFCPSTRet = LerDec(s, {"pFCPSTRet", "PercentualFCPSTRet"});
    c.vFCPSTRet = LerDec(s, {"vFCPSTRet", "ValorFCPSTRet"});
    c.motDesICMS = PorCodigo(CodeToMotivoDesoneracaoICMS, Ler(s, {"motDesICMS"}, "0"));
    c.pCredSN = LerDec(s, {"pCredSN"});
    c.vCredICMSSN = LerDec(s, {"vCredICMSSN"});
    c.vBCSTDest = LerDec(s, {"vBCSTDest"});
    c.vICMSSTDest = LerDec(s, {"vICMSSTDest"});
    c.vICMSDeson = LerDec(s, {"vICMSDeson"});
    c.vICMSOp = LerDec(s, {"vICMSOp"});
    c.pDif = LerDec(s, {"pDif"});
    c.vICMSDif = LerDec(s, {"vICMSDif"});
    c.pRedBCEfet = LerDec(s, {"pRedBCEfet"});
    c.vBCEfet = LerDec(s, {"vBCEfet"});
    c.pICMSEfet = LerDec(s, {"pICMSEfet"});
    c.vICMSEfet = LerDec(s, {"vICMSEfet"});
    c.vICMSSubstituto = LerDec(s, {"vICMSSubstituto"});
    c.vICMSSTDeson = LerDec(s, {"vICMSSTDeson"});
    c.motDesICMSST = PorCodigo(CodeToMotivoDesoneracaoICMS, Ler(s, {"motDesICMSST"}, "0"));
    c.pFCPDif = LerDec(s, {"pFCPDif"});
    c.vFCPDif = LerDec(s, {"vFCPDif"});
    c.vFCPEfet = LerDec(s, {"vFCPEfet"});
    c.adRemICMS = LerDec(s, {"adRemICMS"});
    c.vICMSMono = LerDec(s, {"vICMSMono"});
    c.adRemICMSReten = LerDec(s, {"adRemICMSReten"});
    c.vICMSMonoReten = LerDec(s, {"vICMSMonoReten"});
    c.adRemICMSDif = LerDec(s, {"adRemICMSDif"});
    c.vICMSMonoDif = LerDec(s, {"vICMSMonoDif"});
    c.adRemICMSRet = LerDec(s, {"adRemICMSRet"});
    c.vICMSMonoRet = LerDec(s, {"vICMSMonoRet"});
  }

  s = Secao("ICMSUFDest", i);
  if (!Fim(Ler(s, {"vBCUFDest"}, "FIM"))) {
    TICMSUFDest& u = imp.ICMSUFDest;
    u.vBCUFDest = LerDec(s, {"vBCUFDest"});
    u.vBCFCPUFDest = LerDec(s, {"vBCFCPUFDest"});
    u.pICMSUFDest = LerDec(s, {"pICMSUFDest"});
    u.pICMSInter = LerDec(s, {"pICMSInter"});
    u.pICMSInterPart = LerDec(s, {"pICMSInterPart"});
    u.vICMSUFDest = LerDec(s, {"vICMSUFDest"});
    u.vICMSUFRemet = LerDec(s, {"vICMSUFRemet"});
    u.pFCPUFDest = LerDec(s, {"pFCPUFDest"});
    u.vFCPUFDest = LerDec(s, {"vFCPUFDest"});
  }

  s = Secao("IPI", i);
  // CodeToCstIpi reports through ok whether the code was recognised. ipi.CST is assigned either
  // way, but the values are read only for a recognised code.
  if (const std::string cstIpi = Ler(s, {"CST"}, "FIM"); !Fim(cstIpi)) {
    TIPI& ipi = imp.IPI;
    bool ok = false;
    ipi.CST = CodeToCstIpi(cstIpi, ok);
    if (ok) {
      ipi.cEnq = Ler(s, {"cEnq", "CodigoEnquadramento"});
      ipi.clEnq = Ler(s, {"clEnq", "ClasseEnquadramento"});
      ipi.CNPJProd = Ler(s, {"CNPJProd", "CNPJProdutor"});
      ipi.cSelo = Ler(s, {"cSelo", "CodigoSeloIPI"});
      ipi.qSelo = static_cast<int>(LerInt(s, {"qSelo", "QuantidadeSelos"}, 0));
      ipi.vBC = LerDec(s, {"vBC", "ValorBase"});
      ipi.qUnid = LerDec(s, {"qUnid", "Quantidade"});
      ipi.vUnid = LerDec(s, {"vUnid", "ValorUnidade"});
      ipi.pIPI = LerDec(s, {"pIPI", "Aliquota"});
      ipi.vIPI = LerDec(s, {"vIPI", "Valor"});
    }
  }

  s = Secao("II", i);
  // II is read when vBC or ValorBase is present. The writer emits vBc, which matches only when
  // keys are compared without regard to case.
  if (!Fim(Ler(s, {"vBC", "ValorBase"}, "FIM"))) {
    TII& ii = imp.II;
    ii.vBc = LerDec(s, {"vBC", "ValorBase"});
    ii.vDespAdu = LerDec(s, {"vDespAdu", "ValorDespAduaneiras"});
    ii.vII = LerDec(s, {"vII", "ValorII"});
    ii.vIOF = LerDec(s, {"vIOF", "ValorIOF"});
  }

  s = Secao("PIS", i);
  if (const std::string cstPis = Ler(s, {"CST"}, "FIM"); !Fim(cstPis)) {
    TPIS& pis = imp.PIS;
    bool ok = false;
    pis.CST = CodeToCstPis(cstPis, ok);
    // The PIS values are read only for a recognised CST. Which keys were written for each CST is
    // decided by GravarContribuicao.
    if (ok) LerContribuicao(s, "PIS", {pis.vBC, pis.pPIS, pis.qBCProd, pis.vAliqProd, pis.vPIS});
  }

  // PISST and COFINSST: read when one of the base keys is there.
  const auto temBase = [this](const std::string& sec) {
    // Each read falls back to a half of "FIM", so the joined string is "FIM" only when both keys
    // are missing. For example, a missing ValorBase with Quantidade "2" gives "F2", which counts
    // as present. When the older keys give "FIM", the current vBC and qBCProd keys are tried the
    // same way.
    std::string juntos = Ler(sec, {"ValorBase"}, "F") + Ler(sec, {"Quantidade"}, "IM");
    if (juntos == "FIM") juntos = Ler(sec, {"vBC"}, "F") + Ler(sec, {"qBCProd"}, "IM");
    return !Fim(juntos);
  };

  s = Secao("PISST", i);
  if (temBase(s)) {
    TPISST& st = imp.PISST;
    LerContribuicaoST(s, "PIS", {st.vBc, st.pPis, st.qBCProd, st.vAliqProd, st.vPIS});
    // indSomaPISST is read with no default, so an absent key converts whatever empty text
    // PorCodigo receives.
    st.indSomaPISST = PorCodigo(CodeToIndSomaPISST, Ler(s, {"indSomaPISST"}));
  }

  s = Secao("COFINS", i);
  if (const std::string cstCof = Ler(s, {"CST"}, "FIM"); !Fim(cstCof)) {
    TCOFINS& cof = imp.COFINS;
    bool ok = false;
    cof.CST = CodeToCstCofins(cstCof, ok);
    if (ok)
      LerContribuicao(s, "COFINS", {cof.vBC, cof.pCOFINS, cof.qBCProd, cof.vAliqProd, cof.vCOFINS});
  }

  s = Secao("COFINSST", i);
  if (temBase(s)) {
    TCOFINSST& st = imp.COFINSST;
    LerContribuicaoST(s, "COFINS", {st.vBC, st.pCOFINS, st.qBCProd, st.vAliqProd, st.vCOFINS});
    st.indSomaCOFINSST = PorCodigo(CodeToIndSomaCOFINSST, Ler(s, {"indSomaCOFINSST"}));
  }

  s = Secao("ISSQN", i);
  // ISSQN is read only when its base parses to a number above zero. A base of "0" or text that
  // doesn't parse (taken as 0) skips the whole group.
  if (const std::string base = Ler(s, {"ValorBase", "vBC"}, "FIM");
      !Fim(base) && TextoParaRealComPadrao(base, 0) > 0) {
    TISSQN& iss = imp.ISSQN;
    iss.vBC = LerDec(s, {"ValorBase", "vBC"});
    iss.vAliq = LerDec(s, {"vAliq", "Aliquota"});
    iss.vISSQN = LerDec(s, {"vISSQN", "ValorISSQN"});
    // cMunFG is parsed with InteiroEstrito, not with LerInt's defaulting read.
    iss.cMunFG = static_cast<int>(InteiroEstrito(Ler(s, {"cMunFG", "MunicipioFatoGerador"})));
    iss.cListServ = Ler(s, {"cListServ", "CodigoServico"});
    iss.cSitTrib = PorCodigo(CodeToISSQNcSitTrib, Ler(s, {"cSitTrib"}));
    iss.vDeducao = LerDec(s, {"vDeducao", "ValorDeducao"});
    iss.vOutro = LerDec(s, {"vOutro", "ValorOutro"});
    iss.vDescIncond = LerDec(s, {"vDescIncond", "ValorDescontoIncondicional"});
    iss.vDescCond = LerDec(s, {"vDescCond", "vDescontoCondicional"});
    iss.vISSRet = LerDec(s, {"vISSRet", "ValorISSRetido"});
    iss.indISS = PorCodigo(CodeToIndISS, Ler(s, {"indISS"}));
    iss.cServico = Ler(s, {"cServico"});
    iss.cMun = static_cast<int>(LerInt(s, {"cMun"}, 0));
    iss.cPais = static_cast<int>(LerInt(s, {"cPais"}, 1058));
    iss.nProcesso = Ler(s, {"nProcesso"});
    iss.indIncentivo = PorCodigo(CodeToIndIncentivo, Ler(s, {"indIncentivo"}));
  }

  // The observation groups are always assigned. An absent section sets both fields to what Ler
  // returns for missing keys, which replaces any earlier values.
  s = Secao("obsContItem", i);
  det.obsCont.xCampo = Ler(s, {"xCampo"});
  det.obsCont.xTexto = Ler(s, {"xTexto"});
  s = Secao("obsFiscoItem", i);
  det.obsFisco.xCampo = Ler(s, {"xCampo"});
  det.obsFisco.xTexto = Ler(s, {"xTexto"});
}

// --- PIS and COFINS -------------------------------------------------------------

void TNFeIni::GravarContribuicao(std::string_view secao, std::string_view nome,
                                 std::string_view cst, TContribuicao<const Currency> c) {
  // CST is always written. The code chooses which value keys follow, and the same CST is later
  // read back to decide whether the values are read.
  Gravar(secao, "CST", cst);
  // 01 and 02 by rate, 03 by quantity, 99 both; the other codes carry no values.
  const bool porAliquota = cst == "01" || cst == "02" || cst == "99";
  const bool porQuantidade = cst == "03" || cst == "99";
  if (porAliquota) {
    GravarDec(secao, "vBC", c.vBC);
    // The rate key is "p" plus the name, so PIS writes pPIS and COFINS writes pCOFINS.
    GravarDec(secao, "p" + std::string(nome), c.pAliquota);
  }
  if (porQuantidade) {
    GravarDec(secao, "qBCProd", c.qBCProd);
    GravarDec(secao, "vAliqProd", c.vAliqProd);
  }
  if (porAliquota || porQuantidade) GravarDec(secao, "v" + std::string(nome), c.valor);
}

void TNFeIni::GravarContribuicaoST(std::string_view secao, std::string_view nome,
                                   std::string_view chaveBase, std::string_view chaveAliquota,
                                   TContribuicao<const Currency> c, std::string_view indSoma) {
  // ST groups write every value key unconditionally. Callers only write the section at all when
  // the base is positive.
  GravarDec(secao, chaveBase, c.vBC);
  GravarDec(secao, chaveAliquota, c.pAliquota);
  GravarDec(secao, "qBCProd", c.qBCProd);
  GravarDec(secao, "vAliqProd", c.vAliqProd);
  GravarDec(secao, "v" + std::string(nome), c.valor);
  // The indicator key is built from the name, giving indSomaPISST or indSomaCOFINSST. These are
  // the keys LerImposto reads back.
  Gravar(secao, "indSoma" + std::string(nome) + "ST", indSoma);
}

void TNFeIni::LerContribuicao(std::string_view secao, std::string_view nome,
                              TContribuicao<Currency> c) {
  // The current keys are tried first, then the older Aliquota, Quantidade, ValorAliquota and Valor
  // aliases. Every one of the five fields is assigned whether or not its key is present.
  const std::string aliquota = "p" + std::string(nome), valor = "v" + std::string(nome);
  c.vBC = LerDec(secao, {"vBC", "ValorBase"});
  c.pAliquota = LerDec(secao, {aliquota, "Aliquota"});
  c.qBCProd = LerDec(secao, {"qBCProd", "Quantidade"});
  c.vAliqProd = LerDec(secao, {"vAliqProd", "ValorAliquota"});
  c.valor = LerDec(secao, {valor, "Valor"});
}

void TNFeIni::LerContribuicaoST(std::string_view secao, std::string_view nome,
                                TContribuicao<Currency> c) {
  // Keys are matched without regard to case, so "pPis" and "pPIS" are one.
  const std::string aliquota = "p" + std::string(nome), valor = "v" + std::string(nome),
                    antigo = "Valor" + std::string(nome) + "ST";
  c.vBC = LerDec(secao, {"vBC", "ValorBase"});
  // The ST forms accept different older aliases from the non-ST ones: AliquotaPerc and
  // AliquotaValor instead of Aliquota and ValorAliquota.
  c.pAliquota = LerDec(secao, {aliquota, "AliquotaPerc"});
  c.qBCProd = LerDec(secao, {"qBCProd", "Quantidade"});
  c.vAliqProd = LerDec(secao, {"vAliqProd", "AliquotaValor"});
  // The older value key is built as Valor plus the name plus ST, for example ValorPISST.
  c.valor = LerDec(secao, {valor, antigo});
}

}  // namespace nfe
