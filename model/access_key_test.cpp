/*
 * Unit tests of the access-key routines. They use fixed keys built by MontarChaveAcesso and then
 * reused by the validation and extractor tests, and they check properties of drawn codes over many
 * runs. A change to any field position shows up in several tests at once.
 */
#include "model/access_key.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/date_time.h"

namespace nfe {
namespace {

// Keys whose check digits were worked out by hand (weights 2-9 from the right).
constexpr const char* kChaveNFCe = "35190111222333000181650010000001231123456709";
// State 43, AAMM 1810, model 55, series 002, number 000045678, emission type 1, code 87654321 and
// check digit 3.
constexpr const char* kChaveNFe = "43181011222333000181550020000456781876543213";
// The CPF 12345678909 sits at 10-20 behind three zeros. Series 920 falls in 910-969, which makes
// CNPJCPFDaChave read a CPF.
constexpr const char* kChaveCPF = "35190100012345678909659200000001231123456708";

// The first key splits into state 35, AAMM 1901, CNPJ 11222333000181, model 65, series 001, number
// 000000123, emission type 1, code 12345670 and check digit 9. The CNPJ's punctuation is dropped
// before padding.
TEST(MontarChaveAcesso, CamposNasPosicoesEDigitoCalculado) {
  EXPECT_EQ(MontarChaveAcesso(35, EncodeDate(2019, 1, 10), "11.222.333/0001-81", 1, 123, 1,
                              12345670, 65, -1),
            kChaveNFCe);
  // Only the year and month enter the key, so the time of day changes nothing.
  EXPECT_EQ(MontarChaveAcesso(43, EncodeDateTime(2018, 10, 31, 23, 59, 0, 0), "11222333000181", 2,
                              45678, 1, 87654321, 55, -1),
            kChaveNFe);
  // A CPF issuer is padded with three zeros.
  EXPECT_EQ(MontarChaveAcesso(35, EncodeDate(2019, 1, 10), "123.456.789-09", 920, 123, 1, 12345670,
                              65, -1),
            kChaveCPF);
}

TEST(MontarChaveAcesso, PrefixoCodigoNegativoENumeroLargo) {
  const std::string comPrefixo =
      MontarChaveAcesso(35, EncodeDate(2019, 1, 10), "11222333000181", 1, 123, 1, 12345678, 65, 4);
  // With prefix 4 the code is written in seven places: 12345678 appears as 1234567 after the 4,
  // and the check digit becomes 1.
  EXPECT_EQ(comPrefixo, "35190111222333000181650010000001231412345671");

  const std::string semCodigo =
      MontarChaveAcesso(35, EncodeDate(2019, 1, 10), "11222333000181", 1, 123, 1, -7, 65, -1);
  // -7 is at or below -2, so the code field is all zeros and the key still validates.
  EXPECT_EQ(semCodigo.substr(35, 8), "00000000");
  EXPECT_TRUE(ChaveDeAcessoValida(semCodigo));

  const std::string numeroLargo =
      MontarChaveAcesso(35, EncodeDate(2019, 1, 10), "11222333000181", 1, 1234567890, 1, 5, 65, -1);
  EXPECT_EQ(numeroLargo.size(), 44u);
  // The ten-digit number keeps its first nine digits at 26-34, and the key stays 44 long.
  EXPECT_EQ(numeroLargo.substr(25, 9), "123456789");
  EXPECT_EQ(numeroLargo.substr(35, 8), "00000005");
}

TEST(MontarChaveAcesso, CodigoZeroOuMenosUmSorteiaCodigoPermitido) {
  std::set<int> codigos;
  for (int i = 0; i < 200; ++i) {
    const int numero = 1000 + i;
    const std::string chave = MontarChaveAcesso(35, EncodeDate(2024, 5, 1), "11222333000181", 1,
                                                numero, 1, i % 2 == 0 ? 0 : -1, 65, -1);
    ASSERT_TRUE(ChaveDeAcessoValida(chave)) << chave;
    const int codigo = CodigoNumericoDaChave(chave);
    EXPECT_TRUE(CodigoNumericoPermitido(codigo, numero, 8)) << codigo;
    codigos.insert(codigo);
  }
  // Drawn, not fixed: 200 draws out of 10^8 values do not repeat in practice.
  EXPECT_GT(codigos.size(), 190u);
}

TEST(SortearCodigoNumerico, DentroDoLimiteEDiferenteDoNumero) {
  for (int i = 0; i < 500; ++i) {
    const int codigo7 = SortearCodigoNumerico(1234, 7);
    EXPECT_GE(codigo7, 0);
    // Seven nines make the limit 9999999, so the largest possible code is 9999998.
    EXPECT_LT(codigo7, 9999999);
    EXPECT_TRUE(CodigoNumericoPermitido(codigo7, 1234, 7));
  }
  // With one digit only 0-8 can come out and the number itself never does.
  for (int i = 0; i < 200; ++i) {
    const int codigo = SortearCodigoNumerico(3, 1);
    EXPECT_GE(codigo, 0);
    EXPECT_LT(codigo, 9);
    EXPECT_NE(codigo, 3);
  }
}

TEST(CodigoNumericoPermitido, ValoresProibidos) {
  EXPECT_FALSE(CodigoNumericoPermitido(1234567, 1, 8));  // run 0 1 2 3 4 5 6 7
  EXPECT_FALSE(CodigoNumericoPermitido(12345678, 12345678, 8));
  EXPECT_TRUE(CodigoNumericoPermitido(12345679, 1, 8));
  EXPECT_FALSE(CodigoNumericoPermitido(0, 1, 8));
  EXPECT_FALSE(CodigoNumericoPermitido(77777777, 1, 8));
  EXPECT_FALSE(CodigoNumericoPermitido(90123456, 1, 8));
  // Matching the document number is forbidden for any value, even one outside the tables.
  EXPECT_FALSE(CodigoNumericoPermitido(123, 123, 8));
  EXPECT_FALSE(CodigoNumericoPermitido(123456, 1, 7));
  EXPECT_FALSE(CodigoNumericoPermitido(9012345, 1, 7));
  EXPECT_FALSE(CodigoNumericoPermitido(5555555, 1, 7));
  EXPECT_TRUE(CodigoNumericoPermitido(123456, 1, 8));    // forbidden only in 7 digits
  EXPECT_TRUE(CodigoNumericoPermitido(12345678, 1, 7));  // forbidden only in 8 digits
}

TEST(DigitoVerificadorModulo11, PesosEVolta) {
  // This is the body of kChaveNFCe, so the result is its last digit.
  EXPECT_EQ(DigitoVerificadorModulo11("3519011122233300018165001000000123112345670", 2, 9), "9");
  EXPECT_EQ(DigitoVerificadorModulo11("12345", 9, 2), "6");  // descending weights
  EXPECT_EQ(DigitoVerificadorModulo11("1111", 2, 3), "1");   // weights 2 3 2 3
  EXPECT_EQ(DigitoVerificadorModulo11("1a1", 2, 9), "5");    // a letter weighs nothing
  // Weights 1 through 18 from the right cover all 18 characters without wrapping.
  EXPECT_EQ(DigitoVerificadorModulo11("201901011234567890", 1, 18), "8");
  // Empty text sums to 0, and a remainder of 0 gives the digit 0.
  EXPECT_EQ(DigitoVerificadorModulo11("", 2, 9), "0");
}

TEST(CalcularDigitoChave, SoComQuarentaETresDigitos) {
  int digito = -1;
  EXPECT_TRUE(CalcularDigitoChave("3519011122233300018165001000000123112345670", digito));
  EXPECT_EQ(digito, 9);
  digito = -1;
  EXPECT_FALSE(CalcularDigitoChave(kChaveNFCe, digito));  // 44 digits
  // 44 digits return false but still compute the digit from the first 43.
  EXPECT_EQ(digito, 9);
  EXPECT_FALSE(CalcularDigitoChave("351901112223330001816500100000012311234567", digito));
  // 42 digits stop early and leave digito at 0.
  EXPECT_EQ(digito, 0);
  EXPECT_FALSE(CalcularDigitoChave("", digito));
}

TEST(ChaveDeAcessoValida, ChavesBoas) {
  EXPECT_TRUE(ChaveDeAcessoValida(kChaveNFCe));
  EXPECT_TRUE(ChaveDeAcessoValida(kChaveNFe));
  EXPECT_TRUE(ChaveDeAcessoValida(kChaveCPF));
  // Non-digits are stripped before checking, so an NFe prefix and grouping spaces are accepted.
  EXPECT_TRUE(ChaveDeAcessoValida(std::string("NFe") + kChaveNFCe));
  EXPECT_TRUE(ChaveDeAcessoValida("3519 0111 2223 3300 0181 6500 1000 0001 2311 2345 6709"));
}

TEST(ChaveDeAcessoValida, ChavesRuins) {
  const std::string boa = kChaveNFCe;
  const char* ruins[] = {
      "",
      "3519011122233300018165001000000123112345670",    // 43 digits
      "351901112223330001816500100000012311234567090",  // 45 digits
      "3519011122233300018165001000000123112345670X",   // a letter in place of the digit
      "00190111222333000181650010000001231123456703",   // state 00
      "99190111222333000181650010000001231123456706",   // state 99
      "35190011222333000181650010000001231123456705",   // month 00
      "35191311222333000181650010000001231123456709",   // month 13
      "35190111222333000182650010000001231123456700",   // CNPJ fails its check
      "35190100012345678909650010000001231123456702",   // CPF series read as CNPJ
      "NFe",
  };
  for (const char* chave : ruins) EXPECT_FALSE(ChaveDeAcessoValida(chave)) << chave;
  // Every last digit other than the right one must fail the check-digit test.
  for (char d = '0'; d <= '9'; ++d) {
    if (d == boa.back()) continue;
    EXPECT_FALSE(ChaveDeAcessoValida(boa.substr(0, 43) + d)) << d;
  }
}

TEST(AnoMesValido, SoOMesConta) {
  // The year is not checked, not even 00.
  EXPECT_TRUE(AnoMesValido("0001"));
  EXPECT_TRUE(AnoMesValido("2412"));
  EXPECT_FALSE(AnoMesValido("2413"));
  EXPECT_FALSE(AnoMesValido("2400"));
  EXPECT_FALSE(AnoMesValido("241"));
  EXPECT_FALSE(AnoMesValido("24012"));
  EXPECT_FALSE(AnoMesValido("24 1"));
  EXPECT_FALSE(AnoMesValido(" 241"));
  EXPECT_FALSE(AnoMesValido("24-1"));
  EXPECT_FALSE(AnoMesValido(""));
}

TEST(ExtratoresDaChave, ModelosDeNFe) {
  EXPECT_EQ(ModeloDaChave(kChaveNFCe), "65");
  EXPECT_EQ(CodigoUFDaChave(kChaveNFCe), 35);
  EXPECT_EQ(SerieDaChave(kChaveNFCe), 1);
  EXPECT_EQ(CodigoNumericoDaChave(kChaveNFCe), 12345670);
  EXPECT_EQ(TipoEmissaoDaChave(kChaveNFCe), 1);
  EXPECT_EQ(DigitoDaChave(kChaveNFCe), 9);
  EXPECT_EQ(CNPJCPFDaChave(kChaveNFCe), "11222333000181");

  EXPECT_EQ(ModeloDaChave(kChaveNFe), "55");
  EXPECT_EQ(CodigoUFDaChave(kChaveNFe), 43);
  EXPECT_EQ(SerieDaChave(kChaveNFe), 2);
  EXPECT_EQ(CodigoNumericoDaChave(kChaveNFe), 87654321);
  EXPECT_EQ(DigitoDaChave(kChaveNFe), 3);

  EXPECT_EQ(SerieDaChave(kChaveCPF), 920);
  EXPECT_EQ(CNPJCPFDaChave(kChaveCPF), "12345678909");
}

TEST(ExtratoresDaChave, OutrosModelos) {
  // Model 59: series in 23-31, code in 38-43, no emission type.
  const std::string cfe = "35190111222333000181591234567890123453456781";
  // The nine digits at 23-31 form the model-59 series, and the six at 38-43 form its code.
  EXPECT_EQ(SerieDaChave(cfe), 123456789);
  EXPECT_EQ(CodigoNumericoDaChave(cfe), 345678);
  EXPECT_EQ(TipoEmissaoDaChave(cfe), 0);
  EXPECT_EQ(CNPJCPFDaChave(cfe), "11222333000181");
  // Model 66: code in 37-43.
  EXPECT_EQ(CodigoNumericoDaChave("35190111222333000181660010000001231912345670"), 1234567);
  // Model 57 in emission type 3 and model 58 with series 920-969: CPF.
  EXPECT_EQ(CNPJCPFDaChave("35190100012345678909570010000001233123456700"), "12345678909");
  // Emission type 1 in model 57 returns all 14 digits, pad zeros included.
  EXPECT_EQ(CNPJCPFDaChave("35190100012345678909570010000001231123456700"), "00012345678909");
  EXPECT_EQ(CNPJCPFDaChave("35190100012345678909589200000001231123456700"), "12345678909");
  // Series 910 lies outside 920-969, so model 58 reads a CNPJ.
  EXPECT_EQ(CNPJCPFDaChave("35190100012345678909589100000001231123456700"), "00012345678909");
  // Models 55/65 in emission type 3: character 30 chooses.
  EXPECT_EQ(CNPJCPFDaChave("35190100012345678909550010000200123123456700"), "12345678909");
  EXPECT_EQ(CNPJCPFDaChave("35190100012345678909550010000100123123456700"), "00012345678909");
}

TEST(ExtratoresDaChave, TextoMalFormadoNaoQuebra) {
  for (const char* chave : {"", "NFe", "abc", "35", "35AB"}) {
    EXPECT_NO_THROW({
      ModeloDaChave(chave);
      CodigoUFDaChave(chave);
      SerieDaChave(chave);
      CodigoNumericoDaChave(chave);
      TipoEmissaoDaChave(chave);
      DigitoDaChave(chave);
      CNPJCPFDaChave(chave);
    }) << chave;
  }
  EXPECT_EQ(CodigoUFDaChave(""), 0);
  EXPECT_EQ(DigitoDaChave(""), 0);
  // A two-character text has nothing at 21-22, so the model is empty and the code falls back to 0.
  EXPECT_EQ(ModeloDaChave("35"), "");
  EXPECT_EQ(CodigoNumericoDaChave("35"), 0);
}

}  // namespace
}  // namespace nfe
