/*
 * Tests for TNFeW, the writer that turns a TNFe model into NF-e XML held in
 * Gerador.ArquivoFormatoXML, with alerts collected in Gerador.ListaDeAlertas. Each test fills a
 * model with a fixture, binds a writer to it and calls GerarXml, often more than once. The writer
 * rereads the model on every call, so changes made between calls show up in the next text. It also
 * writes back into the model the access key in infNFe.ID, cNF, cDV and the signature URI. GerarXml
 * returns false when any alert is raised, and the text is still produced.
 */
#include "formats/nfe_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/testing/nfe_fixtures.h"
#include "formats/testing/xml_schema_check.h"
#include "model/access_key.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/date_time.h"
#include "platform/text.h"

namespace nfe {
namespace {

using namespace nfe::testing;

// The fuso_ member is built before every test body and lives until it ends; the expected timestamp
// offsets rely on the zone it sets up.
class TNFeWTest : public ::testing::Test {
 protected:
  nfe::testing::TFusoHorarioFixo fuso_;

  // True when at least one collected alert contains trecho as a substring, so callers can match on
  // a fragment of the message.
  bool AlgumAlertaCom(const TNFeW& w, const std::string& trecho) {
    return AlertasCom(w.Gerador.ListaDeAlertas, trecho) > 0;
  }
};

TEST_F(TNFeWTest, OpensTheRootsWithTheAccessKeyAndStoresItsParts) {
  TNFe nfe;
  PreencherNFCeConsumidorNaoIdentificado(nfe);
  TNFeW w(nfe);
  w.GerarXml();
  const std::string& xml = w.Gerador.ArquivoFormatoXML;

  // The ID is "NFe" followed by the 44-digit key, so keeping only the digits gives back the key
  // itself.
  const std::string chave = SoDigitos(nfe.infNFe.ID);
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_TRUE(ChaveDeAcessoValida(chave));
  EXPECT_EQ(nfe.infNFe.ID, "NFe" + chave);
  EXPECT_EQ(chave.substr(0, 34), "3526031122233300018165001000001532");
  EXPECT_EQ(nfe.Ide.cNF, 20483917);
  // cDV is stored as a number, while the key's last character is a digit, so subtracting '0' turns
  // it into the same number.
  EXPECT_EQ(nfe.Ide.cDV, chave.back() - '0');
  // rfind with position 0 can only match at the start, so this checks that the text begins with
  // the prefix.
  EXPECT_EQ(
      xml.rfind("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"" +
                    nfe.infNFe.ID + "\"><ide><cUF>35</cUF><cNF>20483917</cNF>",
                0),
      0u);
  EXPECT_TRUE(xml.ends_with("</infNFe></NFe>"));
  EXPECT_EQ(xml.find("nfeProc"), std::string::npos);
  EXPECT_EQ(w.ObterNomeArquivo(), chave + "-nfe.xml");
  std::string erros;
  EXPECT_TRUE(XmlBemFormado(xml, erros)) << erros;
}

TEST_F(TNFeWTest, AZeroNumericCodeIsDrawnOnceAndKept) {
  TNFe nfe;
  PreencherNFCeConsumidorNaoIdentificado(nfe);
  // A zero cNF makes the writer draw a code of its own.
  nfe.Ide.cNF = 0;
  TNFeW w(nfe);
  w.GerarXml();
  const std::string id = nfe.infNFe.ID;
  EXPECT_GT(nfe.Ide.cNF, 0);
  EXPECT_EQ(nfe.Ide.cNF, CodigoNumericoDaChave(id));
  EXPECT_EQ(nfe.Ide.cDV, DigitoDaChave(id));
  // The second run sees a nonzero cNF and must not draw again, so the key stays the same.
  w.GerarXml();
  EXPECT_EQ(nfe.infNFe.ID, id);
}

TEST_F(TNFeWTest, TheIssuingOfficesCnpjTakesTheIssuersPlaceInTheKey) {
  TNFe nfe;
  PreencherNFCeConsumidorNaoIdentificado(nfe);
  nfe.Avulsa.CNPJ = "46377222000129";
  TNFeW w(nfe);
  w.GerarXml();
  // The offset skips the three-letter "NFe" prefix and the six key digits that come before the
  // 14-digit CNPJ field.
  EXPECT_EQ(nfe.infNFe.ID.substr(3 + 6, 14), "46377222000129");
}

// The program signs the first text and writes again after signing: any
// difference between two runs breaks the signature.
TEST_F(TNFeWTest, WritingTwiceFromTheSameModelGivesTheSameBytes) {
  // Byte stability is checked both with and without indentation.
  for (bool identar : {false, true}) {
    TNFe nfe;
    PreencherNFCeConsumidorNaoIdentificado(nfe, 10);
    // The drawn code and the empty cEAN on one item are both cases where a second run could differ
    // if the writer did not keep its first choice.
    nfe.Ide.cNF = 0;
    nfe.Det.GetItem(2).Prod.cEAN.clear();
    TNFeW w(nfe);
    w.Gerador.Opcoes.IdentarXML = identar;
    w.GerarXml();
    const std::string primeiro = w.Gerador.ArquivoFormatoXML;
    w.GerarXml();
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML, primeiro);

    PreencherAssinaturaEQrCode(nfe);
    w.GerarXml();
    const std::string assinado = w.Gerador.ArquivoFormatoXML;
    // The signed element itself is unchanged by the second run.
    EXPECT_EQ(TrechoXml(assinado, "infNFe"), TrechoXml(primeiro, "infNFe"));
    w.GerarXml();
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML, assinado);

    // Only the protocol number and time are set, which is still enough to check that repeated
    // writes match.
    nfe.procNFe.nProt = "135260000012345";
    nfe.procNFe.dhRecbto = EncodeDateTime(2026, 3, 7, 16, 13, 5, 0);
    w.GerarXml();
    const std::string autorizado = w.Gerador.ArquivoFormatoXML;
    w.GerarXml();
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML, autorizado);
  }
}

TEST_F(TNFeWTest, WritesInfNFeSuplWhenAQrCodeIsSet) {
  TNFe nfe;
  PreencherNFCeConsumidorNaoIdentificado(nfe);
  TNFeW w(nfe);
  w.GerarXml();
  EXPECT_EQ(w.Gerador.ArquivoFormatoXML.find("infNFeSupl"), std::string::npos);

  PreencherAssinaturaEQrCode(nfe);
  EXPECT_TRUE(w.GerarXml());
  const std::string supl = TrechoXml(w.Gerador.ArquivoFormatoXML, "infNFeSupl");
  EXPECT_EQ(supl, "<infNFeSupl><qrCode>" + nfe.infNFeSupl.qrCode + "</qrCode><urlChave>" +
                      nfe.infNFeSupl.urlChave + "</urlChave></infNFeSupl>");
  // infNFeSupl follows infNFe and precedes Signature.
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  // Element order is checked by comparing positions in the text: infNFe closes, then infNFeSupl,
  // then Signature.
  EXPECT_LT(xml.find("</infNFe>"), xml.find("<infNFeSupl>"));
  EXPECT_LT(xml.find("</infNFeSupl>"), xml.find("<Signature"));
}

TEST_F(TNFeWTest, AQrCodeWithoutTheParameterFormGoesInCdata) {
  TNFe nfe;
  PreencherNFCeConsumidorNaoIdentificado(nfe);
  TNFeW w(nfe);
  // The writer is already bound to nfe, so setting the QR code after building it still affects the
  // next GerarXml.
  nfe.infNFeSupl.qrCode =
      "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?chNFe=352603112223330001816500100000"
      "15321204839174&nVersao=100&tpAmb=2";
  nfe.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
  EXPECT_TRUE(w.GerarXml());
  // The value contains '&' characters and must appear unescaped, wrapped in a CDATA section.
  EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<qrCode><![CDATA[" + nfe.infNFeSupl.qrCode +
                                             "]]></qrCode>"),
            std::string::npos);
  std::string erros;
  EXPECT_TRUE(XmlBemFormado(w.Gerador.ArquivoFormatoXML, erros)) << erros;

  // The text is still written, but the length check raises an alert, so GerarXml returns false.
  nfe.infNFeSupl.qrCode = "https://x.br/q?p=" + std::string(73, '1');  // 90 characters
  EXPECT_FALSE(w.GerarXml());
  EXPECT_TRUE(AlgumAlertaCom(w,
                             "ZX02/qrCode(Texto com o QR-Code impresso no DANFE NFC-e.) - "
                             "Tamanho menor que o mínimo permitido"));
}

TEST_F(TNFeWTest, TheSignatureOptionDecidesWhetherSignatureIsWritten) {
  struct Caso {
    TpcnTagAssinatura opcao;
    bool assinada;
    bool escrita;
  };
  // taSomenteSeAssinada writes Signature only for a signed model, taNunca never writes it,
  // taSempre writes it even unsigned, and taSomenteParaNaoAssinada writes it only while unsigned.
  const Caso casos[] = {
      {TpcnTagAssinatura::taSomenteSeAssinada, false, false},
      {TpcnTagAssinatura::taSomenteSeAssinada, true, true},
      {TpcnTagAssinatura::taNunca, true, false},
      {TpcnTagAssinatura::taSempre, false, true},
      {TpcnTagAssinatura::taSomenteParaNaoAssinada, false, true},
      {TpcnTagAssinatura::taSomenteParaNaoAssinada, true, false},
  };
  for (const Caso& c : casos) {
    TNFe nfe;
    PreencherNFCeConsumidorNaoIdentificado(nfe);
    TNFeW w(nfe);
    w.Opcoes.GerarTagAssinatura = c.opcao;
    // The first run fills infNFe.ID before any signature data is set, and the signature URI is
    // checked against that ID below.
    w.GerarXml();
    if (c.assinada) PreencherAssinaturaEQrCode(nfe);
    w.GerarXml();
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    const size_t pos = xml.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">");
    // On failure the message shows the option as an integer together with the signed flag, which
    // identifies the row.
    EXPECT_EQ(pos != std::string::npos, c.escrita) << static_cast<int>(c.opcao) << c.assinada;
    if (c.escrita) {
      EXPECT_EQ(nfe.signature.URI, "#" + nfe.infNFe.ID);
      EXPECT_NE(xml.find("<Reference URI=\"#" + nfe.infNFe.ID + "\">"), std::string::npos);
      EXPECT_TRUE(xml.ends_with("</Signature></NFe>"));
    }
  }
}

TEST_F(TNFeWTest, AProtocolWrapsTheDocumentInNfeProc) {
  TNFe nfe;
  PreencherNFCeConsumidorNaoIdentificado(nfe);
  TNFeW w(nfe);
  w.GerarXml();
  PreencherAssinaturaEQrCode(nfe);
  TProcNFe& proc = nfe.procNFe;
  proc.tpAmb = TpcnTipoAmbiente::taHomologacao;
  proc.verAplic = "SP_NFCE_PL_009_V400";
  proc.chNFe = SoDigitos(nfe.infNFe.ID);
  proc.dhRecbto = EncodeDateTime(2026, 3, 7, 16, 13, 5, 0);
  proc.nProt = "135260000012345";
  proc.digVal = "q2Zx5tVv3tW0pK1kqB4nLm7wJ8sR9aYcE6dF0gH1iJk=";
  proc.cStat = 100;
  proc.xMotivo = "Autorizado o uso da NF-e";
  w.GerarXml();
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(xml.rfind("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe ",
                      0),
            0u);
  const std::string protocolo =
      "</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400"
      "</verAplic><chNFe>" +
      proc.chNFe +
      "</chNFe><dhRecbto>2026-03-07T16:13:05-03:00</dhRecbto>"
      "<nProt>135260000012345</nProt><digVal>" +
      proc.digVal +
      "</digVal><cStat>100</cStat>"
      "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
  // On failure the message prints the tail of the text, the same length as the expected protocol.
  EXPECT_TRUE(xml.ends_with(protocolo)) << xml.substr(xml.size() - protocolo.size());

  // When set, cMsg and xMsg go after xMotivo, and the markup in xMsg is escaped.
  proc.cMsg = 200;
  proc.xMsg = "Rejeição: teste <1> & outro";
  w.GerarXml();
  EXPECT_NE(w.Gerador.ArquivoFormatoXML.find(
                "<cMsg>200</cMsg><xMsg>Rejeição: teste &lt;1&gt; &amp; outro</xMsg></infProt>"),
            std::string::npos);
  std::string erros;
  EXPECT_TRUE(XmlBemFormado(w.Gerador.ArquivoFormatoXML, erros)) << erros;

  // A protocol carrying the digest of another text is not attached: the
  // document goes out alone and the alert says why.
  proc.digVal = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
  EXPECT_FALSE(w.GerarXml());
  EXPECT_EQ(w.Gerador.ArquivoFormatoXML.find("nfeProc"), std::string::npos);
  EXPECT_EQ(w.Gerador.ArquivoFormatoXML.find("protNFe"), std::string::npos);
  // Exactly one alert is expected, the one about the rejected protocol.
  ASSERT_EQ(w.Gerador.ListaDeAlertas.size(), 1u);
  EXPECT_NE(w.Gerador.ListaDeAlertas[0].find(
                "ID:XR01/PROTOCOLO/NFe(Numero do protocolo) - Nenhum valor informado."),
            std::string::npos)
      << w.Gerador.ListaDeAlertas[0];
}

TEST_F(TNFeWTest, DestIsWrittenOnlyForAnIdentifiedOrForeignBuyerOrAnNFe) {
  struct Caso {
    const char* nome;
    int modelo;
    const char* cnpjcpf;
    const char* idEstrangeiro;
    const char* uf;
    bool comDest;
  };
  // A model-65 document with no CPF or CNPJ, no foreign id and a UF other than "EX" leaves dest
  // out; any one of these values brings it back, and model 55 always writes it.
  const Caso casos[] = {
      {"unidentified consumer", 65, "", "", "SP", false},
      {"state EX", 65, "", "", "EX", true},
      {"CPF", 65, "11144477735", "", "", true},
      {"foreign id", 65, "", "P4366918", "", true},
      {"model 55", 55, "", "", "", true},
  };
  for (const Caso& c : casos) {
    TNFe nfe;
    PreencherNFCeConsumidorNaoIdentificado(nfe);
    nfe.Ide.modelo = c.modelo;
    nfe.Dest.CNPJCPF = c.cnpjcpf;
    nfe.Dest.idEstrangeiro = c.idEstrangeiro;
    nfe.Dest.EnderDest.UF = c.uf;
    TNFeW w(nfe);
    w.GerarXml();
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML.find("<dest>") != std::string::npos, c.comDest) << c.nome;
  }
}

// Free texts pass through the generator's own treatment: markup characters
// become entities and control characters disappear; the document stays whole.
TEST_F(TNFeWTest, MarkupAndControlCharactersInTextsNeverBreakTheDocument) {
  TNFe nfe;
  PreencherNFCeConsumidorComCPF(nfe);
  nfe.Ide.tpAmb = TpcnTipoAmbiente::taProducao;
  nfe.Ide.natOp = "VENDA <A VISTA> & \"CIA\" 'LTDA'";
  nfe.Emit.xFant = "BAR & <RESTAURANTE>\x01\x1f";
  nfe.Dest.xNome = "MARIA \"MARY\" O'NEIL\tSOUZA";
  nfe.Det.GetItem(0).Prod.xProd = "CAFE </xProd><x>";
  // The expected text below shows the CRLF pair collapsed into a single ';', and the CDATA markers
  // escaped as plain text.
  nfe.Det.GetItem(0).infAdProd = "LOTE 7\r\nVALIDADE 12/2026 ]]> <![CDATA[";
  TNFeW w(nfe);
  w.GerarXml();
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  std::string erros;
  // ASSERT stops here, because the searches below make no sense on a broken document; the full
  // text is printed to help diagnose.
  ASSERT_TRUE(XmlBemFormado(xml, erros)) << erros << "\n" << xml;
  EXPECT_NE(xml.find("<natOp>VENDA &lt;A VISTA&gt; &amp; &quot;CIA&quot; &#39;LTDA&#39;</natOp>"),
            std::string::npos)
      << TrechoXml(xml, "natOp");
  EXPECT_NE(xml.find("<infAdProd>LOTE 7;VALIDADE 12/2026 ]]&gt; &lt;![CDATA[</infAdProd>"),
            std::string::npos)
      << TrechoXml(xml, "infAdProd");
}

TEST_F(TNFeWTest, OverlongValuesGiveAlertsNotExceptions) {
  TNFe nfe;
  PreencherNFCeConsumidorComCPF(nfe);
  // Each value goes past its limit: natOp has 61 characters, serie is 1000, xNome has 300
  // characters and cProd has 61.
  nfe.Ide.natOp = std::string(61, 'V');
  nfe.Ide.serie = 1000;
  nfe.Emit.xNome = std::string(300, 'N');
  nfe.Det.GetItem(0).Prod.cProd = std::string(61, '9');
  TNFeW w(nfe);
  // Starting at true means a false result can only come from GerarXml itself.
  bool resultado = true;
  ASSERT_NO_THROW(resultado = w.GerarXml());
  EXPECT_FALSE(resultado);
  // The alert message names the enclosing tag, the field id and description, and quotes the
  // offending value in brackets.
  EXPECT_TRUE(AlgumAlertaCom(w,
                             "TAG:<ide> ID:B04/natOp(Descrição da Natureza da Operação) - "
                             "Tamanho maior que o máximo permitido [" +
                                 std::string(61, 'V') + "]."));
  EXPECT_TRUE(AlgumAlertaCom(w,
                             "TAG:<ide> ID:B07/serie(Série do Documento Fiscal) - Tamanho maior "
                             "que o máximo permitido [1000]."));
  EXPECT_TRUE(AlgumAlertaCom(w, "ID:C03/xNome"));
  EXPECT_TRUE(AlgumAlertaCom(w, "TAG:<det nItem=\"1\"><prod> ID:I02/cProd"));
  // The values are still written in full.
  EXPECT_NE(w.Gerador.ArquivoFormatoXML.find(std::string(300, 'N')), std::string::npos);
}

// A complete NFC-e written without alerts is valid against the official
// schema.
TEST_F(TNFeWTest, ACompleteNFCeIsValidAgainstTheSchema) {
  struct Caso {
    const char* nome;
    void (*preencher)(TNFe&);
  };
  // Lambdas without captures convert to the function pointer in Caso, which lets fixtures with an
  // item-count argument sit beside the one-argument ones.
  const Caso casos[] = {
      {"1 item, unidentified consumer",
       [](TNFe& n) { PreencherNFCeConsumidorNaoIdentificado(n, 1); }},
      {"10 items, unidentified consumer",
       [](TNFe& n) { PreencherNFCeConsumidorNaoIdentificado(n, 10); }},
      {"CPF without address", PreencherNFCeConsumidorComCPF},
      {"foreign buyer", PreencherNFCeConsumidorEstrangeiro},
  };
  for (const Caso& c : casos) {
    TNFe nfe;
    c.preencher(nfe);
    TNFeW w(nfe);
    w.GerarXml();
    PreencherAssinaturaEQrCode(nfe);
    w.GerarXml();
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    std::string erros;
    ASSERT_TRUE(XmlBemFormado(xml, erros)) << c.nome << ": " << erros;
    // The streamed message is only evaluated when the check fails, so element 0 is read only when
    // the list is non-empty.
    EXPECT_TRUE(w.Gerador.ListaDeAlertas.empty()) << c.nome << ": " << w.Gerador.ListaDeAlertas[0];
    EXPECT_EQ(JoinLines(ValidarContraEsquema(xml, "nfe_v4.00.xsd"), "\n"), "") << c.nome;

    // Once authorised, the same document wrapped with its protocol.
    TProcNFe& proc = nfe.procNFe;
    proc.tpAmb = TpcnTipoAmbiente::taHomologacao;
    proc.verAplic = "SP_NFCE_PL_009_V400";
    proc.chNFe = SoDigitos(nfe.infNFe.ID);
    proc.dhRecbto = EncodeDateTime(2026, 3, 7, 16, 13, 5, 0);
    proc.nProt = "135260000012345";
    // Using the signature's own digest makes the protocol match, so it is attached, unlike the
    // mismatched digest in the protocol test.
    proc.digVal = nfe.signature.DigestValue;
    proc.cStat = 100;
    proc.xMotivo = "Autorizado o uso da NF-e";
    w.GerarXml();
    // The wrapped text is checked against the processed-document schema rather than the bare NF-e
    // schema.
    EXPECT_EQ(JoinLines(ValidarContraEsquema(w.Gerador.ArquivoFormatoXML, "procNFe_v4.00.xsd"), "\n"),
              "")
        << c.nome;
  }
}

}  // namespace
}  // namespace nfe
