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
       "<protNFe versao=\"4.00\" xmlns=\"" + ns +
           "\"><nProt>1</nProt>"
           "<Signature "
           "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>s</SignatureValue>"
           "</Signature><a x:b=\"1&#9;2\" xmlns=\"urn:o\" xmlns:x=\"urn:o\"></a></protNFe>"},
      // One declaration for a prefix however many attributes use it; text
      // and namespaces escaped once; a CR kept as a reference.
      {"<r xmlns=\"" + ns +
           "\" xmlns:x=\"urn:a&amp;b\" x:a=\"1\" x:b=\"2\"><s x:c=\"3\">a&#13;b&amp;lt;"
           "</s><t xmlns=\"urn:c&#38;d\"/></r>",
       "<r x:a=\"1\" x:b=\"2\" xmlns=\"" + ns + "\" xmlns:x=\"urn:a&amp;b\"><s x:c=\"3\">a&#13;b&amp;lt;</s>"
       "<t xmlns=\"urn:c&amp;d\"></t></r>"},
      // In a document of the NF-e namespace, an element without one stays
      // without.
      {"<r xmlns=\"" + ns + "\"><a xmlns=\"\"><b/></a></r>",
       "<r xmlns=\"" + ns + "\"><a xmlns=\"\"><b></b></a></r>"},
  };
  for (const auto& c : casos) {
    TLeitorXml leitor;
    ASSERT_TRUE(leitor.Carregar(c.lido)) << c.lido;
    const std::string escrito = TLeitorXml::Escrever(leitor.Raiz());
    EXPECT_EQ(escrito, c.escrito);
    // Read back inside a document of the NF-e namespace, and on its own,
    // it is written the same.
    TLeitorXml outra;
    ASSERT_TRUE(outra.Carregar("<w xmlns=\"" + ns + "\">" + escrito + "</w>")) << escrito;
    EXPECT_EQ(TLeitorXml::Escrever(TLeitorXml::Elementos(outra.Raiz()).at(0)), escrito);
    const std::string proprio = TLeitorXml::Escrever(leitor.Raiz(), "");
    ASSERT_TRUE(outra.Carregar(proprio)) << proprio;
    EXPECT_EQ(TLeitorXml::Escrever(outra.Raiz(), ""), proprio);
  }
}

// Inside a document that declares the NF-e namespace an element without
// namespace is not the NF-e's; in one cut out without any declaration every
// element is.
TEST(TLeitorXml, AnElementWithoutNamespaceIsTheNFesOnlyWhereTheDocumentNamesNone) {
  const std::string ns = "http://www.portalfiscal.inf.br/nfe";
  const struct {
    std::string texto;
    std::string digVal;
  } casos[] = {
      {"<infProt xmlns=\"" + ns + "\"><digVal xmlns=\"\">OWN</digVal><digVal>OTHER</digVal>"
       "</infProt>",
       "OTHER"},
      {"<n:infProt xmlns:n=\"" + ns + "\"><digVal>OWN</digVal><n:digVal>OTHER</n:digVal>"
       "</n:infProt>",
       "OTHER"},
      {"<infProt><digVal>OWN</digVal><digVal>OTHER</digVal></infProt>", "OWN"},
  };
  for (const auto& c : casos) {
    TLeitorXml leitor;
    ASSERT_TRUE(leitor.Carregar(c.texto)) << c.texto;
    EXPECT_EQ(TLeitorXml::Texto(leitor.Raiz(), "digVal"), c.digVal) << c.texto;
  }
}

// The parser decodes a field's text; it is never decoded a second time.
TEST(TLeitorXml, AFieldsTextIsDecodedOnce) {
  TLeitorXml leitor;
  ASSERT_TRUE(leitor.Carregar(
      "<r><a>a&amp;lt;b</a><b>&amp;#x41;</b><c><![CDATA[x &amp; <y>]]></c><d>&#x41;&lt;</d></r>"));
  const struct {
    const char* campo;
    const char* valor;
  } casos[] = {{"a", "a&lt;b"}, {"b", "&#x41;"}, {"c", "x &amp; <y>"}, {"d", "A<"}};
  for (const auto& c : casos) {
    EXPECT_EQ(TLeitorXml::Campo(leitor.Raiz(), TpcnTipoCampo::tcStr, c.campo).AsString(), c.valor);
    EXPECT_EQ(TLeitorXml::Campo(leitor.Raiz(), TpcnTipoCampo::tcEsp, c.campo).AsString(), c.valor);
  }
}

}  // namespace
}  // namespace nfe
