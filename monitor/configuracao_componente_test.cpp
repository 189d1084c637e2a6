/*
 * These tests check that the monitor's settings reach the NF-e component. SetUp gives each test
 * the component's starting state through ConfigurarComponentePadrao. Aplicar then runs the
 * transfer with the temporary folder as the executable's folder and gathers the refusals into log,
 * which it empties first, so each check sees only the last transfer. The results are read back
 * from the component's Configuracoes. The tests cover the defaults, the token and environment
 * choice, the SSL code tables, the folders under PathSalvar and the status address of the chosen
 * state.
 */
#include "monitor/configuracao_componente.h"

#include <gtest/gtest.h>

#include "client/vevu_nfe.h"
#include "database/testing/test_database.h"
#include "platform/files.h"

namespace nfe {
namespace {

class ConfiguracaoComponenteTest : public ::testing::Test {
 protected:
  void SetUp() override { ConfigurarComponentePadrao(nfce); }
  void Aplicar(const TConfiguracaoMonitor& c) {
    log.clear();
    AplicarConfiguracaoNFe(nfce, c, pasta.Caminho(), [this](const std::string& l) { log += l; });
  }
  TConfiguracoesNFe& Conf() { return nfce.Configuracoes(); }

  teste::TPastaTemporaria pasta;
  TVEVuNFe nfce;
  std::string log;
};

TEST_F(ConfiguracaoComponenteTest, DefaultsGiveAHomologationNFCeIssuer) {
  EXPECT_EQ(Conf().Geral().ModeloDF(), TpcnModeloDF::moNFCe);
  EXPECT_FALSE(Conf().Geral().ValidarDigest());
  EXPECT_EQ(Conf().Geral().SSLLib(), TSSLLib::libNone);
  Aplicar(TConfiguracaoMonitor{});
  // The default SSLLib code 6 maps to libWinCrypt and SSLType 1 maps to LT_all, so an empty
  // configuration replaces the libNone seen just above.
  EXPECT_EQ(Conf().Geral().SSLLib(), TSSLLib::libWinCrypt);
  EXPECT_EQ(Conf().WebServices().SSLType(), TSSLType::LT_all);
  EXPECT_EQ(Conf().WebServices().Ambiente(), TpcnTipoAmbiente::taHomologacao);
  // The monitor keeps seconds and the component keeps milliseconds: TimeOut 30 becomes 30000, and
  // Intervalo 5 becomes 5000 for both the retry interval and the wait.
  EXPECT_EQ(Conf().WebServices().TimeOut(), 30000);
  EXPECT_EQ(Conf().WebServices().Tentativas(), 5);
  EXPECT_EQ(Conf().WebServices().IntervaloTentativas(), 5000u);
  EXPECT_EQ(Conf().WebServices().AguardarConsultaRet(), 5000u);
  EXPECT_FALSE(Conf().WebServices().Visualizar());
  EXPECT_TRUE(Conf().WebServices().Salvar());
  EXPECT_EQ(Conf().Geral().CSC(), "");
  EXPECT_TRUE(Conf().Geral().ExibirErroSchema());
  EXPECT_EQ(Conf().Arquivos().PathSchemas(), pasta.Caminho() + "NFCe/Schemas/400/");
  EXPECT_TRUE(Conf().Arquivos().SepararPorMes());
  EXPECT_TRUE(Conf().Arquivos().SepararPorCNPJ());
  EXPECT_TRUE(Conf().Arquivos().EmissaoPathNFe());
  EXPECT_FALSE(Conf().Arquivos().SalvarEvento());
  EXPECT_TRUE(Conf().Arquivos().SalvarApenasNFeProcessadas());
  // No base folder: nothing is created at the root of the disk.
  EXPECT_EQ(Conf().Arquivos().PathNFe(), "");
  EXPECT_FALSE(PastaExiste("/Inutilizada"));
  // The defaults are all inside their tables, so the transfer refuses nothing.
  EXPECT_EQ(log, "");
}

TEST_F(ConfiguracaoComponenteTest, EnvironmentPicksItsTokenAndCodesFollowTheirTables) {
  TConfiguracaoMonitor c;
  c.IdToken = "000002";
  c.TokenProducao.str() = "TOKEN-P";
  c.TokenHomologacao.str() = "TOKEN-H";
  c.Ambiente = 0;
  c.SSLType = 7;
  c.SSLLib = 5;
  // An Intervalo of 0 is passed through as a zero wait, but the retry interval comes out as 1000
  // ms, not 0.
  c.Intervalo = 0;
  c.UF = "PR";
  c.Senha.str() = "1234";
  c.CaminhoCertificado = "/etc/nfce/loja.pfx";
  Aplicar(c);
  EXPECT_EQ(Conf().Geral().IdCSC(), "000002");
  EXPECT_EQ(Conf().Geral().CSC(), "TOKEN-P");
  EXPECT_EQ(Conf().WebServices().Ambiente(), TpcnTipoAmbiente::taProducao);
  EXPECT_EQ(Conf().WebServices().SSLType(), TSSLType::LT_SSHv2);  // not TLS 1.3
  EXPECT_EQ(Conf().Geral().SSLLib(), TSSLLib::libOpenSSL);
  EXPECT_EQ(Conf().WebServices().AguardarConsultaRet(), 0u);
  EXPECT_EQ(Conf().WebServices().IntervaloTentativas(), 1000u);
  EXPECT_EQ(Conf().WebServices().UF(), "PR");
  EXPECT_EQ(Conf().Certificados().Senha().str(), "1234");
  EXPECT_EQ(Conf().Certificados().ArquivoPFX(), "/etc/nfce/loja.pfx");

  c.Ambiente = 1;
  c.SSLType = 9;  // outside the table: the choice stays
  // A code of 0 is below the SSLLib table, so the libOpenSSL set by the first transfer stays.
  c.SSLLib = 0;
  Aplicar(c);
  EXPECT_EQ(Conf().Geral().CSC(), "TOKEN-H");
  EXPECT_EQ(Conf().WebServices().Ambiente(), TpcnTipoAmbiente::taHomologacao);
  EXPECT_EQ(Conf().WebServices().SSLType(), TSSLType::LT_SSHv2);
  EXPECT_EQ(Conf().Geral().SSLLib(), TSSLLib::libOpenSSL);
}

TEST_F(ConfiguracaoComponenteTest, BaseFolderGetsItsSubFolders) {
  TConfiguracaoMonitor c;
  c.PathSalvar = pasta.Caminho() + "xml";
  CriarPastas(c.PathSalvar);
  Aplicar(c);
  for (const char* sub : {"Log", "Inutilizada", "Evento"})
    EXPECT_TRUE(PastaExiste(c.PathSalvar + "/" + sub)) << sub;
  EXPECT_EQ(Conf().Arquivos().PathNFe(), c.PathSalvar);
  EXPECT_EQ(Conf().Arquivos().PathInu(), c.PathSalvar + "/Inutilizada");
  EXPECT_EQ(Conf().Arquivos().PathEvento(), c.PathSalvar + "/Evento");
  // Only the log folder is given with a trailing "/". The invoice, discard and event paths have
  // none.
  EXPECT_EQ(Conf().Arquivos().PathSalvar(), c.PathSalvar + "/Log/");

  // A base that cannot hold folders is reported, not fatal.
  c.PathSalvar = pasta.Caminho() + "nao/existe";
  Aplicar(c);
  // The transfer goes on after a sub-folder fails, and the refusal in the log names that
  // sub-folder.
  EXPECT_NE(log.find("Inutilizada"), std::string::npos);
}

TEST_F(ConfiguracaoComponenteTest, StatusServiceOfTheConfiguredAuthority) {
  TConfiguracaoMonitor c;
  c.UF = "SP";
  Aplicar(c);
  // This replaces the temporary-folder schema path that Aplicar set, so the lookup below reads the
  // schemas shipped with the build.
  Conf().Arquivos().PathSchemas(NFE_SCHEMAS_DIR);
  const std::string url = EnderecoServicoStatus(nfce);
  // Ambiente keeps its default of 1, so the address must be SP's homologation host.
  EXPECT_NE(url.find("homologacao.nfce.fazenda.sp.gov.br"), std::string::npos) << url;
}

}  // namespace
}  // namespace nfe
