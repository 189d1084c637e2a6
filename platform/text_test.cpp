/*
 * Checks the text routines of text.h and the Windows-1252 conversions of code_page.h with
 * GoogleTest expectations. Each test covers one family: the run-time library equivalents, strict
 * integer reading, splitting and joining, UTF-8 validity, the pack routines, and code page round
 * trips. The cases fix edge behaviour a caller may rely on: empty input, positions before the
 * start or past the end, integer overflow, bytes that are not UTF-8, and characters Windows-1252
 * cannot hold.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace nfe {
namespace {

TEST(TextTest, RunTimeLibraryEquivalents) {
  // Every byte at or below the blank goes from both ends, tabs, line breaks and control bytes
  // included, while the inner blank stays.
  EXPECT_EQ(Trim(" \t\r\n a b \x01"), "a b");
  EXPECT_EQ(Trim(""), "");
  // The two-byte letters of "ação" stay as they are; only a, o and x are raised.
  EXPECT_EQ(UpperCase("ação x"), "AçãO X");  // ASCII letters only
  EXPECT_TRUE(SameText("InfNFe", "INFnfe"));
  EXPECT_FALSE(SameText("a", "ab"));
  EXPECT_EQ(StringReplace("aXbxc", "x", "--", true), "a--b--c");
  // An empty search text leaves the text as it is.
  EXPECT_EQ(StringReplace("aaa", "", "b"), "aaa");
  EXPECT_TRUE(StartsText("HTTP", "http://x"));
  EXPECT_TRUE(EndsText(".XML", "nota.xml"));
  EXPECT_EQ(Pos("b", "abcb"), 2u);
  // The offset is 1-based and inclusive: from 3 the "b" at 2 is passed over and the one at 4 is
  // found.
  EXPECT_EQ(Pos("b", "abcb", 3), 4u);
  EXPECT_EQ(Pos("z", "abc"), 0u);
  // An offset past the end gives 0 rather than an error.
  EXPECT_EQ(Pos("a", "abc", 99), 0u);
  EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
  // Start 5 with count 100 is clipped to the end, leaving "ef".
  EXPECT_EQ(Copy("abcdef", 5, 100), "ef");
  // A start of 0 counts from 1, so two characters from "a" give "ab".
  EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
  EXPECT_EQ(Copy("abc", 10, 2), "");
  // A negative count gives an empty text.
  EXPECT_EQ(Copy("abc", 1, -1), "");
}

TEST(TextTest, StrictIntegers) {
  int64_t v = 0;
  EXPECT_TRUE(TryStrToInt(" -42 ", v));
  EXPECT_EQ(v, -42);
  // Both int64 limits are accepted exactly.
  EXPECT_TRUE(TryStrToInt("9223372036854775807", v));
  EXPECT_EQ(v, INT64_MAX);
  EXPECT_TRUE(TryStrToInt("-9223372036854775808", v));
  EXPECT_EQ(v, INT64_MIN);
  // Each is refused: empty, blank only, a lone sign, a decimal point, trailing letters, one past
  // INT64_MAX, a hex prefix, and a blank between sign and digits.
  for (const char* bad : {"", " ", "+", "1.5", "12a", "9223372036854775808", "0x10", "- 1"}) {
    EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
  }
  EXPECT_EQ(StrToIntDef("x", 7), 7);
}

TEST(TextTest, SplittingAndJoining) {
  // Split of an empty text gives one empty item, whereas SplitLines below gives none.
  EXPECT_EQ(Split("", ';'), std::vector<std::string>{""});
  EXPECT_EQ(Split("a;;b", ';'), (std::vector<std::string>{"a", "", "b"}));
  // All three break forms split, and the final CR LF adds no empty line.
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd\r\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(SplitLines("").empty());
  // The default break is CR LF and nothing follows the last line.
  EXPECT_EQ(JoinLines({"a", "b"}), "a\r\nb");
}

TEST(TextTest, Utf8Validity) {
  EXPECT_TRUE(IsValidUtf8("ação €"));
  EXPECT_FALSE(IsValidUtf8("a\xE7\xE3o"));    // Windows-1252 bytes
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));      // truncated
}

TEST(PackRoutinesTest, DigitsAndPadding) {
  // Punctuation of a formatted number is dropped, leaving its 14 digits.
  EXPECT_EQ(SoDigitos("12.345.678/0001-95"), "12345678000195");
  EXPECT_EQ(SoDigitos("sem"), "");
  EXPECT_TRUE(EhSoDigitos("0123"));
  // An empty text is not "only digits".
  EXPECT_FALSE(EhSoDigitos(""));
  EXPECT_FALSE(EhSoDigitos("12 3"));
  EXPECT_TRUE(EhLetra('z'));
  // A byte outside ASCII is no letter.
  EXPECT_FALSE(EhLetra('\xE7'));
  EXPECT_EQ(CompletarAEsquerda("12", 5, '0'), "00012");
  EXPECT_EQ(CompletarAEsquerda("123456", 3, '0'), "123");  // keeps its first characters
  EXPECT_EQ(CompletarAEsquerda("ação", 6), "  ação");      // characters, not bytes
  // Cutting to three characters keeps each two-byte letter whole.
  EXPECT_EQ(CompletarADireita("ação", 3), "açã");
  EXPECT_EQ(CompletarADireita("ab", 4, '*'), "ab**");
  EXPECT_EQ(InteiroComZeros(7, 3), "007");
  // 1000 in width 3 keeps its first three characters, "100".
  EXPECT_EQ(InteiroComZeros(1000, 3), "100");
  // The sign counts towards the width: "-007" is four characters.
  EXPECT_EQ(InteiroComZeros(-7, 4), "-007");
  EXPECT_EQ(InteiroComZeros(0, 0), "");
  EXPECT_EQ(ValorOuPadrao("  ", "x"), "x");
  // A value that is not blank comes back untrimmed.
  EXPECT_EQ(ValorOuPadrao(" a ", "x"), " a ");
}

TEST(PackRoutinesTest, AccentsAndCodePage) {
  EXPECT_EQ(TextoSemAcentos("Ação É ÓTIMA ü Ñ ç"), "Acao E OTIMA u N c");
  // The tab becomes a blank while CR LF stays.
  EXPECT_EQ(TextoSemAcentos("a\tb\r\nc€½"), "a b\r\nc  ");  // outside 8, 10, 13, 32-126: blank
  EXPECT_EQ(TextoSemAcentos("Šž"), "Sz");
  EXPECT_EQ(TextoSemAcentos("中"), "?");      // lost to the code page first
  EXPECT_EQ(TextoSemAcentos("a\xE9"), "ae");  // Windows-1252 byte taken as such
  // Characters Windows-1252 holds survive, the euro sign among them; only the others become "?".
  EXPECT_EQ(TextoNaPaginaAnsi("ação € 中"), "ação € ?");
}

TEST(PackRoutinesTest, LineBreaksMarksAndScrambling) {
  // With the default, each of the three break forms becomes ";".
  EXPECT_EQ(TrocarQuebrasDeLinha("a\r\nb\rc\nd"), "a;b;c;d");
  EXPECT_EQ(TrocarQuebrasDeLinha("a\r\nb", "\n"), "a\nb");
  EXPECT_EQ(TrocarQuebrasDeLinha(" \r\n "), " \r\n ");  // all blank: unchanged
  // Only the first pair of marks is used.
  EXPECT_EQ(TextoEntreMarcas("x[a]y[b]", "[", "]"), "a");
  EXPECT_EQ(TextoEntreMarcas("x[a]y", "[", "]", true), "[a]");
  // Without an end mark after the start mark the result is empty; likewise below without a start
  // mark or with an empty one.
  EXPECT_EQ(TextoEntreMarcas("x[a", "[", "]"), "");
  EXPECT_EQ(TextoEntreMarcas("xa]", "[", "]"), "");
  EXPECT_EQ(TextoEntreMarcas("abc", "", "c"), "");
  const std::string scrambled = EmbaralharComChave("senha", "k1");
  // The key "k1" repeats over the five bytes as k, 1, k, 1, k.
  EXPECT_EQ(scrambled, std::string({'s' ^ 'k', 'e' ^ '1', 'n' ^ 'k', 'h' ^ '1', 'a' ^ 'k'}));
  // Scrambling twice with the same key restores the text.
  EXPECT_EQ(EmbaralharComChave(scrambled, "k1"), "senha");
  // An empty key leaves the text unchanged.
  EXPECT_EQ(EmbaralharComChave("abc", ""), "abc");
  // Both "k" bytes equal their key byte and stay; only "x" changes.
  EXPECT_EQ(EmbaralharComChave("kxk", "k"), std::string({'k', 'x' ^ 'k', 'k'}));  // no NUL
  // Blanks around pieces are kept and the trailing separator gives a final empty item.
  EXPECT_EQ(DividirTextoEmLista(" a | b|", '|'), (std::vector<std::string>{" a ", " b", ""}));
}

TEST(CodePageTest, Windows1252HighBytes) {
  // 0x80-0x9F are Windows-1252 characters, not Latin-1 controls.
  const struct {
    unsigned char byte;
    const char* utf8;
  } cases[] = {{0x80, "€"}, {0x82, "‚"},        {0x83, "ƒ"}, {0x84, "„"}, {0x85, "…"},
               {0x8A, "Š"}, {0x8C, "Œ"},        {0x91, "‘"}, {0x92, "’"}, {0x93, "“"},
               {0x94, "”"}, {0x96, "–"},        {0x97, "—"}, {0x99, "™"}, {0x9C, "œ"},
               {0x9F, "Ÿ"}, {0xA0, "\xC2\xA0"}, {0xE7, "ç"}, {0xFF, "ÿ"}};
  for (const auto& c : cases) {
    // A one-byte text for the Windows-1252 side of each case.
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(AnsiParaUtf8(byte), c.utf8) << int{c.byte};
    EXPECT_EQ(Utf8ParaAnsi(c.utf8), byte) << int{c.byte};
  }
  // Unassigned bytes travel as the C1 control of the same value.
  EXPECT_EQ(Utf8ParaAnsi(AnsiParaUtf8("\x81\x8D\x8F\x90\x9D")), "\x81\x8D\x8F\x90\x9D");
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // All 256 bytes survive a trip to UTF-8 and back.
  EXPECT_EQ(Utf8ParaAnsi(AnsiParaUtf8(all)), all);
  // A character from outside Windows-1252 and a four-byte one each become a single "?".
  EXPECT_EQ(Utf8ParaAnsi("中\xF0\x9F\x98\x80"), "??");
  EXPECT_EQ(Utf8ParaAnsi("a\xE7\xE3o"), "a\xE7\xE3o");  // invalid UTF-8 kept as bytes
  // Valid UTF-8 stays, and each byte that does not form valid UTF-8, even a lead byte at the very
  // end, is taken as a Windows-1252 character.
  EXPECT_EQ(CorrigirUtf8("ç\xE7\xC3"), "ççÃ");
}

}  // namespace
}  // namespace nfe
