/*
 * Pins the behaviour of xml_text.h with GoogleTest: entity encoding and one-pass decoding,
 * conversion of any input bytes to UTF-8, element extraction with prefixes, nesting, self-closing
 * and unbalanced tags, and the declaration helpers. One sample document drives the extraction
 * cases, while malformed and very large inputs check that extraction does not throw and still
 * returns the expected content.
 */
#include "platform/xml_text.h"

#include <gtest/gtest.h>

namespace nfe {
namespace {

TEST(ConverterEntidadesXmlTest, EncodesTheFiveCharacters) {
  // Encoding escapes all five characters, the apostrophe as a numeric reference.
  EXPECT_EQ(ConverterEntidadesXml("a & b < c > \"d\" 'e'", false),
            "a &amp; b &lt; c &gt; &quot;d&quot; &#39;e&#39;");
  EXPECT_EQ(ConverterEntidadesXml("", false), "");
  // Element text keeps its quotes; attribute values escape the double one.
  EXPECT_EQ(EscaparMarcacao("a & b < c > \"d\" 'e'"), "a &amp; b &lt; c &gt; \"d\" 'e'");
  EXPECT_EQ(EscaparMarcacao("\"d\" 'e'", true), "&quot;d&quot; 'e'");
}

TEST(ConverterEntidadesXmlTest, DecodesNamedAndNumericEntitiesOnce) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"&amp;&lt;&gt;&quot;&apos;&#39;", "&<>\"''"},
      {"&amp;lt;", "&lt;"},  // decoded once
      {"&aacute;&Aacute;&atilde;&ccedil;&Ccedil;&ecirc;&oacute;&otilde;&uacute;&uuml;",
       "áÁãçÇêóõúü"},
      {"&ordm; &ordf; &deg;", "º ª °"},
      {"&#65;&#x41;&#X41;&#233;&#x20AC;&#x1F600;", "AAAé€😀"},
      {"R&D & co;", "R&D & co;"},  // unknown names stay
      {"&#xZZ; &#; &#0; &#xD800; &#x110000;", "&#xZZ; &#; &#0; &#xD800; &#x110000;"},
      {"&amp", "&amp"},  // unterminated
      {"a & b", "a & b"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConverterEntidadesXml(c.text, true), c.expected) << c.text;
}

TEST(ConverterEntidadesXmlTest, ResultIsUtf8WhateverTheInputBytes) {
  // Declared UTF-8, the stray byte is still turned into UTF-8.
  EXPECT_EQ(ConverterEntidadesXml("a\xE7&amp;", true, true), "aç&");
  // Declared otherwise and not valid UTF-8, every byte is read as Windows-1252.
  EXPECT_EQ(ConverterEntidadesXml("a\xE7\x80&amp;", true, false), "aç€&");
  EXPECT_EQ(ConverterEntidadesXml("ação", true, false), "ação");
}

TEST(ConteudoDaTagTest, FindsTheFirstElement) {
  const std::string xml =
      "<?xml version=\"1.0\"?><nfeProc><NFe><infNFe Id=\"NFe1\"><ide><cUF>35</cUF>"
      "<cUFx>9</cUFx></ide><det nItem=\"1\"><det>inner</det></det><empty/>"
      "<ds:Signature xmlns:ds=\"x\"><ds:DigestValue>abc=</ds:DigestValue></ds:Signature>"
      "</infNFe></NFe><open>never closed</nfeProc>";
  EXPECT_EQ(ConteudoDaTag(xml, "cUF"), "35");
  EXPECT_EQ(ConteudoDaTag(xml, "cUF", true), "<cUF>35</cUF>");
  // Content is returned raw, child tags included.
  EXPECT_EQ(ConteudoDaTag(xml, "ide"), "<cUF>35</cUF><cUFx>9</cUFx>");
  EXPECT_EQ(ConteudoDaTag(xml, "det"), "<det>inner</det>");  // nested element of the same name
  // Only the first 21 bytes are checked; the attribute stays in the returned tag.
  EXPECT_EQ(ConteudoDaTag(xml, "infNFe", true).substr(0, 21), "<infNFe Id=\"NFe1\"><id");
  EXPECT_EQ(ConteudoDaTag(xml, "empty", true), "<empty/>");
  EXPECT_EQ(ConteudoDaTag(xml, "empty"), "");
  EXPECT_EQ(ConteudoDaTag(xml, "DigestValue"), "abc=");
  // Without acceptPrefix the name "ds:DigestValue" does not equal "DigestValue".
  EXPECT_EQ(ConteudoDaTag(xml, "DigestValue", false, false), "");
  EXPECT_EQ(ConteudoDaTag(xml, "CUF"), "");
  EXPECT_EQ(ConteudoDaTag(xml, "CUF", false, true, true), "35");
  EXPECT_EQ(ConteudoDaTag(xml, "open"), "");  // unbalanced
  EXPECT_EQ(ConteudoDaTag(xml, "missing"), "");
  EXPECT_EQ(ConteudoDaTag(xml, ""), "");
  // "missing" is absent and "empty" is self-closing, so "cUFx" wins before "cUF" is tried.
  EXPECT_EQ(ConteudoDeTags(xml, {"missing", "empty", "cUFx", "cUF"}), "9");
  EXPECT_EQ(ConteudoDeTags(xml, {}), "");
}

TEST(ConteudoDaTagTest, MalformedInputDoesNotBreak) {
  for (const char* bad : {"", "<", "<a", "<a>", "</a>", "<a><a>x</a>", "<a/", "<<a>>x</a>",
                          "<a>x</a", "<a x=\"1\"", "<a:>x</a:>"}) {
    EXPECT_NO_THROW(ConteudoDaTag(bad, "a")) << bad;
  }
  // The inner element closes but the outer one never does, so depth never reaches 0.
  EXPECT_EQ(ConteudoDaTag("<a><a>x</a>", "a"), "");
  // Each of the 100000 stray "<" gives an empty name and is passed over.
  EXPECT_EQ(ConteudoDaTag(std::string(100000, '<') + "<a>x</a>", "a"), "x");
  // Many same-name children: found without rescanning for every child.
  std::string many = "<a>";
  for (int i = 0; i < 50000; ++i) many += "<a/><a>y</a>";
  // Each pair is 12 bytes, "<a/>" plus "<a>y</a>"; self-closing children add no depth and each
  // nested pair closes, so the outer closer is found.
  EXPECT_EQ(ConteudoDaTag(many + "</a>", "a").size(), 50000u * 12);
  // Without the outer closer the result is "".
  EXPECT_EQ(ConteudoDaTag(many, "a"), "");
}

TEST(XmlDeclarationTest, DeclarationHelpers) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  EXPECT_TRUE(XmlDeclaraUTF8(decl + "<a/>"));
  EXPECT_TRUE(XmlDeclaraUTF8("<?xml version='1.0' ENCODING='utf-8'?><a/>"));
  // The declared encoding is not UTF-8, and the element text's "utf-8" ends past byte 50, so it is
  // not found.
  EXPECT_FALSE(XmlDeclaraUTF8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>utf-8</a>"));
  EXPECT_FALSE(XmlDeclaraUTF8("<a/>"));
  // Only the first 50 characters count.
  EXPECT_FALSE(XmlDeclaraUTF8("<?xml version=\"1.0\"                        encoding=\"UTF-8\"?>"));

  EXPECT_EQ(XmlParaUTF8(decl + "<a/>"), decl + "<a/>");
  // The old declaration is replaced and the body converted from Windows-1252.
  EXPECT_EQ(XmlParaUTF8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE7</a>"),
            decl + "<a>ç</a>");
  // Without a declaration, valid UTF-8 only gets one prefixed.
  EXPECT_EQ(XmlParaUTF8("<a>ç</a>"), decl + "<a>ç</a>");

  EXPECT_EQ(DeclaracaoDoXml(decl + "<a/>"), decl);
  EXPECT_EQ(DeclaracaoDoXml("<a/>"), "");
  // A "<?" with no "?>" after it is no declaration.
  EXPECT_EQ(DeclaracaoDoXml("<?xml "), "");
  EXPECT_EQ(XmlSemDeclaracao(decl + "<a>" + decl + "</a>"), "<a></a>");
  // allOccurrences false removes only the first declaration.
  EXPECT_EQ(XmlSemDeclaracao(decl + "<a>" + decl + "</a>", false), "<a>" + decl + "</a>");
  // An unterminated declaration is left as it is.
  EXPECT_EQ(XmlSemDeclaracao("<?xml no end <a/>"), "<?xml no end <a/>");
  EXPECT_EQ(XmlComDeclaracao("<a/>"), decl + "<a/>");
  EXPECT_EQ(XmlComDeclaracao(decl + "<a/>"), decl + "<a/>");
  // A caller-given declaration replaces the default.
  EXPECT_EQ(XmlComDeclaracao("<a/>", "<?xml version=\"1.0\"?>"), "<?xml version=\"1.0\"?><a/>");
}

}  // namespace
}  // namespace nfe
