#include "model/leitor_xml.h"

#include <gtest/gtest.h>

#include <string>

namespace nfe {
namespace {

TEST(TLeitorXml, OnlyWellFormedTextWithoutDocumentTypeIsRead) {
  const struct {
    const char* texto;
    bool lido;
  } casos[] = {
      {"<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><cStat>100</cStat>"
       "</retConsSitNFe>",
       true},
      {"<retConsSitNFe><cStat>100</cStat>", false},
      {"<retConsSitNFe><n:cStat>100</n:cStat></retConsSitNFe>", false},  // prefix undeclared
      // An entity could bring a file of this machine into a field.
      {"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r><cStat>&e;</cStat></r>", false},
      {"<!DOCTYPE r [<!ENTITY e \"100\">]><r><cStat>&e;</cStat></r>", false},
      {"", false},
  };
  for (const auto& c : casos) {
    TLeitorXml leitor;
    EXPECT_EQ(leitor.Carregar(c.texto), c.lido) << c.texto;
    EXPECT_EQ(leitor.Raiz() != nullptr, c.lido);
  }
}

TEST(TLeitorXml, FieldsAreFoundByNameAndNamespace) {
  TLeitorXml leitor;
  ASSERT_TRUE(leitor.Carregar(
      "<r xmlns=\"http://www.portalfiscal.inf.br/nfe\" xmlns:d=\"http://www.w3.org/2000/09/"
      "xmldsig#\" xmlns:x=\"urn:outro\"><!--<cStat>999</cStat>--><CSTAT>1</CSTAT>"
      "<x:cStat>2</x:cStat><?cStat 3?><cStat> 1<![CDATA[0]]>0 &amp; </cStat>"
      "<d:DigestValue>abc=</d:DigestValue></r>"));
  const xmlNode* r = leitor.Raiz();
  EXPECT_EQ(TLeitorXml::Texto(r, "cStat"), "100 &");
  EXPECT_EQ(TLeitorXml::Campo(r, TpcnTipoCampo::tcStr, "cStat").AsString(), "100 &");
  EXPECT_EQ(TLeitorXml::Texto(r, "DigestValue"), "");
  EXPECT_EQ(TLeitorXml::Texto(r, "DigestValue", kNamespaceAssinatura), "abc=");
}

TEST(TLeitorXml, AnElementIsWrittenAsReadForADocumentOfTheNFeNamespace) {
  const std::string ns = "http://www.portalfiscal.inf.br/nfe";
  const struct {
    std::string lido;
    std::string escrito;
  } casos[] = {
      // Written plainly, the authority's bytes stay.
      {"<protNFe versao=\"4.00\"><infProt Id=\"ID1\"><xMotivo>A &amp; &lt;b&gt; ação</xMotivo>"
       "</infProt></protNFe>",
       "<protNFe versao=\"4.00\"><infProt Id=\"ID1\"><xMotivo>A &amp; &lt;b&gt; ação</xMotivo>"
       "</infProt></protNFe>"},
      {"<p:protNFe xmlns:p=\"" + ns +
           "\" versao='4.00'><!-- x --><?y?><p:nProt>1</p:nProt>"
           "<Signature "
           "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>s</SignatureValue>"
           "</Signature><x:a xmlns:x=\"urn:o\" x:b=\"1&#9;2\"/></p:protNFe>",
       "<protNFe xmlns=\"" + ns +
           "\" versao=\"4.00\"><nProt>1</nProt>"
           "<Signature "
           "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>s</SignatureValue>"
           "</Signature><a xmlns=\"urn:o\" xmlns:x=\"urn:o\" x:b=\"1&#9;2\"></a></protNFe>"},
  };
  for (const auto& c : casos) {
    TLeitorXml leitor;
    ASSERT_TRUE(leitor.Carregar(c.lido)) << c.lido;
    EXPECT_EQ(TLeitorXml::Escrever(leitor.Raiz()), c.escrito);
  }
}

}  // namespace
}  // namespace nfe
