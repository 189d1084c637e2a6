/*
 * Tests the fiscal text and code helpers against known good and bad inputs. The state tests check
 * both directions of the letter and code table and count the valid codes from -5 to 199. The text
 * tests pin down entity order, blank collapsing, line-break replacement and the system code page,
 * and the check-digit tests pair valid numbers with numbers one digit off. Tests whose answer
 * depends on the year set the program clock to a date in 2026 through a TRelogioFixo.
 */
#include "model/fiscal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/testing/relogio_fixo.h"

namespace nfe {
namespace {

TEST(CodigosUF, LetrasECodigosDosEstadosVoltamUnsAosOutros) {
  const std::vector<std::pair<std::string, int>> estados{
      {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
      {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
      {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
      {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17}};
  for (const auto& [sigla, codigo] : estados) {
    EXPECT_EQ(SiglaUFDoCodigo(codigo), sigla);
    EXPECT_EQ(CodigoDaSiglaUF(sigla), codigo);
    EXPECT_TRUE(CodigoUFValido(codigo)) << codigo;
    EXPECT_TRUE(SiglaUFValida(sigla)) << sigla;
  }
  int validos = 0;
  // The range covers negative codes and the codes above 53; 27 states plus 90 and 91 give 29.
  for (int codigo = -5; codigo < 200; ++codigo) validos += CodigoUFValido(codigo) ? 1 : 0;
  EXPECT_EQ(validos, 29);  // the 27 states, 90 and 91
}

TEST(CodigosUF, CodigosEspeciaisEInvalidos) {
  EXPECT_EQ(SiglaUFDoCodigo(90), "DF");
  EXPECT_EQ(SiglaUFDoCodigo(91), "DF");
  for (int codigo : {0, 10, 92, 99, -35}) {
    EXPECT_EQ(SiglaUFDoCodigo(codigo), "") << codigo;
    EXPECT_FALSE(CodigoUFValido(codigo)) << codigo;
  }
  EXPECT_EQ(CodigoDaSiglaUF("EX"), 0);
  EXPECT_EQ(CodigoDaSiglaUF("sp"), 0);
  EXPECT_EQ(CodigoDaSiglaUF(""), 0);
  // A text holding two letter pairs does not match, so the lookup compares the whole text.
  EXPECT_EQ(CodigoDaSiglaUF("AC.AL"), 0);
  EXPECT_TRUE(SiglaUFValida("EX"));
  EXPECT_TRUE(SiglaUFValida("DF"));
  EXPECT_FALSE(SiglaUFValida("XX"));
  EXPECT_FALSE(SiglaUFValida(""));
  EXPECT_FALSE(SiglaUFValida("sp"));
  EXPECT_FALSE(SiglaUFValida("ex"));
}

TEST(TratarTextoParaXML, EntidadesEspacosEQuebras) {
  const std::string texto = "  Arroz & Feijao  <tipo 1>";
  // Leading blanks are trimmed, the inner double blank collapsed, and &, < and > written as
  // entities.
  EXPECT_EQ(TratarTextoParaXML(true, texto, false, true, ";"), "Arroz &amp; Feijao &lt;tipo 1&gt;");
  EXPECT_EQ(TratarTextoParaXML(false, texto, false, true, ";"),
            "Arroz &amp; Feijao  &lt;tipo 1&gt;");
  // Runs of any length collapse to one blank.
  EXPECT_EQ(TratarTextoParaXML(true, "a     b", false, false, ""), "a b");
  EXPECT_EQ(TratarTextoParaXML(true, "diz \"oi\" d'agua", false, false, ""),
            "diz &quot;oi&quot; d&#39;agua");
  EXPECT_EQ(TratarTextoParaXML(true, "linha 1\r\nlinha 2\rlinha 3\n", false, true, ";"),
            "linha 1;linha 2;linha 3;");  // the break is replaced before trimming
  // With substituirQuebras false the CR LF is kept.
  EXPECT_EQ(TratarTextoParaXML(true, "a\r\nb", false, false, ";"), "a\r\nb");
  EXPECT_EQ(TratarTextoParaXML(true, "", true, true, ";"), "");
}

TEST(TratarTextoParaXML, AcentosEPaginaDeCodigo) {
  EXPECT_EQ(TratarTextoParaXML(true, "Ação Índio", true, true, ";"), "Acao Indio");
  EXPECT_EQ(TratarTextoParaXML(true, "Ação Índio", false, true, ";"), "Ação Índio");
  // A character the system code page lacks is lost to its replacement.
  EXPECT_EQ(TratarTextoParaXML(true, "seta \xE2\x86\x92 fim", false, true, ";"), "seta ? fim");
}

TEST(DecodificarTextoXML, EntidadesNaOrdemDada) {
  // The resulting "&lt;" from the first replacement is decoded again by the next one.
  EXPECT_EQ(DecodificarTextoXML("a &amp;lt; b"), "a < b");
  // A single pass for &amp; leaves "&amp;" from "&amp;amp;".
  EXPECT_EQ(DecodificarTextoXML("&amp;amp;"), "&amp;");
  EXPECT_EQ(DecodificarTextoXML("&lt;x&gt; &quot;y&quot; &#39;z&#39;"), "<x> \"y\" 'z'");
  EXPECT_EQ(DecodificarTextoXML("caf&#xE9; &#xE9;"), "café é");
  EXPECT_EQ(DecodificarTextoXML("&#x80;"), "€");  // read in the system code page
  EXPECT_EQ(DecodificarTextoXML("  <![CDATA[a <b> &amp; c]]>  "), "a <b> &amp; c");
  // Only the first CDATA section is unwrapped; the second stays as written.
  EXPECT_EQ(DecodificarTextoXML("<![CDATA[x]]> e <![CDATA[y]]>"), "x e <![CDATA[y]]>");
}

TEST(DecodificarTextoXML, ReferenciasMalFormadasNaoTravam) {
  // Digits that are not hexadecimal stay as text without the &#x and ; marks.
  EXPECT_EQ(DecodificarTextoXML("&#xZZ;"), "ZZ");
  EXPECT_EQ(DecodificarTextoXML("fim &#x41"), "fim A");
  EXPECT_EQ(DecodificarTextoXML("&#x;x"), "x");
  EXPECT_EQ(DecodificarTextoXML("&#xE;"), "E");
  // The first reference runs to the only ;, its digits "&#x41" are not hexadecimal and stay, and
  // the next pass decodes "&#x41" to A.
  EXPECT_EQ(DecodificarTextoXML("&#x&#x41;"), "A");
  // &#x26; decodes to &, forming "&#x41;", which a later pass decodes to A.
  EXPECT_EQ(DecodificarTextoXML("&#x26;#x41;"), "A");
  EXPECT_EQ(DecodificarTextoXML(""), "");
}

TEST(TextoDataHoraXML, SemMilissegundosNemDeslocamento) {
  // The 500 milliseconds are dropped, not rounded up.
  EXPECT_EQ(TextoDataHoraXML(EncodeDateTime(2019, 3, 5, 7, 8, 9, 500)), "2019-03-05T07:08:09");
  EXPECT_EQ(TextoDataHoraXML(EncodeDateTime(2023, 12, 31, 23, 59, 59, 0)), "2023-12-31T23:59:59");
}

TEST(NumeroComZeros, GuardaOsAlgarismosDaDireita) {
  EXPECT_EQ(NumeroComZeros(5, 3), "005");
  EXPECT_EQ(NumeroComZeros(12345, 3), "345");
  EXPECT_EQ(NumeroComZeros(0, 2), "00");
  EXPECT_EQ(NumeroComZeros(123, 0), "");
  EXPECT_EQ(NumeroComZeros(1, -1), "");
}

TEST(TextoAuxiliar, EscolherVariantPosicaoEListaDeItens) {
  EXPECT_EQ(EscolherVariant(true, std::string("tcDe4"), std::string("tcDe2")), "tcDe4");
  EXPECT_EQ(EscolherVariant(false, 7, 5), 5);

  EXPECT_EQ(PosicaoAPartirDe("ab", "xxabxab", 1), 3);
  // Start 4 is index 3, the first match at index 2 lies before it, so the second match at position
  // 6 is found.
  EXPECT_EQ(PosicaoAPartirDe("ab", "xxabxab", 4), 6);
  // Start 7 is the last character, where only b remains, so nothing is found.
  EXPECT_EQ(PosicaoAPartirDe("ab", "xxabxab", 7), 0);
  EXPECT_EQ(PosicaoAPartirDe("ab", "xxabxab", 99), 0);
  EXPECT_EQ(PosicaoAPartirDe("", "xxabxab", 1), 0);
  EXPECT_EQ(PosicaoAPartirDe("zz", "xxabxab", 1), 0);

  const std::string lista = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
  EXPECT_TRUE(ComecaComItemDaLista("obsCont xCampo=\"a\"", lista));
  EXPECT_TRUE(ComecaComItemDaLista("?xml version=\"1.0\"", lista));
  EXPECT_FALSE(ComecaComItemDaLista("det nItem=\"1\"", lista));
  // No | precedes obsCont inside xobsCont, so the item does not match.
  EXPECT_FALSE(ComecaComItemDaLista("xobsCont", lista));
  // "||" splits into empty items only, and those are skipped.
  EXPECT_FALSE(ComecaComItemDaLista("obsCont", "||"));
  EXPECT_FALSE(ComecaComItemDaLista("", lista));
}

TEST(VerificarCodigoPais, TabelaEDigito) {
  EXPECT_EQ(VerificarCodigoPais(1058), 1);  // Brazil
  EXPECT_EQ(VerificarCodigoPais(9950), 1);  // digit does not hold, table does
  // 0019 gives a sum of 2, remainder 2, and 11 - 2 = 9 equals the last digit.
  EXPECT_EQ(VerificarCodigoPais(19), 0);    // outside the table, digit holds
  // 1059 gives 4 + 0 + 10 = 14, remainder 3, and 11 - 3 = 8 differs from 9.
  EXPECT_EQ(VerificarCodigoPais(1059), -1);
  // 0001 gives remainder 0, which needs a last digit of 0.
  EXPECT_EQ(VerificarCodigoPais(1), -1);
  EXPECT_EQ(VerificarCodigoPais(11058), 1);  // a longer number keeps its last four digits
  EXPECT_EQ(VerificarCodigoPais(-5), -1);
  int naTabela = 0;
  // Counts table hits over every four-digit code, so any change to ListaCodigosPais changes this
  // count.
  for (int codigo = 0; codigo <= 9999; ++codigo) naTabela += VerificarCodigoPais(codigo) == 1;
  EXPECT_EQ(naTabela, 254);
}

TEST(ItemListaServicoValido, TabelaDeItens) {
  for (int item : {101, 108, 201, 1401, 1724, 4001})
    EXPECT_TRUE(ItemListaServicoValido(item)) << item;
  for (int item : {0, 1, 10, 109, 714, 715, 1707, 4002, -101})
    EXPECT_FALSE(ItemListaServicoValido(item)) << item;
  int validos = 0;
  for (int item = 0; item <= 5000; ++item) validos += ItemListaServicoValido(item);
  EXPECT_EQ(validos, 193);
}

TEST(CodigoMunicipioValido, DigitoExcecoesEExterior) {
  EXPECT_TRUE(CodigoMunicipioValido(9999999));
  EXPECT_TRUE(CodigoMunicipioValido(3550308));  // São Paulo
  EXPECT_TRUE(CodigoMunicipioValido(3304557));  // Rio de Janeiro
  EXPECT_TRUE(CodigoMunicipioValido(2201919));  // listed exception
  EXPECT_TRUE(CodigoMunicipioValido(5203962));
  // The six leading digits send it to the exception list, where only 2201919 is listed.
  EXPECT_FALSE(CodigoMunicipioValido(2201910));  // shares six digits with an exception
  EXPECT_FALSE(CodigoMunicipioValido(3500000));  // zeros in digits 3-6
  EXPECT_FALSE(CodigoMunicipioValido(3550307));  // wrong digit
  EXPECT_FALSE(CodigoMunicipioValido(9950308));  // no such state
  // Six and eight digits both fail the length test.
  EXPECT_FALSE(CodigoMunicipioValido(355030));
  EXPECT_FALSE(CodigoMunicipioValido(35503080));
  EXPECT_FALSE(CodigoMunicipioValido(0));
  EXPECT_FALSE(CodigoMunicipioValido(-3550308));
}

TEST(SUFRAMAValida, DigitoSobreOsNoveAlgarismos) {
  // The sum over the first eight digits is 12, remainder 1, so the check digit is 0.
  EXPECT_TRUE(SUFRAMAValida("100000100"));
  EXPECT_TRUE(SUFRAMAValida("10.0000-100"));
  EXPECT_TRUE(SUFRAMAValida("1000001009"));  // digits after the ninth are ignored
  // Same sum of 12, so a ninth digit of 1 fails.
  EXPECT_FALSE(SUFRAMAValida("100000101"));
  EXPECT_FALSE(SUFRAMAValida("10000010"));
  EXPECT_FALSE(SUFRAMAValida(""));
}

TEST(ModeloRefNFValido, ModeloDoisSoA400) {
  EXPECT_TRUE(ModeloRefNFValido(1, 3.10));
  EXPECT_FALSE(ModeloRefNFValido(2, 3.10));
  EXPECT_TRUE(ModeloRefNFValido(2, 4.00));
  EXPECT_TRUE(ModeloRefNFValido(1, 4.00));
  EXPECT_FALSE(ModeloRefNFValido(3, 4.00));
  EXPECT_FALSE(ModeloRefNFValido(0, 4.00));
}

TEST(RegistroExportacaoValido, AnoPeloRelogio) {
  // Today is in 2026, so the window for the first two digits is 25 to 27.
  testing::TRelogioFixo relogio(EncodeDate(2026, 6, 15));
  EXPECT_TRUE(RegistroExportacaoValido(""));
  EXPECT_TRUE(RegistroExportacaoValido("000000000000"));
  EXPECT_TRUE(RegistroExportacaoValido("250000000001"));
  EXPECT_TRUE(RegistroExportacaoValido("260000000999"));
  EXPECT_TRUE(RegistroExportacaoValido("270000000500"));
  EXPECT_FALSE(RegistroExportacaoValido("230000000001"));  // three years back
  EXPECT_FALSE(RegistroExportacaoValido("280000000001"));
  // The last three digits must form a sequence from 1 to 999.
  EXPECT_FALSE(RegistroExportacaoValido("260000000000"));  // sequence 0
  EXPECT_FALSE(RegistroExportacaoValido("26000000001"));
  EXPECT_FALSE(RegistroExportacaoValido("2600000000010"));
  EXPECT_FALSE(RegistroExportacaoValido("26000000000A"));
  // The dot counts as a non-digit here; this check does not strip punctuation.
  EXPECT_FALSE(RegistroExportacaoValido("26.000000001"));
}

TEST(AtoDrawbackValido, AnoPeloRelogioEDigito) {
  testing::TRelogioFixo relogio(EncodeDate(2026, 6, 15));
  EXPECT_TRUE(AtoDrawbackValido("261234560"));
  // The leading 20 is dropped, leaving 261234560.
  EXPECT_TRUE(AtoDrawbackValido("20261234560"));  // 11 digits: the last nine count
  EXPECT_TRUE(AtoDrawbackValido("2612.3456-0"));
  // With the year 26 the drawback window is 24 to 28.
  EXPECT_TRUE(AtoDrawbackValido("240000013"));   // two years back
  EXPECT_TRUE(AtoDrawbackValido("280000014"));   // two years ahead
  EXPECT_FALSE(AtoDrawbackValido("230000010"));  // three years back
  EXPECT_FALSE(AtoDrawbackValido("261234561"));
  EXPECT_FALSE(AtoDrawbackValido("26123456"));
  EXPECT_FALSE(AtoDrawbackValido("2612345600"));
  EXPECT_FALSE(AtoDrawbackValido(""));
}

TEST(NumeroRECOPIValido, DoisDigitosSemVolta) {
  EXPECT_TRUE(NumeroRECOPIValido("20190101123456789087"));
  EXPECT_TRUE(NumeroRECOPIValido("2019.0101.1234567890-87"));
  EXPECT_FALSE(NumeroRECOPIValido("20190101123456789088"));
  // Changing the 19th digit breaks the first check digit even though the 20th is unchanged.
  EXPECT_FALSE(NumeroRECOPIValido("20190101123456789097"));
  EXPECT_FALSE(NumeroRECOPIValido("2019010112345678908"));
  EXPECT_FALSE(NumeroRECOPIValido(""));
}

TEST(CodigoNVEValido, DuasLetrasEQuatroDigitos) {
  EXPECT_TRUE(CodigoNVEValido("AB1234"));
  EXPECT_TRUE(CodigoNVEValido("ab1234"));
  EXPECT_FALSE(CodigoNVEValido("A11234"));
  EXPECT_FALSE(CodigoNVEValido("AB123"));
  EXPECT_FALSE(CodigoNVEValido("AB12345"));
  // Six characters, but the first is a blank, not a letter.
  EXPECT_FALSE(CodigoNVEValido(" AB123"));
  EXPECT_FALSE(CodigoNVEValido("ÁB1234"));
  EXPECT_FALSE(CodigoNVEValido(""));
}

// Each document validator gets a valid number and one differing in its last digit.
TEST(ValidadoresDeDocumento, RespondemPelaMensagemDoValidador) {
  EXPECT_TRUE(CNPJValido("11.222.333/0001-81"));
  EXPECT_FALSE(CNPJValido("11222333000182"));
  EXPECT_TRUE(CPFValido("123.456.789-09"));
  EXPECT_FALSE(CPFValido("12345678901"));
  EXPECT_TRUE(CNPJouCPFValido("12345678909"));
  EXPECT_TRUE(CNPJouCPFValido("11222333000181"));
  EXPECT_FALSE(CNPJouCPFValido(""));
  EXPECT_TRUE(GTINValido("7891000315507"));
  EXPECT_FALSE(GTINValido("7891000315508"));
  EXPECT_TRUE(PrefixoGTINValido("7891000315507"));
  EXPECT_TRUE(IEValidaNaUF("110.042.490.114", "SP"));
  EXPECT_FALSE(IEValidaNaUF("110.042.490.115", "SP"));
}

}  // namespace
}  // namespace nfe
