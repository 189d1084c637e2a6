/*
 * Checks the event-type code tables: each of the 71 TpcnTpEvento members maps to a six-character
 * code, seven codes are shared by two members, the NF-e reader table reads back each of its 29
 * entries, and names cover all but nine members. The registry test checks that converters are
 * keyed by upper-cased document kind and that the first converter under a name stays.
 * RegisterTpEventoConverter changes the list returned by TpEventoConverters for every caller. The
 * last tests cover the other message code tables and how schema file names map to TSchemaDFe,
 * including the exact error text for names that map to nothing.
 */
#include "model/event_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <span>
#include <string>

#include "model/testing/code_table_check.h"
#include "platform/exceptions.h"

namespace nfe {
namespace {

// Members are numbered 0 to 70 with no gaps, so the loops below cast each index straight to
// TpcnTpEvento.
constexpr int kEventCount = 71;

TEST(EventCodes, EveryMemberHasItsCode) {
  // Guards the TpEventoCodes[i] indexing below: a shorter table stops the test here instead of
  // being read past its end.
  ASSERT_EQ(std::size(TpEventoCodes), static_cast<std::size_t>(kEventCount));
  for (int i = 0; i < kEventCount; ++i) {
    const auto member = static_cast<TpcnTpEvento>(i);
    const std::string code = TpEventoToCode(member);
    EXPECT_EQ(code, TpEventoCodes[i]) << i;
    // Every code has six characters, including the "-99999" of teNaoMapeado.
    EXPECT_EQ(code.size(), 6u) << i;
  }
  EXPECT_EQ(TpEventoToCode(TpcnTpEvento::teNaoMapeado), "-99999");
  EXPECT_EQ(TpEventoToCode(TpcnTpEvento::teCTeAutorizado), "000000");
  EXPECT_EQ(TpEventoToCode(TpcnTpEvento::teCCe), "110110");
  EXPECT_EQ(TpEventoToCode(TpcnTpEvento::teAlteracaoPagtoServMDFe), "110118");
}

TEST(EventCodes, SevenCodesAreSharedByTwoMembers) {
  std::map<std::string, std::set<TpcnTpEvento>> byCode;
  for (int i = 0; i < kEventCount; ++i) {
    const auto member = static_cast<TpcnTpEvento>(i);
    // Collecting members per code in a set makes a code produced by two members end with a set of
    // size two.
    byCode[TpEventoToCode(member)].insert(member);
  }
  std::map<std::string, std::set<TpcnTpEvento>> shared;
  for (const auto& [code, members] : byCode) {
    // Only codes with more than one member are kept, so the comparison below fails on a new
    // collision as well as on a lost one.
    if (members.size() > 1) shared[code] = members;
  }
  using E = TpcnTpEvento;
  const std::map<std::string, std::set<TpcnTpEvento>> expected = {
      {"110112", {E::teEncerramento, E::teCancSubst}},
      {"110115", {E::teNaoEmbarque, E::teInclusaoDFe}},
      {"110116", {E::teAlteracaoPoltrona, E::tePagamentoOperacao}},
      {"110117", {E::teExcessoBagagem, E::teConfirmaServMDFe}},
      {"240140", {E::teCTeSubstituicao, E::teAutorizadoSubstituicao}},
      {"240150", {E::teCTeAnulacao, E::teAutorizadoAjuste}},
      {"240170", {E::teLiberacaoPrazoCanc, E::teLiberacaoPrazoCancelado}},
  };
  EXPECT_EQ(shared, expected);
}

TEST(EventCodes, NFeReaderTable) {
  // Each of the 29 entries must agree with TpEventoToCode, and no code may appear twice.
  ASSERT_EQ(std::size(TpEventoNFeTable), 29u);
  std::set<std::string> codes;
  for (const CodeEntry<TpcnTpEvento>& entry : TpEventoNFeTable) {
    // Each code agrees with the member's own code and occurs once.
    EXPECT_EQ(TpEventoToCode(entry.Value), entry.Code);
    // insert reports false on a repeat, so a code listed twice fails here and the message names
    // it.
    EXPECT_TRUE(codes.insert(std::string(entry.Code)).second) << entry.Code;
  }
  testing::ExpectReadsTable(std::span<const CodeEntry<TpcnTpEvento>>(TpEventoNFeTable),
                            CodeToTpEventoNFe, "TpEventoNFe");

  bool ok = false;
  // 110112 belongs to both teEncerramento and teCancSubst; the NF-e reader resolves it to
  // teCancSubst.
  EXPECT_EQ(CodeToTpEventoNFe("110112", ok), TpcnTpEvento::teCancSubst);
  EXPECT_TRUE(ok);
  // -99999 is itself an entry of the table, so reading it sets ok to true.
  EXPECT_EQ(CodeToTpEventoNFe("-99999", ok), TpcnTpEvento::teNaoMapeado);
  EXPECT_TRUE(ok);
  // Codes absent from the table, the empty text, and a seven-character text that begins with
  // teCCe's 110110, so no prefix match is accepted.
  for (const std::string code : {"110113", "110114", "", "1101100"}) {
    // ok starts as true so the check shows the reader clears it on failure.
    ok = true;
    EXPECT_EQ(CodeToTpEventoNFe(code, ok), TpcnTpEvento::teNaoMapeado) << code;
    EXPECT_FALSE(ok) << code;
  }
}

TEST(EventCodes, Names) {
  ASSERT_EQ(std::size(TpEventoNameTable), 62u);
  testing::ExpectWritesTable(std::span<const CodeEntry<TpcnTpEvento>>(TpEventoNameTable),
                             TpEventoToName, "TpEventoName");
  int unnamed = 0;
  for (int i = 0; i < kEventCount; ++i) {
    if (TpEventoToName(static_cast<TpcnTpEvento>(i)).empty()) ++unnamed;
  }
  // 71 members minus the 62 named ones leaves 9 with an empty name.
  EXPECT_EQ(unnamed, 9);
  using E = TpcnTpEvento;
  EXPECT_EQ(TpEventoToName(E::teCCe), "CCe");
  EXPECT_EQ(TpEventoToName(E::teNaoMapeado), "NaoMapeado");
  EXPECT_EQ(TpEventoToName(E::teCancSubst), "CancelamentoPorSubstituicao");
  EXPECT_EQ(TpEventoToName(E::teautorizadoRedespIntermed), "AutorizadoRedespIntermed");
  EXPECT_EQ(TpEventoToName(E::teautorizadoServMultimodal), "AutorizadoServMultimodal");
  // These two names keep the te prefix of the member, unlike the others checked here.
  EXPECT_EQ(TpEventoToName(E::teComprEntregaNFe), "teComprEntregaNFe");
  EXPECT_EQ(TpEventoToName(E::teComprEntregaCTe), "teComprEntregaCTe");
  EXPECT_EQ(TpEventoToName(E::teComprEntrega), "");
  EXPECT_EQ(TpEventoToName(E::teAlteracaoPagtoServMDFe), "");
}

// Converter that ignores its text and always reports success with teCCe, so any lookup that
// reaches it is easy to recognise.
TpcnTpEvento AlwaysCCe(const std::string&, bool& ok) {
  ok = true;
  return TpcnTpEvento::teCCe;
}

TEST(EventCodes, ConverterRegistry) {
  ASSERT_FALSE(TpEventoConverters().empty());
  // The registry starts with the NF-e converter, stored under the upper-case name NFE.
  EXPECT_EQ(TpEventoConverters().front().NomeDFe, "NFE");

  // The first converter under a name stays.
  RegisterTpEventoConverter(&AlwaysCCe, "nfe");
  int nfeRecords = 0;
  for (const TStrToTpEventoDFe& record : TpEventoConverters()) {
    if (record.NomeDFe == "NFE") {
      ++nfeRecords;
      EXPECT_EQ(record.StrToTpEventoMethod, &CodeToTpEventoNFe);
    }
  }
  EXPECT_EQ(nfeRecords, 1);
  bool ok = false;
  // Lookup also ignores the case of the kind, so "nfe" and "NFe" both reach CodeToTpEventoNFe.
  EXPECT_EQ(CodeToTpEventoByDFe("110111", "nfe", ok), TpcnTpEvento::teCancelamento);
  EXPECT_TRUE(ok);
  EXPECT_EQ(CodeToTpEventoByDFe("110113", "NFe", ok), TpcnTpEvento::teNaoMapeado);
  EXPECT_FALSE(ok);

  // Without a converter for the kind, ok keeps what it had.
  for (bool before : {true, false}) {
    ok = before;
    // Run with both starting values of ok to show the lookup leaves it untouched when it finds no
    // converter for CTe.
    EXPECT_EQ(CodeToTpEventoByDFe("110111", "CTe", ok), TpcnTpEvento::teNaoMapeado);
    EXPECT_EQ(ok, before);
  }

  RegisterTpEventoConverter(&AlwaysCCe, "MDFe");
  // A new kind is appended at the end, its name upper-cased to MDFE.
  EXPECT_EQ(TpEventoConverters().back().NomeDFe, "MDFE");
  const std::size_t size = TpEventoConverters().size();
  // A second registration under mdfe neither grows the list nor replaces AlwaysCCe, as the lookup
  // below shows.
  RegisterTpEventoConverter(&CodeToTpEventoNFe, "mdfe");
  EXPECT_EQ(TpEventoConverters().size(), size);
  ok = false;
  EXPECT_EQ(CodeToTpEventoByDFe("anything", "mdfe", ok), TpcnTpEvento::teCCe);
  EXPECT_TRUE(ok);
}

TEST(EventCodes, OtherMessageCodes) {
  NFE_EXPECT_CODE_TABLE(TipoAutor);
  NFE_EXPECT_CODE_TABLE(Autorizacao);
  NFE_EXPECT_CODE_TABLE(IndOperacao);
  testing::ExpectReadsTable(std::span<const CodeEntry<TSituacaoDFe>>(SituacaoDFeTable),
                            CodeToSituacaoDFe, "SituacaoDFe");
  testing::ExpectReadsTable(std::span<const CodeEntry<TpcteModal>>(ModalTable), CodeToModal,
                            "Modal");
  bool ok = true;
  // The text 1 clears ok even though mdRodoviario comes back, so callers must check ok, not the
  // value.
  EXPECT_EQ(CodeToModal("1", ok), TpcteModal::mdRodoviario);
  EXPECT_FALSE(ok);
  EXPECT_EQ(TipoAutorToCode(TpcnTipoAutor::taOutros), "9");
}

TEST(EventCodes, NameToSchemaDFe) {
  for (std::size_t i = 0; i < std::size(SchemaDFeNames); ++i) {
    // substr(3) drops the sch prefix that the error messages below show being added, leaving the
    // name as it appears in a file.
    const std::string bare(SchemaDFeNames[i].substr(3));
    EXPECT_EQ(NameToSchemaDFe(bare + "_v1.00.xsd"), static_cast<TSchemaDFe>(i)) << bare;
    EXPECT_EQ(NameToSchemaDFe(std::string(SchemaDFeNames[i])), static_cast<TSchemaDFe>(i)) << bare;
  }
  // The version in the suffix is not checked: v1.01 maps the same as v1.00.
  EXPECT_EQ(NameToSchemaDFe("resEvento_v1.01.xsd"), TSchemaDFe::schresEvento);
  // Matching ignores case, so RESNFE gives schresNFe.
  EXPECT_EQ(NameToSchemaDFe("RESNFE"), TSchemaDFe::schresNFe);

  // The message quotes sch plus the name with its _v suffix removed, so both a bare suffix and the
  // empty name give "sch".
  const std::pair<std::string, std::string> failures[] = {
      {"SCHresNFe_v1.01.xsd", "\"schSCHresNFe\" não é um valor TSchemaDFe válido."},
      {"_v1.01.xsd", "\"sch\" não é um valor TSchemaDFe válido."},
      {"", "\"sch\" não é um valor TSchemaDFe válido."},
      {"resNFeX", "\"schresNFeX\" não é um valor TSchemaDFe válido."},
  };
  for (const auto& [name, message] : failures) {
    try {
      NameToSchemaDFe(name);
      ADD_FAILURE() << name << " did not raise";
    } catch (const RUROdUZiZarivadev&) {
      ADD_FAILURE() << name << " raised the fiscal component's error";
    } catch (const EVEVuException& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

}  // namespace
}  // namespace nfe
