/*
 * Tests for the signature group writer, which check the text GerarXML produces for the fixed
 * template, with and without indentation, and the result of one or more runs. They also check the
 * alert that an over-long value raises, and how Clear, Assign and the copy constructor treat the
 * four values and the generator. Each test builds its own TSignature, so no state is shared
 * between tests.
 */
#include "model/signature.h"

#include <gtest/gtest.h>

#include <string>

namespace nfe {
namespace {

// Builds the expected compact text with the four values placed between the fixed pieces; the
// literals join with the std::string arguments through operator+.
std::string Grupo(const std::string& uri, const std::string& digest, const std::string& valor,
                  const std::string& certificado) {
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
         "<SignedInfo>"
         "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
         "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
         "<Reference URI=\"" +
         uri +
         "\">"
         "<Transforms>"
         "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
         "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
         "</Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
         "<DigestValue>" +
         digest +
         "</DigestValue>"
         "</Reference>"
         "</SignedInfo>"
         "<SignatureValue>" +
         valor +
         "</SignatureValue>"
         "<KeyInfo><X509Data><X509Certificate>" +
         certificado +
         "</X509Certificate></X509Data></KeyInfo>"
         "</Signature>";
}

TEST(TSignatureTest, WritesTheFixedTemplateWithTheFourValues) {
  TSignature assinatura;
  assinatura.URI = "#NFe35260911222333000181650010000000011100000015";
  assinatura.DigestValue = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
  assinatura.SignatureValue = "c2lnbmF0dXJl";
  assinatura.X509Certificate = "TUlJQw==";
  EXPECT_TRUE(assinatura.GerarXML());
  EXPECT_EQ(assinatura.Gerador.ArquivoFormatoXML,
            Grupo("#NFe35260911222333000181650010000000011100000015",
                  "2jmj7l5rSw0yVb/vlWAYkK/YBwk=", "c2lnbmF0dXJl", "TUlJQw=="));
  // A second run rewrites the text instead of appending to it.
  EXPECT_TRUE(assinatura.GerarXML());
  // Searching from position 1 skips the opening at position 0, so npos shows that a second run did
  // not leave another Signature group after the first.
  EXPECT_EQ(assinatura.Gerador.ArquivoFormatoXML.find("<Signature xmlns", 1), std::string::npos);
}

TEST(TSignatureTest, IndentedTextKeepsTheTemplatesLevels) {
  TSignature assinatura;
  assinatura.URI = "#x";
  assinatura.DigestValue = "d";
  assinatura.SignatureValue = "s";
  assinatura.X509Certificate = "c";
  assinatura.Gerador.Opcoes.IdentarXML = true;
  EXPECT_TRUE(assinatura.GerarXML());
  // The expected text pins the generator's levels: three spaces per level, CRLF after each line,
  // and DigestValue one step deeper than DigestMethod.
  EXPECT_EQ(assinatura.Gerador.ArquivoFormatoXML,
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">\r\n"
            "   <SignedInfo>\r\n"
            "      <CanonicalizationMethod "
            "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>\r\n"
            "      <SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>\r\n"
            "      <Reference URI=\"#x\">\r\n"
            "         <Transforms>\r\n"
            "            <Transform "
            "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>\r\n"
            "            <Transform "
            "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>\r\n"
            "         </Transforms>\r\n"
            "         <DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>\r\n"
            "            <DigestValue>d</DigestValue>\r\n"
            "      </Reference>\r\n"
            "   </SignedInfo>\r\n"
            "   <SignatureValue>s</SignatureValue>\r\n"
            "   <KeyInfo>\r\n"
            "      <X509Data>\r\n"
            "         <X509Certificate>c</X509Certificate>\r\n"
            "      </X509Data>\r\n"
            "   </KeyInfo>\r\n"
            "</Signature>\r\n");
}

TEST(TSignatureTest, EmptyValuesAreWrittenAsOpeningAndClosingTags) {
  TSignature assinatura;
  // With all four values empty the run still passes, and each field is written as an opening and a
  // closing tag rather than as one short empty tag.
  EXPECT_TRUE(assinatura.GerarXML());
  EXPECT_EQ(assinatura.Gerador.ArquivoFormatoXML, Grupo("", "", "", ""));
}

TEST(TSignatureTest, ARealCertificateIsWrittenWholeWithoutAlert) {
  // Real certificates and 4096-bit signatures run past a thousand characters.
  TSignature assinatura;
  // 1502 and 686 characters, both well under the 32767 cap on Base64 fields.
  assinatura.X509Certificate = std::string(1500, 'A') + "==";
  assinatura.SignatureValue = std::string(684, 'B') + "==";
  EXPECT_TRUE(assinatura.GerarXML());
  EXPECT_TRUE(assinatura.Gerador.ListaDeAlertas.empty());
  EXPECT_NE(assinatura.Gerador.ArquivoFormatoXML.find(
                "<X509Certificate>" + assinatura.X509Certificate + "</X509Certificate>"),
            std::string::npos);
  // After Clear all four values are empty, and a new run on the same generator still ends without
  // alerts.
  assinatura.Clear();
  EXPECT_TRUE(assinatura.GerarXML());
}

TEST(TSignatureTest, RepeatedRunsKeepTheSameAlertPath) {
  // One signature object serves every run of a note: its alert path must
  // not pile up the groups of earlier runs.
  TSignature assinatura;
  assinatura.URI = "#x";
  // 32768 characters is one past the 32767 cap, so the SignatureValue field raises exactly one
  // alert.
  assinatura.SignatureValue = std::string(32768, 'B');
  EXPECT_FALSE(assinatura.GerarXML());
  ASSERT_EQ(assinatura.Gerador.ListaDeAlertas.size(), 1u);
  const std::string primeira = assinatura.Gerador.ListaDeAlertas[0];
  EXPECT_TRUE(primeira.starts_with(
      "TAG:<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><CanonicalizationMethod "))
      << primeira;
  // Reference has already been closed when SignatureValue is written, so it must not appear in the
  // path.
  EXPECT_EQ(primeira.find("<Reference"), std::string::npos) << primeira;
  // Each further run adds one alert of its own, so three runs bring the count from 1 to 4, and the
  // last must match the first word for word.
  for (int i = 0; i < 3; ++i) assinatura.GerarXML();
  ASSERT_EQ(assinatura.Gerador.ListaDeAlertas.size(), 4u);
  EXPECT_EQ(assinatura.Gerador.ListaDeAlertas.back(), primeira);
}

TEST(TSignatureTest, ClearEmptiesTheFourValues) {
  TSignature assinatura;
  assinatura.URI = "#x";
  assinatura.DigestValue = "d";
  assinatura.SignatureValue = "s";
  assinatura.X509Certificate = "c";
  assinatura.Clear();
  EXPECT_TRUE(assinatura.URI.empty() && assinatura.DigestValue.empty() &&
              assinatura.SignatureValue.empty() && assinatura.X509Certificate.empty());
}

TEST(TSignatureTest, AssignCopiesTheValuesAndLeavesTheGeneratorAlone) {
  TSignature origem;
  origem.URI = "#NFe1";
  origem.DigestValue = "d";
  origem.SignatureValue = "s";
  origem.X509Certificate = "c";
  TSignature destino;
  // The destination's generator text and options are set beforehand so the test can show that
  // Assign leaves them unchanged.
  destino.Gerador.ArquivoFormatoXML = "kept";
  destino.Gerador.Opcoes.IdentarXML = true;
  destino.Assign(origem);
  EXPECT_EQ(destino.URI, "#NFe1");
  EXPECT_EQ(destino.DigestValue, "d");
  EXPECT_EQ(destino.SignatureValue, "s");
  EXPECT_EQ(destino.X509Certificate, "c");
  EXPECT_EQ(destino.Gerador.ArquivoFormatoXML, "kept");
  EXPECT_TRUE(destino.Gerador.Opcoes.IdentarXML);

  // The copy constructor goes through Assign, and a later change to the source does not reach the
  // copy.
  TSignature copia(origem);
  origem.X509Certificate = "other";
  EXPECT_EQ(copia.X509Certificate, "c");
}

}  // namespace
}  // namespace nfe
