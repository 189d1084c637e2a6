/*
 * Checks the tax-code conversion tables in both directions. The helpers in code_table_check.h work
 * out each expected code and member from the table entries themselves. The named tests then fix
 * the table sizes, the ICMS CST tables that write and read by different tables, the group codes
 * and ids, the not-informed and fallback members, and declaration order. Each test only calls the
 * conversion functions and reads the tables, so the tests do not depend on one another.
 */
#include "model/tax_codes.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "model/testing/code_table_check.h"

namespace nfe {
namespace {

// Each macro line needs NameTable, NameToCode and CodeToName to exist. Every member must write the
// code of its last entry, and every code, in any letter case, must read back with ok true. Padded
// or junk text must give the table's first member with ok false.
TEST(TaxCodes, EveryTableConvertsBothWays) {
  NFE_EXPECT_CODE_TABLE(OrigemMercadoria);
  NFE_EXPECT_CODE_TABLE(CSOSNIcms);
  NFE_EXPECT_CODE_TABLE(DeterminacaoBaseIcms);
  NFE_EXPECT_CODE_TABLE(DeterminacaoBaseIcmsST);
  NFE_EXPECT_CODE_TABLE(MotivoDesoneracaoICMS);
  NFE_EXPECT_CODE_TABLE(CstIpi);
  NFE_EXPECT_CODE_TABLE(CstPis);
  NFE_EXPECT_CODE_TABLE(CstCofins);
  NFE_EXPECT_CODE_TABLE(IndSomaPISST);
  NFE_EXPECT_CODE_TABLE(IndSomaCOFINSST);
  NFE_EXPECT_CODE_TABLE(ISSQNcSitTrib);
  NFE_EXPECT_CODE_TABLE(IndISS);
  NFE_EXPECT_CODE_TABLE(IndIncentivo);
  NFE_EXPECT_CODE_TABLE(RegTribISSQN);

  // The ICMS CST writes by one table and reads by another.
  testing::ExpectWritesTable(std::span<const CodeEntry<TpcnCSTIcms>>(CSTIcmsTable), CSTIcmsToCode,
                             "CSTIcms");
  // The read table is checked only for reading and CSTIcmsTable only for writing, so the two may
  // give one member different codes.
  testing::ExpectReadsTable(std::span<const CodeEntry<TpcnCSTIcms>>(CSTIcmsReadTable),
                            CodeToCSTIcms, "CSTIcmsRead");
  // Group tables have only a writing function, so only the write walk applies to them.
  testing::ExpectWritesTable(std::span<const CodeEntry<TpcnCSTIcms>>(CSTIcmsGroupIdTable),
                             CSTIcmsToGroupId, "CSTIcmsGroupId");
  testing::ExpectWritesTable(std::span<const CodeEntry<TpcnCSOSNIcms>>(CSOSNIcmsGroupCodeTable),
                             CSOSNIcmsToGroupCode, "CSOSNIcmsGroupCode");
  testing::ExpectWritesTable(std::span<const CodeEntry<TpcnCSOSNIcms>>(CSOSNIcmsGroupIdTable),
                             CSOSNIcmsToGroupId, "CSOSNIcmsGroupId");
}

// The fixed sizes make any added or dropped entry fail here, so a change to one table must be
// matched in its counterpart and in these counts.
TEST(TaxCodes, CSTIcmsTablesCoverEveryMemberOnce) {
  ASSERT_EQ(std::size(CSTIcmsTable), 25u);
  ASSERT_EQ(std::size(CSTIcmsReadTable), 25u);
  ASSERT_EQ(std::size(CSTIcmsGroupIdTable), 21u);
  int differing = 0;
  // Rows are compared by position, so both CST tables must list the members in the same order;
  // only the codes may differ.
  for (std::size_t i = 0; i < std::size(CSTIcmsTable); ++i) {
    EXPECT_EQ(CSTIcmsTable[i].Value, CSTIcmsReadTable[i].Value) << i;
    if (CSTIcmsTable[i].Code != CSTIcmsReadTable[i].Code) ++differing;
  }
  // Exactly five rows may carry a read code that differs from the written one.
  EXPECT_EQ(differing, 5);
  EXPECT_EQ(std::size(CstPisTable), 33u);
  EXPECT_EQ(std::size(CstCofinsTable), 33u);
  EXPECT_EQ(std::size(CstIpiTable), 14u);
}

// Several members write the same text ("90" from both cstPart90 and cstICMSOutraUF), so writing
// then reading does not always return the member that was written.
TEST(TaxCodes, CSTIcmsSpecialMembers) {
  EXPECT_EQ(CSTIcmsToCode(TpcnCSTIcms::cstPart90), "90");
  EXPECT_EQ(CSTIcmsToCode(TpcnCSTIcms::cstICMSOutraUF), "90");
  EXPECT_EQ(CSTIcmsToCode(TpcnCSTIcms::cstRep41), "41");
  EXPECT_EQ(CSTIcmsToCode(TpcnCSTIcms::cstICMSSN), "SN");
  const std::pair<std::string, TpcnCSTIcms> reads[] = {
      {"90", TpcnCSTIcms::cst90},         {"91", TpcnCSTIcms::cstICMSOutraUF},
      {"90part", TpcnCSTIcms::cstPart90}, {"10", TpcnCSTIcms::cst10},
      {"41", TpcnCSTIcms::cst41},         {"60", TpcnCSTIcms::cst60},
      {"41REP", TpcnCSTIcms::cstRep41},   {"60Rep", TpcnCSTIcms::cstRep60},
      {"10PART", TpcnCSTIcms::cstPart10}, {"", TpcnCSTIcms::cstVazio},
  };
  // ok starts false, so a reader that leaves ok untouched fails the check.
  for (const auto& [code, member] : reads) {
    bool ok = false;
    EXPECT_EQ(CodeToCSTIcms(code, ok), member) << code;
    EXPECT_TRUE(ok) << code;
  }
  // ok starts true, so the reader must clear it itself. Unknown "99" gives cstVazio, the member
  // ExpectReadsTable requires from the read table's first entry.
  bool ok = true;
  EXPECT_EQ(CodeToCSTIcms("99", ok), TpcnCSTIcms::cstVazio);
  EXPECT_FALSE(ok);
}

// Members of different codes can share a group ("06" for cst41 and cst50), and the members in the
// loop below have no group and must write the empty text.
TEST(TaxCodes, IcmsGroupIds) {
  EXPECT_EQ(CSTIcmsToGroupId(TpcnCSTIcms::cst41), "06");
  EXPECT_EQ(CSTIcmsToGroupId(TpcnCSTIcms::cst50), "06");
  EXPECT_EQ(CSTIcmsToGroupId(TpcnCSTIcms::cstRep60), "10b");
  EXPECT_EQ(CSTIcmsToGroupId(TpcnCSTIcms::cstPart10), "10a");
  for (TpcnCSTIcms none : {TpcnCSTIcms::cst45, TpcnCSTIcms::cstICMSSN, TpcnCSTIcms::cstVazio,
                           TpcnCSTIcms::cstICMSOutraUF}) {
    EXPECT_EQ(CSTIcmsToGroupId(none), "") << static_cast<int>(none);
  }

  struct Case {
    TpcnCSOSNIcms member;
    const char* groupCode;
    const char* groupId;
  };
  // csosn103, 300 and 400 all fall into group 102. The raw ordinal 200 must give empty text for
  // both the code and the id.
  const Case cases[] = {
      {TpcnCSOSNIcms::csosn101, "101", "10c"}, {TpcnCSOSNIcms::csosn102, "102", "10d"},
      {TpcnCSOSNIcms::csosn103, "102", "10d"}, {TpcnCSOSNIcms::csosn300, "102", "10d"},
      {TpcnCSOSNIcms::csosn400, "102", "10d"}, {TpcnCSOSNIcms::csosn201, "201", "10e"},
      {TpcnCSOSNIcms::csosn202, "202", "10f"}, {TpcnCSOSNIcms::csosn203, "202", "10f"},
      {TpcnCSOSNIcms::csosn500, "500", "10g"}, {TpcnCSOSNIcms::csosn900, "900", "10h"},
      {TpcnCSOSNIcms::csosnVazio, "", ""},     {static_cast<TpcnCSOSNIcms>(200), "", ""},
  };
  // The enum class does not stream, so failures print its ordinal.
  for (const Case& c : cases) {
    EXPECT_EQ(CSOSNIcmsToGroupCode(c.member), c.groupCode) << static_cast<int>(c.member);
    EXPECT_EQ(CSOSNIcmsToGroupId(c.member), c.groupId) << static_cast<int>(c.member);
  }
}

// A not-informed value writes "" and reads back from "" with ok true. Unknown text falls back to
// the table's first member with ok false: for the desoneration reason that member is mdiTaxi.
TEST(TaxCodes, NotInformedAndFirstEntryDefaults) {
  EXPECT_EQ(DeterminacaoBaseIcmsSTToCode(NaoInformado<TpcnDeterminacaoBaseIcmsST>), "");
  EXPECT_EQ(MotivoDesoneracaoICMSToCode(NaoInformado<TpcnMotivoDesoneracaoICMS>), "");
  EXPECT_EQ(MotivoDesoneracaoICMSToCode(TpcnMotivoDesoneracaoICMS::mdiSolicitadoFisco), "90");
  bool ok = false;
  EXPECT_EQ(CodeToDeterminacaoBaseIcmsST("", ok), NaoInformado<TpcnDeterminacaoBaseIcmsST>);
  EXPECT_TRUE(ok);
  EXPECT_EQ(CodeToMotivoDesoneracaoICMS("", ok), NaoInformado<TpcnMotivoDesoneracaoICMS>);
  EXPECT_TRUE(ok);
  EXPECT_EQ(CodeToMotivoDesoneracaoICMS("13", ok), TpcnMotivoDesoneracaoICMS::mdiTaxi);
  EXPECT_FALSE(ok);
  // Fixing these ordinals makes a reordering of the enums fail here.
  EXPECT_EQ(static_cast<int>(TpcnDeterminacaoBaseIcmsST::dbisValordaOperacao), 6);  // 7 members
  EXPECT_EQ(static_cast<int>(TpcnMotivoDesoneracaoICMS::mdiSolicitadoFisco), 13);   // 14 members

  EXPECT_EQ(CodeToOrigemMercadoria("", ok), TpcnOrigemMercadoria::oeVazio);
  EXPECT_TRUE(ok);
  // "" is a real code here (oeVazio, ok true), while "10" is unknown and gives oeNacional with ok
  // false.
  EXPECT_EQ(CodeToOrigemMercadoria("10", ok), TpcnOrigemMercadoria::oeNacional);
  EXPECT_FALSE(ok);
  // Codes are not zero-padded on reading: "1" does not match "01".
  EXPECT_EQ(CodeToCstPis("1", ok), TpcnCstPis::pis01);
  EXPECT_FALSE(ok);
  EXPECT_EQ(CstCofinsToCode(TpcnCstCofins::cof75), "75");
  // A lower-case "r" reads as RETIDA with ok true, because reading ignores letter case.
  EXPECT_EQ(CodeToISSQNcSitTrib("r", ok), TpcnISSQNcSitTrib::ISSQNcSitTribRETIDA);
  EXPECT_TRUE(ok);
}

// The value-initialised member (ordinal 0) is RTISSMicroempresaMunicipal, which writes "1".
// RTISSNenhum writes "0" but is the table's first entry, so unknown "7" falls back to it.
TEST(TaxCodes, RegTribISSQNDeclarationOrder) {
  EXPECT_EQ(TpcnRegTribISSQN{}, TpcnRegTribISSQN::RTISSMicroempresaMunicipal);
  EXPECT_EQ(RegTribISSQNToCode(TpcnRegTribISSQN{}), "1");
  EXPECT_EQ(RegTribISSQNToCode(TpcnRegTribISSQN::RTISSNenhum), "0");
  bool ok = true;
  EXPECT_EQ(CodeToRegTribISSQN("7", ok), TpcnRegTribISSQN::RTISSNenhum);
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace nfe
