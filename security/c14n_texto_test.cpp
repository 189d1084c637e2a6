/*
 * Checks CanonizarTextoSimples against the canonical form libxml2 produces through the program's
 * signing helpers. The inputs are a sample invoice file and small documents exercising references,
 * line ends, attribute order, default namespaces, empty elements and CDATA. A second test checks
 * the offsets reported for the root and the target's end tag. A third lists inputs outside the
 * accepted subset, each of which must return false.
 */
#include "security/c14n_texto.h"

#include <gtest/gtest.h>

#include "security/libxml2_context.h"
#include "security/testing/test_certificates.h"
#include "security/xml_sign_libxml2.h"

namespace nfe {
namespace {

// The canonical form libxml2 gives for the first element of that name.
std::string CanonicoDaLibXml2(const std::string& xml, const std::string& elemento) {
  InicializarLibXml2();
  XmlDocPtr doc = LerXmlSeguro(xml);
  // A parse or lookup failure yields a marker string that can never equal a canonical form, so the
  // comparison fails with a readable message.
  if (!doc) return "(não analisado)";
  xmlNode* no = LocalizarElemento(xmlDocGetRootElement(doc.get()), elemento);
  return no ? CanonizarNo(doc.get(), no) : "(sem elemento)";
}

TEST(CanonizarTextoSimplesTest, GivesWhatTheParserGives) {
  struct Caso {
    const char* nome;
    std::string xml;
    const char* elemento;
  };
  const std::string nfce = testing::LerArquivoTeste(std::string(NFE_TEST_DATA_DIR) +
                                                     "/nfce_10_itens.xml");
  const Caso casos[] = {
      {"the 10-item NFC-e", nfce, "infNFe"},
      {"the 10-item NFC-e's root", nfce, "NFe"},
      {"references, quotes, line ends and attribute order",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a xmlns=\"urn:x\">"
       "<b z=\"1\" a='2'  m=\"&lt;&amp;&quot;&#9;x&#10;y&#13;&gt;'\">t&gt;&apos;&quot;\r\nu&#13;"
       "v&#xE9;\xC3\xA9 &#x1F600;</b><c/><d xmlns=\"\"><e/><f xmlns=\"urn:z\"/></d>"
       "<b xmlns=\"urn:y\">w</b></a>\n",
       "a"},
      {"an inner element takes the namespace in scope",
       "<a xmlns=\"urn:x\"><b z=\"1\" a='2'>t</b></a>", "b"},
      {"literal blanks in an attribute", "<a><b v=\"x\ty\r\nz\rw\nv\" /></a>", "b"},
      {"an empty apex", "<a xmlns=\"urn:x\"><b  c = \"1\"/></a>", "b"},
      {"no namespace at all", "<a><b>1 &lt; 2</b></a>", "a"},
      {"character data sections", "<a><b>x<![CDATA[<&>\r\n]]]]>y</b></a>", "a"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TCanonicoDoTexto r;
    // The empty alvo makes the root the target; none of the roots here is an empty element, so
    // this never fails for that reason.
    ASSERT_TRUE(CanonizarTextoSimples(c.xml, c.elemento, "", r));
    EXPECT_EQ(r.canonico, CanonicoDaLibXml2(c.xml, c.elemento));
  }
}

TEST(CanonizarTextoSimplesTest, LocatesTheRootAndTheTargetsEndTag) {
  const std::string xml = "<?xml version=\"1.0\"?>\n <NFe><infNFe Id=\"1\"/></NFe>\n";
  TCanonicoDoTexto r;
  ASSERT_TRUE(CanonizarTextoSimples(xml, "infNFe", "NFe", r));
  // inicioRaiz skips the declaration and the leading blank, and fimRaiz stops before the trailing
  // newline.
  EXPECT_EQ(xml.substr(r.inicioRaiz, r.fimRaiz - r.inicioRaiz), "<NFe><infNFe Id=\"1\"/></NFe>");
  EXPECT_EQ(xml.substr(r.fechamentoAlvo, 6), "</NFe>");
  // With alvo empty, the root is the target, so the same end tag is found.
  ASSERT_TRUE(CanonizarTextoSimples(xml, "infNFe", "", r));
  EXPECT_EQ(xml.substr(r.fechamentoAlvo, 6), "</NFe>");
}

TEST(CanonizarTextoSimplesTest, LeavesEverythingElseToTheParser) {
  const char* casos[] = {
      "<a><!-- nota --><b/></a>",
      "<!DOCTYPE a><a><b/></a>",
      "<a><b><![CDATA[x</b></a>",
      "<a><?pi x?><b/></a>",
      "<a xmlns:p=\"urn:p\"><b/></a>",
      "<a><p:b xmlns:p=\"urn:p\"/></a>",
      "<a xml:lang=\"pt\"><b/></a>",
      "<a><b>&nbsp;</b></a>",
      "<a><b>&#1;</b></a>",
      "<a><b></a></b>",
      "<a><b/></a><c/>",
      "texto<a><b/></a>",
      "<a><b>x]]>y</b></a>",
      "<a><b c=\"1\" c=\"2\"/></a>",
      "<a><b c=\"<\"/></a>",
      "<a><b c=\"1\"d=\"2\"/></a>",
      "<a><b>\xC3</b></a>",
      "<a><b>\x01</b></a>",
      "<a><b>0123456789abcdef\x1F</b></a>",
      "<a><b>0123456789abcdef\xEF\xBF\xBF</b></a>",
      "<a><b></b>",
      "<a><c/></a>",  // no element b
      "<?xml-stylesheet href=\"x\"?><a><b/></a>",
  };
  for (const char* xml : casos) {
    TCanonicoDoTexto r;
    // Every input here uses b as the element to capture and the root as the target, so only the
    // listed construct causes the refusal.
    EXPECT_FALSE(CanonizarTextoSimples(xml, "b", "", r)) << xml;
  }
  TCanonicoDoTexto r;
  // The target b is an empty element, which leaves no inside to hold a signature.
  EXPECT_FALSE(CanonizarTextoSimples("<a><b/></a>", "b", "b", r));  // nowhere to sign
}

}  // namespace
}  // namespace nfe
