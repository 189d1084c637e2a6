/*
 * GoogleTest cases for the model. They pin the defaults that a new document, item and payment
 * start with, the version fallback of infNFe, list order and ownership, and the fuel-description
 * lookup. They also check that TNFe::Assign, copy construction, copy assignment and list
 * assignment each give copies that outlive and ignore later changes to their source. Preencher
 * fills values in the groups and nested lists the copy tests cover, and ConferirCopia checks each
 * of them, so extending the copy tests means changing both.
 */
#include "model/nfe.h"

#include <gtest/gtest.h>

#include <memory>

namespace nfe {
namespace {

TEST(TNFeTest, NewDocumentHoldsTheModelDefaults) {
  TNFe nfe;
  EXPECT_EQ(nfe.Emit.CRT, TpcnCRT::crtRegimeNormal);
  EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
  EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
  // The constructor presets only the issuer and recipient addresses, so the pick-up and delivery
  // places stay at 0.
  EXPECT_EQ(nfe.Retirada.cPais, 0);
  EXPECT_EQ(nfe.Entrega.cPais, 0);
  EXPECT_EQ(nfe.Ide.indPag, TpcnIndicadorPagamento::ipVista);
  EXPECT_EQ(nfe.Ide.tpAmb, TpcnTipoAmbiente::taProducao);
  EXPECT_EQ(nfe.Ide.tpEmis, TpcnTipoEmissao::teNormal);
  EXPECT_EQ(nfe.Ide.indIntermed, TindIntermed::iiSemOperacao);
  EXPECT_EQ(nfe.Ide.procEmi, TpcnProcessoEmissao::peAplicativoContribuinte);
  EXPECT_EQ(nfe.Transp.modFrete, TpcnModalidadeFrete::mfContaEmitente);
  EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, TpcnRegTribISSQN::RTISSMicroempresaMunicipal);
  EXPECT_EQ(nfe.pag.Count(), 0);
  // vTroco lives on the payment list and starts at zero, with no payments in it.
  EXPECT_EQ(nfe.pag.vTroco, Currency(0));
  EXPECT_EQ(nfe.Det.Count(), 0);
  EXPECT_TRUE(nfe.procNFe.nProt.empty());
  EXPECT_TRUE(nfe.signature.X509Certificate.empty());
}

TEST(TNFeTest, VersionReadsTwoUntilAPositiveVersionIsStored) {
  TInfNFe inf;
  EXPECT_DOUBLE_EQ(inf.Versao(), 2.0);
  EXPECT_EQ(inf.VersaoStr(), "versao=\"2.00\"");
  // A stored 4 is formatted with two decimals, giving 4.00.
  inf.SetVersao(4);
  EXPECT_DOUBLE_EQ(inf.Versao(), 4.0);
  EXPECT_EQ(inf.VersaoStr(), "versao=\"4.00\"");
  // -1 is not above 0, so it reads as 2.0, just like the initial 0.
  inf.SetVersao(-1);
  EXPECT_DOUBLE_EQ(inf.Versao(), 2.0);
  EXPECT_EQ(inf.VersaoStr(), "versao=\"2.00\"");
}

TEST(TNFeTest, NewItemHasAllItsGroupsEmpty) {
  TNFe nfe;
  // Add and New both append a default item; this test uses Add, and the payment test uses New.
  TDetCollectionItem& item = nfe.Det.Add();
  EXPECT_EQ(item.Prod.indEscala, TpcnIndEscala::ieNenhum);
  EXPECT_EQ(item.Prod.IndTot, TpcnIndicadorTotal::itSomaTotalNFe);
  EXPECT_EQ(item.Prod.NVE.Count() + item.Prod.DI.Count() + item.Prod.detExport.Count() +
                item.Prod.rastro.Count() + item.Prod.med.Count() + item.Prod.arma.Count(),
            0);
  EXPECT_EQ(item.Prod.comb.origComb.Count(), 0);
  EXPECT_EQ(item.Imposto.ICMS.CST, TpcnCSTIcms::cst00);
  EXPECT_EQ(item.Imposto.ICMS.modBCST, TpcnDeterminacaoBaseIcmsST::dbisPrecoTabelado);
  EXPECT_EQ(item.Imposto.ICMS.motDesICMS, TpcnMotivoDesoneracaoICMS::mdiTaxi);
  EXPECT_EQ(item.Imposto.ICMS.vICMS, Currency(0));
  EXPECT_EQ(item.Imposto.COFINS.CST, TpcnCstCofins::cof01);
  EXPECT_EQ(item.Imposto.ISSQN.indISSRet, TpcnindISSRet::iirSim);
  // The three fields of "not informed" hold 255 besides their members.
  item.Imposto.ICMS.modBCST = NaoInformado<TpcnDeterminacaoBaseIcmsST>;
  item.Imposto.ICMS.motDesICMSST = NaoInformado<TpcnMotivoDesoneracaoICMS>;
  EXPECT_EQ(static_cast<int>(item.Imposto.ICMS.modBCST), 255);
  EXPECT_EQ(static_cast<int>(item.Imposto.ICMS.motDesICMSST), 255);
}

TEST(TNFeTest, NewPaymentHasNoIndicatorAndNoCardBrand) {
  TNFe nfe;
  // New returns the appended payment, so the list count becomes 1.
  TpagCollectionItem& pagamento = nfe.pag.New();
  EXPECT_EQ(pagamento.indPag, TpcnIndicadorPagamento::ipNenhum);
  EXPECT_EQ(static_cast<int>(pagamento.tBand), 255);
  EXPECT_EQ(pagamento.tPag, TpcnFormaPagamento::fpDinheiro);
  EXPECT_EQ(nfe.pag.Count(), 1);
}

TEST(TNFeTest, ListsKeepInsertionOrderAndOwnDistinctItems) {
  auto nfe = std::make_unique<TNFe>();
  TNFrefCollectionItem& primeiro = nfe->Ide.NFref.Add();
  primeiro.refNFe = "A";
  TNFrefCollectionItem& segundo = nfe->Ide.NFref.New();
  segundo.refNFe = "B";
  // Each call creates a separate object, so the two references differ.
  EXPECT_NE(&primeiro, &segundo);
  ASSERT_EQ(nfe->Ide.NFref.Count(), 2);
  EXPECT_EQ(nfe->Ide.NFref[0].refNFe, "A");
  EXPECT_EQ(nfe->Ide.NFref.GetItem(1).refNFe, "B");
  nfe->Ide.NFref.Clear();
  EXPECT_EQ(nfe->Ide.NFref.Count(), 0);
  nfe.reset();  // the sanitizer build checks nothing leaks
}

// A document filled in every kind of group, used by the copy tests.
void Preencher(TNFe& nfe) {
  // ConferirCopia only compares the ID as text; nothing here parses it.
  nfe.infNFe.ID = "NFe35260911222333000181650010000000011100000015";
  nfe.infNFe.SetVersao(4);
  nfe.Ide.cNF = 10000001;
  nfe.Ide.NFref.Add().refNFe = "chave referenciada";
  nfe.Emit.EnderEmit.xMun = "SAO PAULO";
  nfe.autXML.Add().CNPJCPF = "11222333000181";
  // Two entries let ConferirCopia check that the second keeps its place after copying.
  nfe.autXML.Add().CNPJCPF = "12345678909";
  for (int i = 0; i < 2; ++i) {
    TDetCollectionItem& item = nfe.Det.Add();
    item.Prod.cProd = "P" + std::to_string(i);
    // The items get 1.5 and 2.5, so a copy that mixed up the items would fail.
    item.Prod.vUnCom = 1.5 + i;
    item.Prod.rastro.Add().nLote = "L" + std::to_string(i);
    item.Prod.med.Add().vPMC = Currency(10 + i);
    item.Prod.comb.origComb.Add().pOrig = Currency(50);
    item.Imposto.ICMS.vICMS = Currency(1.25);
  }
  nfe.pag.vTroco = Currency(5);
  // The first payment keeps the default card brand and the second sets bcElo, so the copy must
  // keep both the default 255 and an explicit member.
  nfe.pag.Add().vPag = Currency(10);
  nfe.pag.Add().tBand = TpcnBandeiraCartao::bcElo;
  // A seal inside a volume checks that lists nested two levels deep are copied.
  nfe.Transp.Vol.Add().Lacres.Add().nLacre = "123";
  nfe.InfAdic.obsCont.Add().xTexto = "obs";
  nfe.cana.fordia.Add().dia = 3;
  nfe.infNFeSupl.qrCode = "qr";
  nfe.signature.X509Certificate = "MIIC";
  nfe.procNFe.nProt = "135260000000001";
}

void ConferirCopia(const TNFe& copia) {
  EXPECT_EQ(copia.infNFe.ID, "NFe35260911222333000181650010000000011100000015");
  EXPECT_DOUBLE_EQ(copia.infNFe.Versao(), 4.0);
  EXPECT_EQ(copia.Ide.cNF, 10000001);
  ASSERT_EQ(copia.Ide.NFref.Count(), 1);
  EXPECT_EQ(copia.Ide.NFref[0].refNFe, "chave referenciada");
  EXPECT_EQ(copia.Emit.EnderEmit.xMun, "SAO PAULO");
  ASSERT_EQ(copia.autXML.Count(), 2);
  EXPECT_EQ(copia.autXML[1].CNPJCPF, "12345678909");
  ASSERT_EQ(copia.Det.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TDetCollectionItem& item = copia.Det[i];
    EXPECT_EQ(item.Prod.cProd, "P" + std::to_string(i));
    EXPECT_DOUBLE_EQ(item.Prod.vUnCom, 1.5 + i);
    ASSERT_EQ(item.Prod.rastro.Count(), 1);
    EXPECT_EQ(item.Prod.rastro[0].nLote, "L" + std::to_string(i));
    ASSERT_EQ(item.Prod.med.Count(), 1);
    EXPECT_EQ(item.Prod.med[0].vPMC, Currency(10 + i));
    ASSERT_EQ(item.Prod.comb.origComb.Count(), 1);
    EXPECT_EQ(item.Imposto.ICMS.vICMS, Currency(1.25));
  }
  EXPECT_EQ(copia.pag.vTroco, Currency(5));
  ASSERT_EQ(copia.pag.Count(), 2);
  EXPECT_EQ(copia.pag[0].vPag, Currency(10));
  EXPECT_EQ(static_cast<int>(copia.pag[0].tBand), 255);
  EXPECT_EQ(copia.pag[1].tBand, TpcnBandeiraCartao::bcElo);
  EXPECT_EQ(copia.Transp.Vol[0].Lacres[0].nLacre, "123");
  EXPECT_EQ(copia.InfAdic.obsCont[0].xTexto, "obs");
  EXPECT_EQ(copia.cana.fordia[0].dia, 3);
  EXPECT_EQ(copia.infNFeSupl.qrCode, "qr");
  EXPECT_EQ(copia.signature.X509Certificate, "MIIC");
  EXPECT_EQ(copia.procNFe.nProt, "135260000000001");
}

TEST(TNFeTest, AssignCopiesEveryGroupAndSurvivesTheSource) {
  auto origem = std::make_unique<TNFe>();
  Preencher(*origem);
  TNFe destino;
  // The destination already holds one item. After Assign it must hold the source's two, not three,
  // because the list is replaced rather than appended to.
  destino.Det.Add().Prod.cProd = "to be replaced";
  destino.Assign(*origem);
  const TDetCollectionItem* itemOrigem = &origem->Det[0];
  // The differing addresses show that the items were copied, not shared with the source.
  EXPECT_NE(&destino.Det[0], itemOrigem);
  // The source keeps its own items.
  EXPECT_EQ(origem->Det.Count(), 2);
  EXPECT_EQ(origem->autXML.Count(), 2);
  // The source is destroyed before the checks, so the copy must not point into it.
  origem.reset();
  ConferirCopia(destino);
}

TEST(TNFeTest, CopyConstructionAndAssignmentAreIndependent) {
  TNFe origem;
  Preencher(origem);
  TNFe copia(origem);
  TNFe atribuida;
  atribuida = origem;
  // Changing and clearing the source after both copies were made must leave both copies untouched.
  origem.Det[0].Prod.rastro[0].nLote = "changed";
  origem.Det.Clear();
  origem.pag.Clear();
  origem.autXML.Clear();
  ConferirCopia(copia);
  ConferirCopia(atribuida);
}

TEST(TNFeTest, AssignReadsTheVersionThroughItsAccessor) {
  TNFe origem;  // stored version 0
  TNFe destino;
  // Assign stores the accessor's 2.0 rather than the stored 0, so the copy now holds 2.0 itself.
  destino.Assign(origem);
  EXPECT_DOUBLE_EQ(destino.infNFe.Versao(), 2.0);
  destino.infNFe.SetVersao(0);
  TInfNFe inf;
  inf.Assign(destino.infNFe);
  EXPECT_EQ(inf.VersaoStr(), "versao=\"2.00\"");
}

TEST(TNFeTest, WritingAListPropertyCopiesTheItemsAndLeavesThemWithTheirOwner) {
  TNFe outro;
  outro.autXML.Add().CNPJCPF = "11222333000181";
  TNFe nfe;
  nfe.autXML.Add().CNPJCPF = "old";
  // Plain assignment of a list replaces the old entry, leaving one item, and copies that item
  // rather than moving it.
  nfe.autXML = outro.autXML;
  ASSERT_EQ(nfe.autXML.Count(), 1);
  EXPECT_EQ(nfe.autXML[0].CNPJCPF, "11222333000181");
  EXPECT_NE(&nfe.autXML[0], &outro.autXML[0]);
  ASSERT_EQ(outro.autXML.Count(), 1);
  nfe.pag.vTroco = Currency(1);
  outro.pag.vTroco = Currency(5);
  outro.pag.Add();
  outro.pag.Add();
  // The payment list's Assign brings vTroco along with both items, so 5 replaces 1.
  nfe.pag.Assign(outro.pag);
  EXPECT_EQ(nfe.pag.vTroco, Currency(5));
  EXPECT_EQ(nfe.pag.Count(), 2);
  EXPECT_EQ(outro.pag.Count(), 2);
}

TEST(TNFeTest, FuelDescriptionComesFromItsCode) {
  // Codes are parsed as integers, so "1" maps like "01". "19", "0" and "-2" fall outside 1 to 18,
  // and texts that are not whole numbers count as 0, so each of these comes back unchanged.
  const struct {
    const char* tpComb;
    const char* descricao;
  } casos[] = {
      {"02", "02 - GASOLINA"},
      {"1", "01 - ALCOOL"},
      {"11", "11 - VIDE/CAMPO/OBSERVACAO"},
      {"18", "18 - GASOLINA/ELETRICO"},
      {"19", "19"},
      {"", ""},
      {"AB", "AB"},
      {"0", "0"},
      {"-2", "-2"},
      {"2.5", "2.5"},
  };
  TveicProd veiculo;
  for (const auto& caso : casos) {
    veiculo.tpComb = caso.tpComb;
    // Streaming the code names the failing case in the message.
    EXPECT_EQ(veiculo.CombDescricao(), caso.descricao) << caso.tpComb;
  }
}

}  // namespace
}  // namespace nfe
