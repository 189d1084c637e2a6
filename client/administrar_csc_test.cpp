// The CSC administration against the tax-authority stand-in over HTTPS.
#include "client/administrar_csc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "client/testing/autoridade_de_teste.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace nfe {
namespace {

using testing::MensagemDe;

class AdministrarCSCTest : public testing::AutoridadeTest {
 protected:
  void SetUp() override {
    AutoridadeTest::SetUp();
    std::vector<std::string> linhas = ServicosDaAutoridade();
    linhas.push_back("AdministrarCSCNFCe_1.00=" + autoridade.ServiceUrl("CscNFCe"));
    EscreverArquivoServicos(linhas);
  }
  TAdministrarCSCNFCe& Csc() { return componente.WebServices().AdministrarCSCNFCe(); }

  // All four inputs are set on every call, so no value left by an earlier call changes the next
  // request.
  bool Executar(TpcnIndOperacao op, int id = 0, const std::string& codigo = "") {
    Csc().RaizCNPJ("11222333");
    Csc().indOP(op);
    Csc().idCsc(id);
    Csc().codigoCsc(codigo);
    return Csc().Executar();
  }
};

TEST_F(AdministrarCSCTest, QueriesCreatesAndRevokesACodeWithoutLoggingIt) {
  // Saving is turned on so the request and reply files exist for the permission check at the end.
  componente.Configuracoes().Geral().Salvar(true);
  std::vector<TStatusVEVuNFe> estados;
  componente.OnStatusChange = [&](TVEVuDFe&) { estados.push_back(componente.Status()); };

  // The shop's code given at registration is active.
  ASSERT_TRUE(Executar(TpcnIndOperacao::ioConsultaCSC));
  EXPECT_EQ(Csc().retAdmCSCNFCe().cStat(), 150);
  ASSERT_EQ(Csc().retAdmCSCNFCe().dadosCsc().Count(), 1);
  const TRetdadosCscCollectionItem original = Csc().retAdmCSCNFCe().dadosCsc()[0];
  EXPECT_EQ(original.idCsc, 1);

  // The id and code given here are ignored, because only a revocation sends them, and the request
  // must lack dadosCsc.
  ASSERT_TRUE(Executar(TpcnIndOperacao::ioNovoCSC, 7, "IGNORADO-SEM-REVOGAR"));
  EXPECT_EQ(Csc().retAdmCSCNFCe().cStat(), 151);
  EXPECT_EQ(Csc().retAdmCSCNFCe().indOP(), TpcnIndOperacao::ioNovoCSC);
  EXPECT_EQ(Csc().retAdmCSCNFCe().tpAmb(), TpcnTipoAmbiente::taHomologacao);
  EXPECT_EQ(Csc().Msg(), "Novo CSC gerado com sucesso");
  EXPECT_EQ(Csc().DadosMsg().find("dadosCsc"), std::string::npos);
  const TRetdadosCscCollectionItem novo = Csc().retAdmCSCNFCe().dadosCsc()[0];
  // The new code gets id 2 and a 32-character value.
  EXPECT_EQ(novo.idCsc, 2);
  ASSERT_EQ(novo.codigoCsc.size(), 32u);

  // The next query lists both codes, with the new one second.
  ASSERT_TRUE(Executar(TpcnIndOperacao::ioConsultaCSC));
  ASSERT_EQ(Csc().retAdmCSCNFCe().dadosCsc().Count(), 2);
  EXPECT_EQ(Csc().retAdmCSCNFCe().dadosCsc()[1].codigoCsc, novo.codigoCsc);

  // Revokes the new code, then the original, and each request must end with the padded id and
  // code.
  for (const auto& csc : {novo, original}) {
    EXPECT_TRUE(Executar(TpcnIndOperacao::ioRevogaCSC, csc.idCsc, csc.codigoCsc));
    EXPECT_EQ(Csc().retAdmCSCNFCe().cStat(), 152);
    EXPECT_NE(Csc().DadosMsg().find("<dadosCsc><idCsc>" + InteiroComZeros(csc.idCsc, 6) +
                                    "</idCsc><codigoCsc>" + csc.codigoCsc +
                                    "</codigoCsc></dadosCsc></admCscNFCe>"),
              std::string::npos)
        << Csc().DadosMsg();
  }

  // None left: one empty entry.
  EXPECT_TRUE(Executar(TpcnIndOperacao::ioConsultaCSC));
  // With none left, status 153 comes with one placeholder entry of id 0 and an empty code.
  EXPECT_EQ(Csc().retAdmCSCNFCe().cStat(), 153);
  ASSERT_EQ(Csc().retAdmCSCNFCe().dadosCsc().Count(), 1);
  EXPECT_EQ(Csc().retAdmCSCNFCe().dadosCsc()[0].idCsc, 0);
  EXPECT_EQ(Csc().retAdmCSCNFCe().dadosCsc()[0].codigoCsc, "");

  const auto trocas = autoridade.Exchanges();
  // Six exchanges: query, new code, query, two revocations and the final query.
  ASSERT_EQ(trocas.size(), 6u);
  EXPECT_EQ(trocas[0].action, "http://www.portalfiscal.inf.br/nfe/wsdl/CscNFCe/admCscNFCe");
  // The status goes to the CSC state at the start and back to idle at the end.
  EXPECT_EQ(estados.front(), TStatusVEVuNFe::stAdmCSCNFCe);
  EXPECT_EQ(estados.back(), TStatusVEVuNFe::stIdle);

  // The code is a secret: not in the log, and the files that hold it are
  // the owner's alone.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "Inicio TAdministrarCSCNFCe");
  // The environment code in the summary is 2, the homologation environment the tests use.
  EXPECT_NE(log[1].find("Ambiente: 2 \r\nStatus Código: 150 \r\n"), std::string::npos);
  for (const std::string& linha : log) {
    EXPECT_EQ(linha.find(novo.codigoCsc), std::string::npos);
    EXPECT_EQ(linha.find(original.codigoCsc), std::string::npos);
  }
  // Counts only files with "csc" in their path, which covers both the "ped-csc" requests and the
  // "csc" replies. Each must be 0600.
  int arquivos = 0;
  for (const auto& f : std::filesystem::directory_iterator(pasta)) {
    if (f.path().string().find("csc") == std::string::npos) continue;
    ++arquivos;
    struct stat st {};
    ASSERT_EQ(stat(f.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f.path();
  }
  EXPECT_GE(arquivos, 2);
}

// An unknown code is rejected with 462, and Executar gives false without throwing.
TEST_F(AdministrarCSCTest, RejectionIsAFalseResultAndTheComponentRaisesItsReason) {
  EXPECT_FALSE(Executar(TpcnIndOperacao::ioRevogaCSC, 2, "0123456789ABCDEF"));
  EXPECT_EQ(Csc().retAdmCSCNFCe().cStat(), 462);
  EXPECT_NE(Csc().DadosMsg().find("<idCsc>000002</idCsc>"), std::string::npos);

  // Through the component, a rejection with 593 for an unregistered root throws RUROdUZiZarivadev
  // with the call's message, which is also the last log line.
  const std::string erro = MensagemDe<RUROdUZiZarivadev>(
      [&] { componente.AdministrarCSC("99888777", TpcnIndOperacao::ioConsultaCSC, 0, ""); });
  EXPECT_EQ(Csc().retAdmCSCNFCe().cStat(), 593);
  EXPECT_EQ(erro, Csc().Msg());
  EXPECT_EQ(log.back(), "ERRO: " + Csc().Msg());
}

// Unknown environment 9 and operation 7 fall back, and "000002" reads as 2.
TEST(RetAdmCSCNFCeTest, ReadsEveryCodeAndFallsBackOnUnknownCodes) {
  TRetAdmCSCNFCe r;
  r.Leitor().SetArquivo(
      "<retAdmCscNFCe versao=\"1.00\"><tpAmb>9</tpAmb><indOp>7</indOp><cStat>150</cStat>"
      "<xMotivo>ok</xMotivo><dadosCsc><idCsc>000001</idCsc><codigoCsc>AAA</codigoCsc></dadosCsc>"
      "<dadosCsc><idCsc>000002</idCsc><codigoCsc>BBB</codigoCsc></dadosCsc></retAdmCscNFCe>");
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.tpAmb(), TpcnTipoAmbiente::taProducao);
  EXPECT_EQ(r.indOP(), TpcnIndOperacao::ioConsultaCSC);
  ASSERT_EQ(r.dadosCsc().Count(), 2);
  EXPECT_EQ(r.dadosCsc()[1].idCsc, 2);
  EXPECT_EQ(r.dadosCsc()[1].codigoCsc, "BBB");

  TRetAdmCSCNFCe vazio;
  // A document with another root gives false and leaves cStat at 0.
  vazio.Leitor().SetArquivo("<outro><cStat>150</cStat></outro>");
  EXPECT_FALSE(vazio.LerXml());
  EXPECT_EQ(vazio.cStat(), 0);
}

}  // namespace
}  // namespace nfe
