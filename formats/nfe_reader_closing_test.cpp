/*
 * Reads a complete authorized document from the test data, and small hand-built NFe texts, and
 * checks that the closing groups end up in the model. Some tests fill the model before reading.
 * They show which groups replace earlier values and which leave them alone: payment under older
 * layouts, billing without cobr, and the protocol of a bare NFe. Ler requires LerXml to reach the
 * end, and Documento wraps a body in NFe and infNFe with the chosen layout version.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/nfe_reader.h"
#include "platform/date_time.h"
#include "platform/files.h"

namespace nfe {
namespace {

// A failed ASSERT here returns only from this helper, so the calling test still runs its checks on
// whatever the model holds.
void Ler(TNFe& nfe, const std::string& xml) {
  TNFeR r(nfe);
  r.Leitor.SetArquivo(xml);
  ASSERT_TRUE(r.LerXml());
}

// The versao given here decides which version-gated groups are read, and the Id is present so the
// missing-attribute error is not raised.
std::string Documento(const char* versao, const std::string& corpo) {
  return std::string("<NFe><infNFe versao=\"") + versao + "\" Id=\"NFe1\">" + corpo +
         "</infNFe></NFe>";
}

TEST(TNFeRFechamento, ReadsTotalsTransportBillingPaymentAndClosingGroups) {
  TNFe nfe;
  Ler(nfe, LerArquivo(std::string(NFE_TEST_DATA_DIR) + "/nfe_proc_completa.xml"));

  EXPECT_EQ(nfe.Total.ICMSTot.vNF, Currency(171.37));
  EXPECT_EQ(nfe.Total.ICMSTot.vIPIDevol, Currency(0.25));
  // dCompet is gated on layout 3.00, so its value shows the fixture is read as 3.00 or later; it
  // is a date with no time part.
  EXPECT_DOUBLE_EQ(nfe.Total.ISSQNtot.dCompet, EncodeDate(2026, 3, 7));
  EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, TpcnRegTribISSQN::RTISSMEEPP);
  EXPECT_EQ(nfe.Total.retTrib.vRetPIS, Currency(1));

  const TTransp& t = nfe.Transp;
  EXPECT_EQ(t.modFrete, TpcnModalidadeFrete::mfContaEmitente);
  EXPECT_EQ(t.Transporta.CNPJCPF, "99888777000166");
  EXPECT_EQ(t.retTransp.vICMSRet, Currency(6));
  EXPECT_EQ(t.retTransp.CFOP, "5353");
  EXPECT_EQ(t.retTransp.cMunFG, 0);  // empty: read as empty, not an abort
  EXPECT_EQ(t.veicTransp.placa, "ABC1D23");
  ASSERT_EQ(t.Reboque.Count(), 1);
  EXPECT_EQ(t.Reboque[0].UF, "PR");
  ASSERT_EQ(t.Vol.Count(), 2);
  EXPECT_EQ(t.Vol[0].pesoB, Currency(11.25));
  ASSERT_EQ(t.Vol[0].Lacres.Count(), 2);
  EXPECT_EQ(t.Vol[0].Lacres[1].nLacre, "L2");
  EXPECT_EQ(t.Vol[1].Lacres.Count(), 0);

  EXPECT_EQ(nfe.Cobr.Fat.nFat, "F-1");
  ASSERT_EQ(nfe.Cobr.Dup.Count(), 2);
  EXPECT_DOUBLE_EQ(nfe.Cobr.Dup[1].dVenc, EncodeDate(2026, 5, 7));

  ASSERT_EQ(nfe.pag.Count(), 2);
  // vTroco is read from pag only from layout 4.00, so the fixture uses the detPag form.
  EXPECT_EQ(nfe.pag.vTroco, Currency(5));
  EXPECT_EQ(nfe.pag[0].tPag, TpcnFormaPagamento::fpDinheiro);
  EXPECT_EQ(nfe.pag[0].tBand, NaoInformado<TpcnBandeiraCartao>);  // no card: as new
  EXPECT_EQ(nfe.pag[1].tPag, TpcnFormaPagamento::fpCartaoCredito);
  EXPECT_EQ(nfe.pag[1].tpIntegra, TtpIntegra::tiPagNaoIntegrado);
  EXPECT_EQ(nfe.pag[1].tBand, TpcnBandeiraCartao::bcVisa);
  EXPECT_EQ(nfe.pag[1].cAut, "AUT1");

  EXPECT_EQ(nfe.infIntermed.idCadIntTran, "loja1");
  EXPECT_EQ(nfe.InfAdic.infCpl, "Obrigado & volte");
  ASSERT_EQ(nfe.InfAdic.obsCont.Count(), 2);
  EXPECT_EQ(nfe.InfAdic.obsCont[0].xCampo, "Pedido");
  EXPECT_EQ(nfe.InfAdic.obsCont[1].xCampo, "Vendedor");  // in apostrophes
  EXPECT_EQ(nfe.InfAdic.obsFisco[0].xTexto, "Especial");
  ASSERT_EQ(nfe.InfAdic.procRef.Count(), 1);
  EXPECT_EQ(nfe.InfAdic.procRef[0].nProc, "PR1");
  EXPECT_EQ(nfe.exporta.UFSaidaPais, "SP");
  EXPECT_EQ(nfe.compra.xPed, "PED-9");

  EXPECT_EQ(nfe.cana.safra, "2025/2026");
  EXPECT_DOUBLE_EQ(nfe.cana.qTotMes, 12.5);
  ASSERT_EQ(nfe.cana.fordia.Count(), 2);
  EXPECT_EQ(nfe.cana.fordia[0].dia, 1);
  EXPECT_EQ(nfe.cana.fordia[0].qtde, Currency(10));
  EXPECT_EQ(nfe.cana.fordia[1].dia, 0);  // empty: read as empty, not an abort
  EXPECT_EQ(nfe.cana.fordia[1].qtde, Currency(2.5));
  EXPECT_EQ(nfe.cana.deduc[0].xDed, "Taxa");

  EXPECT_EQ(nfe.infRespTec.CNPJ, "11222333000181");
  EXPECT_EQ(nfe.infRespTec.idCSRT, 1);

  EXPECT_EQ(nfe.signature.URI, "#NFe35260312345678000195550010000015321204839170");
  EXPECT_EQ(nfe.signature.DigestValue, "ZGlnZXN0");
  EXPECT_EQ(nfe.signature.SignatureValue, "c2lnbmF0dXJl");
  EXPECT_EQ(nfe.signature.X509Certificate, "Y2VydA==");
  // The & comes back decoded once, and the | separators are kept as written.
  EXPECT_EQ(nfe.infNFeSupl.qrCode, "https://example.com/qrcode?p=3526|2|2|1|ABC&x=1");
  EXPECT_EQ(nfe.infNFeSupl.urlChave, "www.example.com/nfce/consulta");

  const TProcNFe& p = nfe.procNFe;
  EXPECT_EQ(p.tpAmb, TpcnTipoAmbiente::taHomologacao);
  EXPECT_EQ(p.verAplic, "SP_NFE_PL009");
  EXPECT_EQ(p.nProt, "135260000012345");
  EXPECT_EQ(p.cStat, 100);
  EXPECT_EQ(p.xMotivo, "Autorizado o uso da NF-e");
  EXPECT_DOUBLE_EQ(p.dhRecbto, EncodeDateTime(2026, 3, 7, 16, 13, 5, 0));
}

// Both models are filled first: 3.10 replaces the list but never touches vTroco, so the 7
// survives, and 2.00 skips payment, so the earlier item remains.
TEST(TNFeRFechamento, PaymentDependsOnTheLayoutVersion) {
  const std::string pag310 =
      "<pag><tPag>01</tPag><vPag>1.00</vPag></pag><pag><tPag>03</tPag><vPag>2.00</vPag></pag>";
  TNFe v310, v200;
  v310.pag.vTroco = Currency(7);
  v200.pag.Add().xPag = "anterior";
  Ler(v310, Documento("3.10", pag310));
  Ler(v200, Documento("2.00", pag310));
  ASSERT_EQ(v310.pag.Count(), 2);
  EXPECT_EQ(v310.pag[1].vPag, Currency(2));
  EXPECT_EQ(v310.pag[0].indPag, TpcnIndicadorPagamento::ipNenhum);  // absent in 3.10
  EXPECT_EQ(v310.pag.vTroco, Currency(7));
  ASSERT_EQ(v200.pag.Count(), 1);
  EXPECT_EQ(v200.pag[0].xPag, "anterior");
}

// Here fat sits after cobr, outside it, and is still read; without cobr neither fat nor the
// duplicate list is touched.
TEST(TNFeRFechamento, FatIsSearchedInTheWholeTextOnceCobrIsThere) {
  TNFe nfe;
  nfe.Cobr.Dup.Add().nDup = "anterior";
  Ler(nfe, Documento("4.00", "<cobr><dup><nDup>1</nDup></dup></cobr><fat><nFat>F9</nFat></fat>"));
  EXPECT_EQ(nfe.Cobr.Fat.nFat, "F9");
  ASSERT_EQ(nfe.Cobr.Dup.Count(), 1);
  EXPECT_EQ(nfe.Cobr.Dup[0].nDup, "1");

  TNFe semCobr;
  semCobr.Cobr.Dup.Add().nDup = "anterior";
  Ler(semCobr, Documento("4.00", "<fat><nFat>F9</nFat></fat>"));
  EXPECT_EQ(semCobr.Cobr.Fat.nFat, "");
  EXPECT_EQ(semCobr.Cobr.Dup[0].nDup, "anterior");
}

// One value is written as CDATA and one with an escaped ampersand, and both must give the same
// text.
TEST(TNFeRFechamento, QrCodeReadsTheSameWithOrWithoutCData) {
  for (const char* qr : {"<![CDATA[https://x/q?p=1|2&a=b]]>", "https://x/q?p=1|2&amp;a=b"}) {
    TNFe nfe;
    Ler(nfe, "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"></infNFe><infNFeSupl><qrCode>" +
                 std::string(qr) + "</qrCode></infNFeSupl></NFe>");
    EXPECT_EQ(nfe.infNFeSupl.qrCode, "https://x/q?p=1|2&a=b") << qr;
  }
}

TEST(TNFeRFechamento, AnUnsignedDocumentClearsTheSignatureValues) {
  TNFe nfe;
  nfe.signature.URI = "#NFe9";
  nfe.signature.DigestValue = "d";
  nfe.signature.SignatureValue = "s";
  nfe.signature.X509Certificate = "c";
  nfe.procNFe.cStat = 100;
  // Only infRespTec is given, with CPF in place of CNPJ; there is no Signature and no protNFe.
  Ler(nfe, Documento("4.00", "<infRespTec><CPF>12345678909</CPF></infRespTec>"));
  EXPECT_EQ(nfe.signature.URI, "");
  EXPECT_EQ(nfe.signature.DigestValue, "");
  EXPECT_EQ(nfe.signature.SignatureValue, "");
  EXPECT_EQ(nfe.signature.X509Certificate, "");
  EXPECT_EQ(nfe.procNFe.cStat, 100);   // a bare NFe leaves the protocol
  EXPECT_EQ(nfe.infRespTec.CNPJ, "");  // the CNPJ only
}

}  // namespace
}  // namespace nfe
