/*
 * Exercises the TDFeWinCrypt provider through a TDFeSSL facade switched to cryWinCrypt: loading
 * PFX data from files, raw bytes, a per-user store folder and a SoftHSM PKCS#11 token, then
 * reading certificate fields, checking CNPJs, hashing, HMAC and RSA signing. Each test gets a
 * fresh fixture whose SetUp selects the provider and the shared test password before anything is
 * loaded. StoreTest points XDG_DATA_HOME at a folder named after the running test, so installed
 * certificates do not leak between tests. SoftHsmTest builds one token for its whole suite before
 * its tests run. Failure paths are checked by their exact message texts, captured through
 * MensagemDe.
 */
#include "security/win_crypt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/testing/variavel_de_ambiente.h"
#include "security/certificate_picker.h"
#include "security/dfe_ssl.h"
#include "security/testing/test_certificates.h"

namespace nfe {
namespace {

using testing::CertificadosDeTeste;
using testing::LerArquivoTeste;

// Base fixture: each test owns its own TDFeSSL, so nothing loaded in one test is visible to
// another.
class WinCryptTest : public ::testing::Test {
 protected:
  // The crypto library is chosen before the password, so every test starts with the WinCrypt
  // provider already in place.
  void SetUp() override {
    ssl.SSLCryptLib(TSSLCryptLib::cryWinCrypt);
    ssl.Senha(Certs().senha);
  }
  // The shared set of test certificates, their PFX files, password and expected CNPJ and CPF.
  static const testing::TCertificadosDeTeste& Certs() { return CertificadosDeTeste(); }
  TDFeSSL ssl;
};

// Runs f and returns the what() text of any std::exception it throws, or "(nada)" when it returns
// normally, so a test can tell "no error" apart from an empty message; anything not derived from
// std::exception propagates.
std::string MensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nada)";
}

// Both PFX encodings must give identical fields, so every assertion below runs once for each file.
TEST_F(WinCryptTest, LoadsBothAesAndLegacyRc2PfxFilesAndReadsTheFields) {
  for (const auto* c : {&Certs().a1, &Certs().a1Rc2}) {
    ssl.ArquivoPFX(c->pfx);
    ssl.CarregarCertificado();
    EXPECT_TRUE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.CertNumeroSerie(), "8A1B2C3D");
    EXPECT_EQ(ssl.CertCNPJ(), Certs().cnpj);
    EXPECT_EQ(ssl.CertRazaoSocial(), "EMPRESA TESTE LTDA");
    EXPECT_EQ(ssl.CertCertificadora(), "AC TESTE");
    // rfind with position 0 is a prefix test: the subject must begin with a CN holding both the
    // company name and its 14-digit document.
    EXPECT_EQ(ssl.CertSubjectName().rfind("CN=EMPRESA TESTE LTDA:11222333000181, ", 0), 0u)
        << ssl.CertSubjectName();
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);
    EXPECT_GT(ssl.CertDataVenc(), 40000.0);
    EXPECT_FALSE(ssl.DadosCertificado().DERBase64().empty());
    // The thumbprint is expected as a 40-character string.
    EXPECT_EQ(ssl.DadosCertificado().ThumbPrint().size(), 40u);
    // After a load from a file the source is the file's bytes.
    EXPECT_TRUE(ssl.ArquivoPFX().empty());
    EXPECT_EQ(ssl.DadosPFX(), LerArquivoTeste(c->pfx));
  }
}

// No explicit CarregarCertificado call here: the field getters are read right after ArquivoPFX is
// set.
TEST_F(WinCryptTest, CnpjOrCpfComesFromTheIcpBrasilOtherNamesWhenTheCnHasNone) {
  ssl.ArquivoPFX(Certs().semCnpjNoCn.pfx);
  EXPECT_EQ(ssl.CertCNPJ(), Certs().cnpj);
  EXPECT_EQ(ssl.CertRazaoSocial(), "EMPRESA SEM DOCUMENTO NO NOME");
  ssl.ArquivoPFX(Certs().cpfCert.pfx);
  // The CPF certificate reports its CPF through the same CertCNPJ getter.
  EXPECT_EQ(ssl.CertCNPJ(), Certs().cpf);
  // A certificate carrying a CPF is never compared with the document.
  EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("99.888.777/0001-00"));
}

TEST_F(WinCryptTest, ExpiredCertificateLoadsWithItsExpiryDate) {
  ssl.ArquivoPFX(Certs().expirado.pfx);
  // 2021-01-01 00:00 UTC; local time may shift it by up to a day.
  EXPECT_NEAR(ssl.CertDataVenc(), 44197.0, 1.0);
}

// Each failing load must report its own text and leave CertificadoLido false, so a failed attempt
// never leaves a half-loaded certificate behind.
TEST_F(WinCryptTest, LoadFailuresGiveTheirTextsAndLeaveTheCertificateUnloaded) {
  struct Caso {
    std::string dados, senha, texto;
  };
  // Cases in order: bytes that are no PFX, the right file with a wrong password, and a PFX that
  // carries no private key.
  const Caso casos[] = {
      {"isto não é um PFX", Certs().senha,
       "PFXDataToCertContextWinApi: DadosPFX informado não são válidos"},
      {LerArquivoTeste(Certs().a1.pfx), "errada",
       "PFXDataToCertContextWinApi: Senha informada está errada"},
      {LerArquivoTeste(Certs().semChave.pfx), Certs().senha,
       "PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada."},
  };
  for (const auto& c : casos) {
    // DadosPFX is set directly, so these cases load from bytes and never touch a file.
    ssl.DadosPFX(c.dados);
    ssl.Senha(c.senha);
    EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }), c.texto);
    EXPECT_FALSE(ssl.CertificadoLido());
  }
  // A missing file fails before any PFX parsing, with the path quoted in the text.
  ssl.ArquivoPFX("/nao/existe.pfx");
  EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
            "Arquivo: /nao/existe.pfx não encontrado");
  // A fresh facade with no data, file, URL or serial number set has no source at all to load from.
  TDFeSSL vazio;
  vazio.SSLCryptLib(TSSLCryptLib::cryWinCrypt);
  EXPECT_EQ(MensagemDe([&] { vazio.CarregarCertificado(); }),
            "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
}

// Documents that share the certificate's first eight digits pass: 11222333000262 is accepted as a
// branch of 11222333000181. 11222333000182 fails on its check digits before any comparison, and
// 11444777000161 has a different root.
TEST_F(WinCryptTest, CnpjCheckComparesTheCompanyRoot) {
  ssl.ArquivoPFX(Certs().a1.pfx);
  EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("11.222.333/0001-81"));
  EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("11222333000262"));  // a branch of the same company
  EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("123"));             // not 14 digits: nothing to check
  EXPECT_EQ(MensagemDe([&] { ssl.ValidarCNPJCertificado("11222333000182"); }),
            "Erro CNPJ Documento: CNPJ inválido.");
  EXPECT_EQ(MensagemDe([&] { ssl.ValidarCNPJCertificado("11444777000161"); }),
            "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

// For each digest the hex form is compared with a fixed value, and the binary form must be half as
// long and pass ValidarHash.
TEST_F(WinCryptTest, HashesMatchKnownVectorsInEveryOutputForm) {
  struct Caso {
    TSSLDgst d;
    const char* hex;
  };
  const Caso casos[] = {
      {TSSLDgst::dgstMD5, "900150983CD24FB0D6963F7D28E17F72"},
      {TSSLDgst::dgstSHA1, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {TSSLDgst::dgstSHA256, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {TSSLDgst::dgstSHA512,
       "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3F"
       "EEBBD"
       "454D4423643CE80E2A9AC94FA54CA49F"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(ssl.CalcHash(std::string("abc"), c.d, TSSLHashOutput::outHexa), c.hex);
    std::string bin = ssl.CalcHash(std::string("abc"), c.d, TSSLHashOutput::outBinary);
    // Each binary byte is two hex digits, so the sizes differ by a factor of two.
    EXPECT_EQ(bin.size() * 2, std::string(c.hex).size());
    EXPECT_TRUE(ssl.ValidarHash(std::string("abc"), c.d, bin));
  }
  EXPECT_EQ(ssl.CalcHash(std::string("abc"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64),
            "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  // A list of lines is hashed as if each line were followed by CRLF.
  EXPECT_EQ(ssl.CalcHash(std::vector<std::string>{"a", "b"}, TSSLDgst::dgstSHA1),
            ssl.CalcHash(std::string("a\r\nb\r\n"), TSSLDgst::dgstSHA1));
  // An empty input, a null stream, an empty hash and an unsupported digest each have their own
  // message.
  EXPECT_EQ(MensagemDe([&] { ssl.CalcHash(std::string(), TSSLDgst::dgstSHA1); }), "Stream vazio");
  EXPECT_EQ(
      MensagemDe([&] { ssl.CalcHash(static_cast<std::istream*>(nullptr), TSSLDgst::dgstSHA1); }),
      "Stream inválido");
  EXPECT_EQ(MensagemDe([&] { ssl.ValidarHash(std::string("abc"), TSSLDgst::dgstSHA1, ""); }),
            "Hash vazio");
  EXPECT_EQ(MensagemDe([&] { ssl.CalcHash(std::string("abc"), TSSLDgst::dgstRMD160); }),
            "Digest dgstRMD160 não suportado em TDFeWinCrypt");
}

TEST_F(WinCryptTest, StandardHmacIncludingSha512WithItsOwnBlockLength) {
  // RFC 4231 test case 2 and test case 6 (a 131-byte key, longer than a
  // SHA-512 block), RFC 2202 test case 2.
  const std::string dados = "what do ya want for nothing?";
  EXPECT_EQ(BytesParaHex(ssl.CalcHMAC(dados, "Jefe", TSSLDgst::dgstSHA512)),
            "164B7A7BFCF819E2E395FBE73B56E0A387BD64222E831FD610270CD7EA2505549758BF75C05A994A6D034F"
            "65F8F0E6FDCAEAB1A34D4A6B4B636E070A38BCE737");
  EXPECT_EQ(BytesParaHex(ssl.CalcHMAC(dados, "Jefe", TSSLDgst::dgstSHA1)),
            "EFFCDF6AE5EB2FA2D27416D5F184DF9C259A7C79");
  const std::string chaveLonga(131, '\xaa');
  EXPECT_EQ(BytesParaHex(ssl.CalcHMAC("Test Using Larger Than Block-Size Key - Hash Key First",
                                      chaveLonga, TSSLDgst::dgstSHA512)),
            "80B24263C7C1A3EBB71493C1DD7BE8B49B46D1F41B4AEEC1121B013783F8F3526B56D037E05F2598BD0FD2"
            "215D6A1E5295E64F73F63F0AEC8B915A985D786598");
  // An 80-byte key is longer than SHA-1's 64-byte block, so the key must be hashed first here too.
  EXPECT_EQ(BytesParaHex(ssl.CalcHMAC("Test Using Larger Than Block-Size Key - Hash Key First",
                                      std::string(80, '\xaa'), TSSLDgst::dgstSHA1)),
            "AA4AE5E15272D00E95705637CE8A3B55ED402112");
}

// Signing with a 2048-bit and a 4096-bit key for three digests.
TEST_F(WinCryptTest, SignsAndVerifiesWithFullLengthSignatures) {
  for (const auto* c : {&Certs().a1, &Certs().rsa4096}) {
    ssl.ArquivoPFX(c->pfx);
    for (TSSLDgst d : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256, TSSLDgst::dgstSHA512}) {
      // Many inputs so that some signatures end (or start) in zero bytes.
      for (int i = 0; i < 24; ++i) {
        const std::string texto = "documento " + std::to_string(i);
        std::string sig = ssl.CalcHash(texto, d, TSSLHashOutput::outBinary, true);
        // The signature length must equal the key's modulus length (256 or 512 bytes), so leading
        // zero bytes must be kept; ASSERT stops the test at the first wrong length.
        ASSERT_EQ(sig.size(), c == &Certs().a1 ? 256u : 512u);
        EXPECT_TRUE(ssl.ValidarHash(texto, d, sig, true));
        // One extra character in the text must make the same signature fail.
        EXPECT_FALSE(ssl.ValidarHash(texto + "x", d, sig, true));
      }
    }
  }
  // The signature is the standard one: openssl verifies it with the certificate.
  ssl.ArquivoPFX(Certs().a1.pfx);
  // The message and its SHA-256 signature are written to files, the public key is extracted from
  // the PEM certificate, and openssl dgst must verify; its output is printed on failure.
  const std::string pasta = Certs().pasta;
  testing::GravarArquivoTeste(pasta + "/msg.txt", "mensagem");
  testing::GravarArquivoTeste(
      pasta + "/msg.sig",
      ssl.CalcHash(std::string("mensagem"), TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true));
  std::string saida;
  ASSERT_EQ(testing::Executar("openssl x509 -in " + Certs().a1.certPem + " -pubkey -noout > " +
                              pasta + "/pub.pem"),
            0);
  EXPECT_EQ(testing::Executar("openssl dgst -sha256 -verify " + pasta + "/pub.pem -signature " +
                                  pasta + "/msg.sig " + pasta + "/msg.txt",
                              &saida),
            0)
      << saida;
}

// URLPFX is emptied so the file is the only source of the load.
TEST_F(WinCryptTest, PfxExportRoundTripsTheKey) {
  ssl.URLPFX("");
  ssl.ArquivoPFX(Certs().a1.pfx);
  ssl.CarregarCertificado();
  // Loaded from bytes: the bytes are handed out as they are.
  EXPECT_EQ(ssl.SSLCryptClass().CertPFXData(), LerArquivoTeste(Certs().a1.pfx));
}

// --- the personal store ---------------------------------------------------------

class StoreTest : public WinCryptTest {
 protected:
  // The home folder carries the test's name, so each test's store starts empty.
  void SetUp() override {
    WinCryptTest::SetUp();
    home =
        Certs().pasta + "/xdg_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Kept in a member so the variable stays set for as long as the fixture lives.
    xdg = std::make_unique<testing::TVariavelDeAmbiente>("XDG_DATA_HOME", home);
    // Computed after XDG_DATA_HOME is set, since the next test shows the folder lies under it.
    pasta = TCertStore::PastaDaStore(TSSLStoreLocation::slCurrentUser, "My");
  }
  std::string home, pasta;
  std::unique_ptr<testing::TVariavelDeAmbiente> xdg;
};

TEST_F(StoreTest, StoreFolderFollowsXdgAndStoreNameCase) {
  // The store name is lowercased in the path, so "My" and "MY" name the same folder.
  EXPECT_EQ(pasta, home + "/nfce/certificados/my");
  EXPECT_EQ(TCertStore::PastaDaStore(TSSLStoreLocation::slCurrentUser, "MY"), pasta);
}

// With an empty password the store can still be listed; the items follow their installation order.
TEST_F(StoreTest, ListsWithoutPasswordAndLoadsBySerialInAnyCaseWithBlanks) {
  testing::InstalarNaStore(pasta, "a1", Certs().a1);
  testing::InstalarNaStore(pasta, "cpf", Certs().cpfCert);
  ssl.Senha("");
  ssl.LerCertificadosStore();
  ASSERT_EQ(ssl.ListaCertificados().Count(), 2);
  EXPECT_EQ(ssl.ListaCertificados().Items(0).NumeroSerie(), "8A1B2C3D");
  EXPECT_EQ(ssl.ListaCertificados().Items(0).CNPJ(), Certs().cnpj);
  EXPECT_EQ(ssl.ListaCertificados().Items(1).CNPJ(), Certs().cpf);
  // A listing leaves the type unknown; only a full load (below) reports tpcA1.
  EXPECT_EQ(ssl.ListaCertificados().Items(0).Tipo(), TSSLTipoCertificado::tpcDesconhecido);

  ssl.ArquivoPFX(Certs().a1.pfx);
  // The serial number is normalised, blanks removed and letters uppercased, and setting it clears
  // ArquivoPFX, so the load below comes from the store.
  ssl.NumeroSerie(" 8a 1b 2c 3d ");
  EXPECT_EQ(ssl.NumeroSerie(), "8A1B2C3D");
  EXPECT_TRUE(ssl.ArquivoPFX().empty());
  ssl.CarregarCertificado();
  EXPECT_EQ(ssl.CertCNPJ(), Certs().cnpj);
  EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);
  std::string sig =
      ssl.CalcHash(std::string("x"), TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
  EXPECT_TRUE(ssl.ValidarHash(std::string("x"), TSSLDgst::dgstSHA256, sig, true));

  // A serial with no matching certificate gives a message quoting it.
  ssl.NumeroSerie("ABCDEF");
  EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
            "Certificado Série: \"ABCDEF\", não encontrado!");
}

// Without a selection hook nothing is chosen and the result is empty.
TEST_F(StoreTest, SelectionUsesTheGuiHookAndSelectsNothingWithout) {
  testing::InstalarNaStore(pasta, "a1", Certs().a1);
  EXPECT_EQ(ssl.SelecionarCertificado(), "");
  // The hook answers with the chosen index, or -1 for none; it is only accepted for one listed
  // certificate and the expected title.
  SelecaoDeCertificado() = [](const TListaCertificados& l, const std::string& titulo,
                              const std::string&) {
    return (l.Count() == 1 && titulo == "Selecione um Certificado") ? 0 : -1;
  };
  EXPECT_EQ(ssl.SelecionarCertificado(), "8A1B2C3D");
  // The hook is global, so it is reset before any other test runs.
  SelecaoDeCertificado() = nullptr;
  // Selecting also loads the certificate and sets its serial number.
  EXPECT_TRUE(ssl.CertificadoLido());
  EXPECT_EQ(ssl.NumeroSerie(), "8A1B2C3D");
}

// --- PKCS#11 token (SoftHSM) ----------------------------------------------------------

class SoftHsmTest : public StoreTest {
 protected:
  static constexpr const char* Modulo = "/usr/lib/softhsm/libsofthsm2.so";
  // Function-local static holding the token key URI, written once by SetUpTestSuite and read by
  // every test of the suite.
  static std::string& Uri() {
    static std::string uri;
    return uri;
  }
  // Runs once before the suite: writes a SoftHSM config into the test folder, exports
  // SOFTHSM2_CONF before softhsm2-util runs so the tool uses it, creates the "nfe" token with PIN
  // 1234 and imports the a1 certificate's private key as "chave".
  static void SetUpTestSuite() {
    const auto& c = CertificadosDeTeste();
    const std::string dir = c.pasta + "/softhsm";
    std::filesystem::create_directories(dir + "/tokens");
    testing::GravarArquivoTeste(dir + "/softhsm2.conf",
                                "directories.tokendir = " + dir +
                                    "/tokens\nobjectstore.backend = file\nlog.level = ERROR\n");
    setenv("SOFTHSM2_CONF", (dir + "/softhsm2.conf").c_str(), 1);
    std::string saida;
    int r = testing::Executar(
        "softhsm2-util --init-token --free --label nfe --pin 1234 --so-pin 123456", &saida);
    ASSERT_EQ(r, 0) << saida;
    r = testing::Executar(
        "softhsm2-util --import " + c.a1.chavePem + " --token nfe --label chave --id 01 --pin 1234",
        &saida);
    ASSERT_EQ(r, 0) << saida;
    // The URI names the token and object labels given at import time.
    Uri() = "pkcs11:token=nfe;object=chave;type=private";
  }
};

TEST_F(SoftHsmTest, TokenKeyIsA3SignsWithThePinAndRefusesAWrongOne) {
  // The store entry points at the token key and its PKCS#11 module instead of a key file.
  testing::InstalarNaStore(pasta, "token", Certs().a1, Uri(), Modulo);
  // For a token key the password is the card PIN.
  ssl.Senha("1234");
  ssl.NumeroSerie("8A1B2C3D");
  ssl.CarregarCertificado();
  EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA3);
  std::string sig =
      ssl.CalcHash(std::string("nota"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true);
  EXPECT_EQ(sig.size(), 256u);
  EXPECT_TRUE(ssl.ValidarHash(std::string("nota"), TSSLDgst::dgstSHA1, sig, true));
  // A key that lives on the token cannot be exported, so asking for PFX data throws.
  EXPECT_THROW(ssl.SSLCryptClass().CertPFXData(), RUROdUZiZarivadevNoPrivateKey);
  ssl.DescarregarCertificado();

  // A wrong PIN must fail with the card's message and leave nothing loaded.
  ssl.Senha("9999");
  EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
            "O cartão não pode ser acessado porque o PIN errado foi apresentado.");
  // The wrong PIN is forgotten so it is not offered to the card again.
  EXPECT_TRUE(ssl.Senha().empty());
  EXPECT_FALSE(ssl.CertificadoLido());
}

}  // namespace
}  // namespace nfe
