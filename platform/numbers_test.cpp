/*
 * Checks the number routines and Currency through their results: masks and the general form
 * against exact text, reading with either separator, implied decimals and rounding. The Currency
 * tests pin four decimal places in Raw(), saturation when converting huge values, and that
 * arithmetic leaving the int64 range throws EValorForaDoIntervalo naming both operands while
 * leaving the target unchanged. Table tests stream each row's inputs with the expectation, so a
 * failing row names itself.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/currency.h"
#include "platform/exceptions.h"

namespace nfe {
namespace {

// One row per case; the RealParaTexto table leaves the mask empty and does not pass it.
struct MaskCase {
  const char* mask;
  double value;
  const char* expected;
};

TEST(FormatFloatTest, MasksRoundAtFifteenDigitsThenHalfAwayFromZero) {
  // Rows such as 2.675 and 1.005, whose doubles lie just below the half, pass only because the
  // 15-digit step runs before rounding.
  const MaskCase cases[] = {
      {"0.00", 2.675, "2.68"},
      {"0.00", 0.125, "0.13"},
      {"0.00", 1.005, "1.01"},
      {"0.00", -2.675, "-2.68"},
      {"0.00", -0.125, "-0.13"},
      {"0.00", 0.005, "0.01"},
      {"0.00", -0.004, "0.00"},  // rounded to zero: no minus sign
      {"0.00", 9.995, "10.00"},
      {"0.0000", 1.00005, "1.0001"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00", -1234567.891, "-1,234,567.89"},
      {"#,##0.00", 999.999, "1,000.00"},
      {"#,##0", 100, "100"},
      {"#,##0", 1000, "1,000"},
      {",0.00", 12345678, "12,345,678.00"},
      {"0.##", 1.0, "1"},
      {"0.##", 1.5, "1.5"},
      {"#.##", 0.5, ".5"},
      {"000", 5, "005"},
      {"000", 12345, "12345"},
      {"#0.00", 4, "4.00"},
      {"00.000", 3.14159, "03.142"},
      {"0.00", 0, "0.00"},
      {"R$ #,##0.00", 1234.5, "R$ 1,234.50"},
      {"0.00 'un'", 2, "2.00 un"},
      {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
      {"0.00;-0.00;\"zero\"", 0, "zero"},
      {"0.00;-0.00;\"zero\"", 0.001, "zero"},
      {"0.00", 123456789012.345, "123456789012.35"},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(FormatFloat(c.mask, c.value), c.expected) << c.mask << " " << c.value;
  }
}

// Separators come only from the arguments; a 0 thousands separator drops grouping even with ',' in
// the mask.
TEST(FormatFloatTest, SeparatorsAreTheCallersNeverTheLocales) {
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, ',', '.'), "1.234.567,89");
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, ',', 0), "1234,50");
  EXPECT_EQ(RealParaTexto(12.5, ','), "12,5");
  EXPECT_EQ(RealParaTexto(4.0, '.', "#0.00"), "4.00");
  EXPECT_EQ(RealParaTexto(1234.5, ',', "#,##0.00"), "1.234,50");
}

TEST(FormatFloatTest, HugeAndNonFiniteValuesDoNotBreak) {
  // "0" sets only a minimum, so all 21 integer digits of 1e20 are written.
  EXPECT_EQ(FormatFloat("0", 1e20), "100000000000000000000");
  // 1e300 gives 301 integer digits plus ".00".
  EXPECT_EQ(FormatFloat("0.00", 1e300).size(), 301u + 3u);
  EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FormatFloat("0.00", -std::numeric_limits<double>::infinity()), "-INF");
  // The smallest subnormal rounds to zero at two places.
  EXPECT_EQ(FormatFloat("0.00", 5e-324), "0.00");
  EXPECT_EQ(FormatFloat("\"unterminated", 1),
            "unterminated1");  // no placeholder: digits at the end
}

TEST(RealParaTextoTest, WithoutMaskGivesTheGeneralForm) {
  // Rows near 0.00001 and at 15 integer digits test both switch points to exponent form; 1/3 shows
  // the 15-digit cut.
  const MaskCase cases[] = {
      {"", 0, "0"},
      {"", 0.1 + 0.2, "0.3"},
      {"", 1.0 / 3, "0.333333333333333"},
      {"", -12.5, "-12.5"},
      {"", 100, "100"},
      {"", 0.00001, "0.00001"},
      {"", 0.0000012, "1.2E-6"},
      {"", 123456789012345.0, "123456789012345"},
      {"", 1234567890123456.0, "1.23456789012346E15"},
      {"", 1e20, "1E20"},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(RealParaTexto(c.value), c.expected) << c.value;
  }
}

TEST(MascaraDeDecimaisTest, BuildsTheMask) {
  EXPECT_EQ(MascaraDeDecimais(0), "0");
  EXPECT_EQ(MascaraDeDecimais(2), "0.00");
  EXPECT_EQ(MascaraDeDecimais(4, true), "#,##0.0000");
  // Ten decimals show zeros padded beyond the digits the value has.
  EXPECT_EQ(RealParaTexto(3.14159, '.', MascaraDeDecimais(10)), "3.1415900000");
}

TEST(TextoParaRealTest, ReadsBothSeparatorsAndDropsThousands) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"1234.56", 1234.56},
      {"1234,56", 1234.56},
      {"1.234,56", 1234.56},
      {"1,234.56", 1234.56},
      {"1.234.567,8", 1234567.8},
      {" -1,5 ", -1.5},
      {"+2", 2},
      {"4.00", 4},
      {"1E3", 1000},
      {".5", 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(TextoParaReal(c.text), c.expected) << c.text;
    EXPECT_DOUBLE_EQ(TextoParaRealComPadrao(c.text, -1), c.expected) << c.text;
  }
  // Each bad text must both throw and yield the default, so the two readers agree.
  for (const char* bad : {"", "   ", "abc", "1,2a", "--1", "1-", "inf", "nan", "0x10", ".", "e5"}) {
    EXPECT_EQ(TextoParaRealComPadrao(bad, -7), -7) << bad;
    EXPECT_THROW(TextoParaReal(bad), EVEVuException) << bad;
  }
  // A hundred thousand nines overflow a double and count as unreadable.
  EXPECT_EQ(TextoParaRealComPadrao(std::string(100000, '9'), -7), -7);  // out of range
}

TEST(DigitosParaRealTest, ImpliedDecimals) {
  EXPECT_DOUBLE_EQ(DigitosParaReal("12345", 2), 123.45);
  EXPECT_DOUBLE_EQ(DigitosParaReal("5", 3), 0.005);
  EXPECT_DOUBLE_EQ(DigitosParaReal("100", 0), 100);
  EXPECT_DOUBLE_EQ(DigitosParaReal("-150", 2), -1.5);
  // A point among the digits makes the input non-digit, which gives 0.
  EXPECT_EQ(DigitosParaReal("1.5", 2), 0);
  EXPECT_EQ(DigitosParaReal("", 2), 0);
}

TEST(ArredondarABNTTest, RoundsLikeTheMasks) {
  EXPECT_DOUBLE_EQ(ArredondarABNT(2.675, 2), 2.68);
  EXPECT_DOUBLE_EQ(ArredondarABNT(1.005, 2), 1.01);
  EXPECT_DOUBLE_EQ(ArredondarABNT(-0.125, 2), -0.13);
  EXPECT_DOUBLE_EQ(ArredondarABNT(123.4, 0), 123);
  // NaN passes through unchanged.
  EXPECT_TRUE(std::isnan(ArredondarABNT(std::nan(""), 2)));
}

// Raw() holds the amount times 10000: 2.675 gives 26750, 1.00005 rounds half away to 10001, NaN
// gives 0, and ±1e30 saturates at the int64 limits.
TEST(CurrencyTest, ScaledByTenThousandRoundingHalfAwayFromZero) {
  EXPECT_EQ(Currency(2.675).Raw(), 26750);
  EXPECT_EQ(Currency(1.00005).Raw(), 10001);
  EXPECT_EQ(Currency(-1.00005).Raw(), -10001);
  EXPECT_EQ(Currency(0.1 + 0.2).Raw(), 3000);
  EXPECT_EQ(Currency(7).Raw(), 70000);
  EXPECT_EQ((Currency(1.1) + Currency(2.2)).Raw(), 33000);
  // 10 times 0.3333 is 3.333, raw 33330.
  EXPECT_EQ((Currency(10) * 0.3333).Raw(), 33330);
  EXPECT_DOUBLE_EQ(Currency(12.34).ToDouble(), 12.34);
  EXPECT_LT(Currency(1), Currency(1.0001));
  EXPECT_EQ(Currency(std::numeric_limits<double>::quiet_NaN()).Raw(), 0);
  EXPECT_EQ(Currency(1e30).Raw(), INT64_MAX);
  EXPECT_EQ(Currency(-1e30).Raw(), INT64_MIN);
}

// A result the type cannot hold is refused with both operands, never
// wrapped round into another amount; up to the last unit it is exact.
TEST(CurrencyTest, ResultsBeyondTheRangeAreRefused) {
  // The extremes of the raw range, and one raw unit, 0.0001.
  const Currency maior = Currency::FromRaw(INT64_MAX), menor = Currency::FromRaw(INT64_MIN);
  const Currency unidade = Currency::FromRaw(1);
  // Each row names the operation and runs it through a capture-free lambda held as a function
  // pointer.
  const struct {
    const char* nome;
    Currency (*operacao)(Currency, Currency);
    Currency a, b;
    const char* erro;  // "" when it fits
  } casos[] = {
      {"+", [](Currency a, Currency b) { return a + b; }, maior, unidade,
       "922337203685477.5807 + 0.0001"},
      {"+", [](Currency a, Currency b) { return a + b; }, menor, -unidade,
       "-922337203685477.5808 + -0.0001"},
      {"+", [](Currency a, Currency b) { return a + b; }, maior - unidade, unidade, ""},
      {"+=", [](Currency a, Currency b) { return a += b; }, Currency(500000000000000.0),
       Currency(500000000000000.0), "500000000000000.0000 + 500000000000000.0000"},
      {"-", [](Currency a, Currency b) { return a - b; }, menor, unidade,
       "-922337203685477.5808 - 0.0001"},
      {"-", [](Currency a, Currency b) { return a - b; }, Currency(0), menor,
       "0.0000 - -922337203685477.5808"},
      {"-", [](Currency a, Currency b) { return a - b; }, -unidade, maior, ""},
      {"-=", [](Currency a, Currency b) { return a -= b; }, maior, -unidade,
       "922337203685477.5807 - -0.0001"},
      {"unary -", [](Currency a, Currency) { return -a; }, menor, {},
       "0.0000 - -922337203685477.5808"},
      {"unary -", [](Currency a, Currency) { return -a; }, maior, {}, ""},
      {"*", [](Currency a, Currency) { return a * 1e6; }, Currency(1000000000.5), {},
       "1000000000.5000 * 1000000"},
      {"*", [](Currency a, Currency) { return a * std::nan(""); }, Currency(1), {},
       "1.0000 * nan"},
      {"*", [](Currency a, Currency) { return a * -2.0; }, Currency(-400000000000000.0), {}, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome + std::string(" ") + c.erro);
    // An empty error text means the result must fit.
    if (*c.erro == '\0') {
      EXPECT_NO_THROW(c.operacao(c.a, c.b));
      continue;
    }
    try {
      c.operacao(c.a, c.b);
      // Reached only when the operation did not throw, which fails the row.
      ADD_FAILURE();
    } catch (const EValorForaDoIntervalo& e) {
      // The message is a fixed prefix and the operation written with both operands at four
      // decimals; unary minus of the minimum is written as 0 minus it.
      EXPECT_EQ(std::string(e.what()), std::string("Valor fora do intervalo aceito: ") + c.erro);
    }
  }
  // What is refused is an error of the component family.
  Currency soma = maior;
  // The refusal must also be catchable as EVEVuException.
  EXPECT_THROW(soma += unidade, EVEVuException);
  EXPECT_EQ(soma, maior);  // left as it was
  // TextoCurrency writes four decimals and keeps the sign for amounts under one unit.
  EXPECT_EQ(TextoCurrency(Currency(-12.34)), "-12.3400");
  EXPECT_EQ(TextoCurrency(Currency::FromRaw(-5)), "-0.0005");
}

}  // namespace
}  // namespace nfe
