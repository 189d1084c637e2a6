/*
 * Unit tests for the code tables and converters declared in model/layout_codes.h. They cover
 * layout to service name, layout to schema, schema names, event schema names, model codes, and
 * document and QR-code versions. Each test fixes table sizes, the mapping of sample values, the
 * fallback and ok flag for unknown input, and the number bands that choose a TpcnVersaoDF.
 */
#include "model/layout_codes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "model/event_codes.h"
#include "model/testing/code_table_check.h"

namespace nfe {
namespace {

// The service-name table is checked through both its writer and its reader. The VersaoDF,
// VersaoQrCode and event-schema-name tables are passed only with their writer, and ModeloDF goes
// through the NFE_EXPECT_CODE_TABLE macro.
TEST(LayoutCodes, EveryTableConvertsBothWays) {
  testing::ExpectTableBothWays(ServiceNameTable, LayOutToServiceName, ServiceNameToLayOut,
                               "ServiceName");
  NFE_EXPECT_CODE_TABLE(ModeloDF);
  testing::ExpectWritesTable(std::span<const CodeEntry<TpcnVersaoDF>>(VersaoDFTable),
                             VersaoDFToCode, "VersaoDF");
  testing::ExpectWritesTable(std::span<const CodeEntry<TpcnVersaoQrCode>>(VersaoQrCodeTable),
                             VersaoQrCodeToCode, "VersaoQrCode");
  testing::ExpectWritesTable(std::span<const CodeEntry<TSchemaNFe>>(EventSchemaNameTable),
                             SchemaNFeToEventSchemaName, "EventSchemaName");
}

TEST(LayoutCodes, ServiceNames) {
  // Fixes the table at 17 entries, so adding or removing a service name must also change this
  // count.
  ASSERT_EQ(std::size(ServiceNameTable), 17u);
  bool ok = false;
  // LayNFeCCe also writes "RecepcaoEvento" (checked below). A name shared by several layouts
  // therefore reads back as LayNFeEventoAN, not as each layout that writes it.
  EXPECT_EQ(ServiceNameToLayOut("RecepcaoEvento", ok), TLayOut::LayNFeEventoAN);
  EXPECT_TRUE(ok);
  // Reading ignores case: the all-lower-case name still resolves and sets ok.
  EXPECT_EQ(ServiceNameToLayOut("nfestatusservico", ok), TLayOut::LayNfeStatusServico);
  EXPECT_TRUE(ok);
  // An unknown name clears ok and yields LayNfeRecepcao as the fallback; the known spelling is
  // "NfeConsultaProtocolo".
  EXPECT_EQ(ServiceNameToLayOut("NfeConsulta", ok), TLayOut::LayNfeRecepcao);
  EXPECT_FALSE(ok);
  EXPECT_EQ(LayOutToServiceName(TLayOut::LayNFeCCe), "RecepcaoEvento");
  EXPECT_EQ(LayOutToServiceName(TLayOut::LayNfeConsulta), "NfeConsultaProtocolo");
}

TEST(LayoutCodes, SchemaOfEachLayout) {
  using L = TLayOut;
  using S = TSchemaNFe;
  // The three event layouts (CCe, Evento, EventoAN) share schenvEvento. A layout value cast from
  // 17, which is none of the listed layouts, must give schErro.
  const std::pair<L, S> cases[] = {
      {L::LayNfeRecepcao, S::schNfe},
      {L::LayNfeRetRecepcao, S::schconsReciNFe},
      {L::LayNfeCancelamento, S::schcancNFe},
      {L::LayNfeInutilizacao, S::schInutNFe},
      {L::LayNfeConsulta, S::schconsSitNFe},
      {L::LayNfeStatusServico, S::schconsStatServ},
      {L::LayNfeCadastro, S::schconsCad},
      {L::LayNFeCCe, S::schenvEvento},
      {L::LayNFeEvento, S::schenvEvento},
      {L::LayNFeEventoAN, S::schenvEvento},
      {L::LayNFeConsNFeDest, S::schconsNFeDest},
      {L::LayNFeDownloadNFe, S::schdownloadNFe},
      {L::LayNfeAutorizacao, S::schNfe},
      {L::LayNfeRetAutorizacao, S::schretEnviNFe},
      {L::LayAdministrarCSCNFCe, S::schadmCscNFCe},
      {L::LayDistDFeInt, S::schdistDFeInt},
      {L::LayNFCeEPEC, S::scheventoEPEC},
      {static_cast<L>(17), S::schErro},
  };
  for (const auto& [layout, schema] : cases) {
    // Streams the layout's integer value so that a failure names its case.
    EXPECT_EQ(LayOutToSchemaNFe(layout), schema) << static_cast<int>(layout);
  }
  // Schema names drop the "sch" prefix of the enum identifiers.
  EXPECT_EQ(SchemaNFeToName(LayOutToSchemaNFe(TLayOut::LayNfeRetAutorizacao)), "retEnviNFe");
  EXPECT_EQ(SchemaNFeToName(LayOutToSchemaNFe(TLayOut::LayNFCeEPEC)), "eventoEPEC");
}

TEST(LayoutCodes, SchemaNames) {
  // Each index i of SchemaNFeNames must spell "sch" plus SchemaNFeToName of enum value i. The name
  // array must therefore stay in enum order and keep 31 entries.
  ASSERT_EQ(std::size(SchemaNFeNames), 31u);
  for (std::size_t i = 0; i < std::size(SchemaNFeNames); ++i) {
    EXPECT_EQ("sch" + SchemaNFeToName(static_cast<TSchemaNFe>(i)), SchemaNFeNames[i]);
  }
  EXPECT_EQ(SchemaNFeToName(TSchemaNFe::schconsStatServ), "consStatServ");
  EXPECT_EQ(SchemaNFeToName(TSchemaNFe::schNfe), "Nfe");
  EXPECT_EQ(SchemaNFeToName(TSchemaNFe::schErro), "Erro");
  EXPECT_EQ(SchemaNFeToName(TSchemaNFe::schenvEvento), "envEvento");
  // A value past the enum, such as 200, gives empty text.
  EXPECT_EQ(SchemaNFeToName(static_cast<TSchemaNFe>(200)), "");
}

// Each event schema's name is "e" followed by the code of its event type; for example, schEnvCCe
// pairs with teCCe.
TEST(LayoutCodes, EventSchemaNamesFollowTheEventCodes) {
  using S = TSchemaNFe;
  using E = TpcnTpEvento;
  const std::pair<S, E> events[] = {
      {S::schEnvCCe, E::teCCe},
      {S::schcancNFe, E::teCancelamento},
      {S::schCancSubst, E::teCancSubst},
      {S::schEnvEPEC, E::teEPECNFe},
      {S::schPedProrrog1, E::tePedProrrog1},
      {S::schPedProrrog2, E::tePedProrrog2},
      {S::schCanPedProrrog1, E::teCanPedProrrog1},
      {S::schCanPedProrrog2, E::teCanPedProrrog2},
      {S::schManifDestConfirmacao, E::teManifDestConfirmacao},
      {S::schManifDestCiencia, E::teManifDestCiencia},
      {S::schManifDestDesconhecimento, E::teManifDestDesconhecimento},
      {S::schManifDestOperNaoRealizada, E::teManifDestOperNaoRealizada},
      {S::schCompEntrega, E::teComprEntregaNFe},
      {S::schCancCompEntrega, E::teCancComprEntregaNFe},
      {S::schAtorInteressadoNFe, E::teAtorInteressadoNFe},
  };
  // Equal sizes make the 15 pairs cover every entry of the table.
  ASSERT_EQ(std::size(EventSchemaNameTable), std::size(events));
  for (const auto& [schema, event] : events) {
    EXPECT_EQ(SchemaNFeToEventSchemaName(schema), "e" + TpEventoToCode(event));
  }
  // Schemas without an entry in the event table give empty text, including the event-cancel schema
  // schEnvEventoCancNFe.
  EXPECT_EQ(SchemaNFeToEventSchemaName(TSchemaNFe::schNfe), "");
  EXPECT_EQ(SchemaNFeToEventSchemaName(TSchemaNFe::schEnvEventoCancNFe), "");
}

TEST(LayoutCodes, ModelCodeAndName) {
  EXPECT_EQ(ModeloDFToCode(TpcnModeloDF::moNFCe), "65");
  bool ok = true;
  // "59" is not a model code, so ok is cleared and moNFe comes back as the fallback.
  EXPECT_EQ(CodeToModeloDF("59", ok), TpcnModeloDF::moNFe);
  EXPECT_FALSE(ok);
  EXPECT_EQ(ModeloDFToName(TpcnModeloDF::moNFe), "NFe");
  EXPECT_EQ(ModeloDFToName(TpcnModeloDF::moNFCe), "NFCe");
  // Any value outside the two models is named "NFe".
  EXPECT_EQ(ModeloDFToName(static_cast<TpcnModeloDF>(9)), "NFe");
}

TEST(LayoutCodes, NumberToVersaoDFThresholds) {
  const double inf = std::numeric_limits<double>::infinity();
  // The bands are: below 3 gives ve200, [3, 3.1) gives ve300, [3.1, 4) gives ve310, and 4 or above
  // gives ve400. NaN, 0 and -infinity are expected to give ve200, and every case, these included,
  // must set ok.
  const std::pair<double, TpcnVersaoDF> cases[] = {
      {1, TpcnVersaoDF::ve200},
      {2, TpcnVersaoDF::ve200},
      {2.999, TpcnVersaoDF::ve200},
      {3, TpcnVersaoDF::ve300},
      {3.09, TpcnVersaoDF::ve300},
      {3.0999999, TpcnVersaoDF::ve300},
      {3.1, TpcnVersaoDF::ve310},
      {3.99, TpcnVersaoDF::ve310},
      {3.9999999, TpcnVersaoDF::ve310},
      {4, TpcnVersaoDF::ve400},
      {5, TpcnVersaoDF::ve400},
      {inf, TpcnVersaoDF::ve400},
      {-inf, TpcnVersaoDF::ve200},
      {0, TpcnVersaoDF::ve200},
      {std::numeric_limits<double>::quiet_NaN(), TpcnVersaoDF::ve200},
  };
  for (const auto& [number, versao] : cases) {
    bool ok = false;
    EXPECT_EQ(NumberToVersaoDF(number, ok), versao) << number;
    EXPECT_TRUE(ok) << number;
  }
}

TEST(LayoutCodes, VersionNumbersAndTexts) {
  const struct {
    TpcnVersaoDF versao;
    const char* code;
    double number;
  } versions[] = {
      {TpcnVersaoDF::ve200, "2.00", 2},
      {TpcnVersaoDF::ve300, "3.00", 3},
      {TpcnVersaoDF::ve310, "3.10", 3.1},
      {TpcnVersaoDF::ve400, "4.00", 4},
  };
  // Each version must write its code text and its number, and read back from that number; the ok
  // flag of the read-back is not checked.
  for (const auto& v : versions) {
    EXPECT_EQ(VersaoDFToCode(v.versao), v.code);
    EXPECT_EQ(VersaoDFToNumber(v.versao), v.number);
    bool ok = false;
    EXPECT_EQ(NumberToVersaoDF(VersaoDFToNumber(v.versao), ok), v.versao);
  }
  // Value 4, which is not among the four listed versions, gives the number 0.
  EXPECT_EQ(VersaoDFToNumber(static_cast<TpcnVersaoDF>(4)), 0);

  // QR versions write single-digit codes and the numbers 0, 1 and 2.
  EXPECT_EQ(VersaoQrCodeToCode(TpcnVersaoQrCode::veqr000), "0");
  EXPECT_EQ(VersaoQrCodeToCode(TpcnVersaoQrCode::veqr200), "2");
  EXPECT_EQ(VersaoQrCodeToNumber(TpcnVersaoQrCode::veqr000), 0);
  EXPECT_EQ(VersaoQrCodeToNumber(TpcnVersaoQrCode::veqr100), 1);
  EXPECT_EQ(VersaoQrCodeToNumber(TpcnVersaoQrCode::veqr200), 2);
}

}  // namespace
}  // namespace nfe
