/*
 * Checks the state-registration rule through three entry points: the message helper
 * MensagemValidacaoIE, the DERArIzavizive validator built by ValidadorIE, and
 * ValidarInscricaoEstadual called on a bare TValidacaoIE. A table with one valid and one invalid
 * number per state drives the main test. A second table pins the exact message for each check: the
 * exemption word, UF, empty input, characters, length and fixed leading digits. Later tests read
 * what the validator leaves after Validar: the computed digit, the number after padding or
 * cutting, and the message with the computed digit shown. The last test reuses one TValidacaoIE,
 * so it resets Documento before each call.
 */
#include "model/state_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/document_validator.h"

namespace nfe {
namespace {

// It is appended straight after the UF, so its leading space is what separates the state from the
// text that follows.
const std::string kDigitoInvalido = " Dígito verificador inválido.";

struct IEEstado {
  // Valida must give an empty message and Invalida exactly the check-digit message. An invalid row
  // that failed on length or leading digits instead would therefore fail the test.
  std::string UF, Valida, Invalida;
};

// One valid and one invalid number per state (and per length variant). The
// valid ones are the states' published examples or were worked out by hand;
// the invalid ones change a check digit.
const std::vector<IEEstado> kEstados = {
    {"AC", "0100482300112", "0100482300113"},
    {"AC", "010000003", "010000004"},
    {"AL", "240000048", "240000049"},
    {"AP", "030123459", "030123458"},  // below 030170010
    {"AP", "030180009", "030180003"},  // 030170010 to 030190229
    {"AP", "030200008", "030200003"},  // from 030190230
    {"AM", "041458710", "041458711"},
    {"BA", "123456748", "123456749"},
    {"BA", "100000306", "100000307"},
    {"BA", "061234557", "061234558"},
    {"CE", "060000015", "060000016"},
    {"DF", "0730000100109", "0730000100108"},
    {"ES", "082560676", "082560677"},
    {"GO", "109876547", "109876548"},
    {"GO", "101100061", "101100060"},  // digit 10 becomes 1 inside the range
    {"GO", "100000070", "100000071"},  // ... and 0 outside it
    {"MA", "120000385", "120000386"},
    {"MT", "00130000019", "00130000018"},
    {"MS", "283115947", "283115948"},
    {"MG", "0623079040081", "0623079040082"},
    {"MG", "3123456789017", "3123456789016"},
    {"PA", "159999995", "159999996"},
    {"PB", "160000017", "160000015"},
    {"PR", "1234567850", "1234567851"},
    {"PE", "032141840", "032141841"},
    {"PE", "18100100000049", "18100100000048"},
    {"PI", "193016567", "193016568"},
    {"RJ", "99999993", "99999994"},
    {"RN", "200400401", "200400402"},
    {"RN", "2000400400", "2000400401"},
    {"RS", "2243658792", "2243658793"},
    {"RO", "101625213", "101625214"},
    {"RO", "00000000625213", "00000000625214"},
    {"RR", "240066281", "240066282"},
    {"SC", "251040852", "251040853"},
    {"SP", "110042490114", "110042490115"},
    {"SP", "123456785004", "123456786004"},
    {"SP", "000000010005", "000000011005"},  // X sum leaves 10: X is 0
    {"SP", "P011004243002", "P011004244002"},
    {"SE", "271234563", "271234564"},
    {"TO", "29010227836", "29010227837"},
    {"TO", "290102278", "290102279"},
};

// The UF count at the end proves that every state has at least one row.
TEST(StateRegistration, EveryStateOneValidOneInvalid) {
  std::vector<std::string> estados;
  for (const auto& e : kEstados) {
    SCOPED_TRACE(e.UF + " " + e.Valida);
    EXPECT_EQ(MensagemValidacaoIE(e.Valida, e.UF), "");
    EXPECT_EQ(MensagemValidacaoIE(e.Invalida, e.UF),
              "Insc.Estadual inválida para " + e.UF + kDigitoInvalido);
    // A UF is counted only when it differs from the previous row, so this relies on each state's
    // rows being adjacent in kEstados. Moving AC's second row elsewhere would count AC twice and
    // break the 27 below.
    if (estados.empty() || estados.back() != e.UF) estados.push_back(e.UF);
  }
  EXPECT_EQ(estados.size(), 27u);
}

// Dots, hyphens and slashes are dropped before checking, but a space is not: "1100 42490114" in
// FrameMessages is rejected for its characters.
TEST(StateRegistration, PunctuationIsIgnored) {
  EXPECT_EQ(MensagemValidacaoIE("110.042.490.114", "SP"), "");
  EXPECT_EQ(MensagemValidacaoIE("P-01100424.3/002", "SP"), "");
  EXPECT_EQ(MensagemValidacaoIE("062.307.904/0081", "MG"), "");
  EXPECT_EQ(MensagemValidacaoIE("p-01100424.3/002", "SP"), "");  // upper-cased first
}

// An exemption word passes in any case, even with surrounding spaces, whether the UF is empty,
// valid or unknown. The UF is not upper-cased, so "sp" is rejected. For GO the check digit is
// tested before the prefix range: 150000006 has the right digit and fails on the prefix, while
// 150000007 fails on the digit first.
TEST(StateRegistration, FrameMessages) {
  struct C {
    std::string IE, UF, Mensagem;
  };
  const std::vector<C> casos = {
      {" isento ", "", ""},
      {"Isento", "SP", ""},
      {"ISENTO", "XX", ""},
      {"110042490114", "", "Informe a UF no campo Complemento"},
      {"110042490114", "sp", "UF inválido: sp"},
      {"110042490114", "XX", "UF inválido: XX"},
      {"", "SP", "Inscrição Estadual não pode ser vazio."},
      {"11004249011A", "SP", "Caracteres inválidos na Inscrição Estadual"},
      {"1100 42490114", "SP", "Caracteres inválidos na Inscrição Estadual"},
      {"1", "SP", "Caracteres inválidos na Inscrição Estadual"},
      {"A10042490114", "SP", "Caracteres inválidos na Inscrição Estadual"},
      {"110042490", "SP",
       "Insc.Estadual inválida para SP Tamanho inválido: Esperado 12 caracteres, mas foram "
       "digitados somente 9 caracteres."},
      {"1100424901140", "SP",
       "Insc.Estadual inválida para SP Tamanho inválido: Esperado 12 caracteres, mas foram "
       "digitados somente 13 caracteres."},
      {"123456789", "EX",
       "Insc.Estadual inválida para EX Tamanho inválido: Esperado 0 caracteres, mas foram "
       "digitados somente 9 caracteres."},
      {"29999993", "RJ", "Insc.Estadual inválida para RJ Dígito 1 deveria ser 1,7,8,9 "},
      {"250000048", "AL", "Insc.Estadual inválida para AL Dígito 2 deveria ser 4 "},
      {"P12345678", "AM", "Insc.Estadual inválida para AM Dígito 1 deveria ser 0-9 "},
      {"0900000000000", "DF", "Insc.Estadual inválida para DF Dígito 2 deveria ser 7,8 "},
      {"18000000000000", "PE", "Insc.Estadual inválida para PE Dígito 3 deveria ser 1-9 "},
      {"29450227836", "TO", "Insc.Estadual inválida para TO Dígito 3 deveria ser 0,9 "},
      {"150000006", "GO", "Insc.Estadual inválida para GO Prefixo IE Inválido 10 ou 11 / 20 a 29"},
      {"150000007", "GO", "Insc.Estadual inválida para GO" + kDigitoInvalido},
      {"310000000", "GO", "Insc.Estadual inválida para GO Dígito 1 deveria ser 1,2 "},
      {"12345663", "BA", ""},  // padded to nine characters whatever the options say
      {"130000019", "MT", ""},  // nine characters padded to eleven
  };
  for (const auto& c : casos) {
    // The brackets make leading or trailing spaces in the number visible in a failure trace.
    SCOPED_TRACE(c.UF + " [" + c.IE + "]");
    EXPECT_EQ(MensagemValidacaoIE(c.IE, c.UF), c.Mensagem);
  }
}

// Sets the document type and puts the UF in Complemento before handing over the number. Callers
// then set options and call Validar, which AdjustLengthPadsWithZeros calls twice on the same
// object.
DERArIzavizive ValidadorIE(const std::string& ie, const std::string& uf) {
  DERArIzavizive v;
  v.TipoDocto = TVEVuValTipoDocto::docInscEst;
  v.Complemento = uf;
  v.SetDocumento(ie);
  return v;
}

// DigitoCalculado holds a different check digit per state: the twelfth character for SP, the last
// for MG, but the eighth for BA (6 in 012345663, 4 in 123456748). DoctoValidado shows padding
// applied without AjustarTamanho: eight BA digits become nine, and nine MT digits become eleven.
TEST(StateRegistration, WorkedExamples) {
  auto sp = ValidadorIE("123456785004", "SP");
  EXPECT_TRUE(sp.Validar());
  EXPECT_EQ(sp.DigitoCalculado(), "4");  // the last digit computed is Y

  auto mg = ValidadorIE("3123456789017", "MG");
  EXPECT_TRUE(mg.Validar());
  EXPECT_EQ(mg.DigitoCalculado(), "7");

  auto ba = ValidadorIE("12345663", "BA");
  EXPECT_TRUE(ba.Validar());
  EXPECT_EQ(ba.DoctoValidado(), "012345663");
  EXPECT_EQ(ba.DigitoCalculado(), "6");

  auto ba2 = ValidadorIE("123456748", "BA");
  EXPECT_TRUE(ba2.Validar());
  EXPECT_EQ(ba2.DigitoCalculado(), "4");

  auto mt = ValidadorIE("130000019", "MT");
  EXPECT_TRUE(mt.Validar());
  EXPECT_EQ(mt.DoctoValidado(), "00130000019");
}

TEST(StateRegistration, ShowsComputedDigit) {
  // 110042490115 ends in 5 where 4 is computed, and ExibeDigitoCorreto appends "... Calculado: "
  // with that digit.
  auto v = ValidadorIE("110042490115", "SP");
  v.ExibeDigitoCorreto = true;
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "Insc.Estadual inválida para SP Dígito verificador inválido... Calculado: 4");
  EXPECT_EQ(v.DigitoCalculado(), "4");

  // A wrong first digit stops before the second.
  auto x = ValidadorIE("123456784004", "SP");
  x.ExibeDigitoCorreto = true;
  // In 123456784004 the check fails at the ninth character 4, so Calculado shows 5, the value
  // computed for that position, and the twelfth is not reached.
  EXPECT_FALSE(x.Validar());
  EXPECT_EQ(x.MsgErro(), "Insc.Estadual inválida para SP Dígito verificador inválido... Calculado: 5");
}

// Unlike BA and MT, MG does not pad a twelve-digit number on its own. Setting AjustarTamanho adds
// a leading zero up to thirteen, and the second Validar on the same object picks up the changed
// option.
TEST(StateRegistration, AdjustLengthPadsWithZeros) {
  auto mg = ValidadorIE("623079040081", "MG");
  EXPECT_FALSE(mg.Validar());
  mg.AjustarTamanho = true;
  EXPECT_TRUE(mg.Validar());
  EXPECT_EQ(mg.DoctoValidado(), "0623079040081");

  // A longer number is cut to the state's length.
  auto rs = ValidadorIE("22436587921", "RS");
  // Cutting keeps the leading characters: 22436587921 loses its final 1 and becomes the valid
  // 2243658792.
  rs.AjustarTamanho = true;
  EXPECT_TRUE(rs.Validar());
  EXPECT_EQ(rs.DoctoValidado(), "2243658792");
}

// The call writes the padded number back into Documento, so the struct's input field is changed by
// validation.
TEST(StateRegistration, RuleCalledDirectly) {
  TValidacaoIE v;
  v.Documento = "12345663";
  v.UF = "BA";
  ValidarInscricaoEstadual(v);
  EXPECT_EQ(v.MsgErro, "");
  EXPECT_EQ(v.Documento, "012345663");
}

}  // namespace
}  // namespace nfe

namespace nfe {
namespace {

// With only the check digits counted, a number outside the state's fixed
// leading digits or prefix ranges passes when its check digit is right.
TEST(StateRegistration, ApenasDigitosIgnoresFixedDigits) {
  struct Caso {
    std::string UF, Numero;
  };
  // AL 130000000 breaks AL's fixed second digit 4, and GO 150000006 lies outside GO's prefix
  // ranges. Both carry a correct ninth digit.
  for (const Caso& c : std::vector<Caso>{{"AL", "130000000"}, {"GO", "150000006"}}) {
    TValidacaoIE v;
    v.Documento = c.Numero;
    v.UF = c.UF;
    ValidarInscricaoEstadual(v);
    EXPECT_NE(v.MsgErro, "") << c.UF;
    // Documento is reassigned because the previous call may have rewritten it with the state's
    // padding.
    v.Documento = c.Numero;
    v.ApenasDigitos = true;
    ValidarInscricaoEstadual(v);
    EXPECT_EQ(v.MsgErro, "") << c.UF;
    // The check digit itself still counts.
    v.Documento = c.Numero.substr(0, 8) + static_cast<char>('0' + (c.Numero[8] - '0' + 1) % 10);
    ValidarInscricaoEstadual(v);
    EXPECT_NE(v.MsgErro, "") << c.UF;
  }
}

}  // namespace
}  // namespace nfe
