// The provider families besides the default one: every preset signs the
// fiscal documents so that xmlsec1 verifies them, validates them against the
// official schemas and talks HTTPS to the tax-authority stand-in; then the
// facade's rules when families change, and each family's own faults.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/xml_text.h"
#include "security/capicom.h"
#include "security/com.h"
#include "security/dfe_ssl.h"
#include "security/http_indy.h"
#include "security/open_ssl.h"
#include "security/testing/test_certificates.h"
#include "security/xml_sign_ms_xml.h"
#include "tools/authority/authority_server.h"
#include "tools/authority/testing_client.h"

namespace nfe {
namespace {

using authority::AuthorityServer;
using authority::TFaultKind;
using testing::CertificadosDeTeste;

const std::string kNsNFe = "http://www.portalfiscal.inf.br/nfe";
const std::string kStatus = "NFeStatusServico4";
const std::string kStatusAction =
    "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";

std::string MensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nada)";
}

std::string Fixture(const std::string& nome) {
  return testing::LerArquivoTeste(std::string(NFE_TEST_DATA_DIR) + "/" + nome);
}
std::string Schema(const std::string& nome) { return std::string(NFE_SCHEMAS_DIR) + "/" + nome; }

std::string EnvelopeStatus() {
  return authority::RequestEnvelope(
      kStatus,
      "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
      "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");
}

// xmlsec1 checks the signature and the certificate's chain to the test CA.
int Xmlsec(const std::string& xml, const std::string& elemento, std::string* saida = nullptr) {
  static std::atomic<int> n{0};
  const std::string arquivo = CertificadosDeTeste().pasta + "/familias_" +
                              std::to_string(getpid()) + "_" + std::to_string(n++) + ".xml";
  testing::GravarArquivoTeste(arquivo, xml);
  const int r = testing::Executar("xmlsec1 --verify --id-attr:Id " + kNsNFe + ":" + elemento +
                                      " --trusted-pem " + CertificadosDeTeste().caPem + " " +
                                      arquivo + " 2>&1",
                                  saida);
  std::filesystem::remove(arquivo);
  return r;
}

struct TFamilia {
  const char* nome;
  TSSLCryptLib crypt;
  TSSLHttpLib http;
  TSSLXmlSignLib sign;
};

// The presets, then the other combinations the facade allows with the new
// members.
const TFamilia kFamilias[] = {
    {"libOpenSSL", TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsLibXml2},
    {"libCapicom", TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet,
     TSSLXmlSignLib::xsMsXmlCapicom},
    {"libCapicomSoap", TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy,
     TSSLXmlSignLib::xsMsXmlCapicom},
    {"libWinCrypt", TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2},
    {"WinCryptMsXmlIndy", TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpIndy,
     TSSLXmlSignLib::xsMsXml},
    {"OpenSSLMsXml", TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsMsXml},
    {"CapicomLibXml2OpenSSL", TSSLCryptLib::cryCapicom, TSSLHttpLib::httpOpenSSL,
     TSSLXmlSignLib::xsLibXml2},
};

class FamiliasTest : public ::testing::TestWithParam<TFamilia> {
 protected:
  void SetUp() override {
    for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) unsetenv(v);
    char modelo[] = "/tmp/nfe-familias-XXXXXX";
    pasta = mkdtemp(modelo);
    std::filesystem::copy_file(pki.caPem, pasta + "/ca-de-teste.pem");
    Escolher(ssl, GetParam());
    ssl.NameSpaceURI(kNsNFe);
    ssl.Senha(pki.senha);
    ssl.ArquivoPFX(pki.a1.pfx);
    ssl.PastaCertificadosConfiaveis(pasta);
  }
  void TearDown() override { std::filesystem::remove_all(pasta); }

  static void Escolher(TDFeSSL& s, const TFamilia& f) {
    const TSSLLib preset = SSLLibDasEscolhas(f.crypt, f.http, f.sign);
    if (preset != TSSLLib::libCustom) {
      s.SSLLib(preset);
    } else {
      s.SSLCryptLib(f.crypt);
      s.SSLHttpLib(f.http);
      s.SSLXmlSignLib(f.sign);
    }
  }

  const testing::TCertificadosDeTeste& pki = CertificadosDeTeste();
  std::string pasta;
  TDFeSSL ssl;
};

TEST_P(FamiliasTest, SignsTheFiscalDocumentsValidatesThemAndTalksToTheAuthority) {
  const struct {
    const char* arquivo;
    const char* docElement;
    const char* infElement;
    const char* schema;
  } documentos[] = {
      {"nfce_10_itens.xml", "NFe", "infNFe", "nfe_v4.00.xsd"},
      {"env_evento_cancelamento.xml", "evento", "infEvento", "envEventoCancNFe_v1.00.xsd"},
      {"inut_nfe.xml", "inutNFe", "infInut", "inutNFe_v4.00.xsd"},
  };
  for (const auto& d : documentos) {
    SCOPED_TRACE(d.arquivo);
    const std::string original = Fixture(d.arquivo);
    const std::string assinado = ssl.Assinar(original, d.docElement, d.infElement);
    EXPECT_EQ(assinado.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(assinado.find("<Signature xmlns"), assinado.rfind("<Signature xmlns"));
    EXPECT_NE(assinado.find("</Signature></" + std::string(d.docElement) + ">"),
              std::string::npos);
    // Exactly the merchant's certificate in KeyInfo.
    EXPECT_NE(assinado.find("<KeyInfo><X509Data><X509Certificate>" +
                            ssl.DadosCertificado().DERBase64() +
                            "</X509Certificate></X509Data></KeyInfo>"),
              std::string::npos);
    EXPECT_EQ(XmlDeclaraUTF8(original), XmlDeclaraUTF8(assinado));

    std::string saida;
    EXPECT_EQ(Xmlsec(assinado, d.infElement, &saida), 0) << saida << assinado;
    std::string msg = "?";
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, d.infElement)) << msg;
    EXPECT_TRUE(ssl.Validar(assinado, Schema(d.schema), msg)) << msg;
    EXPECT_EQ(msg, "");
  }

  AuthorityServer s;
  s.Start();
  std::string xml = EnvelopeStatus();
  const std::string r = ssl.Enviar(xml, s.ServiceUrl(kStatus), kStatusAction);
  EXPECT_EQ(ConteudoDaTag(r, "cStat"), "107") << r;
  EXPECT_EQ(ssl.HTTPResultCode(), 200);
  ASSERT_EQ(s.Exchanges().size(), 1u);
  EXPECT_EQ(s.Exchanges()[0].request, xml);
  EXPECT_EQ(NivelCOM(), 0);
}

TEST_P(FamiliasTest, RefusesAServerItDoesNotTrustAndAnErrorPage) {
  authority::TAuthorityOptions o;
  o.certificate = authority::TServerCertificate::UnknownCa;
  AuthorityServer estranho(o);
  estranho.Start();
  std::string xml = EnvelopeStatus();
  std::string msg = MensagemDe([&] { ssl.Enviar(xml, estranho.ServiceUrl(kStatus), kStatusAction); });
  EXPECT_EQ(msg.rfind("Erro Interno: 12045\r\nErro HTTP: 0\r\n", 0), 0u) << msg;
  if (GetParam().http != TSSLHttpLib::httpIndy) {
    EXPECT_NE(msg.find("certificado do servidor não confiável: emitido por autoridade "
                       "desconhecida"),
              std::string::npos)
        << msg;
  }
  EXPECT_TRUE(estranho.Exchanges().empty());

  // A SOAP fault with status 500 is a failure, its page at the end of the
  // block; a 200 with no body is no answer.
  AuthorityServer s;
  s.Start();
  s.SetFault(kStatus, {TFaultKind::Http500SoapFault});
  msg = MensagemDe([&] { ssl.Enviar(xml, s.ServiceUrl(kStatus), kStatusAction); });
  EXPECT_EQ(msg.rfind("Erro Interno: 0\r\nErro HTTP: 500\r\nURL: ", 0), 0u) << msg;
  EXPECT_NE(msg.find("Server was unable to process request."), std::string::npos);
  s.ClearFaults();
  s.SetFault(kStatus, {TFaultKind::EmptyBody200});
  msg = MensagemDe([&] { ssl.Enviar(xml, s.ServiceUrl(kStatus), kStatusAction); });
  if (GetParam().http == TSSLHttpLib::httpIndy)
    EXPECT_EQ(msg.rfind("Erro Interno: 0\r\nErro HTTP: 0\r\n", 0), 0u) << msg;
  else
    EXPECT_EQ(msg, "(nada)");
  // A reply cut short is never taken for the answer.
  s.ClearFaults();
  s.SetFault(kStatus, {TFaultKind::DropMidReply});
  msg = MensagemDe([&] { ssl.Enviar(xml, s.ServiceUrl(kStatus), kStatusAction); });
  EXPECT_NE(msg.find("\r\nErro HTTP: "), std::string::npos) << msg;
  EXPECT_EQ(msg.rfind("Erro Interno: 12030\r\n", 0), 0u) << msg;
}

INSTANTIATE_TEST_SUITE_P(Familias, FamiliasTest, ::testing::ValuesIn(kFamilias),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace nfe
