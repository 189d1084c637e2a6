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
      // With a comment inside it is written from the tree, its prefixes and
      // declarations kept: a signature over it still verifies.
      {"<p:protNFe xmlns:p=\"" + ns +
           "\" versao='4.00'><!-- x --><?y?><p:nProt>1</p:nProt>"
           "<Signature "
           "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>s</SignatureValue>"
           "</Signature><x:a xmlns:x=\"urn:o\" x:b=\"1&#9;2\"/><c><![CDATA[<&>]]></c></p:protNFe>",
       "<p:protNFe xmlns:p=\"" + ns +
           "\" versao=\"4.00\"><p:nProt>1</p:nProt>"
           "<Signature "
           "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>s</SignatureValue>"
           "</Signature><x:a xmlns:x=\"urn:o\" x:b=\"1&#9;2\"></x:a><c>&lt;&amp;&gt;</c>"
           "</p:protNFe>"},
      // The bytes as they are: declarations where and as written (after
      // the attributes too, unused ones included), references untouched.
      {"<r x:a=\"1\"  x:b='2' xmlns=\"" + ns +
           "\" xmlns:x=\"urn:a&amp;b\" xmlns:u=\"urn:u\"><s x:c=\"3\">a&#13;b&amp;lt;"
           "</s ><t xmlns=\"urn:c&#38;d\"/></r>",
       "<r x:a=\"1\"  x:b='2' xmlns=\"" + ns +
           "\" xmlns:x=\"urn:a&amp;b\" xmlns:u=\"urn:u\"><s x:c=\"3\">a&#13;b&amp;lt;"
           "</s ><t xmlns=\"urn:c&#38;d\"/></r>"},
      // In a document of the NF-e namespace, an element without one stays
      // without.
      {"<r xmlns=\"" + ns + "\"><a xmlns=\"\"><b/></a></r>",
       "<r xmlns=\"" + ns + "\"><a xmlns=\"\"><b/></a></r>"},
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

// An element taken out of a reply brings along the declarations of its
// ancestors that it uses, and only those; the default one of its new place
// is not repeated.
TEST(TLeitorXml, AnElementTakenOutOfItsDocumentCarriesTheDeclarationsItUses) {
  const std::string ns = "http://www.portalfiscal.inf.br/nfe";
  const std::string ds = "http://www.w3.org/2000/09/xmldsig#";
  const std::string envelope =
      "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:xsi=\"urn:xsi\">"
      "<env:Body><retInutNFe xmlns=\"" +
      ns + "\" xmlns:ds=\"" + ds +
      "\" versao=\"4.00\"><infInut Id=\"ID1\"><cStat>102</cStat></infInut>"
      "<ds:Signature><ds:SignedInfo/></ds:Signature></retInutNFe>"
      "<x xmlns=\"\"><y/></x><!-- c --><z xmlns=\"" +
      ns + "\"><!-- c --><ds:w xmlns:ds=\"" + ds + "\"/></z></env:Body></env:Envelope>";
  TLeitorXml leitor;
  ASSERT_TRUE(leitor.Carregar(envelope));
  const xmlNode* ret = TLeitorXml::Procurar(leitor.Raiz(), "retInutNFe");
  const xmlNode* assinatura = TLeitorXml::Procurar(leitor.Raiz(), "Signature", ds);
  const xmlNode* y = TLeitorXml::Procurar(leitor.Raiz(), "y", "");
  const xmlNode* z = TLeitorXml::Procurar(leitor.Raiz(), "z");
  const struct {
    const xmlNode* no;
    std::string contexto;
    std::string escrito;
  } casos[] = {
      {ret, "",
       envelope.substr(envelope.find("<retInutNFe"),
                       envelope.find("<x ") - envelope.find("<retInutNFe"))},
      {assinatura, "", "<ds:Signature xmlns:ds=\"" + ds + "\"><ds:SignedInfo/></ds:Signature>"},
      {TLeitorXml::Filho(ret, "infInut"), ns, "<infInut Id=\"ID1\"><cStat>102</cStat></infInut>"},
      {TLeitorXml::Filho(ret, "infInut"), "",
       "<infInut xmlns=\"" + ns + "\" Id=\"ID1\"><cStat>102</cStat></infInut>"},
      {y, ns, "<y xmlns=\"\"/>"},
      {y, "", "<y/>"},
      {z, "", "<z xmlns=\"" + ns + "\"><ds:w xmlns:ds=\"" + ds + "\"></ds:w></z>"},
  };
  for (const auto& c : casos) {
    ASSERT_NE(c.no, nullptr);
    EXPECT_EQ(TLeitorXml::Escrever(c.no, c.contexto), c.escrito);
  }
}

// A reply is read in the encoding it declares and held as UTF-8; blank
// space before its declaration and a UTF-8 signature are no hindrance; the
// size is bounded far above any real reply.
TEST(TLeitorXml, AReplyIsReadWhateverItsEncodingAndHeldAsUTF8) {
  const std::string corpo = "<r xmlns=\"http://www.portalfiscal.inf.br/nfe\"><xMotivo>";
  const struct {
    std::string bytes;
    std::string texto;  // the document held
  } casos[] = {
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + corpo + "Rejei\xE7\xE3o</xMotivo></r>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + corpo + "Rejeição</xMotivo></r>"},
      {"\r\n\r\n<?xml version='1.0' encoding='iso-8859-1' ?>" + corpo + "\xC1</xMotivo></r>",
       "<?xml version='1.0' encoding='UTF-8' ?>" + corpo + "Á</xMotivo></r>"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>" + corpo + "ação</xMotivo></r>",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + corpo + "ação</xMotivo></r>"},
      {"\n " + corpo + "ação</xMotivo></r>", corpo + "ação</xMotivo></r>"},
  };
  for (const auto& c : casos) {
    TLeitorXml leitor;
    std::string erro;
    ASSERT_TRUE(leitor.CarregarResposta(c.bytes, &erro)) << erro << " " << c.bytes;
    EXPECT_EQ(TLeitorXml::TextoDoDocumento(leitor.Raiz()), c.texto);
    EXPECT_EQ(TLeitorXml::Escrever(leitor.Raiz(), ""), c.texto.substr(c.texto.find("<r ")));
    EXPECT_EQ(TLeitorXml::Texto(leitor.Raiz(), "xMotivo"),
              c.texto.substr(c.texto.find("<xMotivo>") + 9,
                             c.texto.find("</xMotivo>") - c.texto.find("<xMotivo>") - 9));
  }

  // A big reply (one text of 12 MB) is read; one over the bound is refused
  // with its size named.
  std::string grande = corpo + std::string(12 * 1024 * 1024, 'A') + "</xMotivo></r>";
  TLeitorXml leitor;
  EXPECT_TRUE(leitor.CarregarResposta(grande));
  EXPECT_EQ(TLeitorXml::Texto(leitor.Raiz(), "xMotivo").size(), 12u * 1024 * 1024);
  grande.assign(kTamanhoMaximoResposta + 1, ' ');
  std::string erro;
  EXPECT_FALSE(leitor.CarregarResposta(grande, &erro));
  EXPECT_NE(erro.find(std::to_string(kTamanhoMaximoResposta + 1) + " bytes"), std::string::npos)
      << erro;
  EXPECT_FALSE(leitor.CarregarResposta("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>", &erro));
  EXPECT_FALSE(erro.empty());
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
