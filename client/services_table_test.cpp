/*
 * Checks the services table in two settings. On the carried table it checks published addresses,
 * whole-table consistency and namespaces. On small tables written into Params for each case, it
 * pins the key choice, the error messages, contingency routing, schema version precedence and the
 * once-only load. Every lookup overwrites the version it is given, so each case resets versao
 * before the call.
 */
#include "client/services_table.h"

#include <gtest/gtest.h>

#include <set>

#include "client/configuracoes.h"
#include "client/testing/config_fixtures.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"

namespace nfe {
namespace {

using teste::TPastaConfiguracao;

// Production selects the _P sections and any other environment the _H ones.
constexpr TpcnTipoAmbiente P = TpcnTipoAmbiente::taProducao;
constexpr TpcnTipoAmbiente H = TpcnTipoAmbiente::taHomologacao;

// The carried table, never a stray services file beside the test program.
class TabelaEmbutida : public ::testing::Test {
 protected:
  // The table is loaded at the first lookup, so the services path must be set before then; set
  // later it would have no effect.
  void SetUp() override { conf.Arquivos().IniServicos(pasta.Caminho() + "ausente.ini"); }

  TPastaConfiguracao pasta;
  TConfiguracoesNFe conf;
  // Members are built in declaration order, so conf exists before tabela binds its reference to
  // it.
  TTabelaServicosNFe tabela{conf};
};

// One expected lookup: the address, and the version the lookup returns when 4.00 is asked.
struct Endereco {
  const char* modelo;
  const char* uf;
  TpcnTipoAmbiente ambiente;
  const char* servico;
  const char* url;
  double versao;
};

// A sample per authority, both environments, both models, as published.
const Endereco Publicados[] = {
    {"NFe", "SVRS", P, "NfeAutorizacao",
     "https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", 4},
    {"NFe", "SVRS", H, "NfeAutorizacao",
     "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", 4},
    {"NFe", "SVAN", P, "NfeStatusServico",
     "https://www.sefazvirtual.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx", 4},
    {"NFe", "SVAN", H, "NfeStatusServico",
     "https://hom.sefazvirtual.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx", 4},
    {"NFe", "SP", P, "NfeConsultaCadastro",
     "https://nfe.fazenda.sp.gov.br/ws/cadconsultacadastro4.asmx", 2},
    {"NFe", "SP", H, "NfeConsultaCadastro",
     "https://homologacao.nfe.fazenda.sp.gov.br/ws/cadconsultacadastro4.asmx", 2},
    {"NFe", "MG", P, "NfeRetAutorizacao",
     "https://nfe.fazenda.mg.gov.br/nfe2/services/NFeRetAutorizacao4", 4},
    {"NFe", "MG", H, "NfeRetAutorizacao",
     "https://hnfe.fazenda.mg.gov.br/nfe2/services/NFeRetAutorizacao4", 4},
    {"NFe", "PR", P, "RecepcaoEvento", "https://nfe.sefa.pr.gov.br/nfe/NFeRecepcaoEvento4", 1},
    {"NFe", "PR", H, "RecepcaoEvento",
     "https://homologacao.nfe.sefa.pr.gov.br/nfe/NFeRecepcaoEvento4", 1},
    {"NFe", "RS", P, "NfeStatusServico",
     "https://nfe.sefazrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx", 4},
    {"NFe", "RS", H, "NfeStatusServico",
     "https://nfe-homologacao.sefazrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx", 4},
    {"NFe", "AM", P, "NfeInutilizacao",
     "https://nfe.sefaz.am.gov.br/services2/services/NfeInutilizacao4", 4},
    {"NFe", "AM", H, "NfeInutilizacao",
     "https://homnfe.sefaz.am.gov.br/services2/services/NfeInutilizacao4", 4},
    {"NFe", "MT", P, "NfeAutorizacao",
     "https://nfe.sefaz.mt.gov.br/nfews/v2/services/NfeAutorizacao4", 4},
    {"NFe", "MT", H, "NfeAutorizacao",
     "https://homologacao.sefaz.mt.gov.br/nfews/v2/services/NfeAutorizacao4", 4},
    {"NFe", "GO", P, "NfeConsultaProtocolo",
     "https://nfe.sefaz.go.gov.br/nfe/services/NFeConsultaProtocolo4", 4},
    {"NFe", "GO", H, "NfeConsultaProtocolo",
     "https://homolog.sefaz.go.gov.br/nfe/services/NFeConsultaProtocolo4", 4},
    {"NFe", "BA", P, "NfeAutorizacao",
     "https://nfe.sefaz.ba.gov.br/webservices/NFeAutorizacao4/NFeAutorizacao4.asmx", 4},
    {"NFe", "BA", H, "NfeAutorizacao",
     "https://hnfe.sefaz.ba.gov.br/webservices/NFeAutorizacao4/NFeAutorizacao4.asmx", 4},
    {"NFe", "MS", P, "NfeRetAutorizacao", "https://nfe.sefaz.ms.gov.br/ws/NFeRetAutorizacao4", 4},
    {"NFe", "MS", H, "NfeRetAutorizacao", "https://hom.nfe.sefaz.ms.gov.br/ws/NFeRetAutorizacao4",
     4},
    {"NFe", "PE", P, "NfeStatusServico",
     "https://nfe.sefaz.pe.gov.br/nfe-service/services/NFeStatusServico4", 4},
    {"NFe", "PE", H, "NfeStatusServico",
     "https://nfehomolog.sefaz.pe.gov.br/nfe-service/services/NFeStatusServico4", 4},
    {"NFe", "SVC-AN", P, "NfeAutorizacao",
     "https://www.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx", 4},
    {"NFe", "SVC-AN", H, "NfeAutorizacao",
     "https://hom.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx", 4},
    {"NFe", "SVC-RS", P, "NfeStatusServico",
     "https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx", 4},
    {"NFe", "SVC-RS", H, "NfeStatusServico",
     "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx", 4},
    {"NFe", "AN", P, "NFeDistribuicaoDFe",
     "https://www1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx", 1.01},
    // States served by another authority reach it through "Usar".
    {"NFe", "MA", P, "NfeAutorizacao",
     "https://www.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx", 4},
    {"NFe", "PB", H, "NfeStatusServico",
     "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx", 4},
    {"NFCe", "SVRS", P, "NfeAutorizacao",
     "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", 4},
    {"NFCe", "SVRS", H, "NfeAutorizacao",
     "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", 4},
    {"NFCe", "SP", P, "NfeAutorizacao", "https://nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx",
     4},
    {"NFCe", "SP", H, "NfeAutorizacao",
     "https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx", 4},
    {"NFCe", "MG", P, "NfeStatusServico",
     "https://nfce.fazenda.mg.gov.br/nfce/services/NFeStatusServico4", 4},
    {"NFCe", "MG", H, "NfeStatusServico",
     "https://hnfce.fazenda.mg.gov.br/nfce/services/NFeStatusServico4", 4},
    {"NFCe", "PR", P, "NfeRetAutorizacao", "https://nfce.sefa.pr.gov.br/nfce/NFeRetAutorizacao4",
     4},
    {"NFCe", "PR", H, "NfeRetAutorizacao",
     "https://homologacao.nfce.sefa.pr.gov.br/nfce/NFeRetAutorizacao4", 4},
    {"NFCe", "RS", P, "NfeConsultaProtocolo",
     "https://nfce.sefazrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx", 4},
    {"NFCe", "RS", H, "NfeConsultaProtocolo",
     "https://nfce-homologacao.sefazrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx", 4},
    {"NFCe", "AM", P, "AdministrarCSCNFCe",
     "https://nfce.sefaz.am.gov.br/nfce-services/services/CscNFCe", 1},
    {"NFCe", "AM", H, "AdministrarCSCNFCe",
     "https://homnfce.sefaz.am.gov.br/nfce-services/services/CscNFCe", 1},
    {"NFCe", "MT", P, "NfeInutilizacao",
     "https://nfce.sefaz.mt.gov.br/nfcews/services/NfeInutilizacao4", 4},
    {"NFCe", "MT", H, "NfeInutilizacao",
     "https://homologacao.sefaz.mt.gov.br/nfcews/services/NfeInutilizacao4", 4},
    {"NFCe", "GO", P, "RecepcaoEvento",
     "https://nfe.sefaz.go.gov.br/nfe/services/NFeRecepcaoEvento4", 1},
    {"NFCe", "GO", H, "RecepcaoEvento",
     "https://homolog.sefaz.go.gov.br/nfe/services/NFeRecepcaoEvento4", 1},
    {"NFCe", "MS", P, "NfeStatusServico", "https://nfce.sefaz.ms.gov.br/ws/NFeStatusServico4", 4},
    {"NFCe", "MS", H, "NfeStatusServico", "https://hom.nfce.sefaz.ms.gov.br/ws/NFeStatusServico4",
     4},
    {"NFCe", "AC", P, "NfeAutorizacao",
     "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", 4},
    {"NFCe", "BA", H, "NfeStatusServico",
     "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx", 4},
    {"NFCe", "PE", P, "NfeAutorizacao",
     "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", 4},
    // The register is the NF-e authority's, also for the NFC-e.
    {"NFCe", "BA", P, "NfeConsultaCadastro",
     "https://nfe.sefaz.ba.gov.br/webservices/CadConsultaCadastro4/CadConsultaCadastro4.asmx", 2},
    // The QR-code and key-query addresses stay with the state.
    {"NFCe", "AC", P, "URL-QRCode", "http://www.sefaznet.ac.gov.br/nfce/qrcode", 4},
    {"NFCe", "SP", H, "URL-ConsultaNFCe",
     "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica", 4},
};

// A version below 4 shows the table's highest key not above the asked 4.00: 2 for the register
// query, 1 for event reception, 1.01 for distribution.
TEST_F(TabelaEmbutida, PublishedAddressesPerAuthority) {
  for (const Endereco& e : Publicados) {
    SCOPED_TRACE(std::string(e.modelo) + " " + e.uf + " " + e.servico);
    double versao = 4.00;
    std::string url;
    tabela.LerServicoDeParams(e.modelo, e.uf, e.ambiente, e.servico, versao, url);
    EXPECT_EQ(url, e.url);
    EXPECT_DOUBLE_EQ(versao, e.versao);
  }
}

TEST_F(TabelaEmbutida, EveryStateReachesItsServicesAndEveryRedirectionEnds) {
  tabela.CarregarParametrosServicos();
  const TMemIniFile& ini = tabela.IniParams();
  // The section count is pinned, so adding a section to the carried table or dropping one fails
  // here.
  EXPECT_EQ(ini.ReadSections().size(), 127u);
  for (const std::string& secao : ini.ReadSections()) {
    // Names are upper-cased to match the case-insensitive circle check of the lookup; the starting
    // section is included so a chain leading back to it is caught.
    std::set<std::string> visitadas{UpperCase(secao)};
    std::string atual = secao;
    // Each Usar target must exist and must not repeat, which proves every redirection chain ends.
    while (ini.ValueExists(atual, "Usar")) {
      atual = ini.ReadString(atual, "Usar", "");
      ASSERT_TRUE(ini.SectionExists(atual)) << secao << " -> " << atual;
      ASSERT_TRUE(visitadas.insert(UpperCase(atual)).second) << "circle from " << secao;
    }
    // Only each section's own WSDL and SoapAction entries are checked here, not those of the
    // sections reached through Usar.
    for (const char* chave : {"WSDL", "SoapAction"}) {
      if (ini.ValueExists(secao, chave)) {
        EXPECT_TRUE(ini.SectionExists(ini.ReadString(secao, chave, ""))) << secao << " " << chave;
      }
    }
  }

  // Every state, model and environment must reach the five core services over https, with a
  // namespace under the portal's WSDL prefix and a SOAP action inside that namespace; a missing
  // section, Usar or address would throw here instead.
  for (const TUFCodigo& uf : UFsBrasil) {
    for (const char* modelo : {"NFe", "NFCe"}) {
      for (TpcnTipoAmbiente amb : {P, H}) {
        SCOPED_TRACE(std::string(modelo) + " " + uf.UF + (amb == P ? " P" : " H"));
        for (const char* servico : {"NfeAutorizacao", "NfeRetAutorizacao", "NfeStatusServico",
                                    "NfeConsultaProtocolo", "RecepcaoEvento"}) {
          // The lookup narrows versao, so it is reset for each service.
          double versao = 4.00;
          std::string url, ns, acao;
          tabela.LerServicoDeParams(modelo, uf.UF, amb, servico, versao, url, ns, acao);
          EXPECT_TRUE(url.starts_with("https://")) << servico << " " << url;
          EXPECT_TRUE(ns.starts_with("http://www.portalfiscal.inf.br/nfe/wsdl/")) << servico;
          EXPECT_TRUE(acao.starts_with(ns + "/")) << servico << " " << acao;
        }
        // Only the NFC-e carries the QR-code and public-query addresses; asking version 2 must
        // still find one of each for every state.
        if (std::string(modelo) == "NFCe") {
          EXPECT_FALSE(tabela.LerURLDeParams(modelo, uf.UF, amb, "URL-QRCode", 2).empty());
          EXPECT_FALSE(tabela.LerURLDeParams(modelo, uf.UF, amb, "URL-ConsultaNFCe", 2).empty());
        }
      }
    }
  }
}

TEST_F(TabelaEmbutida, NamespacesAndSoapActionsFollowTheAuthority) {
  double versao = 4.00;
  std::string url, ns, acao;
  // SP is looked up in production; namespace and action come from the sections named by that
  // section's WSDL and SoapAction entries.
  tabela.LerServicoDeParams("NFe", "SP", P, "NfeAutorizacao", versao, url, ns, acao);
  EXPECT_EQ(ns, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4");
  EXPECT_EQ(acao, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote");

  versao = 4.00;
  // The register query is asked at 4.00, but its address key is 2.00, so its namespace and action
  // are looked up at 2.00 as well.
  tabela.LerServicoDeParams("NFe", "SP", P, "NfeConsultaCadastro", versao, url, ns, acao);
  EXPECT_EQ(acao, "http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro");
  versao = 4.00;
  tabela.LerServicoDeParams("NFe", "BA", H, "NfeConsultaCadastro", versao, url, ns, acao);
  EXPECT_EQ(acao, "http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro");
  versao = 4.00;
  // The register action for PR ends in consultaCadastro4, unlike those for SP and BA, and versao
  // shows the narrowed 2.00.
  tabela.LerServicoDeParams("NFe", "PR", P, "NfeConsultaCadastro", versao, url, ns, acao);
  EXPECT_EQ(acao, "http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro4");
  EXPECT_DOUBLE_EQ(versao, 2.00);
}

// --- lookups on small tables written for the case --------------------------------

class TabelaDeTeste : public ::testing::Test {
 protected:
  // Params filled here before the first lookup are used as given, so neither the services file nor
  // the carried table is read.
  void Usar(const std::string& texto) { conf.WebServices().Params(SplitLines(texto)); }
  // Returns the exception's message, or the address when the lookup succeeds, so a missing error
  // shows up in the comparison itself.
  std::string Erro(const std::string& modelo, const std::string& uf, TpcnTipoAmbiente amb,
                   const std::string& servico) {
    double versao = 4.00;
    std::string url;
    try {
      tabela.LerServicoDeParams(modelo, uf, amb, servico, versao, url);
    } catch (const RUROdUZiZarivadev& e) {
      return e.Message();
    }
    return "no error, url " + url;
  }

  TPastaConfiguracao pasta;
  TConfiguracoesNFe conf;
  TTabelaServicosNFe tabela{conf};
};

TEST_F(TabelaDeTeste, KeyLookupPicksTheExactOrTheHighestVersionNotAboveTheAsked) {
  // Traced through the key choice: NfeStatusServico at 4.00 has no _4.00 key, so the scan picks
  // 3.10; at 2.00 only 1.00 fits.
  Usar(
      "[NFCe_XX_H]\n"
      "NfeStatusServico_3.10=https://status310\n"
      "NfeStatusServico_1.00=https://status100\n"
      "nfeautorizacao_4.00=https://aut400\n"
      "NfeInutilizacao=https://inut\n"
      "URL-QRCode=https://qr\n"
      "URL-QRCode_1.00=https://qr100\n"
      "RecepcaoEvento_4.00=\n"
      "RecepcaoEvento_1.00=https://evento100\n");
  struct Caso {
    const char* servico;
    double pedida;
    const char* url;
    double versao;
  } casos[] = {
      {"NfeStatusServico", 4.00, "https://status310", 3.10},
      {"NfeStatusServico", 2.00, "https://status100", 1.00},
      {"NfeAutorizacao", 4.00, "https://aut400", 4.00},  // key letter case ignored
      {"NfeInutilizacao", 4.00, "https://inut", 0},      // bare key: no version
      {"URL-QRCode", 2.00, "https://qr100", 1.00},       // versioned wins over bare
      {"URL-QRCode", 0, "https://qr", 0},
      // An empty value means the service is not offered there.
      {"RecepcaoEvento", 4.00, "", 4.00},
      {"RecepcaoEvento", 3.00, "https://evento100", 1.00},
      {"NfeConsultaCadastro", 4.00, "", 0},
  };
  // NfeConsultaCadastro has no key in an existing section, so the address is empty and versao
  // drops to 0. URL-QRCode asked at 0 finds no versioned key not above 0, so the bare key is read.
  // RecepcaoEvento at 4.00 picks the empty _4.00 entry by its number.
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.servico) + " " + std::to_string(c.pedida));
    double versao = c.pedida;
    // The url starts with junk to show the lookup clears it.
    std::string url = "lixo";
    tabela.LerServicoChaveDeParams("NFCe_XX_H", c.servico, versao, url);
    EXPECT_EQ(url, c.url);
    EXPECT_DOUBLE_EQ(versao, c.versao);
  }
  double versao = 4.00;
  std::string url = "lixo";
  // A missing section returns at once: url cleared, versao untouched.
  tabela.LerServicoChaveDeParams("NFCe_YY_H", "NfeStatusServico", versao, url);
  EXPECT_EQ(url, "");
  EXPECT_DOUBLE_EQ(versao, 4.00);

  // In the full lookup a bare key leaves the caller's version as it was.
  versao = 4.00;
  // The key lookup gives 0 for a bare key; the full lookup copies a version back only when it is
  // above 0, so the caller's 4.00 stays.
  tabela.LerServicoDeParams("NFCe", "XX", H, "NfeInutilizacao", versao, url);
  EXPECT_EQ(url, "https://inut");
  EXPECT_DOUBLE_EQ(versao, 4.00);
}

TEST_F(TabelaDeTeste, FailuresNameWhatWasLookedFor) {
  // Each section shapes one failure. AA points at itself, BB and CC at each other, and DD at a
  // missing section. EE_H lacks the service and has no Usar. XY points at NFe_X, whose name lies
  // inside NFe_XY_P.
  Usar(
      "[NFe_AA_P]\nUsar=NFe_AA_P\n"
      "[NFe_BB_P]\nUsar=NFe_CC_P\n"
      "[NFe_CC_P]\nUsar=NFe_BB_P\n"
      "[NFe_DD_P]\nUsar=NFe_ZZ_P\n"
      "[NFe_EE_H]\nNfeStatusServico_4.00=https://status\n"
      "[NFe_XY_P]\nUsar=NFe_X\n"
      "[NFe_X]\nNfeAutorizacao_4.00=https://x\n");
  // The empty-argument checks come before any access to the table.
  EXPECT_EQ(Erro("", "SP", P, "NfeAutorizacao"), "ModeloDFe não pode ser vazio");
  EXPECT_EQ(Erro("NFe", "", P, "NfeAutorizacao"), "UF não pode ser vazia");
  // No NFe_SP_P section exists, so the first pass of the redirection loop reports it.
  EXPECT_EQ(Erro("NFe", "SP", P, "NfeAutorizacao"),
            "Sessão \"NFe_SP_P\", não encontrada no arquivo \"VEVuNFeServicos\"");
  // The missing section named is the Usar target, not the starting one.
  EXPECT_EQ(Erro("NFe", "DD", P, "NfeAutorizacao"),
            "Sessão \"NFe_ZZ_P\", não encontrada no arquivo \"VEVuNFeServicos\"");
  EXPECT_EQ(Erro("NFe", "EE", H, "NfeAutorizacao"),
            "URL para o serviço \"NfeAutorizacao\" não encontrada na sessão \"NFe_EE_H\" no "
            "arquivo \"VEVuNFeServicos\"");
  // AA is visited, its Usar leads back to AA, and the second pass finds it already visited.
  EXPECT_EQ(Erro("NFe", "AA", P, "NfeAutorizacao"),
            "Redirecionamento circular detectado: Sessão \"NFe_AA_P\" no arquivo "
            "\"VEVuNFeServicos\"");
  // BB and then CC are visited; CC's Usar returns to BB, which the error names.
  EXPECT_EQ(Erro("NFe", "BB", P, "NfeAutorizacao"),
            "Redirecionamento circular detectado: Sessão \"NFe_BB_P\" no arquivo "
            "\"VEVuNFeServicos\"");
  // A section whose name is part of one already visited is no circle.
  EXPECT_EQ(tabela.LerURLDeParams("NFe", "XY", P, "NfeAutorizacao", 4.00), "https://x");
}

TEST_F(TabelaDeTeste, ContingencyEmissionGoesToTheContingencyAuthority) {
  // Only _H sections are written, so these lookups succeed only because the configured environment
  // selects _H.
  Usar(
      "[NFe_GO_H]\nWSDL=WSDL\nNfeAutorizacao_4.00=https://go\nNfeStatusServico_3.10=https://go310\n"
      "[NFe_SVC-AN_H]\nWSDL=WSDL\nNfeAutorizacao_4.00=https://svcan\n"
      "NfeStatusServico_4.00=https://svcan-status\n"
      "[NFe_SVC-RS_H]\nNfeAutorizacao_4.00=https://svcrs\n"
      "[WSDL]\nNfeAutorizacao_4.00=http://ns/aut\nNfeStatusServico_3.10=http://ns/status\n");
  // The state matters only under normal emission and for LerVersaoDeParams.
  conf.WebServices().UF("GO");
  double versao = 1.00;  // the caller's version is not used: the layout's is
  std::string url, ns, acao;
  // versao comes out 4.00 from the configured layout version, and the namespace comes from the
  // WSDL section at that version.
  tabela.LerServicoDeParams(TLayOut::LayNfeAutorizacao, versao, url, ns, acao);
  EXPECT_EQ(url, "https://go");
  EXPECT_EQ(ns, "http://ns/aut");
  EXPECT_DOUBLE_EQ(versao, 4.00);

  conf.Geral().FormaEmissao(TpcnTipoEmissao::teSVCAN);
  // Under SVC-AN the section is NFe_SVC-AN_H, whatever the configured state.
  tabela.LerServicoDeParams(TLayOut::LayNfeAutorizacao, versao, url, ns, acao);
  EXPECT_EQ(url, "https://svcan");
  // GO has only NfeStatusServico_3.10 while SVC-AN has 4.00, so "3.10" proves the version lookup
  // ignored the contingency; the WSDL lookup at 3.10 keeps that version.
  EXPECT_EQ(ns, "http://ns/aut");
  // The version lookup by layout stays with the configured state.
  EXPECT_EQ(tabela.LerVersaoDeParams(TLayOut::LayNfeStatusServico), "3.10");

  conf.Geral().FormaEmissao(TpcnTipoEmissao::teSVCRS);
  tabela.LerServicoDeParams(TLayOut::LayNfeAutorizacao, versao, url, ns, acao);
  // NFe_SVC-RS_H has no WSDL entry, so the namespace comes back empty.
  EXPECT_EQ(url, "https://svcrs");
  EXPECT_EQ(ns, "");

  // With the NFC-e model and normal emission the section becomes NFCe_GO_H, which is absent, so
  // the lookup throws.
  conf.Geral().ModeloDF(TpcnModeloDF::moNFCe);
  conf.Geral().FormaEmissao(TpcnTipoEmissao::teNormal);
  EXPECT_THROW(tabela.LerServicoDeParams(TLayOut::LayNfeAutorizacao, versao, url, ns, acao),
               RUROdUZiZarivadev);
}

TEST_F(TabelaDeTeste, SchemaVersionTakesPrecedenceWhenASchemaIsFound) {
  // The table alone would give version 4.00.
  Usar("[NFe_SP_H]\nRecepcaoEvento_4.00=https://evento\n");
  std::string pedido;
  // Only RecepcaoEvento maps to a schema name; any other service skips the schema step.
  tabela.NomeServicoParaNomeSchema = [](const std::string& s) {
    return s == "RecepcaoEvento" ? std::string("envEvento") : std::string();
  };
  // The finder reports version 1.00; the file name it returns is not used by the lookup.
  tabela.LocalizarSchema = [&](const std::string& nome, double& versao) {
    pedido = nome;
    versao = 1.00;
    return nome + "_v1.00.xsd";
  };
  double versao = 4.00;
  std::string url;
  tabela.LerServicoDeParams("NFe", "SP", H, "RecepcaoEvento", versao, url);
  // The finder is asked for the mapped schema name, and its version replaces the table's 4.00.
  EXPECT_EQ(pedido, "envEvento");
  EXPECT_DOUBLE_EQ(versao, 1.00);
}

TEST_F(TabelaDeTeste, AServicesFileReplacesTheWholeTableAndIsReadOnce) {
  const std::string arquivo = pasta.Caminho() + "VEVuNFeServicos.ini";
  conf.Arquivos().IniServicos(arquivo);

  // With an empty file the carried table is loaded, giving SP's production NFC-e address.
  GravarArquivo(arquivo, "");  // an empty file counts as absent
  EXPECT_EQ(tabela.LerURLDeParams("NFCe", "SP", P, "NfeAutorizacao", 4),
            "https://nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx");

  GravarArquivo(arquivo, "[NFCe_SP_H]\r\nNfeAutorizacao_4.00=https://127.0.0.1:8443/aut\r\n");
  // Params are cleared so that the new table's first load calls LerParams and reads the file; a
  // non-empty Params would be used as it stands.
  conf.WebServices().Params({});
  // A new table is needed because tabela has already loaded and does not reload.
  TTabelaServicosNFe local(conf);
  // The file's single section answers, and RS, absent from the file, then throws because nothing
  // of the carried table is merged in.
  EXPECT_EQ(local.LerURLDeParams("NFCe", "SP", H, "NfeAutorizacao", 4),
            "https://127.0.0.1:8443/aut");
  // Nothing of the carried table is left.
  EXPECT_THROW(local.LerURLDeParams("NFCe", "RS", H, "NfeAutorizacao", 4), RUROdUZiZarivadev);

  // Once loaded, later changes have no effect.
  GravarArquivo(arquivo, "[NFCe_SP_H]\r\nNfeAutorizacao_4.00=https://outro\r\n");
  conf.WebServices().Params({"[NFCe_SP_H]", "NfeAutorizacao_4.00=https://params"});
  // local has already loaded, so neither the rewritten file nor the new Params reach it.
  EXPECT_EQ(local.LerURLDeParams("NFCe", "SP", H, "NfeAutorizacao", 4),
            "https://127.0.0.1:8443/aut");
  // Params filled by hand before the first lookup are used as they are.
  TTabelaServicosNFe porParams(conf);
  // porParams loads for the first time and finds Params non-empty, so it uses them without reading
  // the file.
  EXPECT_EQ(porParams.LerURLDeParams("NFCe", "SP", H, "NfeAutorizacao", 4), "https://params");
}

TEST(ServicosEmbutidos, OnlyTheCarriedTableIsKnown) {
  TConfiguracoes conf;
  // A base TConfiguracoes throws RUROdUZiZarivadev when asked to read Params from the resource.
  EXPECT_THROW(conf.WebServices().LerParamsDoRecurso(), RUROdUZiZarivadev);
}

}  // namespace
}  // namespace nfe
