/*
 * Checks MontarURLQRCode against fixed expected URLs for both QR versions, online and offline
 * keys, lower- and upper-case states, and bases with or without a query. It also covers token
 * padding, the empty-CSC case and AjustarVersaoQRCode. Each test starts from Dados and changes
 * only what its case needs.
 */
#include "client/nfce_qrcode.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/time_zone.h"

namespace nfe {
namespace {

const std::string CSC = "0123456789ABCDEF0123456789ABCDEF";
const std::string Chave = "35260911222333000181650010000000011100000015";
// The same invoice issued offline (emission digit 9).
const std::string ChaveOffline = "35260911222333000181650010000000019100000010";
const std::string Digest = "5lT2JqGgJbzy0c/2YM9V1c3wXuY=";
const std::string DigestHex = "356c54324a7147674a627a7930632f32594d3956316333775875593d";
const std::string EmissaoHex = "323032362d30392d31355431303a33303a30302d30333a3030";

class QRCodeTest : public ::testing::Test {
 protected:
  // The time zone is fixed at -03:00 so the emission offset, and with it every expected hash, does
  // not depend on the machine. TearDown puts detection back to the system for later tests.
  void SetUp() override {
    ConfiguracaoFusoHorario().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    ConfiguracaoFusoHorario().SetTimeZoneStr("-03:00");
  }
  void TearDown() override {
    ConfiguracaoFusoHorario().SetModoDeteccao(TTimeZoneModoDeteccao::tzSistema);
  }

  // State 35 in homologation, with version veqr200 by default, token "000001" and a configured
  // CSC.
  static TDadosQRCodeNFCe Dados() {
    TDadosQRCodeNFCe d;
    d.URLBase = "https://h.nfce.sp/qrcode";
    d.CUF = 35;
    d.TipoAmbiente = TpcnTipoAmbiente::taHomologacao;
    d.ChaveNFe = Chave;
    d.DataHoraEmissao = EncodeDateTime(2026, 9, 15, 10, 30, 0, 0);
    d.ValorTotalNF = Currency(123.45);
    d.ValorTotalICMS = Currency(18.52);
    d.DigestValue = Digest;
    d.IdCSC = "000001";
    d.CSC = CSC;
    return d;
  }
};

// Each case edits a copy of the base data. The hashes are fixed known answers, so any change to
// the hashed text breaks them.
TEST_F(QRCodeTest, KnownAnswersOfBothVersionsAndEmissionForms) {
  struct Caso {
    const char* nome;
    std::function<void(TDadosQRCodeNFCe&)> ajustar;
    std::string esperado;
  };
  // State 33 is not one of the lower-case states, so its hex fields come out in upper case.
  const std::string upperEmissao =
      "323032362D30392D31355431303A33303A30302D30333A3030";
  const std::string upperDigest =
      "356C54324A7147674A627A7930632F32594D3956316333775875593D";
  const Caso casos[] = {
      {"v2 normal", [](TDadosQRCodeNFCe&) {},
       "https://h.nfce.sp/qrcode?p=" + Chave + "|2|2|1|FD88B45080221E3E4B5634B87CA8D7189E6C05B7"},
      {"v2 address already carrying ?p=",
       [](TDadosQRCodeNFCe& d) { d.URLBase = "https://h.nfce.sp/qrcode?p="; },
       "https://h.nfce.sp/qrcode?p=" + Chave + "|2|2|1|FD88B45080221E3E4B5634B87CA8D7189E6C05B7"},
      {"v2 offline adds day, total and digest",
       [](TDadosQRCodeNFCe& d) { d.ChaveNFe = ChaveOffline; },
       "https://h.nfce.sp/qrcode?p=" + ChaveOffline + "|2|2|15|123.45|" + DigestHex +
           "|1|BFCE42A38A7E04EA009CB43F7BC471A70B2F1CA6"},
      {"v1 in SP: lower-case hex, upper-case hash",
       [](TDadosQRCodeNFCe& d) {
         d.Versao = TpcnVersaoQrCode::veqr100;
         // The surrounding spaces are trimmed before cDest is written.
         d.Destinatario = " 12345678909 ";
       },
       "https://h.nfce.sp/qrcode?chNFe=" + Chave +
           "&nVersao=100&tpAmb=2&cDest=12345678909&dhEmi=" + EmissaoHex +
           "&vNF=123.45&vICMS=18.52&digVal=" + DigestHex +
           "&cIdToken=000001&cHashQRCode=49BBAD8DFA8E9D04046DA75DA0AFF145C17087BF"},
      {"v1 in RJ without recipient, address with a query",
       [](TDadosQRCodeNFCe& d) {
         // veqr000 is below veqr200, so it also takes the version-1 query format.
         d.Versao = TpcnVersaoQrCode::veqr000;
         d.URLBase = "http://rj/qr?x=1";
         d.CUF = 33;
         d.TipoAmbiente = TpcnTipoAmbiente::taProducao;
         d.ChaveNFe = "33260911222333000181650010000000011100000010";
         // Zero ICMS is written as "0.00".
         d.ValorTotalICMS = Currency(0);
       },
       "http://rj/qr?x=1&chNFe=33260911222333000181650010000000011100000010"
       "&nVersao=100&tpAmb=1&dhEmi=" +
           upperEmissao + "&vNF=123.45&vICMS=0.00&digVal=" + upperDigest +
           "&cIdToken=000001&cHashQRCode=5D268AACD9773AEF7DFCAB714C6E4EE92989D5B6"},
  };
  for (const auto& c : casos) {
    // Names the failing case in the assertion output.
    SCOPED_TRACE(c.nome);
    TDadosQRCodeNFCe d = Dados();
    c.ajustar(d);
    EXPECT_EQ(MontarURLQRCode(d), c.esperado);
  }
}

TEST_F(QRCodeTest, TokenIdentifierIsPlainInVersionTwoAndSixDigitsInVersionOne) {
  TDadosQRCodeNFCe d = Dados();
  d.IdCSC = "abc";  // not a number: token 0
  // Version 2 writes token 0 bare; version 1 pads it to "000000".
  EXPECT_NE(MontarURLQRCode(d).find("|2|2|0|"), std::string::npos);
  d.Versao = TpcnVersaoQrCode::veqr100;
  EXPECT_NE(MontarURLQRCode(d).find("&cIdToken=000000&"), std::string::npos);
}

TEST_F(QRCodeTest, EmptyCscHashesTheStandInCodeNeverAnEmptyOne) {
  TDadosQRCodeNFCe d = Dados();
  // With IdCSC "000001" the version-2 token is "1", so an empty CSC must hash exactly as
  // CSCSubstituto(Chave, "1") does when passed explicitly.
  d.CSC.clear();
  const std::string semCsc = MontarURLQRCode(d);
  EXPECT_EQ(CSCSubstituto(Chave, "1"), "11222333CSC1");
  d.CSC = CSCSubstituto(Chave, "1");
  EXPECT_EQ(MontarURLQRCode(d), semCsc);
}

TEST(AjustarVersaoQRCodeTest, OnlyLayoutFourKeepsAQrVersion) {
  using Q = TpcnVersaoQrCode;
  EXPECT_EQ(AjustarVersaoQRCode(Q::veqr000, TpcnVersaoDF::ve400), Q::veqr100);
  EXPECT_EQ(AjustarVersaoQRCode(Q::veqr100, TpcnVersaoDF::ve400), Q::veqr100);
  EXPECT_EQ(AjustarVersaoQRCode(Q::veqr200, TpcnVersaoDF::ve400), Q::veqr200);
  // Any layout below 4.00 drops the QR version to veqr000, whatever version was asked for.
  EXPECT_EQ(AjustarVersaoQRCode(Q::veqr200, TpcnVersaoDF::ve310), Q::veqr000);
}

}  // namespace
}  // namespace nfe
