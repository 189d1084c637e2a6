/*
 * Exercises the document code tables through their public wrappers. It runs a round-trip check per
 * table via NFE_EXPECT_CODE_TABLE and pins the sizes of the longer tables. It also covers
 * whole-text, case-insensitive reading, the effects of table order that differs from declaration
 * order, the not-informed card brand and the process-origin descriptions. Each expectation on the
 * member returned after a failed read pins the table's first entry as the fallback.
 */
#include "model/document_codes.h"

#include <gtest/gtest.h>

#include <string>

#include "model/testing/code_table_check.h"

namespace nfe {
namespace {

// Each line names one wrapper pair by its stem, so a new table in document_codes.h is covered here
// only once a line is added. The description table is checked separately, further down.
TEST(DocumentCodes, EveryTableConvertsBothWays) {
  NFE_EXPECT_CODE_TABLE(IndicadorPagamento);
  NFE_EXPECT_CODE_TABLE(TipoNFe);
  NFE_EXPECT_CODE_TABLE(DestinoOperacao);
  NFE_EXPECT_CODE_TABLE(TipoImpressao);
  NFE_EXPECT_CODE_TABLE(TipoEmissao);
  NFE_EXPECT_CODE_TABLE(TipoAmbiente);
  NFE_EXPECT_CODE_TABLE(FinalidadeNFe);
  NFE_EXPECT_CODE_TABLE(ConsumidorFinal);
  NFE_EXPECT_CODE_TABLE(PresencaComprador);
  NFE_EXPECT_CODE_TABLE(IndIntermed);
  NFE_EXPECT_CODE_TABLE(ProcessoEmissao);
  NFE_EXPECT_CODE_TABLE(ECFModRef);
  NFE_EXPECT_CODE_TABLE(CRT);
  NFE_EXPECT_CODE_TABLE(IndIEDest);
  NFE_EXPECT_CODE_TABLE(IndicadorTotal);
  NFE_EXPECT_CODE_TABLE(IndEscala);
  NFE_EXPECT_CODE_TABLE(TipoViaTransp);
  NFE_EXPECT_CODE_TABLE(TipoIntermedio);
  NFE_EXPECT_CODE_TABLE(TipoOperacao);
  NFE_EXPECT_CODE_TABLE(CondicaoVeiculo);
  NFE_EXPECT_CODE_TABLE(TipoArma);
  NFE_EXPECT_CODE_TABLE(IndImport);
  NFE_EXPECT_CODE_TABLE(ModalidadeFrete);
  NFE_EXPECT_CODE_TABLE(FormaPagamento);
  NFE_EXPECT_CODE_TABLE(TpIntegra);
  NFE_EXPECT_CODE_TABLE(BandeiraCartao);
  NFE_EXPECT_CODE_TABLE(IndicadorProcesso);
  NFE_EXPECT_CODE_TABLE(TpAto);
}

// Pins the entry counts, so adding or dropping an entry in these longer tables fails here.
TEST(DocumentCodes, TableSizes) {
  EXPECT_EQ(std::size(TipoEmissaoTable), 9u);
  EXPECT_EQ(std::size(TipoViaTranspTable), 13u);
  EXPECT_EQ(std::size(FormaPagamentoTable), 18u);
  // The 28 card members plus the NaoInformado entry.
  EXPECT_EQ(std::size(BandeiraCartaoTable), 29u);
  EXPECT_EQ(static_cast<int>(TpcnBandeiraCartao::bcOutros), 27);  // 28 declared members
}

TEST(DocumentCodes, ReadingComparesWholeTextIgnoringCase) {
  bool ok = false;
  EXPECT_EQ(CodeToTipoAmbiente("2", ok), TpcnTipoAmbiente::taHomologacao);
  EXPECT_TRUE(ok);
  // Each text is unlisted: "3" has no entry, "" is not a code in this table, and " 2" is not
  // trimmed. ok is set to true first to show that every miss clears it.
  for (const std::string code : {"3", "", " 2"}) {
    ok = true;
    EXPECT_EQ(CodeToTipoAmbiente(code, ok), TpcnTipoAmbiente::taProducao) << code;
    EXPECT_FALSE(ok) << code;
  }
  EXPECT_EQ(CodeToIndEscala("s", ok), TpcnIndEscala::ieRelevante);
  EXPECT_TRUE(ok);
  EXPECT_EQ(CodeToIndEscala("n", ok), TpcnIndEscala::ieNaoRelevante);
  EXPECT_TRUE(ok);
  EXPECT_EQ(IndEscalaToCode(TpcnIndEscala::ieNenhum), "");
  EXPECT_EQ(CodeToECFModRef("2b", ok), TpcnECFModRef::ECFModRef2B);
  EXPECT_TRUE(ok);

  EXPECT_EQ(TipoEmissaoToCode(TpcnTipoEmissao::teOffLine), "9");
  // Whole-text comparison: "10" does not read as "1" followed by extra text.
  EXPECT_EQ(CodeToTipoEmissao("10", ok), TpcnTipoEmissao::teNormal);
  EXPECT_FALSE(ok);
  // Here "10" is a listed code and must not be confused with "1".
  EXPECT_EQ(CodeToTipoViaTransp("10", ok), TpcnTipoViaTransp::tvEntradaSaidaFicta);
  EXPECT_TRUE(ok);
  EXPECT_EQ(CodeToTipoViaTransp("1", ok), TpcnTipoViaTransp::tvMaritima);
  EXPECT_TRUE(ok);
  // The table's code is "01", so the unpadded "1" misses.
  EXPECT_EQ(CodeToFormaPagamento("1", ok), TpcnFormaPagamento::fpDinheiro);
  EXPECT_FALSE(ok);
  EXPECT_EQ(CodeToFormaPagamento("99", ok), TpcnFormaPagamento::fpOutro);
  EXPECT_TRUE(ok);
  EXPECT_EQ(TpAtoToCode(TtpAto::taTermoAcordo), "08");
  EXPECT_EQ(CodeToTpAto("8", ok), TtpAto::taNenhum);
  EXPECT_FALSE(ok);
}

// Members declared in another order than their table's.
TEST(DocumentCodes, DeclarationOrderDiffersFromTableOrder) {
  // Value-initialisation gives the first declared member, which differs from the table's first
  // entry.
  EXPECT_EQ(TpcnCRT{}, TpcnCRT::crtSimplesNacional);
  EXPECT_EQ(CRTToCode(TpcnCRT::crtRegimeNormal), "3");  // the last of its two entries
  bool ok = false;
  EXPECT_EQ(CodeToCRT("", ok), TpcnCRT::crtRegimeNormal);
  EXPECT_TRUE(ok);
  // Unlisted "4" returns crtRegimeNormal because the table's first entry, the one with the empty
  // code, is that member.
  EXPECT_EQ(CodeToCRT("4", ok), TpcnCRT::crtRegimeNormal);
  EXPECT_FALSE(ok);

  // A never-set indTot adds to the total; an unlisted code does not.
  EXPECT_EQ(TpcnIndicadorTotal{}, TpcnIndicadorTotal::itSomaTotalNFe);
  EXPECT_EQ(IndicadorTotalToCode(TpcnIndicadorTotal{}), "1");
  ok = true;
  // ok is set to true first so the check shows that the miss clears it.
  EXPECT_EQ(CodeToIndicadorTotal("2", ok), TpcnIndicadorTotal::itNaoSomaTotalNFe);
  EXPECT_FALSE(ok);
  EXPECT_EQ(CodeToIndicadorTotal("x", ok), TpcnIndicadorTotal::itNaoSomaTotalNFe);
  EXPECT_FALSE(ok);
}

// The extra last entry in the card table is what lets 255 round-trip through the empty text.
TEST(DocumentCodes, BandeiraCartaoNotInformed) {
  const auto naoInformado = NaoInformado<TpcnBandeiraCartao>;
  EXPECT_EQ(static_cast<int>(naoInformado), 255);
  EXPECT_EQ(BandeiraCartaoToCode(naoInformado), "");
  EXPECT_EQ(BandeiraCartaoToCode(TpcnBandeiraCartao::bcOutros), "99");
  bool ok = false;
  EXPECT_EQ(CodeToBandeiraCartao("", ok), naoInformado);
  EXPECT_TRUE(ok);
  // "28" is one past bcTicket's "27"; it is unlisted and falls back to bcVisa.
  EXPECT_EQ(CodeToBandeiraCartao("28", ok), TpcnBandeiraCartao::bcVisa);
  EXPECT_FALSE(ok);
  // A type without the 255 entry writes it as the empty text.
  EXPECT_EQ(TipoAmbienteToCode(static_cast<TpcnTipoAmbiente>(255)), "");
}

// The description texts must match exactly, accents and spacing included.
TEST(DocumentCodes, IndicadorProcessoDescription) {
  EXPECT_EQ(IndicadorProcessoToDescription(TpcnIndicadorProcesso::ipSEFAZ), "SEFAZ");
  EXPECT_EQ(IndicadorProcessoToDescription(TpcnIndicadorProcesso::ipJusticaFederal),
            "JUSTIÇA FEDERAL");
  EXPECT_EQ(IndicadorProcessoToDescription(TpcnIndicadorProcesso::ipJusticaEstadual),
            "JUSTIÇA ESTADUAL");
  EXPECT_EQ(IndicadorProcessoToDescription(TpcnIndicadorProcesso::ipSecexRFB), "SECEX / RFB");
  EXPECT_EQ(IndicadorProcessoToDescription(TpcnIndicadorProcesso::ipOutros), "OUTROS");
}

}  // namespace
}  // namespace nfe
