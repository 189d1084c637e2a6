/*
 * Tests TNFeR's item reading end to end: each test hands a whole document to LerXml and checks the
 * items it yields. Documento wraps item text in a minimal 4.00 document with an ide holding tpNF,
 * and with the total group that LerDet needs after the items. Ler reads it and fails the test when
 * LerXml returns false. The cases cover a full sample file, ICMS group names, the IPI default,
 * item isolation, the region rule and reading errors.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/nfe_reader.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/files.h"

namespace nfe {
namespace {

// versao is written in double quotes, which the error test below relies on to set it apart from an
// item number in apostrophes.
std::string Documento(const std::string& itens, const std::string& tpNF = "1") {
  return "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><ide><tpNF>" + tpNF + "</tpNF></ide>" + itens +
         "<total><ICMSTot><vNF>1.00</vNF></ICMSTot></total></infNFe></NFe>";
}

void Ler(TNFe& nfe, const std::string& xml) {
  TNFeR r(nfe);
  r.Leitor.SetArquivo(xml);
  // ASSERT_TRUE in a void helper stops only Ler, and the calling test goes on with whatever was
  // read.
  ASSERT_TRUE(r.LerXml());
}

TEST(TNFeRItens, ReadsProductsDetailsAndTaxesOfEveryItem) {
  TNFe nfe;
  // NFE_TEST_DATA_DIR must be defined for the build. The file holds three items, numbered 1, 3 and
  // 7.
  Ler(nfe, LerArquivo(std::string(NFE_TEST_DATA_DIR) + "/nfe_proc_completa.xml"));
  ASSERT_EQ(nfe.Det.Count(), 3);
  // The number is the attribute, not the position.
  EXPECT_EQ(nfe.Det[0].Prod.nItem, 1);
  EXPECT_EQ(nfe.Det[1].Prod.nItem, 3);
  EXPECT_EQ(nfe.Det[2].Prod.nItem, 7);

  const TDetCollectionItem& d1 = nfe.Det[0];
  const TProd& p = d1.Prod;
  EXPECT_EQ(p.cEAN, "SEM GTIN");  // comes back as written
  EXPECT_EQ(p.xProd, "PARAFUSO <10mm> & PORCA");
  EXPECT_EQ(p.indEscala, TpcnIndEscala::ieRelevante);
  EXPECT_EQ(p.CFOP, "6102");
  EXPECT_EQ(p.qCom, Currency(1.2346));
  // EXPECT_DOUBLE_EQ allows a few units in the last place, unlike the exact Currency comparisons
  // around it.
  EXPECT_DOUBLE_EQ(p.vUnCom, 1.2345678901);  // kept as a double
  EXPECT_EQ(p.qTrib, Currency(2.5));
  EXPECT_EQ(p.IndTot, TpcnIndicadorTotal::itSomaTotalNFe);
  ASSERT_EQ(p.DI.Count(), 1);
  EXPECT_EQ(p.DI[0].nDi, "DI123");
  EXPECT_DOUBLE_EQ(p.DI[0].dDi, EncodeDate(2026, 1, 10));
  EXPECT_EQ(p.DI[0].vAFRMM, Currency(12.34));
  ASSERT_EQ(p.DI[0].adi.Count(), 2);
  EXPECT_EQ(p.DI[0].adi[1].nSeqAdi, 2);
  EXPECT_EQ(p.DI[0].adi[1].vDescDI, Currency(1.5));
  ASSERT_EQ(p.rastro.Count(), 1);
  EXPECT_EQ(p.rastro[0].qLote, Currency(3.5));
  EXPECT_EQ(d1.infAdProd, "Medida <10mm");
  EXPECT_EQ(d1.obsCont.xCampo, "Lote");
  EXPECT_EQ(d1.obsCont.xTexto, "L-77");
  EXPECT_EQ(d1.pDevol, Currency(50));
  EXPECT_EQ(d1.vIPIDevol, Currency(0.25));

  const TImposto& i1 = d1.Imposto;
  EXPECT_EQ(i1.vTotTrib, Currency(3.21));
  EXPECT_EQ(i1.ICMS.CST, TpcnCSTIcms::cstPart10);  // from the ICMSPart group
  EXPECT_EQ(i1.ICMS.vICMSST, Currency(0.72));
  EXPECT_EQ(i1.ICMS.pBCOp, Currency(100));
  EXPECT_EQ(i1.ICMS.UFST, "RJ");
  EXPECT_EQ(i1.IPI.CST, TpcnCstIpi::ipi50);
  EXPECT_EQ(i1.IPI.vIPI, Currency(0.5));
  EXPECT_EQ(i1.PIS.CST, TpcnCstPis::pis01);
  EXPECT_EQ(i1.PIS.pPIS, Currency(1.65));
  EXPECT_EQ(i1.COFINS.CST, TpcnCstCofins::cof03);
  EXPECT_EQ(i1.COFINS.qBCProd, Currency(2.5));  // not vBCProd
  EXPECT_EQ(i1.COFINS.vBCProd, Currency());
  EXPECT_EQ(i1.ICMSUFDest.vICMSUFDest, Currency(0.8));

  const TDetCollectionItem& d3 = nfe.Det[1];
  const TComb& comb = d3.Prod.comb;
  EXPECT_EQ(comb.cProdANP, 320102001);
  EXPECT_EQ(comb.pMixGN, Currency(12.5));
  EXPECT_EQ(comb.UFcons, "SP");
  EXPECT_EQ(comb.ICMSCons.UFcons, "SP");  // no ICMSCons group: the comb's own
  EXPECT_EQ(comb.CIDE.vCIDE, Currency(1));
  EXPECT_EQ(comb.encerrante.nTanque, 3);
  EXPECT_EQ(comb.encerrante.vEncFin, Currency(1010));
  ASSERT_EQ(comb.origComb.Count(), 2);
  EXPECT_EQ(comb.origComb[0].indImport, TindImport::iiImportado);
  EXPECT_EQ(comb.origComb[1].cUFOrig, 33);
  EXPECT_EQ(d3.Imposto.ICMS.CST, TpcnCSTIcms::cstRep60);  // from the ICMSST group
  EXPECT_EQ(d3.Imposto.ICMS.vICMSSTRet, Currency(9));
  EXPECT_EQ(d3.Imposto.IPI.CST, TpcnCstIpi::ipi03);  // no sub-group: from tpNF
  EXPECT_EQ(d3.Imposto.IPI.cEnq, "999");
  EXPECT_EQ(d3.Imposto.vTotTrib, Currency());

  const TImposto& i7 = nfe.Det[2].Imposto;
  EXPECT_EQ(i7.ICMS.CSOSN, TpcnCSOSNIcms::csosn102);
  EXPECT_EQ(i7.ICMS.CST, TpcnCSTIcms::cstVazio);
  EXPECT_EQ(i7.ISSQN.cMunFG, 3550308);
  EXPECT_EQ(i7.ISSQN.cListServ, "01.07");
  EXPECT_EQ(i7.ISSQN.vISSQN, Currency(5));
}

// Each case puts one CST inside one ICMS sub-group. Only ICMSPart and ICMSST remap the CST, and
// the same CST under its ordinary group must stay as written.
TEST(TNFeRItens, IcmsSpecialsComeFromTheGroupName) {
  struct {
    const char* grupo;
    const char* cst;
    TpcnCSTIcms esperado;
  } casos[] = {
      {"ICMS10", "10", TpcnCSTIcms::cst10},       {"ICMSPart", "10", TpcnCSTIcms::cstPart10},
      {"ICMSPart", "90", TpcnCSTIcms::cstPart90}, {"ICMS90", "90", TpcnCSTIcms::cst90},
      {"ICMSST", "41", TpcnCSTIcms::cstRep41},    {"ICMS40", "41", TpcnCSTIcms::cst41},
      {"ICMSST", "60", TpcnCSTIcms::cstRep60},    {"ICMS60", "60", TpcnCSTIcms::cst60},
  };
  for (const auto& c : casos) {
    TNFe nfe;
    const std::string g = c.grupo;
    Ler(nfe, Documento("<det nItem=\"1\"><prod/><imposto><ICMS><" + g + "><orig>0</orig><CST>" +
                       c.cst + "</CST></" + g + "></ICMS></imposto></det>"));
    ASSERT_EQ(nfe.Det.Count(), 1);
    // The streamed group and CST name the failing case.
    EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CST, c.esperado) << g << " " << c.cst;
  }
}

TEST(TNFeRItens, AnIpiGroupWithoutSubGroupTakesItsCodeFromTheDocumentType) {
  TNFe entrada;
  // tpNF "0" is expected to give ipi53, and clEnq is still read from the IPI group.
  Ler(entrada, Documento("<det nItem=\"1\"><prod/><imposto><IPI><clEnq>A</clEnq><cEnq>999</cEnq>"
                         "</IPI></imposto></det>",
                         "0"));
  EXPECT_EQ(entrada.Det[0].Imposto.IPI.CST, TpcnCstIpi::ipi53);
  EXPECT_EQ(entrada.Det[0].Imposto.IPI.clEnq, "A");
}

// An item is read from its own cut text: a leading zero in nItem, line
// breaks in values or a missing sub-group never bring in another item's data.
TEST(TNFeRItens, EachItemIsReadAsItself) {
  TNFe nfe;
  // Item 2 has nItem "02", CR LF inside its values and no imposto; item 3 has CR LF between its
  // tags.
  Ler(nfe, Documento("<det nItem=\"1\"><prod><cProd>A</cProd><xProd>PRIMEIRO</xProd></prod>"
                     "<imposto><vTotTrib>1.00</vTotTrib><ICMS><ICMS00><CST>00</CST></ICMS00></ICMS>"
                     "</imposto><infAdProd>um</infAdProd></det>"
                     "<det nItem=\"02\"><prod><cProd>B</cProd><xProd>LINHA 1\r\nLINHA 2</xProd>"
                     "</prod><infAdProd>dois\r\ncom quebra</infAdProd></det>"
                     "<det nItem=\"3\">\r\n<prod>\r\n<cProd>C</cProd>\r\n</prod>\r\n</det>"));
  ASSERT_EQ(nfe.Det.Count(), 3);
  EXPECT_EQ(nfe.Det[1].Prod.nItem, 2);
  EXPECT_EQ(nfe.Det[1].Prod.cProd, "B");
  EXPECT_EQ(nfe.Det[1].Prod.xProd, "LINHA 1\r\nLINHA 2");
  EXPECT_EQ(nfe.Det[1].infAdProd, "dois\r\ncom quebra");
  // No imposto of its own: nothing of the first item's.
  EXPECT_EQ(nfe.Det[1].Imposto.vTotTrib, Currency());
  // The test expects cst00 for an item whose ICMS group is never read.
  EXPECT_EQ(nfe.Det[1].Imposto.ICMS.CST, TpcnCSTIcms::cst00);
  EXPECT_EQ(nfe.Det[2].Prod.cProd, "C");
  EXPECT_EQ(nfe.Det[2].Prod.nItem, 3);
}

TEST(TNFeRItens, ItemsNeedTheTotalGroupAfterThem) {
  TNFe nfe;
  // The item added beforehand shows that LerDet clears Det even when there is no "<total" after
  // the items.
  nfe.Det.Add();
  Ler(nfe,
      "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><det nItem=\"1\"><prod/></det></infNFe></NFe>");
  EXPECT_EQ(nfe.Det.Count(), 0);
}

TEST(TNFeRItens, AnItemNumberThatIsNotAnIntegerRaises) {
  TNFe nfe;
  TNFeR r(nfe);
  // versao is in double quotes, the item in apostrophes.
  r.Leitor.SetArquivo(Documento("<det nItem='1'><prod/></det>"));
  // Quoted with apostrophes, unlike versao, the number is not read as an integer, and LerXml
  // throws.
  EXPECT_THROW(r.LerXml(), EVEVuException);
  EXPECT_EQ(r.Leitor.Arquivo(), "Item <det nItem='1'><prod/></det>");  // where it stopped
  // A value that starts with a letter fails the parse too.
  r.Leitor.SetArquivo(Documento("<det nItem=\"x1\"><prod/></det>"));
  EXPECT_THROW(r.LerXml(), EVEVuException);
}

TEST(TNFeRItens, AMalformedDateInAnItemRaises) {
  TNFe nfe;
  TNFeR r(nfe);
  r.Leitor.SetArquivo(
      Documento("<det nItem=\"1\"><prod><rastro><dFab>2026-13-01</dFab></rastro></prod></det>"));
  EXPECT_THROW(r.LerXml(), std::exception);
  // The item was added before its fields were read, so it stays in Det after the throw.
  EXPECT_EQ(nfe.Det.Count(), 1);
}

}  // namespace
}  // namespace nfe
