// The provider families besides the default one: every preset signs the
// fiscal documents so that xmlsec1 verifies them, validates them against the
// official schemas and talks HTTPS to the tax-authority stand-in; then the
// facade's rules when families change, and each family's own faults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/date_time.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/capicom.h"
#include "security/certificate_picker.h"
#include "security/com.h"
#include "security/dfe_ssl.h"
#include "security/http_indy.h"
#include "security/open_ssl.h"
#include "security/testing/test_certificates.h"
#include "security/xml_sign_ms_xml.h"
#include "tools/authority/authority_server.h"
#include "tools/authority/business_rules.h"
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

// A process that signs and verifies through the XML-security library
// writes nothing of the library's on the console: a shop reading the
// monitor's output would take its set-up for an error. A process of its
// own, so that this set-up is its first.
TEST(XmlSecTest, AFreshProcessSignsAndVerifiesWithoutALineFromTheLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TDFeSSL s;
        s.SSLCryptLib(TSSLCryptLib::cryOpenSSL);
        s.SSLHttpLib(TSSLHttpLib::httpWinHttp);
        s.SSLXmlSignLib(TSSLXmlSignLib::xsMsXml);
        s.Senha(CertificadosDeTeste().senha);
        s.ArquivoPFX(CertificadosDeTeste().a1.pfx);
        const std::string assinado = s.Assinar(Fixture("inut_nfe.xml"), "inutNFe", "infInut");
        std::string msg;
        std::exit(s.VerificarAssinatura(assinado, msg, "infInut") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("xmlSec")));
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
    const char* servico;
    const char* cStat;     // the authority's answer once the signature holds
    const char* cStatDoc;  // and the document's own, from checks made after it
  } documentos[] = {
      // The fixture's QR code was not made with the stand-in's CSC: 464.
      {"nfce_10_itens.xml", "NFe", "infNFe", "nfe_v4.00.xsd", "NFeAutorizacao4", "104", "464"},
      // It cancels an invoice the stand-in has never seen: 494.
      {"env_evento_cancelamento.xml", "evento", "infEvento", "envEventoCancNFe_v1.00.xsd",
       "NFeRecepcaoEvento4", "128", "494"},
      {"inut_nfe.xml", "inutNFe", "infInut", "inutNFe_v4.00.xsd", "NFeInutilizacao4", "102", ""},
  };
  // The stand-in lives at the moment the fixtures were made, so their times
  // are on time and the checks after the signature are the ones answered.
  authority::TAuthorityOptions o;
  o.clock = [] {
    int64_t instante = 0;
    authority::InstanteUtc("2026-12-12T10:19:00-03:00", instante);
    return DataHoraLocalDeUnix(instante);
  };
  AuthorityServer s(o);
  s.Start();
  for (const auto& d : documentos) {
    SCOPED_TRACE(d.arquivo);
    const std::string original = Fixture(d.arquivo);
    const std::string assinado = ssl.Assinar(original, d.docElement, d.infElement);
    EXPECT_EQ(assinado.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(assinado.find("<Signature xmlns"), assinado.rfind("<Signature xmlns"));
    EXPECT_NE(assinado.find("</Signature></" + std::string(d.docElement) + ">"), std::string::npos);
    // Exactly the merchant's certificate in KeyInfo.
    EXPECT_NE(
        assinado.find("<KeyInfo><X509Data><X509Certificate>" + ssl.DadosCertificado().DERBase64() +
                      "</X509Certificate></X509Data></KeyInfo>"),
        std::string::npos);
    EXPECT_EQ(XmlDeclaraUTF8(original), XmlDeclaraUTF8(assinado));

    std::string saida;
    EXPECT_EQ(Xmlsec(assinado, d.infElement, &saida), 0) << saida << assinado;
    std::string msg = "?";
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, d.infElement)) << msg;
    EXPECT_TRUE(ssl.Validar(assinado, Schema(d.schema), msg)) << msg;
    EXPECT_EQ(msg, "");

    // The authority checks the signature with libxmlsec1 against the test CA
    // before anything else about the document.
    std::string corpo = XmlSemDeclaracao(assinado);
    if (std::string(d.docElement) == "NFe")
      corpo = "<enviNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\"><idLote>1</idLote><indSinc>1" +
              "</indSinc>" + corpo + "</enviNFe>";
    std::string envelope = authority::RequestEnvelope(d.servico, corpo);
    const std::string r = ssl.Enviar(envelope, s.ServiceUrl(d.servico), "");
    const std::string cStat = s.Exchanges().back().cStat;
    for (const char* recusa : {"225", "215", "291", "293", "297", "298", "213"})
      EXPECT_EQ(r.find("<cStat>" + std::string(recusa) + "</cStat>"), std::string::npos) << r;
    EXPECT_EQ(cStat, d.cStat) << r;
    if (*d.cStatDoc) {
      EXPECT_NE(r.find("<cStat>" + std::string(d.cStatDoc) + "</cStat>"), std::string::npos) << r;
    }
  }

  std::string xml = EnvelopeStatus();
  const std::string r = ssl.Enviar(xml, s.ServiceUrl(kStatus), kStatusAction);
  EXPECT_EQ(ConteudoDaTag(r, "cStat"), "107") << r;
  EXPECT_EQ(ssl.HTTPResultCode(), 200);
  ASSERT_EQ(s.Exchanges().size(), 4u);
  EXPECT_EQ(s.Exchanges().back().request, xml);
  EXPECT_EQ(NivelCOM(), 0);
}

TEST_P(FamiliasTest, RefusesAServerItDoesNotTrustAndAnErrorPage) {
  authority::TAuthorityOptions o;
  o.certificate = authority::TServerCertificate::UnknownCa;
  AuthorityServer estranho(o);
  estranho.Start();
  std::string xml = EnvelopeStatus();
  std::string msg =
      MensagemDe([&] { ssl.Enviar(xml, estranho.ServiceUrl(kStatus), kStatusAction); });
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

// --- the facade when families change at run time ----------------------------------

class TrocaDeFamiliaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ssl.NameSpaceURI(kNsNFe);
    ssl.Senha(pki.senha);
    ssl.ArquivoPFX(pki.a1.pfx);
  }
  const testing::TCertificadosDeTeste& pki = CertificadosDeTeste();
  TDFeSSL ssl;
};

TEST_F(TrocaDeFamiliaTest, EveryProviderReadsTheSameCertificateAndALoadSurvivesOnlyItsOwnProvider) {
  ssl.SSLCryptLib(TSSLCryptLib::cryWinCrypt);
  ssl.CarregarCertificado();
  const TDadosCertificado referencia = ssl.DadosCertificado();
  const std::string assinaturaRef =
      ssl.CalcHash(std::string("abc"), TSSLDgst::dgstSHA256, TSSLHashOutput::outBase64, true);
  for (TSSLCryptLib lib : {TSSLCryptLib::cryOpenSSL, TSSLCryptLib::cryCapicom}) {
    ssl.SSLCryptLib(lib);
    EXPECT_FALSE(ssl.CertificadoLido());
    ssl.CarregarCertificado();
    const std::string classe = ssl.SSLCryptClass().ClassName();
    ssl.SSLCryptLib(lib);  // the same choice keeps the provider and its load
    EXPECT_TRUE(ssl.CertificadoLido()) << classe;
    const TDadosCertificado& d = ssl.DadosCertificado();
    EXPECT_EQ(d.NumeroSerie(), referencia.NumeroSerie()) << classe;
    EXPECT_EQ(d.CNPJ(), pki.cnpj) << classe;
    EXPECT_EQ(d.RazaoSocial(), referencia.RazaoSocial()) << classe;
    EXPECT_EQ(d.DataVenc(), referencia.DataVenc()) << classe;
    EXPECT_EQ(d.Certificadora(), referencia.Certificadora()) << classe;
    EXPECT_EQ(d.DERBase64(), referencia.DERBase64()) << classe;
    EXPECT_EQ(d.ThumbPrint(), referencia.ThumbPrint()) << classe;
    EXPECT_EQ(d.Tipo(), TSSLTipoCertificado::tpcA1) << classe;
    // RSA PKCS #1 v1.5 gives one signature per key and text.
    EXPECT_EQ(
        ssl.CalcHash(std::string("abc"), TSSLDgst::dgstSHA256, TSSLHashOutput::outBase64, true),
        assinaturaRef)
        << classe;
    EXPECT_TRUE(ssl.ValidarHash(std::string("abc"), TSSLDgst::dgstSHA256,
                                DecodificarBase64(assinaturaRef), true))
        << classe;
  }
  // OpenSSL prints names in the certificate's order, the others most
  // specific part first.
  ssl.SSLCryptLib(TSSLCryptLib::cryOpenSSL);
  EXPECT_EQ(ssl.CertSubjectName().rfind("C=BR, ", 0), 0u) << ssl.CertSubjectName();
  EXPECT_EQ(referencia.SubjectName().rfind("CN=", 0), 0u);
}

TEST_F(TrocaDeFamiliaTest, SignersFollowTheProviderInPlace) {
  ssl.SSLCryptLib(TSSLCryptLib::cryWinCrypt);
  ssl.SSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
  const std::string nfce = Fixture("nfce_10_itens.xml");
  EXPECT_EQ(MensagemDe([&] { ssl.Assinar(nfce, "NFe", "infNFe"); }),
            "Erro de configuração. SSLCryptClass não é TDFeCapicom");
  ssl.SSLCryptLib(TSSLCryptLib::cryCapicom);
  std::string msg;
  EXPECT_TRUE(ssl.VerificarAssinatura(ssl.Assinar(nfce, "NFe", "infNFe"), msg)) << msg;

  // A refused choice leaves the signer in place, in step with the choice.
  EXPECT_THROW(ssl.SSLXmlSignLib(TSSLXmlSignLib::xsXmlSec), RUROdUZiZarivadev);
  EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsMsXmlCapicom);
  EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignMsXmlCapicom");
  EXPECT_TRUE(ssl.VerificarAssinatura(ssl.Assinar(nfce, "NFe", "infNFe"), msg)) << msg;

  // A provider replaced between two signatures is never reached through the
  // signer: the next one signs with the new provider.
  ssl.SSLCryptLib(TSSLCryptLib::cryOpenSSL);
  ssl.SSLXmlSignLib(TSSLXmlSignLib::xsMsXml);
  EXPECT_EQ(Xmlsec(ssl.Assinar(nfce, "NFe", "infNFe"), "infNFe"), 0);
  EXPECT_EQ(NivelCOM(), 0);
}

TEST_F(TrocaDeFamiliaTest, CapicomLoadsFromWhicheverSourceTheFacadeHolds) {
  ssl.SSLLib(TSSLLib::libCapicomSoap);
  const std::string nfce = Fixture("nfce_10_itens.xml");
  // Bytes first, then a file, then the bytes again through the same facade.
  ssl.DadosPFX(testing::LerArquivoTeste(pki.a1.pfx));
  EXPECT_EQ(ssl.CertCNPJ(), pki.cnpj);
  EXPECT_EQ(Xmlsec(ssl.Assinar(nfce, "NFe", "infNFe"), "infNFe"), 0);
  ssl.ArquivoPFX(pki.semCnpjNoCn.pfx);
  EXPECT_EQ(ssl.CertCNPJ(), pki.cnpj);  // from the 2.16.76.1.3.3 other name
  EXPECT_EQ(ssl.CertNumeroSerie(), pki.semCnpjNoCn.serie);
  ssl.DadosPFX(testing::LerArquivoTeste(pki.a1.pfx));
  EXPECT_EQ(ssl.CertNumeroSerie(), pki.a1.serie);
  EXPECT_EQ(Xmlsec(ssl.Assinar(nfce, "NFe", "infNFe"), "infNFe"), 0);
}

TEST_F(TrocaDeFamiliaTest, CapicomFindsAndSelectsInTheStoreAndSignsWithTheStoredKey) {
  const std::string home = pki.pasta + "/xdg_capicom_" + std::to_string(getpid());
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  const std::string pasta = TCertStore::PastaDaStore(TSSLStoreLocation::slCurrentUser, "My");
  testing::InstalarNaStore(pasta, "a1", pki.a1);
  testing::InstalarNaStore(pasta, "sem_cnpj", pki.semCnpjNoCn);
  ssl.SSLLib(TSSLLib::libCapicom);
  ssl.Senha("");

  std::string titulo;
  SelecaoDeCertificado() = [&](const TListaCertificados& l, const std::string& t,
                               const std::string&) {
    titulo = t;
    for (int i = 0; i < l.Count(); ++i)
      if (l.Items(i).NumeroSerie() == pki.semCnpjNoCn.serie) return i;
    return -1;
  };
  const std::string escolhido = ssl.SelecionarCertificado();
  SelecaoDeCertificado() = nullptr;
  EXPECT_EQ(titulo, "Certificado(s) Digital(is) disponível(is)");
  EXPECT_EQ(escolhido, pki.semCnpjNoCn.serie);
  EXPECT_EQ(ssl.NumeroSerie(), pki.semCnpjNoCn.serie);
  EXPECT_EQ(ssl.CertCNPJ(), pki.cnpj);  // read from the extensions
  // The key comes from its container in the store.
  EXPECT_EQ(Xmlsec(ssl.Assinar(Fixture("inut_nfe.xml"), "inutNFe", "infInut"), "infInut"), 0);

  ssl.NumeroSerie("ABCDEF");
  EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
            "Certificado Série: \"ABCDEF\", não encontrado!");
  unsetenv("XDG_DATA_HOME");
  std::filesystem::remove_all(home);
}

// --- each family's own rules ---------------------------------------------------------

TEST(OpenSSLTest, DigestsCertificateFieldsVersionAndRefusals) {
  const auto& pki = CertificadosDeTeste();
  TDFeSSL ssl;
  ssl.SSLCryptLib(TSSLCryptLib::cryOpenSSL);
  ssl.Senha(pki.senha);
  ssl.ArquivoPFX(pki.a1.pfx);
  const struct {
    TSSLDgst d;
    const char* esperado;
  } digests[] = {
      {TSSLDgst::dgstMD5, "900150983CD24FB0D6963F7D28E17F72"},
      {TSSLDgst::dgstSHA1, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {TSSLDgst::dgstRMD160, "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"},
      {TSSLDgst::dgstSHA, nullptr},
      {TSSLDgst::dgstMD2, nullptr},
  };
  for (const auto& c : digests) {
    const std::string r = MensagemDe([&] {
      throw EVEVuException(ssl.CalcHash(std::string("abc"), c.d, TSSLHashOutput::outHexa));
    });
    EXPECT_EQ(r, c.esperado ? c.esperado : "Erro ao carregar Digest: " + NomeDigestOpenSSL(c.d));
  }

  const struct {
    const testing::TCertificadoDeTeste* cert;
    std::string cnpj;
  } certificados[] = {
      {&pki.semCnpjNoCn, pki.cnpj},
      {&pki.cpfCert, pki.cpf},
  };
  for (const auto& c : certificados) {
    ssl.ArquivoPFX(c.cert->pfx);
    EXPECT_EQ(ssl.CertCNPJ(), c.cnpj);
    EXPECT_EQ(ssl.CertNumeroSerie(), c.cert->serie);
  }

  // OpenSSL picks the certificate by its key: a PFX without one reads as
  // unreadable, as with a wrong password.
  for (const std::string& senha : {pki.senha, std::string("errada")}) {
    ssl.ArquivoPFX(senha == pki.senha ? pki.semChave.pfx : pki.a1.pfx);
    ssl.Senha(senha);
    EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
              "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
  }
  ssl.NumeroSerie(pki.a1.serie);
  EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
            "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeOpenSSL");

  EXPECT_EQ(ssl.SSLCryptClass().Versao().rfind("OpenSSL 3", 0), 0u);
  EXPECT_FALSE(dynamic_cast<TDFeOpenSSL&>(ssl.SSLCryptClass()).OpenSSLOldVersion());
  EXPECT_EQ(VersaoOpenSSLDoNumero(0x1010107fUL, ""), "01.01.01.07F");
  EXPECT_FALSE(VersaoOpenSSLAntiga("01.01.01.07F"));
  EXPECT_TRUE(VersaoOpenSSLAntiga(VersaoOpenSSLDoNumero(0x1000214fUL, "")));
  EXPECT_EQ(VersaoOpenSSLDoNumero(0, "OpenSSL 1.0.2u  20 Dec 2019"), "1.0.2u");
}

TEST(OpenSSLTest, TheTransportRefusesProtocolsTheLibraryLacksOrThatAreUnsafe) {
  const auto& pki = CertificadosDeTeste();
  TDFeSSL ssl;
  ssl.SSLLib(TSSLLib::libOpenSSL);
  ssl.Senha(pki.senha);
  ssl.ArquivoPFX(pki.a1.pfx);
  const std::string url = "https://127.0.0.1:1/ws";
  std::string xml = EnvelopeStatus();
  const struct {
    TSSLType tipo;
    std::string texto;
  } casos[] = {
      {TSSLType::LT_SSLv2, ", não suporta LT_SSLv2"},
      {TSSLType::LT_SSLv3, ", não suporta LT_SSLv3"},
      {TSSLType::LT_TLSv1,
       "Protocolo TLS 1.0 recusado por ser inseguro; escolha TLS 1.2 ou superior"},
  };
  for (const auto& c : casos) {
    ssl.SSLType(c.tipo);
    const std::string msg = MensagemDe([&] { ssl.Enviar(xml, url, kStatusAction); });
    EXPECT_EQ(msg.rfind("Erro Interno: 0\r\nErro HTTP: 0\r\nURL: " + url + "\r\n", 0), 0u) << msg;
    EXPECT_NE(msg.find(c.texto + "\r\n"), std::string::npos) << msg;
  }
  // TLS 1.3 alone is offered and spoken.
  AuthorityServer s;
  s.Start();
  ssl.SSLType(TSSLType::LT_TLSv1_3);
  ssl.PastaCertificadosConfiaveis(std::filesystem::path(pki.caPem).parent_path().string());
  EXPECT_EQ(ConteudoDaTag(ssl.Enviar(xml, s.ServiceUrl(kStatus), kStatusAction), "cStat"), "107");
}

// Exposes the signers' post-processing.
class TAjuste : public TDFeSSLXmlSignClass {
 public:
  using TDFeSSLXmlSignClass::AjustarXMLAssinado;
  using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;
};

TEST(MsXmlTest, NodePathNamespacesAndThePostProcessingOfTheSignedText) {
  const std::string ds = "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";
  ASSERT_EQ(ds.size(), 45u);
  const struct {
    std::string no, ns, noFinal, nsFinal;
  } prefixos[] = {
      {"", "", ".//ds:Signature", ds},
      {"//ds:Signature", ds + " xmlns:a=\"x\"", "//ds:Signature", ds + " xmlns:a=\"x\""},
      {"", "xmlns:a=\"x\"", ".//ds:Signature", ds + " xmlns:a=\"x\""},
  };
  for (auto c : prefixos) {
    TDFeSSLXmlSignMsXml::AjustarNoEPrefixo(c.no, c.ns);
    EXPECT_EQ(c.no, c.noFinal);
    EXPECT_EQ(c.ns, c.nsFinal);
  }

  TDFeSSL ssl;
  TAjuste a(ssl);
  const std::string sv = "<SignatureValue>A B\r\nC</SignatureValue>";
  const struct {
    std::string entrada, cert, saida;
  } ajustes[] = {
      // A declaration without UTF-8 goes; line breaks go; blanks go only
      // from the signature value to the end of KeyInfo.
      {"<?xml version=\"1.0\"?>\r\n<a x=\"1 2\">t u" + sv +
           "<KeyInfo><X509Data><X509Certificate>old</X509Certificate></X509Data></KeyInfo></a>\r\n",
       "NEW",
       "<a x=\"1 2\">t u<SignatureValue>ABC</SignatureValue><KeyInfo><X509Data><X509Certificate>"
       "NEW</X509Certificate></X509Data></KeyInfo></a>"},
      // A UTF-8 declaration stays; a KeyInfo without X509Data receives one.
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>" + sv + "<KeyInfo></KeyInfo></a>", "NEW",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><SignatureValue>ABC</SignatureValue><KeyInfo>"
       "<X509Data><X509Certificate>NEW</X509Certificate></X509Data></KeyInfo></a>"},
      // Without a certificate only the last one written remains.
      {"<a>" + sv +
           "<KeyInfo><X509Data><X509Certificate>ca</X509Certificate><X509Certificate>eu"
           "</X509Certificate></X509Data></KeyInfo></a>",
       "",
       "<a><SignatureValue>ABC</SignatureValue><KeyInfo><X509Data><X509Certificate>eu"
       "</X509Certificate></X509Data></KeyInfo></a>"},
      // No signature value: only the line breaks go.
      {"<a>\r\n <b> c</b></a>", "NEW", "<a> <b> c</b></a>"},
  };
  for (const auto& c : ajustes) EXPECT_EQ(a.AjustarXMLAssinado(c.entrada, c.cert), c.saida);
}

TEST(MsXmlTest, ValidationAndVerificationReportThroughTheMessage) {
  const auto& pki = CertificadosDeTeste();
  TDFeSSL ssl;
  ssl.SSLLib(TSSLLib::libWinCrypt);
  ssl.SSLXmlSignLib(TSSLXmlSignLib::xsMsXml);
  ssl.NameSpaceURI(kNsNFe);
  ssl.Senha(pki.senha);
  ssl.ArquivoPFX(pki.a1.pfx);
  const std::string schema = Schema("inutNFe_v4.00.xsd");
  std::string msg;

  EXPECT_FALSE(ssl.Validar("<inutNFe><a></inutNFe>", schema, msg));
  EXPECT_EQ(msg.rfind("Não foi possível carregar o arquivo.\r\nErr: ", 0), 0u) << msg;
  EXPECT_NE(msg.find(", Lin: 1, Pos: "), std::string::npos) << msg;
  EXPECT_NE(msg.find(" - Premature end of data in tag inutNFe"), std::string::npos) << msg;

  const std::string inut = Fixture("inut_nfe.xml");
  EXPECT_FALSE(ssl.Validar(inut, schema, msg));  // not signed yet
  EXPECT_NE(msg.find("Signature"), std::string::npos) << msg;
  ssl.NameSpaceURI("");
  EXPECT_THROW(ssl.Validar(inut, schema, msg), EOleException);
  EXPECT_EQ(NivelCOM(), 0);

  // Indented input: the line breaks are out before the digest is taken, so
  // what is sent verifies; characters beyond Windows-1252 stay as they are.
  std::string indentado =
      StringReplace(StringReplace(inut, "><", ">\r\n  <"), "pulada", "pulada (n.º ≥ 10, Ōsaka)");
  const std::string assinado = ssl.Assinar(indentado, "inutNFe", "infInut");
  EXPECT_EQ(Xmlsec(assinado, "infInut"), 0);
  EXPECT_NE(assinado.find("<xJust>Numeração pulada (n.º ≥ 10, Ōsaka) por falha"), std::string::npos)
      << assinado;
  EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg)) << msg;
  // Signing again with the default path signs the element already there.
  EXPECT_EQ(ssl.Assinar(assinado, "inutNFe", "infInut"), assinado);

  std::string alterado = assinado;
  alterado.replace(alterado.find("<nNFFin>10<"), 11, "<nNFFin>11<");
  EXPECT_FALSE(ssl.VerificarAssinatura(alterado, msg));
  EXPECT_EQ(msg, "");
  EXPECT_FALSE(ssl.VerificarAssinatura(inut, msg));
  EXPECT_EQ(msg, "Não foi possível ler o nó de Assinatura (.//ds:Signature)");
  std::string semCert = assinado;
  const size_t ki = semCert.find("<KeyInfo>");
  semCert.replace(ki, semCert.find("</KeyInfo>") - ki, "<KeyInfo>");
  EXPECT_FALSE(ssl.VerificarAssinatura(semCert, msg));
  EXPECT_EQ(msg, "Erro ao ler <X509Data> da Assinatura");
  EXPECT_FALSE(ssl.VerificarAssinatura("<a>", msg));
  EXPECT_EQ(msg, "Não foi possível carregar o arquivo.");
  EXPECT_EQ(NivelCOM(), 0);
}

TEST(HttpIndyTest, AbortReplacesTheRequestObjectWhileTheSendStillUsesIt) {
  const auto& pki = CertificadosDeTeste();
  AuthorityServer s;
  s.Start();
  s.SetFault(kStatus, {TFaultKind::Delay});  // an hour, cut short by Stop()
  TDFeSSL ssl;
  ssl.SSLLib(TSSLLib::libCapicomSoap);
  ssl.Senha(pki.senha);
  ssl.ArquivoPFX(pki.a1.pfx);
  ssl.PastaCertificadosConfiaveis(std::filesystem::path(pki.caPem).parent_path().string());
  ssl.TimeOut(0);
  ssl.CarregarCertificado();
  auto& indy = dynamic_cast<TDFeHttpIndy&>(ssl.SSLHttpClass());
  const auto primeiro = indy.IndyReqResp();
  std::atomic<bool> terminou{false};
  std::string msg;
  std::thread envio([&] {
    std::string xml = EnvelopeStatus();
    msg = MensagemDe([&] { ssl.Enviar(xml, s.ServiceUrl(kStatus), kStatusAction); });
    terminou = true;
  });
  // Until the exchange is under way an abort has nothing to end; keep asking.
  while (!terminou) {
    ssl.SSLHttpClass().Abortar();
    std::this_thread::yield();
  }
  envio.join();
  EXPECT_EQ(msg.rfind("Erro Interno: 12017\r\nErro HTTP: 0\r\n", 0), 0u) << msg;
  EXPECT_NE(indy.IndyReqResp(), primeiro);
  // The fresh request object serves the next exchange.
  s.ClearFaults();
  std::string xml = EnvelopeStatus();
  EXPECT_EQ(ConteudoDaTag(ssl.Enviar(xml, s.ServiceUrl(kStatus), kStatusAction), "cStat"), "107");
}

}  // namespace
}  // namespace nfe
