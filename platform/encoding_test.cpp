/*
 * Checks base64 against fixed encodings of growing prefixes, along with its lenient decoding and
 * strict validation. It also checks hex conversion both ways, two fixed digest values, and how
 * bytes that are not valid UTF-8 are read as Windows-1252.
 */
#include "platform/encoding.h"

#include <gtest/gtest.h>

namespace nfe {
namespace {

TEST(Base64Test, EncodesAndDecodes) {
  const struct {
    const char* bytes;
    const char* text;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}};
  // Prefixes of one to six bytes cover both padding lengths and the case with no padding.
  for (const auto& c : cases) {
    EXPECT_EQ(CodificarBase64(c.bytes), c.text);
    EXPECT_EQ(DecodificarBase64(c.text), c.bytes);
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // All 256 byte values survive a round trip, including those above 127.
  EXPECT_EQ(DecodificarBase64(CodificarBase64(all)), all);
  EXPECT_EQ(CodificarBase64(std::string(1000, 'x')).find('\n'), std::string::npos);
}

TEST(Base64Test, MalformedTextNeverFails) {
  EXPECT_EQ(DecodificarBase64("Zm9v\r\nYmFy"), "foobar");  // line breaks ignored
  EXPECT_EQ(DecodificarBase64("Zm9vYg"), "foob");          // missing padding
  EXPECT_EQ(DecodificarBase64("Zm9v!Ym*Fy"), "foobar");    // garbage skipped
  EXPECT_EQ(DecodificarBase64("Zg==Zm9v"), "f");           // padding ends the data
  EXPECT_EQ(DecodificarBase64("Z"), "");
  EXPECT_EQ(DecodificarBase64("===="), "");
  EXPECT_TRUE(EhBase64("Zm9vYg=="));
  EXPECT_TRUE(EhBase64("Zm9v"));
  // Each rejected text breaks one rule: it is empty, its length is not a multiple of four, it has
  // three "=", it has a blank, it has line breaks, or it has "=" before the end.
  for (const char* bad : {"", "Zm9", "Zm9vY===", "Zm 9", "Zm9v\r\n", "Z=9v"}) {
    EXPECT_FALSE(EhBase64(bad)) << bad;
  }
}

TEST(HexTest, BytesAndDigests) {
  EXPECT_EQ(BytesParaHex(std::string("\x00\xAB\xff", 3)), "00ABFF");
  std::string bytes = "x";
  EXPECT_TRUE(HexParaBytesValido("00abFF", bytes));
  EXPECT_EQ(bytes, std::string("\x00\xAB\xFF", 3));
  EXPECT_FALSE(HexParaBytesValido("abc", bytes));
  // The failed decode leaves the output empty, although it held the bytes of the earlier
  // successful decode.
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(HexParaBytesValido("zz", bytes));
  EXPECT_EQ(HexParaBytes("4G"), "");
  EXPECT_EQ(BytesParaHex(ResumoSHA1("abc")), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(BytesParaHex(ResumoSHA256("")),
            "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
}

TEST(Utf8BytesTest, InvalidSequencesReadAsWindows1252) {
  EXPECT_EQ(BytesUTF8DoTexto("ação"), "ação");
  EXPECT_EQ(TextoDeBytesUTF8("ação"), "ação");
  // \xE7, \xE3 and \x80 do not form valid UTF-8 here, so each one is read as its Windows-1252
  // character.
  EXPECT_EQ(TextoDeBytesUTF8("a\xE7\xE3o \x80"), "ação €");
  EXPECT_EQ(TextoDeBytesUTF8("\xE2\x82"), "â‚");  // truncated sequence
}

}  // namespace
}  // namespace nfe
