/*
 * Exercises the NFe configuration object through its getters and setters: the defaults of each
 * section, the SSL provider presets kept in step with the owner's SSL facade, setter
 * normalisation, folder building under PathSalvar, INI save and load with sealed secrets, Assign
 * and LerParams. Settings that reach the facade are checked on TDonoTeste's ssl member, which
 * receives them when the configuration is built with an owner. Folder tests fix the clock through
 * SetClock so date folders are predictable, and restore it afterwards. INI tests write into a
 * TPastaConfiguracao folder and read the file back as raw text to look for secrets in the clear.
 */
#include "client/configuracoes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "client/testing/config_fixtures.h"
#include "platform/date_time.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "security/dfe_ssl.h"

namespace nfe {
namespace {

using teste::TDonoTeste;
using teste::TPastaConfiguracao;

// A default-constructed TConfiguracoesNFe, with no owner, must already hold every value the later
// tests treat as the starting point, so those tests can change one setting and compare against
// these.
TEST(Configuracoes, DefaultsOfEverySection) {
  TConfiguracoesNFe conf;
  EXPECT_EQ(conf.SessaoIni(), "NFe");
  EXPECT_EQ(conf.ChaveCryptINI(), "");
  EXPECT_EQ(conf.Geral().Name(), "GeralConf");
  EXPECT_EQ(conf.RespTec().Name(), "RespTecConf");

  const TGeralConfNFe& g = conf.Geral();
  EXPECT_EQ(g.SSLLib(), TSSLLib::libNone);
  EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryNone);
  EXPECT_EQ(g.SSLHttpLib(), TSSLHttpLib::httpNone);
  EXPECT_EQ(g.SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
  // Each enum setting has a numeric code read back beside it; here teNormal pairs with 1, and
  // later moNFCe with 65 and teSVCAN with 6.
  EXPECT_EQ(g.FormaEmissao(), TpcnTipoEmissao::teNormal);
  EXPECT_EQ(g.FormaEmissaoCodigo(), 1);
  EXPECT_TRUE(g.Salvar());
  EXPECT_TRUE(g.ExibirErroSchema());
  EXPECT_EQ(g.FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  EXPECT_TRUE(g.RetirarAcentos());
  EXPECT_TRUE(g.RetirarEspacos());
  EXPECT_FALSE(g.IdentarXML());
  EXPECT_TRUE(g.ValidarDigest());
  EXPECT_EQ(g.ModeloDF(), TpcnModeloDF::moNFe);
  EXPECT_EQ(g.ModeloDFCodigo(), 55);
  EXPECT_EQ(g.VersaoDF(), TpcnVersaoDF::ve400);
  EXPECT_FALSE(g.AtualizarXMLCancelado());
  EXPECT_EQ(g.IdCSC(), "");
  EXPECT_EQ(g.CSC(), "");
  EXPECT_EQ(g.VersaoQRCode(), TpcnVersaoQrCode::veqr200);
  EXPECT_TRUE(g.CamposFatObrigatorios());
  EXPECT_EQ(g.ForcarGerarTagRejeicao938(), TForcarGeracaoTag::fgtNunca);
  EXPECT_EQ(g.ForcarGerarTagRejeicao906(), TForcarGeracaoTag::fgtNunca);

  const TWebServicesConf& w = conf.WebServices();
  EXPECT_EQ(w.ResourceName(), "VEVuNFeServicos");
  EXPECT_FALSE(w.Visualizar());
  EXPECT_EQ(w.UF(), "SP");
  EXPECT_EQ(w.UFCodigo(), 35);
  EXPECT_EQ(w.Ambiente(), TpcnTipoAmbiente::taHomologacao);
  EXPECT_EQ(w.AmbienteCodigo(), 2);
  // Joining four strings and comparing with "" checks that every one of them is empty in a single
  // expectation; the same trick is used for the certificate and file paths below.
  EXPECT_EQ(w.ProxyHost() + w.ProxyPort() + w.ProxyUser() + w.ProxyPass(), "");
  EXPECT_EQ(w.AguardarConsultaRet(), 0u);
  EXPECT_EQ(w.Tentativas(), 5);
  EXPECT_EQ(w.IntervaloTentativas(), 1000u);
  EXPECT_EQ(w.MaximoRetentativas(), 3);
  EXPECT_FALSE(w.AjustaAguardaConsultaRet());
  EXPECT_FALSE(w.Salvar());
  EXPECT_TRUE(w.Params().empty());
  EXPECT_EQ(w.TimeOut(), 5000);
  EXPECT_FALSE(w.TimeOutPorThread());
  EXPECT_EQ(w.QuebradeLinha(), "|");
  EXPECT_EQ(w.SSLType(), TSSLType::LT_TLSv1_2);
  EXPECT_EQ(w.PastaCertificadosConfiaveis(), "");

  const TCertificadosConf& c = conf.Certificados();
  EXPECT_EQ(c.URLPFX() + c.ArquivoPFX() + c.DadosPFX() + c.NumeroSerie(), "");
  EXPECT_TRUE(c.Senha().empty());
  EXPECT_TRUE(c.VerificarValidade());

  TArquivosConfNFe& a = conf.Arquivos();
  // The default folders are built from PastaDoPrograma and end in a slash, so callers can append a
  // name directly.
  EXPECT_EQ(a.PathSalvar(), PastaDoPrograma() + "Docs/");
  EXPECT_EQ(a.PathSchemas(), PastaDoPrograma() + "Schemas/");
  EXPECT_EQ(a.IniServicos(), PastaDoPrograma() + "VEVuNFeServicos.ini");
  EXPECT_TRUE(a.Salvar());
  EXPECT_FALSE(a.AdicionarLiteral() || a.SepararPorCNPJ() || a.SepararPorIE() ||
               a.SepararPorModelo() || a.SepararPorAno() || a.SepararPorMes() || a.SepararPorDia());
  EXPECT_TRUE(a.OrdenacaoPath().Empty());
  EXPECT_EQ(a.DownloadDFe().PathDownload(), "");
  EXPECT_FALSE(a.DownloadDFe().SepararPorNome());
  EXPECT_FALSE(a.EmissaoPathNFe() || a.SalvarEvento() || a.SalvarApenasNFeProcessadas() ||
               a.NormatizarMunicipios());
  EXPECT_EQ(a.PathNFe() + a.PathInu() + a.PathEvento() + a.PathArquivoMunicipios(), "");

  EXPECT_EQ(conf.RespTec().IdCSRT(), 0);
  EXPECT_EQ(conf.RespTec().CSRT(), "");

  // The base class keeps an empty INI section and a different resource name; its constructor's
  // second argument sets the section, with nullptr as the owner.
  TConfiguracoes base;
  EXPECT_EQ(base.SessaoIni(), "");
  EXPECT_EQ(base.WebServices().ResourceName(), "VEVuServicos");
  EXPECT_EQ(TConfiguracoes(nullptr, "CTe").SessaoIni(), "CTe");
}

// Expected provider families for one SSLLib preset, checked both on the configuration and on the
// owner's facade.
struct CasoPreset {
  TSSLLib lib;
  TSSLCryptLib crypt;
  TSSLHttpLib http;
  TSSLXmlSignLib sign;
};

TEST(Configuracoes, PresetsSetTheProviderFamiliesHereAndInTheFacade) {
  // The list ends with libNone so the loop also proves a preset can reset every family back to
  // none.
  const CasoPreset casos[] = {
      {TSSLLib::libOpenSSL, TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL,
       TSSLXmlSignLib::xsLibXml2},
      {TSSLLib::libCapicom, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet,
       TSSLXmlSignLib::xsMsXmlCapicom},
      {TSSLLib::libCapicomSoap, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy,
       TSSLXmlSignLib::xsMsXmlCapicom},
      {TSSLLib::libWinCrypt, TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp,
       TSSLXmlSignLib::xsLibXml2},
      {TSSLLib::libNone, TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone},
  };
  TDonoTeste dono;
  TConfiguracoesNFe conf(&dono);
  // Presets are applied one after another to the same configuration, so each preset must overwrite
  // all three families left by the previous one, not just fill empty ones.
  for (const auto& c : casos) {
    // The preset's integer value is attached to any failure, so a broken case can be told apart.
    SCOPED_TRACE(static_cast<int>(c.lib));
    conf.Geral().SSLLib(c.lib);
    EXPECT_EQ(conf.Geral().SSLLib(), c.lib);
    EXPECT_EQ(conf.Geral().SSLCryptLib(), c.crypt);
    EXPECT_EQ(conf.Geral().SSLHttpLib(), c.http);
    EXPECT_EQ(conf.Geral().SSLXmlSignLib(), c.sign);
    // Only the three families are compared on the facade; the preset value itself is read from the
    // configuration alone.
    EXPECT_EQ(dono.ssl.SSLCryptLib(), c.crypt);
    EXPECT_EQ(dono.ssl.SSLHttpLib(), c.http);
    EXPECT_EQ(dono.ssl.SSLXmlSignLib(), c.sign);
  }

  // One choice changed by hand leaves the preset; changed back, it returns.
  conf.Geral().SSLLib(TSSLLib::libWinCrypt);
  // Changing the HTTP family from WinHttp to WinINet no longer matches any preset, so SSLLib must
  // read libCustom; restoring WinHttp must make it recognise libWinCrypt again.
  conf.Geral().SSLHttpLib(TSSLHttpLib::httpWinINet);
  EXPECT_EQ(conf.Geral().SSLLib(), TSSLLib::libCustom);
  conf.Geral().SSLHttpLib(TSSLHttpLib::httpWinHttp);
  EXPECT_EQ(conf.Geral().SSLLib(), TSSLLib::libWinCrypt);

  conf.Geral().SSLHttpLib(TSSLHttpLib::httpOpenSSL);
  // Choosing libCustom keeps whatever families are currently set rather than resetting them: crypt
  // stays WinCrypt from the preset, HTTP stays the OpenSSL value set just before, signing stays
  // LibXml2.
  conf.Geral().SSLLib(TSSLLib::libCustom);
  EXPECT_EQ(conf.Geral().SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
  EXPECT_EQ(conf.Geral().SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
  EXPECT_EQ(conf.Geral().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
}

// When the facade throws on a signer, the configuration must keep its previous signer and preset,
// so a failed setter leaves no half-applied state.
TEST(Configuracoes, ASignerTheFacadeRefusesIsNotKept) {
  TDonoTeste dono;
  TConfiguracoesNFe conf(&dono);
  conf.Geral().SSLLib(TSSLLib::libOpenSSL);
  EXPECT_THROW(conf.Geral().SSLXmlSignLib(TSSLXmlSignLib::xsXmlSec), RUROdUZiZarivadev);
  EXPECT_EQ(conf.Geral().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
  EXPECT_EQ(conf.Geral().SSLLib(), TSSLLib::libOpenSSL);
}

TEST(Configuracoes, SettersNormaliseTheirValues) {
  TConfiguracoesNFe conf;
  TWebServicesConf& w = conf.WebServices();
  // Lower case, empty, unknown and space-prefixed codes are all refused; after each one the UF
  // still reads SP with its code 35.
  for (const char* invalida : {"sp", "", "XX", " AC"}) {
    w.UF(invalida);
    EXPECT_EQ(w.UF(), "SP") << invalida;
    EXPECT_EQ(w.UFCodigo(), 35);
  }
  w.UF("AC");
  EXPECT_EQ(w.UFCodigo(), 12);
  w.UF("TO");
  EXPECT_EQ(w.UFCodigo(), 17);

  // A count of zero or below is refused and the value reads 5, while a positive count is kept as
  // given.
  w.Tentativas(0);
  EXPECT_EQ(w.Tentativas(), 5);
  w.Tentativas(-3);
  EXPECT_EQ(w.Tentativas(), 5);
  w.Tentativas(9);
  EXPECT_EQ(w.Tentativas(), 9);
  // An interval of 10 is refused and reads 1000, while 2500 is kept, so small intervals cannot be
  // set.
  w.IntervaloTentativas(10);
  EXPECT_EQ(w.IntervaloTentativas(), 1000u);
  w.IntervaloTentativas(2500);
  EXPECT_EQ(w.IntervaloTentativas(), 2500u);
  // A negative retry maximum is clamped to 0 instead of being refused.
  w.MaximoRetentativas(-1);
  EXPECT_EQ(w.MaximoRetentativas(), 0);

  TGeralConfNFe& g = conf.Geral();
  // IdCSC keeps digits only and holds six of them: "12" is left-padded to 000012, "12345678" keeps
  // its first six digits, and text or a negative sign gives 000000.
  const std::pair<const char*, const char*> ids[] = {{"12", "000012"},
                                                     {"abc", "000000"},
                                                     {"12345678", "123456"},
                                                     {"000001", "000001"},
                                                     {"-5", "000000"}};
  for (const auto& [entrada, esperado] : ids) {
    g.IdCSC(entrada);
    EXPECT_EQ(g.IdCSC(), esperado) << entrada;
  }
  // The CSC is trimmed of surrounding spaces but otherwise kept unchanged, hyphen included.
  g.CSC("  ABC-123  ");
  EXPECT_EQ(g.CSC(), "ABC-123");
  g.ModeloDF(TpcnModeloDF::moNFCe);
  EXPECT_EQ(g.ModeloDFCodigo(), 65);
  g.FormaEmissao(TpcnTipoEmissao::teSVCAN);
  EXPECT_EQ(g.FormaEmissaoCodigo(), 6);
  // A format with no %...% marker, or only blanks, is replaced by TGeralConf::FormatoAlertaPadrao;
  // any marker, as in "%MSG%!", is enough to keep the text.
  g.FormatoAlerta("sem marcas");
  EXPECT_EQ(g.FormatoAlerta(), TGeralConf::FormatoAlertaPadrao);
  g.FormatoAlerta("  ");
  EXPECT_EQ(g.FormatoAlerta(), TGeralConf::FormatoAlertaPadrao);
  g.FormatoAlerta("%MSG%!");
  EXPECT_EQ(g.FormatoAlerta(), "%MSG%!");

  // The serial number loses its spaces and is upper-cased: "  3a 4B c5  " becomes 3A4BC5.
  conf.Certificados().NumeroSerie("  3a 4B c5  ");
  EXPECT_EQ(conf.Certificados().NumeroSerie(), "3A4BC5");

  // Day folders imply month folders: setting SepararPorDia turns SepararPorMes on, and clearing
  // SepararPorMes turns SepararPorDia off.
  TArquivosConf& a = conf.Arquivos();
  a.SepararPorDia(true);
  EXPECT_TRUE(a.SepararPorMes());
  a.SepararPorMes(false);
  EXPECT_FALSE(a.SepararPorDia());
}

// Every proxy, timeout, TLS and certificate setter must be copied to the owner's facade at the
// moment it is called, not only on a later save or load.
TEST(Configuracoes, FacadeFollowsTheSettersOnlyWithAnOwner) {
  TDonoTeste dono;
  TConfiguracoesNFe conf(&dono);
  TWebServicesConf& w = conf.WebServices();
  w.ProxyHost("127.0.0.1");
  w.ProxyPort("3128");
  w.ProxyUser("loja");
  w.ProxyPass("segredo-proxy");
  w.TimeOut(12000);
  w.TimeOutPorThread(true);
  w.SSLType(TSSLType::LT_TLSv1_3);
  EXPECT_EQ(dono.ssl.ProxyHost(), "127.0.0.1");
  EXPECT_EQ(dono.ssl.ProxyPort(), "3128");
  EXPECT_EQ(dono.ssl.ProxyUser(), "loja");
  EXPECT_EQ(dono.ssl.ProxyPass(), "segredo-proxy");
  EXPECT_EQ(dono.ssl.TimeOut(), 12000);
  EXPECT_TRUE(dono.ssl.TimeOutPorThread());
  EXPECT_EQ(dono.ssl.SSLType(), TSSLType::LT_TLSv1_3);
  w.PastaCertificadosConfiaveis("/tmp/ca-loja");
  // Checked once the facade offers the extra trust folder.
  [&](auto& ssl) {
    // The generic lambda lets the if constexpr with a requires-expression drop the expectation
    // entirely when the facade type has no such getter, so the test builds with either facade.
    if constexpr (requires { ssl.PastaCertificadosConfiaveis(); }) {
      EXPECT_EQ(ssl.PastaCertificadosConfiaveis(), "/tmp/ca-loja");
    }
  }(dono.ssl);

  TCertificadosConf& c = conf.Certificados();
  c.ArquivoPFX("/tmp/loja.pfx");
  c.Senha("senha do pfx");
  EXPECT_EQ(dono.ssl.ArquivoPFX(), "/tmp/loja.pfx");
  // The password is read through str() on both sides, checking that the facade and the
  // configuration return the same text.
  EXPECT_EQ(dono.ssl.Senha().str(), "senha do pfx");
  EXPECT_EQ(c.Senha().str(), "senha do pfx");
  c.NumeroSerie("ab 01");
  // The facade gets the normalised serial number, AB01, not the raw "ab 01".
  EXPECT_EQ(dono.ssl.NumeroSerie(), "AB01");

  // Without an owner the values stay in the configuration.
  TConfiguracoesNFe solta;
  solta.Certificados().Senha("x");
  solta.WebServices().TimeOut(1);
  solta.Geral().SSLLib(TSSLLib::libOpenSSL);
  EXPECT_EQ(solta.Certificados().Senha().str(), "x");
  EXPECT_EQ(solta.Geral().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
}

// Fixture giving a temporary folder, an owner and a configuration whose PathSalvar sits inside
// that folder.
class PastasConfiguracoes : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed clock makes the year and month folder names known in advance.
    SetClock([] { return EncodeDateTime(2026, 3, 7, 10, 0, 0, 0); });
    // PathSalvar is given without a trailing slash; GetPath is expected to add it.
    conf.Arquivos().PathSalvar(pasta.Caminho() + "docs");
  }
  // The default clock is restored so tests that run after this one see the real time.
  void TearDown() override { SetClock({}); }

  // Members are built in declaration order, so pasta and dono exist before conf receives the
  // owner's address, and conf is destroyed before them.
  TPastaConfiguracao pasta;
  TDonoTeste dono;
  TConfiguracoesNFe conf{&dono};
};

TEST_F(PastasConfiguracoes, SubFoldersFollowTheFlagsInTheirFixedOrder) {
  TArquivosConfNFe& a = conf.Arquivos();
  const std::string base = pasta.Caminho() + "docs/";
  a.SepararPorMes(true);
  // With no arguments GetPath starts at PathSalvar, adds one folder of year plus month from the
  // fixed clock, and creates that folder on disk.
  EXPECT_EQ(a.GetPath("", ""), base + "202603/");
  EXPECT_TRUE(PastaExiste(base + "202603"));

  TConfiguracoesNFe outra(&dono);
  TArquivosConfNFe& b = outra.Arquivos();
  b.PathSalvar(base);
  b.SepararPorAno(true);
  b.SepararPorMes(true);
  b.SepararPorDia(true);
  b.SepararPorCNPJ(true);
  b.SepararPorModelo(true);
  b.AdicionarLiteral(true);
  // The CNPJ loses its punctuation; folders follow the order CNPJ, model, year, month, day, and
  // the literal (second argument) comes last; with no model name passed the model folder reads
  // NFCe.
  EXPECT_EQ(b.GetPath("", "NFCe", "11.222.333/0001-81", "", EncodeDate(2025, 12, 31)),
            base + "11222333000181/NFCe/2025/12/31/NFCe/");
  // The order list is filled once: later flag changes do not alter it.
  b.SepararPorCNPJ(false);
  // A non-empty first argument replaces PathSalvar as the base, and the sixth argument names the
  // model folder; month and day keep two digits.
  EXPECT_EQ(b.GetPath(base + "x", "", "11222333000181", "", EncodeDate(2025, 1, 2), "NFe"),
            base + "x/11222333000181/NFe/2025/01/02/");
  ASSERT_EQ(b.OrdenacaoPath().Count(), 4);
  EXPECT_EQ(b.OrdenacaoPath()[0].GetDisplayName(), "CNPJ");

  // The literal is not repeated when the folder already ends with it.
  TConfiguracoesNFe terceira(&dono);
  terceira.Arquivos().SepararPorModelo(true);
  terceira.Arquivos().AdicionarLiteral(true);
  // The literal nfe differs from the NFe model folder only in case and is still not added again.
  EXPECT_EQ(terceira.Arquivos().GetPath(base + "z", "nfe", "", "", 0, "NFe"), base + "z/NFe/");
}

TEST_F(PastasConfiguracoes, DocumentFoldersByKind) {
  TArquivosConfNFe& a = conf.Arquivos();
  a.SepararPorModelo(true);
  a.PathNFe(pasta.Caminho() + "notas");
  // GetPathNFe starts from PathNFe instead of PathSalvar; passing 55 as the fourth argument
  // selects the NFe model folder instead of the owner's NFCe.
  EXPECT_EQ(a.GetPathNFe(), pasta.Caminho() + "notas/NFCe/");
  EXPECT_EQ(a.GetPathNFe(0, "", "", 55), pasta.Caminho() + "notas/NFe/");
  // The order list is already filled: the kind's folder comes from the owner.
  EXPECT_EQ(a.GetPathInu(), pasta.Caminho() + "docs/NFCe/");
  a.AdicionarLiteral(true);
  // A fresh configuration is used because its order list has not been built yet, so the literal
  // setting takes effect.
  TConfiguracoesNFe outra(&dono);
  outra.Arquivos().PathSalvar(pasta.Caminho() + "docs");
  outra.Arquivos().AdicionarLiteral(true);
  EXPECT_EQ(outra.Arquivos().GetPathInu(), pasta.Caminho() + "docs/Inu/");
  // Event paths add an Evento folder and then a folder named after the event type.
  EXPECT_EQ(outra.Arquivos().GetPathEvento(TpcnTpEvento::teCancelamento),
            pasta.Caminho() + "docs/Evento/" + TpEventoToName(TpcnTpEvento::teCancelamento) + "/");
  outra.Arquivos().DownloadDFe().SepararPorNome(true);
  // With SepararPorNome the name loses spaces, punctuation, slashes and accents before becoming a
  // folder, followed by the Down folder.
  EXPECT_EQ(outra.Arquivos().GetPathDownload("Loja d'Ávila/ 1"),
            pasta.Caminho() + "docs/Lojadvila1/Down/");
}

// A base folder that climbs out of the temporary folder, or a model name holding "..", must raise
// RUROdUZiZarivadev, and no folder may be created outside.
TEST_F(PastasConfiguracoes, FoldersThatLeaveTheirBaseAreRefused) {
  TArquivosConfNFe& a = conf.Arquivos();
  a.PathNFe(pasta.Caminho() + "notas/../../etc");
  EXPECT_THROW(a.GetPathNFe(), RUROdUZiZarivadev);
  a.SepararPorModelo(true);
  EXPECT_THROW(a.GetPath("", "", "", "", 0, "../fora"), RUROdUZiZarivadev);
  EXPECT_THROW(a.GetPath("", "", "", "", 0, ".."), RUROdUZiZarivadev);
  EXPECT_FALSE(PastaExiste(pasta.Caminho() + "fora"));
}

// Every setting away from its default, secrets included.
void PreencherTudo(TConfiguracoesNFe& c, const std::string& pasta) {
  c.Geral().SSLLib(TSSLLib::libOpenSSL);
  c.Geral().FormaEmissao(TpcnTipoEmissao::teOffLine);
  c.Geral().Salvar(false);
  c.Geral().ExibirErroSchema(false);
  c.Geral().FormatoAlerta("%MSG%");
  c.Geral().RetirarAcentos(false);
  c.Geral().RetirarEspacos(false);
  c.Geral().IdentarXML(true);
  c.Geral().ValidarDigest(false);
  c.Geral().ModeloDF(TpcnModeloDF::moNFCe);
  c.Geral().VersaoDF(TpcnVersaoDF::ve310);
  c.Geral().AtualizarXMLCancelado(true);
  c.Geral().IdCSC("000007");
  c.Geral().CSC("CSC-SECRETO-0123456789");
  c.Geral().VersaoQRCode(TpcnVersaoQrCode::veqr100);
  c.Geral().CamposFatObrigatorios(false);
  c.Geral().ForcarGerarTagRejeicao938(TForcarGeracaoTag::fgtSempre);
  c.Geral().ForcarGerarTagRejeicao906(TForcarGeracaoTag::fgtSomenteProducao);
  TWebServicesConf& w = c.WebServices();
  w.UF("MG");
  w.TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  w.TimeZoneConf().SetTimeZoneStr("-04:00");
  w.PastaCertificadosConfiaveis(pasta + "ca");
  w.ProxyHost("127.0.0.1");
  w.ProxyPort("8080");
  w.ProxyUser("usuario");
  w.ProxyPass("PROXY-SECRETO");
  w.Ambiente(TpcnTipoAmbiente::taProducao);
  w.Salvar(true);
  w.TimeOut(9000);
  w.TimeOutPorThread(true);
  w.Visualizar(true);
  w.AjustaAguardaConsultaRet(true);
  w.AguardarConsultaRet(3000);
  w.IntervaloTentativas(4000);
  w.Tentativas(7);
  w.MaximoRetentativas(1);
  w.SSLType(TSSLType::LT_TLSv1_3);
  w.QuebradeLinha(";");
  TCertificadosConf& ce = c.Certificados();
  ce.URLPFX("https://127.0.0.1/cert.pfx");
  ce.ArquivoPFX(pasta + "cert.pfx");
  // The string is built with an explicit length of 4 so its embedded zero bytes are kept.
  ce.DadosPFX(std::string("\x30\x82\x00\x01", 4));
  ce.Senha("SENHA-PFX-SECRETA");
  ce.VerificarValidade(false);
  TArquivosConfNFe& a = c.Arquivos();
  a.PathSalvar(pasta + "salvar/");
  a.PathSchemas(pasta + "schemas/");
  a.IniServicos(pasta + "servicos.ini");
  a.Salvar(false);
  a.AdicionarLiteral(true);
  a.SepararPorCNPJ(true);
  a.SepararPorIE(true);
  a.SepararPorModelo(true);
  a.SepararPorAno(true);
  // SepararPorMes is not set directly; SepararPorDia turns it on. SepararPorAno is set here
  // because Assign leaves it uncopied.
  a.SepararPorDia(true);
  a.DownloadDFe().PathDownload(pasta + "down/");
  a.DownloadDFe().SepararPorNome(true);
  a.SalvarEvento(true);
  a.SalvarApenasNFeProcessadas(true);
  a.EmissaoPathNFe(true);
  a.NormatizarMunicipios(true);
  a.PathNFe(pasta + "nfe/");
  a.PathInu(pasta + "inu/");
  a.PathEvento(pasta + "evento/");
  a.PathArquivoMunicipios(pasta + "mun/");
  c.RespTec().IdCSRT(3);
  c.RespTec().CSRT("CSRT-SECRETO");
}

// Compares every setting that survives a save and load; comIdentar is false after Assign, which
// does not copy IdentarXML. SepararPorAno and VerificarValidade are left out and checked by the
// callers.
void ExpectIguais(TConfiguracoesNFe& x, TConfiguracoesNFe& y, bool comIdentar) {
  EXPECT_EQ(x.Geral().SSLLib(), y.Geral().SSLLib());
  EXPECT_EQ(x.Geral().SSLCryptLib(), y.Geral().SSLCryptLib());
  EXPECT_EQ(x.Geral().SSLHttpLib(), y.Geral().SSLHttpLib());
  EXPECT_EQ(x.Geral().SSLXmlSignLib(), y.Geral().SSLXmlSignLib());
  EXPECT_EQ(x.Geral().FormaEmissao(), y.Geral().FormaEmissao());
  EXPECT_EQ(x.Geral().Salvar(), y.Geral().Salvar());
  EXPECT_EQ(x.Geral().ExibirErroSchema(), y.Geral().ExibirErroSchema());
  EXPECT_EQ(x.Geral().FormatoAlerta(), y.Geral().FormatoAlerta());
  EXPECT_EQ(x.Geral().RetirarAcentos(), y.Geral().RetirarAcentos());
  EXPECT_EQ(x.Geral().RetirarEspacos(), y.Geral().RetirarEspacos());
  if (comIdentar) {
    EXPECT_EQ(x.Geral().IdentarXML(), y.Geral().IdentarXML());
  }
  EXPECT_EQ(x.Geral().ValidarDigest(), y.Geral().ValidarDigest());
  EXPECT_EQ(x.Geral().ModeloDF(), y.Geral().ModeloDF());
  EXPECT_EQ(x.Geral().ModeloDFCodigo(), y.Geral().ModeloDFCodigo());
  EXPECT_EQ(x.Geral().VersaoDF(), y.Geral().VersaoDF());
  EXPECT_EQ(x.Geral().AtualizarXMLCancelado(), y.Geral().AtualizarXMLCancelado());
  EXPECT_EQ(x.Geral().IdCSC(), y.Geral().IdCSC());
  EXPECT_EQ(x.Geral().CSC(), y.Geral().CSC());
  EXPECT_EQ(x.Geral().VersaoQRCode(), y.Geral().VersaoQRCode());
  EXPECT_EQ(x.Geral().CamposFatObrigatorios(), y.Geral().CamposFatObrigatorios());
  EXPECT_EQ(x.Geral().ForcarGerarTagRejeicao938(), y.Geral().ForcarGerarTagRejeicao938());
  EXPECT_EQ(x.Geral().ForcarGerarTagRejeicao906(), y.Geral().ForcarGerarTagRejeicao906());
  const TWebServicesConf& a = x.WebServices();
  const TWebServicesConf& b = y.WebServices();
  EXPECT_EQ(a.UF(), b.UF());
  EXPECT_EQ(a.UFCodigo(), b.UFCodigo());
  EXPECT_EQ(a.TimeZoneConf().ModoDeteccao(), b.TimeZoneConf().ModoDeteccao());
  EXPECT_EQ(a.TimeZoneConf().TimeZoneStr(), b.TimeZoneConf().TimeZoneStr());
  EXPECT_EQ(a.PastaCertificadosConfiaveis(), b.PastaCertificadosConfiaveis());
  EXPECT_EQ(a.ProxyHost(), b.ProxyHost());
  EXPECT_EQ(a.ProxyPort(), b.ProxyPort());
  EXPECT_EQ(a.ProxyUser(), b.ProxyUser());
  EXPECT_EQ(a.ProxyPass(), b.ProxyPass());
  EXPECT_EQ(a.Ambiente(), b.Ambiente());
  EXPECT_EQ(a.Salvar(), b.Salvar());
  EXPECT_EQ(a.TimeOut(), b.TimeOut());
  EXPECT_EQ(a.TimeOutPorThread(), b.TimeOutPorThread());
  EXPECT_EQ(a.Visualizar(), b.Visualizar());
  EXPECT_EQ(a.AjustaAguardaConsultaRet(), b.AjustaAguardaConsultaRet());
  EXPECT_EQ(a.AguardarConsultaRet(), b.AguardarConsultaRet());
  EXPECT_EQ(a.IntervaloTentativas(), b.IntervaloTentativas());
  EXPECT_EQ(a.Tentativas(), b.Tentativas());
  EXPECT_EQ(a.MaximoRetentativas(), b.MaximoRetentativas());
  EXPECT_EQ(a.SSLType(), b.SSLType());
  EXPECT_EQ(a.QuebradeLinha(), b.QuebradeLinha());
  const TCertificadosConf& c = x.Certificados();
  const TCertificadosConf& d = y.Certificados();
  EXPECT_EQ(c.URLPFX(), d.URLPFX());
  EXPECT_EQ(c.ArquivoPFX(), d.ArquivoPFX());
  EXPECT_EQ(c.DadosPFX(), d.DadosPFX());
  EXPECT_EQ(c.Senha().str(), d.Senha().str());
  EXPECT_EQ(c.NumeroSerie(), d.NumeroSerie());
  TArquivosConfNFe& e = x.Arquivos();
  TArquivosConfNFe& f = y.Arquivos();
  EXPECT_EQ(e.PathSalvar(), f.PathSalvar());
  EXPECT_EQ(e.PathSchemas(), f.PathSchemas());
  EXPECT_EQ(e.IniServicos(), f.IniServicos());
  EXPECT_EQ(e.Salvar(), f.Salvar());
  EXPECT_EQ(e.AdicionarLiteral(), f.AdicionarLiteral());
  EXPECT_EQ(e.SepararPorCNPJ(), f.SepararPorCNPJ());
  EXPECT_EQ(e.SepararPorIE(), f.SepararPorIE());
  EXPECT_EQ(e.SepararPorModelo(), f.SepararPorModelo());
  EXPECT_EQ(e.SepararPorMes(), f.SepararPorMes());
  EXPECT_EQ(e.SepararPorDia(), f.SepararPorDia());
  EXPECT_EQ(e.DownloadDFe().PathDownload(), f.DownloadDFe().PathDownload());
  EXPECT_EQ(e.DownloadDFe().SepararPorNome(), f.DownloadDFe().SepararPorNome());
  EXPECT_EQ(e.SalvarEvento(), f.SalvarEvento());
  EXPECT_EQ(e.SalvarApenasNFeProcessadas(), f.SalvarApenasNFeProcessadas());
  EXPECT_EQ(e.EmissaoPathNFe(), f.EmissaoPathNFe());
  EXPECT_EQ(e.NormatizarMunicipios(), f.NormatizarMunicipios());
  EXPECT_EQ(e.PathNFe(), f.PathNFe());
  EXPECT_EQ(e.PathInu(), f.PathInu());
  EXPECT_EQ(e.PathEvento(), f.PathEvento());
  EXPECT_EQ(e.PathArquivoMunicipios(), f.PathArquivoMunicipios());
  EXPECT_EQ(x.RespTec().IdCSRT(), y.RespTec().IdCSRT());
  EXPECT_EQ(x.RespTec().CSRT(), y.RespTec().CSRT());
}

// The secret values PreencherTudo sets; a saved INI must contain none of them, either plainly or
// as Base64.
const char* const Segredos[] = {"SENHA-PFX-SECRETA", "PROXY-SECRETO", "CSC-SECRETO-0123456789",
                                "CSRT-SECRETO"};

class IniConfiguracoes : public ::testing::Test {
 protected:
  TPastaConfiguracao pasta;
  std::string Arquivo() const { return pasta.Caminho() + "nfe.ini"; }
};

TEST_F(IniConfiguracoes, SaveAndLoadGiveTheSameConfigurationWithNoSecretInTheClear) {
  // The round trip is checked without a key and with one, since the secrets must be sealed in both
  // cases.
  for (const std::string chave : {"", "chave da loja"}) {
    SCOPED_TRACE(chave);
    TDonoTeste dono;
    TConfiguracoesNFe origem(&dono);
    origem.ChaveCryptINI(chave);
    PreencherTudo(origem, pasta.Caminho());
    origem.GravarIni(Arquivo());

    struct stat st {};
    ASSERT_EQ(stat(Arquivo().c_str(), &st), 0);
    // The saved file must be readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string texto = LerArquivo(Arquivo());
    for (const char* s : Segredos) {
      EXPECT_EQ(texto.find(s), std::string::npos) << s;
      EXPECT_EQ(texto.find(CodificarBase64(s)), std::string::npos) << s;
    }
    // The IdCSC must not appear as a plain key with its value either.
    EXPECT_EQ(texto.find("IdCSC=000007"), std::string::npos);

    // A second owner shows that loading also pushes the read passwords into the facade.
    TDonoTeste outroDono;
    TConfiguracoesNFe lida(&outroDono);
    lida.ChaveCryptINI(chave);
    lida.LerIni(Arquivo());
    ExpectIguais(origem, lida, true);
    EXPECT_EQ(outroDono.ssl.Senha().str(), "SENHA-PFX-SECRETA");
    EXPECT_EQ(outroDono.ssl.ProxyPass(), "PROXY-SECRETO");
  }
}

// Secrets sealed under one key and read under another must raise an error instead of loading as
// wrong values.
TEST_F(IniConfiguracoes, SecretsSealedUnderAnotherKeyAreNotTakenForTheRealOnes) {
  TConfiguracoesNFe origem;
  origem.ChaveCryptINI("uma chave");
  origem.Certificados().Senha("SENHA-PFX-SECRETA");
  origem.GravarIni(Arquivo());

  TConfiguracoesNFe lida;
  lida.ChaveCryptINI("outra chave");
  EXPECT_THROW(lida.LerIni(Arquivo()), RUROdUZiZarivadev);
}

TEST_F(IniConfiguracoes, FilesInTheOlderFormStillLoad) {
  // Base64 of the plain password without a key; proxy password scrambled
  // with the host; CSC in the clear.
  const std::string semChave = "[DFe]\nSenha=" + CodificarBase64("senha antiga") +
                               "\nUF=PR\n[Proxy]\nServidor=proxy.loja\n" +
                               "Senha=" + CodificarBase64(EmbaralharComChave("px", "proxy.loja")) +
                               "\n[NFe]\nCSC=CSC-ANTIGO\nIdCSC=2\n";
  // The file is written in an older layout by hand; loading must decode each older field and
  // normalise the IdCSC "2" to 000002.
  GravarArquivo(Arquivo(), semChave);
  TConfiguracoesNFe conf;
  conf.LerIni(Arquivo());
  EXPECT_EQ(conf.Certificados().Senha().str(), "senha antiga");
  EXPECT_EQ(conf.WebServices().ProxyPass(), "px");
  EXPECT_EQ(conf.WebServices().UF(), "PR");
  EXPECT_EQ(conf.Geral().CSC(), "CSC-ANTIGO");
  EXPECT_EQ(conf.Geral().IdCSC(), "000002");

  // With a key both passwords are scrambled with it.
  const std::string comChave =
      "[DFe]\nSenha=" + CodificarBase64(EmbaralharComChave("senha antiga", "K9")) +
      "\n[Proxy]\nServidor=proxy.loja\nSenha=" + CodificarBase64(EmbaralharComChave("px", "K9")) +
      "\n";
  GravarArquivo(Arquivo(), comChave);
  TConfiguracoesNFe outra;
  outra.ChaveCryptINI("K9");
  outra.LerIni(Arquivo());
  EXPECT_EQ(outra.Certificados().Senha().str(), "senha antiga");
  EXPECT_EQ(outra.WebServices().ProxyPass(), "px");

  // Saving again replaces the older form by the sealed one.
  outra.GravarIni(Arquivo());
  EXPECT_EQ(LerArquivo(Arquivo()).find(CodificarBase64(EmbaralharComChave("senha antiga", "K9"))),
            std::string::npos);
}

// Unknown ordinals (crypt library 99, environment 7) leave current values, out-of-range numbers go
// through the setters (0 tries reads 5, -1 wait reads 0), absent keys such as the password keep
// what was set, and a missing file raises an error.
TEST_F(IniConfiguracoes, ReadingKeepsCurrentValuesForAbsentKeysAndIgnoresBadOrdinals) {
  GravarArquivo(Arquivo(),
                "[DFe]\nSSLCryptLib=99\n[NFe]\nAmbiente=7\nTentativas=0\nAguardarConsultaRet=-1\n");
  TConfiguracoesNFe conf;
  conf.Geral().SSLLib(TSSLLib::libOpenSSL);
  conf.WebServices().Ambiente(TpcnTipoAmbiente::taProducao);
  conf.Certificados().Senha("atual");
  conf.LerIni(Arquivo());
  EXPECT_EQ(conf.Geral().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
  EXPECT_EQ(conf.WebServices().Ambiente(), TpcnTipoAmbiente::taProducao);
  EXPECT_EQ(conf.WebServices().Tentativas(), 5);
  EXPECT_EQ(conf.WebServices().AguardarConsultaRet(), 0u);
  EXPECT_EQ(conf.Certificados().Senha().str(), "atual");
  EXPECT_THROW(conf.LerIni(pasta.Caminho() + "nao_existe.ini"), RUROdUZiZarivadev);
}

// Assign copies every setting except IdentarXML, VerificarValidade and SepararPorAno, which keep
// the copy's defaults; Params and the order list are copied whole, and the password reaches the
// copy's facade.
TEST(Configuracoes, AssignCopiesEverySectionButTheExcludedSettings) {
  TPastaConfiguracao pasta;
  TConfiguracoesNFe origem;
  PreencherTudo(origem, pasta.Caminho());
  origem.WebServices().Params({"[NFCe_SP_H]", "NfeStatusServico_4.00=https://127.0.0.1"});
  origem.Arquivos().OrdenacaoPath().Add(TTagOrdenacaoPath::opIE);
  TDonoTeste dono;
  TConfiguracoesNFe copia(&dono);
  copia.Assign(origem);
  ExpectIguais(origem, copia, false);
  EXPECT_FALSE(copia.Geral().IdentarXML());
  EXPECT_TRUE(copia.Certificados().VerificarValidade());
  EXPECT_FALSE(copia.Arquivos().SepararPorAno());
  EXPECT_EQ(copia.WebServices().Params(), origem.WebServices().Params());
  ASSERT_EQ(copia.Arquivos().OrdenacaoPath().Count(), 1);
  EXPECT_EQ(copia.Arquivos().OrdenacaoPath()[0].Item(), TTagOrdenacaoPath::opIE);
  EXPECT_EQ(dono.ssl.Senha().str(), "SENHA-PFX-SECRETA");
}

// A missing parameter file raises an error whose message names the file; once written, its CRLF
// lines become Params entries without the carriage returns.
TEST(Configuracoes, LerParamsReadsTheFileOrNamesTheMissingOne) {
  TPastaConfiguracao pasta;
  TConfiguracoesNFe conf;
  const std::string arquivo = pasta.Caminho() + "params.ini";
  try {
    conf.LerParams(arquivo);
    FAIL();
  } catch (const RUROdUZiZarivadev& e) {
    EXPECT_EQ(e.Message(), "Arquivo de Parâmetro não encontrado: " + arquivo);
  }
  GravarArquivo(arquivo, "[NFe_SP_H]\r\nUsar=NFe_SVRS_H\r\n");
  conf.LerParams(arquivo);
  EXPECT_EQ(conf.WebServices().Params(),
            (std::vector<std::string>{"[NFe_SP_H]", "Usar=NFe_SVRS_H"}));
}

}  // namespace
}  // namespace nfe
