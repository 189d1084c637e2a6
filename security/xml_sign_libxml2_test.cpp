/*
 * Tests the libxml2 signer through TDFeSSL by signing fixture documents, then checking each result
 * three ways: with the signer's own verifier, with the external xmlsec1 tool against the test CA,
 * and against the published schemas. The fixture gives each test a fresh TDFeSSL loaded with the
 * test A1 certificate, and the Xmlsec helper writes each document to its own file before running
 * xmlsec1. Other tests cover tampering, re-signing, the text-only signing path, entity handling,
 * schema caching and include limits, several threads at once, and the exact failure texts.
 */
#include "security/xml_sign_libxml2.h"

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/exceptions.h"
#include "platform/text.h"
#include "security/dfe_ssl.h"
#include "security/testing/test_certificates.h"

namespace nfe {
namespace {

using testing::CertificadosDeTeste;
using testing::LerArquivoTeste;

// Joined with the element name to form the namespace:element argument that tells xmlsec1 which Id
// attribute the Reference URI points at.
const std::string NsNFe = "http://www.portalfiscal.inf.br/nfe";

// Returns the fixture's contents, read from the folder given by the NFE_TEST_DATA_DIR build
// definition.
std::string Fixture(const std::string& nome) {
  return LerArquivoTeste(std::string(NFE_TEST_DATA_DIR) + "/" + nome);
}
// Returns only a path, not contents, because Validar takes the schema as a file name.
std::string Schema(const std::string& nome) { return std::string(NFE_SCHEMAS_DIR) + "/" + nome; }

// Gives back what() of any std::exception that f throws, so tests can compare exact error texts.
// When nothing is thrown it returns "(nada)", so a missing throw shows up as a mismatch.
// Exceptions not derived from std::exception pass through.
std::string MensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nada)";
}

class XmlSignTest : public ::testing::Test {
 protected:
  // Each test starts from a new TDFeSSL on libWinCrypt with the A1 test certificate's password and
  // PFX file. The digest is left at its default unless a test sets it.
  void SetUp() override {
    ssl.SSLLib(TSSLLib::libWinCrypt);
    ssl.Senha(CertificadosDeTeste().senha);
    ssl.ArquivoPFX(CertificadosDeTeste().a1.pfx);
  }

  // Verified by xmlsec1 against the test CA; answers its exit status.
  static int Xmlsec(const std::string& xml, const std::string& elemento,
                    std::string* saida = nullptr) {
    // The counter gives every call its own file, e.g. assinado_0.xml, then assinado_1.xml, so
    // earlier outputs are not overwritten; being atomic, it also stays consistent if called from
    // several threads.
    static std::atomic<int> n{0};
    const std::string arquivo =
        CertificadosDeTeste().pasta + "/assinado_" + std::to_string(n++) + ".xml";
    testing::GravarArquivoTeste(arquivo, xml);
    // The exit status is 0 only when xmlsec1 resolves the reference by the Id attribute, the
    // digests and signature match, and the certificate chains to the given CA PEM.
    return testing::Executar("xmlsec1 --verify --id-attr:Id " + NsNFe + ":" + elemento +
                                 " --trusted-pem " + CertificadosDeTeste().caPem + " " + arquivo,
                             saida);
  }

  // Settings such as the digest persist on this object between calls within one test.
  TDFeSSL ssl;
};

// One fixture kind: file name, the root passed as docElement, the element whose Id is referenced,
// and its schema file.
struct Documento {
  const char* arquivo;
  const char* docElement;
  const char* infElement;
  const char* schema;
};
const Documento Documentos[] = {
    {"nfce_10_itens.xml", "NFe", "infNFe", "nfe_v4.00.xsd"},
    {"env_evento_cancelamento.xml", "evento", "infEvento", "envEventoCancNFe_v1.00.xsd"},
    {"inut_nfe.xml", "inutNFe", "infInut", "inutNFe_v4.00.xsd"},
};

TEST_F(XmlSignTest, SignedDocumentsVerifyWithOursWithXmlsecAndAgainstTheSchema) {
  for (const auto& d : Documentos) {
    // MD5 is left out here; it maps to SHA-1 (see the algorithm test).
    for (TSSLDgst dgst : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256, TSSLDgst::dgstSHA512}) {
      SCOPED_TRACE(std::string(d.arquivo) + " " + NomeDoDigest(dgst));
      ssl.SSLDgst(dgst);
      const std::string original = Fixture(d.arquivo);
      // Only the document and the two element names are given; the remaining signer arguments take
      // their defaults.
      const std::string assinado = ssl.Assinar(original, d.docElement, d.infElement);
      EXPECT_EQ(assinado.find('\n'), std::string::npos);
      // The fixtures are signed as single-line output with every empty element written as a
      // start/end pair.
      EXPECT_EQ(assinado.find("/>"), std::string::npos);  // explicit end tags
      // The Id is read from the unsigned original, so the Reference must point at the element's
      // existing Id.
      const std::string id = ObterIdReferencia(original, d.docElement, "");
      EXPECT_NE(assinado.find("<Reference URI=\"#" + id + "\">"), std::string::npos);
      EXPECT_NE(assinado.find("<X509Certificate>" + ssl.DadosCertificado().DERBase64() +
                              "</X509Certificate>"),
                std::string::npos);
      // The signature is the last child of the document element.
      EXPECT_NE(assinado.find("</Signature></" + std::string(d.docElement) + ">"),
                std::string::npos);

      std::string saida;
      // xmlsec1's output is captured only so it can be printed when the check fails.
      EXPECT_EQ(Xmlsec(assinado, d.infElement, &saida), 0) << saida;
      std::string msg;
      EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, d.infElement)) << msg;
      // The authority's schemas fix the algorithms to RSA-SHA1 and SHA-1.
      if (dgst == TSSLDgst::dgstSHA1) {
        // Schema validation runs only for SHA-1, since other algorithm identifiers would be
        // rejected by the schema.
        EXPECT_TRUE(ssl.Validar(assinado, Schema(d.schema), msg)) << msg;
      }
    }
  }
}

TEST_F(XmlSignTest, DigestChoiceWritesTheStandardAlgorithmIdentifiers) {
  struct Caso {
    TSSLDgst d;
    const char* assinatura;
    const char* digest;
  };
  // MD5 is not written out as such; it falls back to the RSA-SHA1 and SHA-1 identifiers.
  const Caso casos[] = {
      {TSSLDgst::dgstSHA1, "http://www.w3.org/2000/09/xmldsig#rsa-sha1",
       "http://www.w3.org/2000/09/xmldsig#sha1"},
      {TSSLDgst::dgstMD5, "http://www.w3.org/2000/09/xmldsig#rsa-sha1",
       "http://www.w3.org/2000/09/xmldsig#sha1"},
      {TSSLDgst::dgstSHA256, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256",
       "http://www.w3.org/2001/04/xmlenc#sha256"},
      {TSSLDgst::dgstSHA512, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512",
       "http://www.w3.org/2001/04/xmlenc#sha512"},
  };
  for (const auto& c : casos) {
    const std::string m = MontarModeloAssinatura("NFe1", true, "", c.d);
    EXPECT_NE(m.find(std::string("<SignatureMethod Algorithm=\"") + c.assinatura + "\" />"),
              std::string::npos);
    EXPECT_NE(m.find(std::string("<DigestMethod Algorithm=\"") + c.digest + "\" />"),
              std::string::npos);
  }
  // The extra attribute text is spliced verbatim after the xmlns, including its leading space.
  // DigestValue and SignatureValue are left empty to be filled after digesting, and KeyInfo is
  // empty for this call.
  EXPECT_EQ(
      MontarModeloAssinatura("NFe1", false, " Id=\"S\"", TSSLDgst::dgstSHA1),
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" "
      "Id=\"S\"><SignedInfo><CanonicalizationMethod "
      "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /><SignatureMethod "
      "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" /><Reference "
      "URI=\"#NFe1\"><Transforms><Transform "
      "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" /><Transform "
      "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /></Transforms><DigestMethod "
      "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" "
      "/><DigestValue></DigestValue></Reference></SignedInfo>"
      "<SignatureValue></SignatureValue><KeyInfo></KeyInfo></Signature>");
}

TEST_F(XmlSignTest, TamperingOrAnotherCertificateIsCaught) {
  const std::string assinado = ssl.Assinar(Fixture("nfce_10_itens.xml"), "NFe", "infNFe");
  std::string msg;

  std::string conteudo = assinado;
  // 15 is the length of "<nNF>1234</nNF>"; if the fixture lacked it, find would give npos and
  // replace would throw std::out_of_range.
  conteudo.replace(conteudo.find("<nNF>1234</nNF>"), 15, "<nNF>1235</nNF>");
  EXPECT_FALSE(ssl.VerificarAssinatura(conteudo, msg, "infNFe"));
  // Changing signed content is reported as a digest mismatch naming the referenced element.
  EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado");
  EXPECT_NE(Xmlsec(conteudo, "infNFe"), 0);

  std::string valor = assinado;
  // +20 skips the 16 characters of "<SignatureValue>" plus 4 Base64 characters; toggling between A
  // and B always changes the value.
  size_t p = valor.find("<SignatureValue>") + 20;
  valor[p] = valor[p] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(ssl.VerificarAssinatura(valor, msg, "infNFe"));
  // The digest still matches, so only the RSA check fails, and that failure leaves the message
  // empty.
  EXPECT_EQ(msg, "");
  EXPECT_NE(Xmlsec(valor, "infNFe"), 0);

  // Signed by a certificate the CA did not issue: our check (no trust
  // store) accepts the math, xmlsec1 refuses the certificate.
  TDFeSSL outro;
  outro.SSLLib(TSSLLib::libWinCrypt);
  outro.Senha(CertificadosDeTeste().senha);
  outro.ArquivoPFX(CertificadosDeTeste().outro.pfx);
  // Signing with the other certificate still succeeds locally; only xmlsec1, with its trusted CA,
  // can tell the difference.
  const std::string deOutro = outro.Assinar(Fixture("nfce_10_itens.xml"), "NFe", "infNFe");
  EXPECT_NE(Xmlsec(deOutro, "infNFe"), 0);
  // Swapping in another certificate breaks the signature.
  std::string trocado = assinado;
  // +17 is the length of "<X509Certificate>", so [a, b) is exactly the Base64 body.
  size_t a = trocado.find("<X509Certificate>") + 17, b = trocado.find("</X509Certificate>");
  trocado.replace(a, b - a, outro.DadosCertificado().DERBase64());
  // Verification uses the key of the embedded certificate, so a different certificate no longer
  // matches SignatureValue.
  EXPECT_FALSE(ssl.VerificarAssinatura(trocado, msg, "infNFe"));
}

TEST_F(XmlSignTest, ResigningReplacesTheEarlierSignatureAndKeepsTheDeclaration) {
  const std::string original = Fixture("nfce_10_itens.xml");
  const std::string uma = ssl.Assinar(original, "NFe", "infNFe");
  const std::string duas = ssl.Assinar(uma, "NFe", "infNFe");
  // The first and last occurrences coincide, so re-signing replaced the earlier signature instead
  // of adding a second one.
  EXPECT_EQ(duas.find("<Signature xmlns"), duas.rfind("<Signature xmlns"));
  // rfind(prefix, 0) == 0 works as a starts-with test.
  EXPECT_EQ(duas.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe", 0), 0u);
  EXPECT_EQ(Xmlsec(duas, "infNFe"), 0);

  // No declaration in, none out.
  const std::string semDecl = original.substr(original.find("?>") + 2);
  const std::string assinado = ssl.Assinar(semDecl, "NFe", "infNFe");
  EXPECT_EQ(assinado.rfind("<NFe", 0), 0u);
  // A declaration other than libxml2's is given back as it came.
  const std::string outraDecl =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>" + semDecl;
  EXPECT_EQ(ssl.Assinar(outraDecl, "NFe", "infNFe")
                .rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><NFe", 0),
            0u);
}

TEST_F(XmlSignTest, PlainDocumentsAreSignedFromTheirTextAsTheParserWouldSignThem) {
  const std::string original = Fixture("nfce_10_itens.xml");
  const auto assinatura = [](const std::string& xml) {
    const size_t p = xml.find("<Signature");
    // +12 is the length of "</Signature>", so the slice covers the whole Signature element.
    return xml.substr(p, xml.find("</Signature>") + 12 - p);
  };
  for (TSSLDgst dgst : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256}) {
    ssl.SSLDgst(dgst);
    const std::string doTexto = ssl.Assinar(original, "NFe", "infNFe");
    // The document's own bytes with the signature as the last child.
    const size_t fim = original.rfind("</NFe>");
    // Apart from the spliced signature, the output matches the input byte for byte, so the text
    // path rewrites nothing else.
    EXPECT_EQ(doTexto, original.substr(0, fim) + assinatura(doTexto) + original.substr(fim));
    // A comment outside the root sends the same document through the parser;
    // RSA PKCS #1 v1.5 is deterministic, so both signatures are the same.
    const std::string comComentario = StringReplace(original, "?><NFe", "?><!-- x --><NFe");
    const std::string doParser = ssl.Assinar(comComentario, "NFe", "infNFe");
    EXPECT_NE(doParser.find("<!-- x -->"), std::string::npos);
    // Equal signatures show the text path canonicalizes exactly as the parser path does.
    EXPECT_EQ(assinatura(doParser), assinatura(doTexto));
  }
}

TEST_F(XmlSignTest, InheritedNamespacesAndLineBreaksInTextStillVerify) {
  // A root declaring xmlns:xsi: the canonical infNFe carries it, as the
  // standard says; and a line break inside a text stays in what is sent.
  const std::string xml =
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<infNFe Id=\"NFe123\" versao=\"4.00\"><infCpl>linha 1\r\nlinha 2&#13;\nfim &amp; ação "
      "&lt;x&gt; &#233;</infCpl><vazio></vazio><vazio2/>"
      "</infNFe></NFe>";
  const std::string assinado = ssl.Assinar(xml, "NFe", "infNFe");
  // Parsing turns the literal CRLF into LF, while the &#13; reference keeps a CR that canonical
  // form writes back as &#13;. &amp;, &lt; and &gt; stay escaped, and &#233; becomes a literal
  // UTF-8 é.
  EXPECT_NE(assinado.find("linha 1\nlinha 2&#13;\nfim &amp; ação &lt;x&gt; é"), std::string::npos)
      << assinado;
  // The self-closing vazio2 comes out as a start/end pair, as canonical form requires.
  EXPECT_NE(assinado.find("<vazio2></vazio2>"), std::string::npos);
  std::string saida, msg;
  // xmlsec1 canonicalizes on its own, so agreeing with it shows the inherited xmlns:xsi was
  // included in the digest.
  EXPECT_EQ(Xmlsec(assinado, "infNFe", &saida), 0) << saida;
  EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infNFe")) << msg;
}

TEST_F(XmlSignTest, EntitiesOfAnInternalSubsetAreExpandedAndExternalOnesRefused) {
  const std::string interno =
      "<!DOCTYPE NFe [<!ENTITY loja \"Mercado São João\">]>"
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "
      "Id=\"NFe1\"><x>&loja;</x></infNFe></NFe>";
  const std::string assinado = ssl.Assinar(interno, "NFe", "infNFe");
  // The internal entity is replaced by its text inside the signed content.
  EXPECT_NE(assinado.find("<x>Mercado São João</x>"), std::string::npos) << assinado;
  EXPECT_EQ(Xmlsec(assinado, "infNFe"), 0);

  const std::string segredo = CertificadosDeTeste().pasta + "/segredo.txt";
  testing::GravarArquivoTeste(segredo, "SEGREDO");
  const std::string externo = "<!DOCTYPE NFe [<!ENTITY s SYSTEM \"file://" + segredo +
                              "\">]><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "
                              "Id=\"NFe1\"><x>&s;</x></infNFe></NFe>";
  std::string resultado;
  // Assinar may refuse the document by throwing RUROdUZiZarivadev; that is swallowed so the test
  // only checks the file's text is absent. Any other exception type fails the test.
  try {
    resultado = ssl.Assinar(externo, "NFe", "infNFe");
  } catch (const RUROdUZiZarivadev&) {
  }
  EXPECT_EQ(resultado.find("SEGREDO"), std::string::npos);
  std::string msg;
  // The result is ignored; only the message is checked, so the file's text must not leak through
  // error reporting either.
  ssl.Validar(externo, Schema("nfe_v4.00.xsd"), msg);
  EXPECT_EQ(msg.find("SEGREDO"), std::string::npos);
}

TEST_F(XmlSignTest, WholeDocumentIsSignedWhenThereIsNoId) {
  const std::string xml =
      "<consulta xmlns=\"http://www.portalfiscal.inf.br/nfe\"><a>1</a></consulta>";
  // An empty infElement means no Id is looked up, and the signature covers the whole document.
  const std::string assinado = ssl.Assinar(xml, "consulta", "");
  EXPECT_NE(assinado.find("<Reference URI=\"\">"), std::string::npos);
  std::string msg;
  EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "")) << msg;
  std::string saida;
  EXPECT_EQ(Xmlsec(assinado, "consulta", &saida), 0) << saida;
  std::string alterado = assinado;
  // 8 is the length of "<a>1</a>"; changing it must break the whole-document digest.
  alterado.replace(alterado.find("<a>1</a>"), 8, "<a>2</a>");
  EXPECT_FALSE(ssl.VerificarAssinatura(alterado, msg, ""));
}

// A relative default namespace makes the canonical form fail after the
// signature was taken out of the document; it must go back in (and be freed
// with the document), which the sanitizer build's leak check sees.
TEST_F(XmlSignTest, FailedCanonicalFormOfTheWholeDocumentLeavesNothingBehind) {
  // Signing succeeds with the absolute namespace; only the copy is given a relative one.
  const std::string assinado = ssl.Assinar(
      "<consulta xmlns=\"http://www.portalfiscal.inf.br/nfe\"><a>1</a></consulta>", "consulta", "");
  std::string relativo = assinado;
  // 34 is the length of the namespace URI. Replacing it with "rel" makes it relative, which
  // libxml2's canonicalizer refuses.
  relativo.replace(relativo.find("http://www.portalfiscal.inf.br/nfe"), 34, "rel");
  std::string msg;
  // This failure throws instead of returning false with a message.
  EXPECT_EQ(MensagemDe([&] { ssl.VerificarAssinatura(relativo, msg, ""); }),
            "Erro ao aplicar transformação C14N");
  EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "")) << msg;  // the signer still works
}

TEST_F(XmlSignTest, FailureTexts) {
  std::string msg;
  EXPECT_EQ(MensagemDe([&] {
              // An unclosed document: the message begins with the parse-failure prefix, followed
              // by libxml2's detail.
              ssl.Assinar("<NFe><infNFe Id=\"NFe1\">", "NFe", "infNFe");
            }).rfind("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> ", 0),
            0u);
  // A docElement that is not in the document.
  EXPECT_EQ(MensagemDe([&] { ssl.Assinar("<NFe><infNFe Id=\"NFe1\"/></NFe>", "outro", "infNFe"); }),
            "Nenhum elemento encontrado");
  // No infNFe element exists, so there is nowhere to place the signature.
  EXPECT_EQ(MensagemDe([&] { ssl.Assinar("<NFe><x Id=\"NFe1\"/></NFe>", "NFe", "infNFe"); }),
            "Erro: Falha ao localizar o nó de Assinatura");
  // An unquoted Id value cannot be read.
  EXPECT_EQ(
      MensagemDe([&] { ObterIdReferencia("<NFe><infNFe Id=NFe1></infNFe></NFe>", "NFe", ""); }),
      "Não encontrei inicio do URI: aspas inicial");

  // Unlike Assinar, VerificarAssinatura reports a parse failure through msg and returns false.
  EXPECT_FALSE(ssl.VerificarAssinatura("", msg, "infNFe"));
  EXPECT_EQ(msg.rfind("Erro: Falha ao interpretar o XML \"xmlParseDoc\"", 0), 0u);
  // An unsigned document fails with the same text as signing with no infElement.
  EXPECT_FALSE(ssl.VerificarAssinatura(Fixture("nfce_10_itens.xml"), msg, "infNFe"));
  EXPECT_EQ(msg, "Erro: Falha ao localizar o nó de Assinatura");
}

TEST_F(XmlSignTest, SchemaErrorsCarryTheLibxml2CodeAndMessage) {
  std::string msg;
  // Unsigned: the schema requires the signature.
  EXPECT_FALSE(ssl.Validar(Fixture("nfce_10_itens.xml"), Schema("nfe_v4.00.xsd"), msg));
  // Schema messages start with libxml2's error code and text; here the code comes from the missing
  // signature.
  EXPECT_EQ(msg.rfind(" --> 1871 - ", 0), 0u) << msg;
  std::string assinado = ssl.Assinar(Fixture("nfce_10_itens.xml"), "NFe", "infNFe");
  // 13 is the length of "<mod>65</mod>"; 66 is a value the schema refuses for mod.
  assinado.replace(assinado.find("<mod>65</mod>"), 13, "<mod>66</mod>");
  EXPECT_FALSE(ssl.Validar(assinado, Schema("nfe_v4.00.xsd"), msg));
  EXPECT_NE(msg.find("mod"), std::string::npos) << msg;
  EXPECT_FALSE(ssl.Validar("<NFe", Schema("nfe_v4.00.xsd"), msg));
  EXPECT_EQ(msg.rfind("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> ", 0), 0u);

  const std::string ruim = CertificadosDeTeste().pasta + "/ruim.xsd";
  testing::GravarArquivoTeste(
      ruim, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:bogus/></xs:schema>");
  // A schema that does not itself compile gives its own prefix rather than a validation error.
  EXPECT_FALSE(ssl.Validar(assinado, ruim, msg));
  EXPECT_EQ(msg.rfind("Erro: Schema inválido --> ", 0), 0u) << msg;
  // An empty path or a missing file throws instead of filling msg; the missing path is shown
  // between CRLFs.
  EXPECT_EQ(MensagemDe([&] { ssl.Validar(assinado, "", msg); }),
            "Arquivo de Schema não especificado");
  EXPECT_EQ(MensagemDe([&] { ssl.Validar(assinado, "/nao/ha.xsd", msg); }),
            "Arquivo \r\n/nao/ha.xsd\r\nNão encontrado");
}

// The validation context kept for each thread: a document cut short inside
// infNFe leaves state in it, which must go with it when the thread ends.
TEST_F(XmlSignTest, TheValidationContextFreesWhatItHoldsWhenItsThreadEnds) {
  const std::string assinado = ssl.Assinar(Fixture("nfce_10_itens.xml"), "NFe", "infNFe");
  // Cutting 200 characters past the start of the first det element ends the text inside infNFe.
  const std::string cortado = assinado.substr(0, assinado.find("<det ") + 200);
  std::thread([&] {
    // Validation needs no certificate, so this TDFeSSL has none.
    TDFeSSL outro;
    outro.SSLLib(TSSLLib::libWinCrypt);
    std::string msg;
    EXPECT_FALSE(outro.Validar(cortado, Schema("nfe_v4.00.xsd"), msg));
    EXPECT_FALSE(msg.empty());
    // Still good for the next document.
    EXPECT_TRUE(outro.Validar(assinado, Schema("nfe_v4.00.xsd"), msg)) << msg;
    EXPECT_FALSE(outro.Validar(cortado, Schema("nfe_v4.00.xsd"), msg));
  }).join();
#if defined(__SANITIZE_ADDRESS__)
  // Runs after the thread has joined, so anything the thread's context kept would be reported as a
  // leak.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST_F(XmlSignTest, ChangedSchemaFileIsParsedAgain) {
  const std::string arq = CertificadosDeTeste().pasta + "/mutavel.xsd";
  auto schema = [](const char* tipo) {
    return std::string(
               "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\" "
               "type=\"xs:") +
           tipo + "\"/></xs:schema>";
  };
  std::string msg;
  // Rewriting the same path with another type must change the result, so a cached schema cannot
  // outlive a change to its file.
  testing::GravarArquivoTeste(arq, schema("int"));
  EXPECT_FALSE(ssl.Validar("<a>x</a>", arq, msg));
  testing::GravarArquivoTeste(arq, schema("string"));
  EXPECT_TRUE(ssl.Validar("<a>x</a>", arq, msg)) << msg;
}

// A schema may include files of its own folder only, not of a sibling folder
// whose name merely starts with the same text.
TEST_F(XmlSignTest, SchemaIncludesStayInTheSchemaFolder) {
  const std::string base = CertificadosDeTeste().pasta + "/esquemas";
  std::filesystem::create_directories(base);
  // The sibling's name starts with the schema folder's name, which a plain prefix comparison of
  // paths would accept.
  std::filesystem::create_directories(base + "_vizinho");
  const std::string elemento =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\" "
      "type=\"xs:string\"/></xs:schema>";
  testing::GravarArquivoTeste(base + "/proprio.xsd", elemento);
  testing::GravarArquivoTeste(base + "_vizinho/alheio.xsd", elemento);
  auto incluindo = [](const std::string& alvo) {
    return "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:include "
           "schemaLocation=\"" + alvo + "\"/></xs:schema>";
  };
  testing::GravarArquivoTeste(base + "/dentro.xsd", incluindo("proprio.xsd"));
  // The relative include climbs out of the schema folder into the sibling and must be refused.
  testing::GravarArquivoTeste(base + "/fora.xsd", incluindo("../esquemas_vizinho/alheio.xsd"));
  std::string msg;
  EXPECT_TRUE(ssl.Validar("<a>x</a>", base + "/dentro.xsd", msg)) << msg;
  EXPECT_FALSE(ssl.Validar("<a>x</a>", base + "/fora.xsd", msg));
}

TEST_F(XmlSignTest, SigningAndValidatingFromSeveralThreads) {
  // The PFX is loaded once and its bytes shared; each thread builds its own TDFeSSL from them.
  ssl.CarregarCertificado();
  const std::string pfx = ssl.DadosPFX();
  const std::string original = Fixture("nfce_10_itens.xml");
  std::atomic<int> falhas{0};
  std::vector<std::string> ultimos(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      TDFeSSL local;
      local.SSLLib(TSSLLib::libWinCrypt);
      local.Senha(CertificadosDeTeste().senha);
      local.DadosPFX(pfx);
      // Even threads use SHA-1 so their output can also be checked against the schema; odd threads
      // use SHA-256.
      local.SSLDgst(t % 2 ? TSSLDgst::dgstSHA256 : TSSLDgst::dgstSHA1);
      for (int i = 0; i < 10; ++i) {
        std::string msg;
        std::string a = local.Assinar(original, "NFe", "infNFe");
        if (t % 2 == 0 && !local.Validar(a, Schema("nfe_v4.00.xsd"), msg)) ++falhas;
        // The unsigned original must fail schema validation, so a pass is counted as a failure.
        if (local.Validar(original, Schema("nfe_v4.00.xsd"), msg)) ++falhas;
        if (!local.VerificarAssinatura(a, msg, "infNFe")) ++falhas;
        // Each thread writes only its own slot; the slots are read after every join.
        ultimos[t] = a;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(falhas.load(), 0);
  // Checked with xmlsec1 on the main thread after all workers end.
  for (const auto& a : ultimos) EXPECT_EQ(Xmlsec(a, "infNFe"), 0);
}

// The template routines the MSXML signers share.
class SignerRoutines : public TDFeSSLXmlSignClass {
 public:
  using TDFeSSLXmlSignClass::DigestDaAssinatura;
  using TDFeSSLXmlSignClass::InserirModeloAssinatura;
  using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;
};

TEST(XmlContemAssinaturaTest, FindsTheSignatureTagInAnyCase) {
  const std::pair<const char*, bool> casos[] = {
      {"<Signature>", true},
      {"<a/><ds:Signature/>", false},  // a prefixed tag is no "<signature"
      {"<a><SIGNATURE xmlns=\"x\"/></a>", true},
      {"<a><SiGnAtUrE", true},
      {"<a>signature</a><signatur", false},
      {"<signaturE", true},
      {"x<signaturf", false},
      {"", false},
  };
  // The search is case-insensitive for "<signature". A prefixed tag, the bare word without "<", an
  // incomplete "<signatur" and the empty string all give false.
  for (const auto& [xml, esperado] : casos) EXPECT_EQ(XmlContemAssinatura(xml), esperado) << xml;
}

TEST_F(XmlSignTest, TemplateInsertionAndAlgorithmReading) {
  SignerRoutines r(ssl);
  const std::string xml = "<NFe><infNFe Id=\"NFe9\"><a/></infNFe></NFe>";
  // The template goes just before "</NFe>", which is 6 characters, hence xml.size() - 6. Its
  // Reference takes the infNFe's Id.
  const std::string com = r.InserirModeloAssinatura(xml, false, "NFe", "", "");
  EXPECT_EQ(com.find("<Signature "), xml.size() - 6);
  EXPECT_NE(com.find("<Reference URI=\"#NFe9\">"), std::string::npos);
  // With this flag off, the template carries no certificate data.
  EXPECT_EQ(com.find("X509Data"), std::string::npos);
  EXPECT_TRUE(XmlContemAssinatura(com));
  EXPECT_FALSE(XmlContemAssinatura(xml));
  // Failing to find the closing tag of docElement throws a message naming it.
  EXPECT_EQ(MensagemDe([&] { r.InserirModeloAssinatura(xml, false, "evento", "", ""); }),
            "Não encontrei final do elemento: </evento>");

  // The algorithm is read back from SignatureMethod, and the default digest gave SHA-1.
  EXPECT_EQ(r.DigestDaAssinatura(com), TSSLDgst::dgstSHA1);
  ssl.SSLDgst(TSSLDgst::dgstSHA512);
  // A template built after the digest is set to SHA-512 reads back as SHA-512.
  EXPECT_EQ(r.DigestDaAssinatura(r.InserirModeloAssinatura(xml, true, "NFe", "", "")),
            TSSLDgst::dgstSHA512);
  // No SignatureMethod at all throws, and so does an algorithm outside the supported set, named by
  // its suffix.
  EXPECT_EQ(MensagemDe([&] { r.DigestDaAssinatura("<a/>"); }),
            "Não foi possivel recuperar o \"Digest Algorithm\" do XML");
  EXPECT_EQ(
      MensagemDe([&] {
        r.DigestDaAssinatura(
            "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-md5\" />");
      }),
      "Digest Algorithm, \"rsa-md5\" não suportado");
}

}  // namespace
}  // namespace nfe
