/*
 * Exercises the TDFeSSL facade through gtest. It covers the facade's defaults, the presets that
 * pick the crypt, HTTP and XML-signing providers, the refusal of xsXmlSec and the send thread's
 * argument checks. Through FacadeCertTest it also covers what each setter does to a certificate
 * that is already loaded. Every fixture test starts from a WinCrypt facade holding the A1 test
 * certificate, so the tests watch CertificadoLido change as settings change. MensagemDe turns a
 * thrown std::exception into its text so exact messages can be compared. The download tests rely
 * on an https URL at port 1 of the loopback address failing with HTTP code 0.
 */
#include "security/dfe_ssl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/testing/relogio_fixo.h"
#include "platform/testing/variavel_de_ambiente.h"
#include "security/cert_store.h"
#include "security/testing/test_certificates.h"

namespace nfe {
namespace {

using testing::CertificadosDeTeste;
using testing::LerArquivoTeste;

// Runs f and returns the what() text of any std::exception it throws; an exception of any other
// type propagates to the test. "(nada)" is the value for no throw, so a test expecting success
// compares against it.
std::string MensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nada)";
}

// A fresh facade has no provider in any of the three families, so its calls reach the base
// classes, whose messages name those base classes.
TEST(DFeSSLTest, StartsWithBaseProvidersAndTheDefaults) {
  TDFeSSL ssl;
  EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryNone);
  EXPECT_EQ(ssl.SSLHttpLib(), TSSLHttpLib::httpNone);
  EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
  EXPECT_EQ(ssl.TimeOut(), 5000);
  EXPECT_EQ(ssl.SSLType(), TSSLType::LT_TLSv1_2);
  EXPECT_EQ(ssl.SSLDgst(), TSSLDgst::dgstSHA1);
  EXPECT_EQ(ssl.StoreLocation(), TSSLStoreLocation::slCurrentUser);
  EXPECT_EQ(ssl.StoreName(), "My");
  EXPECT_TRUE(ssl.UseCertificateHTTP());
  EXPECT_FALSE(ssl.CertificadoLido());
  // The base objects answer with their texts.
  EXPECT_EQ(MensagemDe([&] { ssl.CalcHash(std::string("a"), TSSLDgst::dgstSHA1); }),
            "\"CalcHash\" não suportado em: TDFeSSLCryptClass");
  EXPECT_EQ(MensagemDe([&] { ssl.LerCertificadosStore(); }),
            "\"LerCertificadosStore\" não suportado em: TDFeSSLCryptClass");
  EXPECT_EQ(MensagemDe([&] { ssl.Assinar("<a/>", "a", ""); }),
            "TDFeSSLXmlSignClass.Assinar, não implementado");
  std::string msg;
  EXPECT_EQ(MensagemDe([&] { ssl.VerificarAssinatura("<a/>", msg); }),
            "\"ValidarAssinatura\" não suportado em: TDFeSSLXmlSignClass");
  // Once DadosPFX gives a source, CarregarCertificado reaches the crypt class, which with no
  // provider reports loading from PFX bytes as not implemented.
  ssl.DadosPFX("x");
  EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
            "\"CarregarCertificadoDeDadosPFX\" não implementado em: TDFeSSLCryptClass");
}

// SSLLib is a preset: each value sets all three family choices at once, and the concrete classes
// follow them. The test expects libCustom to keep the crypt choice left by libWinCrypt.
TEST(DFeSSLTest, PresetsChooseTheThreeFamilies) {
  TDFeSSL ssl;
  ssl.SSLLib(TSSLLib::libWinCrypt);
  EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
  EXPECT_EQ(ssl.SSLHttpLib(), TSSLHttpLib::httpWinHttp);
  EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
  EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignLibXml2");
  ssl.SSLLib(TSSLLib::libCustom);
  EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
  ssl.SSLLib(TSSLLib::libCapicomSoap);
  EXPECT_EQ(ssl.SSLHttpLib(), TSSLHttpLib::httpIndy);
  EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignMsXmlCapicom");
  EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeCapicom");
  // With the OpenSSL preset the crypt class becomes TDFeOpenSSL while signing uses the same
  // libxml2 signer as the WinCrypt preset.
  ssl.SSLLib(TSSLLib::libOpenSSL);
  EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeOpenSSL");
  EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignLibXml2");
  ssl.SSLLib(TSSLLib::libNone);
  EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
}

TEST(DFeSSLTest, XmlSecIsRefusedAndTheChoiceStays) {
  TDFeSSL ssl;
  ssl.SSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  std::string texto = MensagemDe([&] { ssl.SSLXmlSignLib(TSSLXmlSignLib::xsXmlSec); });
  // rfind(text, 0) == 0 is a starts-with check on the message.
  EXPECT_EQ(texto.rfind("Suporte a \"xsXmlSec\" foi desativado por compilação", 0), 0u);
  EXPECT_NE(texto.find("DFE_SEM_OPENSSL"), std::string::npos);
  EXPECT_NE(texto.find("\" ou \"DFE_SEM_XMLSEC"), std::string::npos);
  EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
  // The signer in place stays, in step with the choice.
  EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignLibXml2");
  // The kept signer is the one that answers Assinar; on this facade, with no certificate loaded,
  // it raises RUROdUZiZarivadev.
  EXPECT_THROW(ssl.Assinar("<a/>", "a", ""), RUROdUZiZarivadev);
  // Passing through xsNone and back rebuilds the libxml2 signer, showing that the refusal left the
  // choice consistent.
  ssl.SSLXmlSignLib(TSSLXmlSignLib::xsNone);
  ssl.SSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignLibXml2");
}

TEST(DFeSSLTest, TheSendThreadRefusesAMissingFacadeTextOrAddress) {
  TDFeSSL ssl;
  const struct {
    TDFeSSL* facade;
    const char* xml;
    const char* url;
  } casos[] = {
      {nullptr, "<a/>", "https://127.0.0.1/"},
      {&ssl, "", "https://127.0.0.1/"},
      {&ssl, "<a/>", ""},
  };
  // Each case leaves out one thing (facade, XML text or URL), and the constructor itself must
  // throw the same text for every case.
  for (const auto& c : casos)
    EXPECT_EQ(MensagemDe([&] {
                TDFeSendThread envio(c.facade, TSSLHttpLib::httpNone, c.xml, c.url, "acao", "");
              }),
              "TDFeSendThread, parâmetros inválidos");
}

// Every fixture test starts from a WinCrypt facade that has loaded the A1 test PFX from its file
// with the test password.
class FacadeCertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ssl.SSLCryptLib(TSSLCryptLib::cryWinCrypt);
    ssl.Senha(CertificadosDeTeste().senha);
    ssl.ArquivoPFX(CertificadosDeTeste().a1.pfx);
    ssl.CarregarCertificado();
  }
  TDFeSSL ssl;
};

// Setting the same crypt choice again must neither rebuild the provider (same address) nor drop
// the certificate; a different choice unloads it.
TEST_F(FacadeCertTest, SameChoiceKeepsTheProviderAndAnotherUnloads) {
  TDFeSSLCryptClass* antes = &ssl.SSLCryptClass();
  ssl.SSLCryptLib(TSSLCryptLib::cryWinCrypt);
  EXPECT_EQ(&ssl.SSLCryptClass(), antes);
  EXPECT_TRUE(ssl.CertificadoLido());
  ssl.SSLCryptLib(TSSLCryptLib::cryNone);
  EXPECT_FALSE(ssl.CertificadoLido());
}

// Senha compares against the current value: the same password keeps the certificate and another
// unloads it. Senha() is read back through str().
TEST_F(FacadeCertTest, PasswordSameValueKeepsTheCertificateAnotherUnloads) {
  ssl.Senha(CertificadosDeTeste().senha);
  EXPECT_TRUE(ssl.CertificadoLido());
  EXPECT_EQ(ssl.Senha().str(), CertificadosDeTeste().senha);
  ssl.Senha("outra");
  EXPECT_FALSE(ssl.CertificadoLido());
  EXPECT_EQ(ssl.Senha().str(), "outra");
}

TEST_F(FacadeCertTest, SourceSettersEmptyTheOthersAndUnload) {
  // Loaded from the file: the source is now the bytes.
  EXPECT_TRUE(ssl.ArquivoPFX().empty());
  // NumeroSerie removes blanks and upper-cases the serial, so "8a 1b" reads back as "8A1B". It
  // also empties DadosPFX and unloads the certificate.
  ssl.NumeroSerie("8a 1b");
  EXPECT_EQ(ssl.NumeroSerie(), "8A1B");
  EXPECT_TRUE(ssl.DadosPFX().empty());
  EXPECT_FALSE(ssl.CertificadoLido());
  // ArquivoPFX empties the serial, but writing an empty serial afterwards leaves the file path in
  // place.
  ssl.ArquivoPFX("/tmp/x.pfx");
  EXPECT_TRUE(ssl.NumeroSerie().empty());
  ssl.NumeroSerie("");
  EXPECT_EQ(ssl.ArquivoPFX(), "/tmp/x.pfx");
  ssl.URLPFX("https://exemplo/cert.pfx");
  EXPECT_EQ(ssl.ArquivoPFX(), "/tmp/x.pfx");  // the file is the download's cache

  // Writing the same serial with its blanks again counts as a change.
  ssl.DadosPFX(LerArquivoTeste(CertificadosDeTeste().a1.pfx));
  ssl.CarregarCertificado();
  ssl.NumeroSerie("8A1B2C3D");
  // After the serial changes, the same PFX bytes count as a new source and are loaded again. The
  // next identical DadosPFX is seen as unchanged.
  ssl.DadosPFX(LerArquivoTeste(CertificadosDeTeste().a1.pfx));
  ssl.CarregarCertificado();
  ssl.DadosPFX(LerArquivoTeste(CertificadosDeTeste().a1.pfx));  // unchanged: stays loaded
  EXPECT_TRUE(ssl.CertificadoLido());
}

// The hook gets the XML by reference plus the document and info element names. A hook that leaves
// the XML alone lets normal signing run; one that rewrites it has its text returned as the signing
// result.
TEST_F(FacadeCertTest, AntesDeAssinarCanTakeOverTheSigning) {
  ssl.SSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  const std::string xml =
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "
      "Id=\"NFe1\"><a>1</a></infNFe></NFe>";
  int chamadas = 0;
  ssl.AntesDeAssinar = [&](std::string&, const std::string& doc, const std::string& inf,
                           const std::string&, const std::string&, const std::string&) {
    ++chamadas;
    EXPECT_EQ(doc, "NFe");
    EXPECT_EQ(inf, "infNFe");
  };
  EXPECT_NE(ssl.Assinar(xml, "NFe", "infNFe").find("<SignatureValue>"), std::string::npos);
  ssl.AntesDeAssinar = [](std::string& x, const std::string&, const std::string&,
                          const std::string&, const std::string&,
                          const std::string&) { x = "<assinado/>"; };
  EXPECT_EQ(ssl.Assinar(xml, "NFe", "infNFe"), "<assinado/>");
  // Only the first hook increments the counter, so one call proves it ran exactly once.
  EXPECT_EQ(chamadas, 1);
}

// With no HTTP library the base transport returns an empty reply and HTTP code 0, but Enviar still
// sets the SOAP 1.2 MIME type on it.
TEST_F(FacadeCertTest, SendWithTheBaseTransportSendsNothing) {
  std::string xml = "<a/>";
  EXPECT_EQ(ssl.Enviar(xml, "https://127.0.0.1/", "acao", "", "", false), "");
  EXPECT_EQ(ssl.SSLHttpClass().MimeType, "application/soap+xml; charset=utf-8");
  EXPECT_EQ(ssl.HTTPResultCode(), 0);
  ssl.TimeOutPorThread(true);
  // The sending thread fails at once; a time-out under a second must still
  // wait for it rather than give up before it starts.
  for (int prazo : {2000, 500}) {
    ssl.TimeOut(prazo);
    // Streaming prazo into the failure output shows which time-out a failing case used.
    EXPECT_EQ(MensagemDe([&] {
                ssl.Enviar(xml, "https://127.0.0.1/", "acao");
              }).rfind("Erro na thread de envio: ", 0),
              0u)
        << prazo;
  }
}

// Downloading from URLPFX is refused over plain http with an invalid-certificate message. Nothing
// listens on loopback port 1, so the https attempt reports HTTP error 0.
TEST_F(FacadeCertTest, DownloadOnlyOverHttpsAndAFreshCacheIsReused) {
  ssl.DescarregarCertificado();
  ssl.DadosPFX("");
  ssl.ArquivoPFX("");
  ssl.URLPFX("http://exemplo.com.br/cert.pfx");
  EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
            "Certificado obtido de http://exemplo.com.br/cert.pfx é inválido");
  ssl.URLPFX("https://127.0.0.1:1/cert.pfx");
  EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
            "Http erro 0, baixando Certificado de https://127.0.0.1:1/cert.pfx");
  // A cache file that is far from expiring is used without a download.
  const std::string cache = CertificadosDeTeste().pasta + "/cache/cert.pfx";
  // With ArquivoPFX pointing at a valid copy, the same unreachable URL is not needed: the load
  // succeeds and the CNPJ matches the test certificate.
  std::filesystem::create_directories(CertificadosDeTeste().pasta + "/cache");
  std::filesystem::copy_file(CertificadosDeTeste().a1.pfx, cache,
                             std::filesystem::copy_options::overwrite_existing);
  ssl.ArquivoPFX(cache);
  ssl.URLPFX("https://127.0.0.1:1/cert.pfx");
  ssl.CarregarCertificado();
  EXPECT_EQ(ssl.CertCNPJ(), CertificadosDeTeste().cnpj);
}

// The file's age plays no part, since its write time is set 400 days back; only the distance from
// the certificate's expiry decides whether the cache is reused.
TEST_F(FacadeCertTest, CacheExpiringWithinFifteenDaysIsDownloadedAgain) {
  const TDateTime venc = ssl.CertDataVenc();
  const std::string cache = CertificadosDeTeste().pasta + "/cache15/cert.pfx";
  std::filesystem::create_directories(CertificadosDeTeste().pasta + "/cache15");
  std::filesystem::copy_file(CertificadosDeTeste().a1.pfx, cache,
                             std::filesystem::copy_options::overwrite_existing);
  // Written long ago.
  std::filesystem::last_write_time(
      cache, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  // TRelogioFixo fixes the clock the facade reads. Each carregar call sets it to noon, diasAntes
  // days before the expiry date, then reloads from the cache with the unreachable URL.
  testing::TRelogioFixo relogio(Now());
  auto carregar = [&](double diasAntes) {
    // Example: with diasAntes 16 the clock stands 15.5 days before the expiry date, so the cache
    // is used and "(nada)" comes back. With 15 it stands 14.5 days before, so a download is tried
    // and fails.
    relogio.Fixar(DateOf(venc) - diasAntes + 0.5);
    ssl.DescarregarCertificado();
    ssl.DadosPFX("");
    ssl.ArquivoPFX(cache);
    ssl.URLPFX("https://127.0.0.1:1/cert.pfx");
    return MensagemDe([&] { ssl.CarregarCertificado(); });
  };
  EXPECT_EQ(carregar(16), "(nada)");
  EXPECT_EQ(carregar(15), "Http erro 0, baixando Certificado de https://127.0.0.1:1/cert.pfx");
}

TEST_F(FacadeCertTest, CertificateFromTheStoreIsExportedAsPfxWithItsChain) {
  const std::string home = CertificadosDeTeste().pasta + "/xdg_exporta";
  // XDG_DATA_HOME points at the test folder for this scope, so the file store the crypt class
  // reads is the one installed below.
  const testing::TVariavelDeAmbiente xdg("XDG_DATA_HOME", home);
  testing::InstalarNaStore(home + "/nfce/certificados/my", "a1", CertificadosDeTeste().a1);
  std::filesystem::copy_file(CertificadosDeTeste().caPem, home + "/nfce/certificados/my/ca.pem");
  ssl.NumeroSerie("8A1B2C3D");
  // With NumeroSerie as the source, CertPFXData exports the store certificate and its CA as PFX
  // bytes under the test password.
  const std::string pfx = ssl.SSLCryptClass().CertPFXData();
  ASSERT_FALSE(pfx.empty());
  auto store = PFXImportCertStore(pfx, CertificadosDeTeste().senha);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->Certificados().size(), 2u);  // the certificate and its CA
  TDFeSSL outro;
  outro.SSLCryptLib(TSSLCryptLib::cryWinCrypt);
  outro.Senha(CertificadosDeTeste().senha);
  outro.DadosPFX(pfx);
  EXPECT_EQ(outro.CertNumeroSerie(), "8A1B2C3D");
  // A second facade loaded only from the exported bytes produces a value that the first facade
  // must validate, tying the exported material to the store certificate.
  const std::string sig =
      outro.CalcHash(std::string("x"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true);
  EXPECT_TRUE(ssl.ValidarHash(std::string("x"), TSSLDgst::dgstSHA1, sig, true));
}

}  // namespace
}  // namespace nfe
