/*
 * These tests cover the monitor's settings file: name derivation, defaults, a full round trip,
 * per-key fall-backs and secret sealing. Each fixture test points XDG_CONFIG_HOME into its
 * temporary folder, so the sealing key is created there and not in the user's home. Ler clears log
 * and collects each warning as one line. Gravar puts raw INI text on disk so that bad or older
 * files can be simulated.
 */
#include "monitor/configuracao_monitor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "client/ini_secrets.h"
#include "database/testing/test_database.h"
#include "platform/files.h"
#include "platform/ini_file.h"

namespace nfe {
namespace {

class ConfiguracaoMonitorTest : public ::testing::Test {
 protected:
  // The user's key for sealed secrets lives in this test's own folder.
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", (pasta.Caminho() + "config").c_str(), 1); }
  // Without this the variable would leak into the tests that follow, whose temporary folders
  // differ.
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  TConfiguracaoMonitor Ler() {
    log.clear();
    // Each warning gets a newline, so the tests can search for one key's complaint among several
    // lines.
    return LerConfiguracaoMonitor(arquivo, [this](const std::string& l) { log += l + "\n"; });
  }
  void Gravar(const std::string& texto) { GravarArquivoAtomico(arquivo, texto, 0600); }
  static unsigned Modo(const std::string& f) {
    struct stat st {};
    ::stat(f.c_str(), &st);
    // st starts zeroed, so a file that stat cannot reach reports mode 0.
    return st.st_mode & 0777;
  }

  teste::TPastaTemporaria pasta;
  std::string arquivo = pasta.Caminho() + "Quelvane_NFCE.ini";
  std::string log;
};

TEST(ArquivoConfiguracaoMonitorTest, ReplacesTheProgramsExtension) {
  EXPECT_EQ(ArquivoConfiguracaoMonitor("/opt/pdv/Quelvane"), "/opt/pdv/Quelvane_NFCE.ini");
  EXPECT_EQ(ArquivoConfiguracaoMonitor("/opt/pdv/Quelvane.exe"), "/opt/pdv/Quelvane_NFCE.ini");
  // A dot in a directory name is not treated as the program's extension.
  EXPECT_EQ(ArquivoConfiguracaoMonitor("/opt/v1.2/Quelvane"), "/opt/v1.2/Quelvane_NFCE.ini");
  EXPECT_EQ(ArquivoConfiguracaoMonitor("/opt/.oculto"), "/opt/.oculto_NFCE.ini");
}

TEST_F(ConfiguracaoMonitorTest, MissingFileGivesEveryDefault) {
  const TConfiguracaoMonitor c = Ler();
  EXPECT_EQ(c.INTERV_ENVIO_NFCE, 2);
  EXPECT_EQ(c.INTERV_CHECK_INTERNET, 1);
  EXPECT_EQ(c.NUM_REPET_CHEC_INTERNET, 3);
  EXPECT_TRUE(c.AUTO_INICIAR);
  EXPECT_EQ(c.Ambiente, 1);
  EXPECT_EQ(c.SSLLib, 6);
  EXPECT_EQ(c.SSLType, 1);
  EXPECT_EQ(c.TimeOut, 30);
  EXPECT_EQ(c.Tentativas, 5);
  EXPECT_EQ(c.Intervalo, 5);
  EXPECT_TRUE(c.TokenHomologacao.empty());
  EXPECT_EQ(c.UF, "");
  EXPECT_EQ(c.OrdemFiltroNumeracao, 1);
  EXPECT_FALSE(c.MostrarPOPUP);
  EXPECT_TRUE(c.MostrarLog);
  EXPECT_EQ(log, "");
  // Reading falls back to defaults without creating the file, even though SomenteDono and the
  // sealing step both touch it.
  EXPECT_FALSE(ArquivoExiste(arquivo));  // reading never creates the file
}

TEST_F(ConfiguracaoMonitorTest, EveryKeyRoundTripsAndSecretsAreSealed) {
  TConfiguracaoMonitor c;
  c.IntervaloStatus_ON = 4;
  c.INTERV_VERIF_NOVA_NFCE = 6;
  c.INTERV_ENVIO_NFCE = 7;
  c.INTERV_CHECK_INTERNET = 8;
  c.INTERV_CHECK_THREAD = 9;
  c.NUM_REPET_CHEC_INTERNET = 10;
  c.AUTO_INICIAR = false;
  c.CNPJCPF = "11222333000181";
  c.OrdemFiltroNumeracao = 0;
  c.MostrarPOPUP = true;
  c.AtualizarXMLCancelado = false;
  c.ExibirErroSchema = false;
  c.RetirarAcentos = false;
  c.IdToken = "000001";
  // The non-ASCII characters check that secret bytes survive sealing and unsealing unchanged.
  c.TokenProducao.str() = "CSC-PRODUÇÃO";
  c.TokenHomologacao.str() = "CSC-HOMOLOG";
  c.radioCores = 17;
  c.EnviarInfRespTec = true;
  c.MostrarLog = false;
  c.SalvarRetorno = false;
  c.PathSalvar = "/var/nfce";
  c.IconTray = false;
  c.RespTecCNPJ = "11222333000181";
  c.RespTecFone = "1133334444";
  c.CaminhoCertificado = "/etc/nfce/loja.pfx";
  c.Senha.str() = "s3nh@ do pfx";
  c.NumSerie = "0A1B";
  c.SSLLib = 5;
  c.SSLType = 6;
  c.Ambiente = 0;
  c.UF = "PR";
  // Intervalo may be 0, since its range starts at 0, unlike INTERV_ENVIO_NFCE.
  c.Intervalo = 0;
  c.Tentativas = 9;
  c.TimeOut = 45;
  c.ChecarWebService = true;
  c.PastaCertificadosConfiaveis = "/etc/nfce/ac";
  Gravar("[Outro]\r\nChave=mantida\r\n");
  GravarConfiguracaoMonitor(arquivo, c);

  const TConfiguracaoMonitor l = Ler();
  // Every value is within range and every secret is already sealed, so the read produces no
  // warning and no rewrite.
  EXPECT_EQ(log, "");
  EXPECT_EQ(l.IntervaloStatus_ON, 4);
  EXPECT_EQ(l.INTERV_VERIF_NOVA_NFCE, 6);
  EXPECT_EQ(l.INTERV_ENVIO_NFCE, 7);
  EXPECT_EQ(l.INTERV_CHECK_INTERNET, 8);
  EXPECT_EQ(l.INTERV_CHECK_THREAD, 9);
  EXPECT_EQ(l.NUM_REPET_CHEC_INTERNET, 10);
  EXPECT_FALSE(l.AUTO_INICIAR);
  EXPECT_EQ(l.CNPJCPF, "11222333000181");
  EXPECT_EQ(l.OrdemFiltroNumeracao, 0);
  EXPECT_TRUE(l.MostrarPOPUP);
  EXPECT_FALSE(l.AtualizarXMLCancelado);
  EXPECT_FALSE(l.ExibirErroSchema);
  EXPECT_FALSE(l.RetirarAcentos);
  EXPECT_EQ(l.IdToken, "000001");
  EXPECT_EQ(l.TokenProducao.str(), "CSC-PRODUÇÃO");
  EXPECT_EQ(l.TokenHomologacao.str(), "CSC-HOMOLOG");
  EXPECT_EQ(l.radioCores, 17);
  EXPECT_TRUE(l.EnviarInfRespTec);
  EXPECT_FALSE(l.MostrarLog);
  EXPECT_FALSE(l.SalvarRetorno);
  EXPECT_EQ(l.PathSalvar, "/var/nfce");
  EXPECT_FALSE(l.IconTray);
  EXPECT_EQ(l.RespTecCNPJ, "11222333000181");
  EXPECT_EQ(l.RespTecFone, "1133334444");
  EXPECT_EQ(l.RespTecContato, "");
  EXPECT_EQ(l.CaminhoCertificado, "/etc/nfce/loja.pfx");
  EXPECT_EQ(l.Senha.str(), "s3nh@ do pfx");
  EXPECT_EQ(l.NumSerie, "0A1B");
  EXPECT_EQ(l.SSLLib, 5);
  EXPECT_EQ(l.SSLType, 6);
  EXPECT_EQ(l.Ambiente, 0);
  EXPECT_EQ(l.UF, "PR");
  EXPECT_EQ(l.Intervalo, 0);
  EXPECT_EQ(l.Tentativas, 9);
  EXPECT_EQ(l.TimeOut, 45);
  EXPECT_TRUE(l.ChecarWebService);
  EXPECT_EQ(l.PastaCertificadosConfiaveis, "/etc/nfce/ac");

  const std::string texto = LerArquivo(arquivo);
  // Fragments of each clear secret must not appear anywhere in the written text.
  for (const char* segredo : {"s3nh@", "CSC-PRODU", "CSC-HOMOLOG"})
    EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo;
  EXPECT_NE(texto.find("Senha=$VEVu1$"), std::string::npos);
  EXPECT_NE(texto.find("Chave=mantida"), std::string::npos);
  EXPECT_EQ(Modo(arquivo), 0600u);
  // The key file created under XDG_CONFIG_HOME must also be readable only by its owner.
  EXPECT_EQ(Modo(ArquivoChaveSegredos()), 0600u);
}

TEST_F(ConfiguracaoMonitorTest, BadValuesFallBackToTheirDefaultsWithALogLine) {
  struct Caso {
    const char* secao;
    const char* linha;
    std::function<bool(const TConfiguracaoMonitor&)> confere;
  };
  // Each case writes a file holding one bad key, then checks both the value read and a log line
  // naming that key.
  const Caso casos[] = {
      {"Envio", "INTERV_ENVIO_NFCE=abc", [](auto& c) { return c.INTERV_ENVIO_NFCE == 2; }},
      {"Envio", "INTERV_ENVIO_NFCE=0", [](auto& c) { return c.INTERV_ENVIO_NFCE == 2; }},
      {"Envio", "INTERV_CHECK_INTERNET=-4", [](auto& c) { return c.INTERV_CHECK_INTERNET == 1; }},
      {"Envio", "AUTO_INICIAR=sim", [](auto& c) { return c.AUTO_INICIAR; }},
      {"Geral", "OrdemFiltroNumeracao=7", [](auto& c) { return c.OrdemFiltroNumeracao == 1; }},
      {"Geral", "radioCores=18", [](auto& c) { return c.radioCores == 0; }},
      {"Geral", "MostrarLog=talvez", [](auto& c) { return c.MostrarLog; }},
      {"WebService", "TimeOut=99999999999", [](auto& c) { return c.TimeOut == 30; }},
      {"WebService", "UF=XX", [](auto& c) { return c.UF.empty(); }},
      // A damaged environment never turns into production.
      {"WebService", "Ambiente=2", [](auto& c) { return c.Ambiente == 1; }},
      {"WebService", "Ambiente=-1", [](auto& c) { return c.Ambiente == 1; }},
      {"WebService", "Ambiente=produção", [](auto& c) { return c.Ambiente == 1; }},
      // Codes outside their tables are kept so that the current choice stays.
      {"Certificado", "SSLLib=9", [](auto& c) { return c.SSLLib == 9; }},
      {"Certificado", "SSLType=0", [](auto& c) { return c.SSLType == 0; }},
  };
  for (const Caso& caso : casos) {
    Gravar(std::string("[") + caso.secao + "]\r\n" + caso.linha + "\r\n");
    const TConfiguracaoMonitor c = Ler();
    EXPECT_TRUE(caso.confere(c)) << caso.linha;
    // The key is the text before "=", as the log line quotes it.
    const std::string chave = std::string(caso.linha).substr(0, std::string(caso.linha).find('='));
    EXPECT_NE(log.find(chave), std::string::npos) << caso.linha << " log: " << log;
  }
}

TEST_F(ConfiguracaoMonitorTest, ValidValuesAreReadWithoutComplaint) {
  // The padded lowercase state and a valid zero for AUTO_INICIAR must be read without any log
  // line.
  Gravar("[WebService]\r\nAmbiente=0\r\nUF= sp \r\n[Envio]\r\nAUTO_INICIAR=0\r\n");
  const TConfiguracaoMonitor c = Ler();
  EXPECT_EQ(c.Ambiente, 0);
  EXPECT_EQ(c.UF, "SP");
  EXPECT_FALSE(c.AUTO_INICIAR);
  EXPECT_EQ(log, "");
}

TEST_F(ConfiguracaoMonitorTest, ClearSecretsOfAnOlderFileAreReadAndEncryptedInPlace) {
  Gravar("[Certificado]\r\nSenha=1234\r\n[Geral]\r\nTokenHomologacao=ABCDEF\r\n");
  ::chmod(arquivo.c_str(), 0644);
  const TConfiguracaoMonitor c = Ler();
  EXPECT_NE(log.find("acesso restrito ao dono"), std::string::npos);
  EXPECT_NE(log.find("cifrados"), std::string::npos);
  EXPECT_EQ(c.Senha.str(), "1234");
  EXPECT_EQ(c.TokenHomologacao.str(), "ABCDEF");
  const std::string texto = LerArquivo(arquivo);
  EXPECT_EQ(texto.find("1234"), std::string::npos);
  EXPECT_EQ(texto.find("ABCDEF"), std::string::npos);
  EXPECT_EQ(Modo(arquivo), 0600u);
  // A second read opens the now-sealed value and finds no clear text left to seal.
  EXPECT_EQ(Ler().Senha.str(), "1234");
}

TEST_F(ConfiguracaoMonitorTest, SecretThatCannotBeDecryptedIsLeftEmptyWithALogLine) {
  TConfiguracaoMonitor c;
  c.Senha.str() = "segredo";
  GravarConfiguracaoMonitor(arquivo, c);
  // Another user's key.
  ::setenv("XDG_CONFIG_HOME", (pasta.Caminho() + "outro").c_str(), 1);
  EXPECT_TRUE(Ler().Senha.empty());
  EXPECT_NE(log.find("Senha"), std::string::npos);
  // A damaged value.
  Gravar("[Certificado]\r\nSenha=$VEVu1$@@@\r\n");
  EXPECT_TRUE(Ler().Senha.empty());
  EXPECT_NE(log.find("Senha"), std::string::npos);
}

}  // namespace
}  // namespace nfe
