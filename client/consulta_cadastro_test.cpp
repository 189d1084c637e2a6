// The taxpayer registry query against the tax-authority stand-in over HTTPS,
// and the request and reply on their own.
#include "client/consulta_cadastro.h"

#include <gtest/gtest.h>

#include "client/testing/autoridade_de_teste.h"
#include "tools/authority/authority_services.h"

namespace nfe {
namespace {

// Runs queries over HTTPS against the test authority; its services file points the version-4
// registry query at that authority's URL, also in an [NFCe_MG_H] section so MG queries reach it.
class ConsultaCadastroTest : public testing::AutoridadeTest {
 protected:
  void SetUp() override {
    AutoridadeTest::SetUp();
    std::vector<std::string> linhas = ServicosDaAutoridade();
    const std::string url = autoridade.ServiceUrl("CadConsultaCadastro4");
    linhas.push_back("NfeConsultaCadastro_4.00=" + url);
    linhas.push_back("[NFCe_MG_H]");
    linhas.push_back("NfeConsultaCadastro_4.00=" + url);
    EscreverArquivoServicos(linhas);
  }
  TNFeConsultaCadastro& Consulta() { return componente.WebServices().ConsultaCadastro(); }
};

TEST_F(ConsultaCadastroTest, AnswersEveryRegisteredEstablishmentOrNone) {
  autoridade.Options().taxpayers = {
      {"11222333000181", "111222333444", "EMPRESA TESTE LTDA", "SP"},
      {"44555666000181", "555666777888", "FILIAL & CIA", "SP"},
      {"44555666000262", "555666777888", "OUTRA FILIAL", "SP"},
  };
  // Each case sets state, IE and CNPJ and expects the status, the result, the reason in Msg and
  // the names of the establishments returned.
  const struct {
    const char* uf;
    const char* ie;
    const char* cnpj;
    int cStat;
    bool resultado;
    std::vector<std::string> nomes;
  } casos[] = {
      {"", "", "11222333000181", 111, true, {"EMPRESA TESTE LTDA"}},
      {"SP", "555666777888", "", 112, true, {"FILIAL & CIA", "OUTRA FILIAL"}},
      {"SP", "", "99888777000100", 259, false, {""}},
      {"MG", "", "11222333000181", 289, false, {""}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.cStat));
    Consulta().UF(c.uf);
    // CNPJ is set before IE, so a non-empty IE clears the CNPJ, while an empty IE leaves the CNPJ
    // in place.
    Consulta().CNPJ(c.cnpj);
    Consulta().IE(c.ie);
    EXPECT_EQ(Consulta().Executar(), c.resultado);
    EXPECT_EQ(Consulta().cStat(), c.cStat);
    EXPECT_EQ(Consulta().Msg(), authority::MotivoDoStatus(c.cStat));
    // The query's own identifier comes back, not the first or last taxpayer's.
    const TRetConsCad& ret = Consulta().RetConsCad();
    EXPECT_EQ(ret.IE(), c.ie);
    EXPECT_EQ(ret.CNPJ(), c.cnpj);
    EXPECT_EQ(ret.CPF(), "");
    const TInfCadCollection& cad = Consulta().RetConsCad().InfCad();
    // Rejected queries still hold one item, the empty one LerXML adds when no infCad came back.
    ASSERT_EQ(cad.Count(), static_cast<int>(c.nomes.size()));
    for (int i = 0; i < cad.Count(); ++i) EXPECT_EQ(cad[i].xNome, c.nomes[i]);
  }
  // An empty state took the configured one, and keeps it.
  EXPECT_EQ(Consulta().UF(), "MG");
  // log[1] is the first call's summary, with the layout TextoResumo writes.
  EXPECT_EQ(log[0], "Inicio TNFeConsultaCadastro");
  EXPECT_NE(log[1].find("Status Código: 111 \r\nStatus Descrição: "), std::string::npos);
  EXPECT_NE(log[1].find("\r\nUF: SP \r\nConsulta: "), std::string::npos);

  // The stand-in checks every request against consCad_v2.00.xsd: all passed.
  for (const auto& troca : autoridade.Exchanges()) {
    EXPECT_NE(troca.cStat, "215") << troca.request;
    // Every exchange used the version-4 action, the service name plus /consultaCadastro.
    EXPECT_EQ(troca.action,
              "http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro");
  }
}

// Each case clears all three identifiers, runs its setters and expects that identifier right after
// <UF>SP</UF>.
TEST_F(ConsultaCadastroTest, RequestCarriesTheOneIdentifierLastSet) {
  const struct {
    void (*definir)(TNFeConsultaCadastro&);
    const char* identificador;
  } casos[] = {
      {[](TNFeConsultaCadastro& c) {
         c.IE("111222333444");
         c.CNPJ("11222333000181");
       },
       "<CNPJ>11222333000181</CNPJ>"},
      {[](TNFeConsultaCadastro& c) {
         c.CNPJ("11222333000181");
         c.IE("111222333444");
       },
       "<IE>111222333444</IE>"},
      {[](TNFeConsultaCadastro& c) { c.CNPJ("1222333000181"); }, "<CNPJ>01222333000181</CNPJ>"},
      {[](TNFeConsultaCadastro& c) { c.CNPJ("12345678909"); }, "<CPF>12345678909</CPF>"},
      {[](TNFeConsultaCadastro& c) {
         // Setting then emptying CPF leaves no identifier, so infCons closes right after UF.
         c.CPF("12345678909");
         c.CPF("");
       },
       "</infCons>"},
  };
  // The expected outputs show a 13-digit CNPJ padded to 14 and an 11-digit value given as CNPJ
  // written as CPF.
  for (const auto& c : casos) {
    Consulta().IE("");
    Consulta().CNPJ("");
    Consulta().CPF("");
    c.definir(Consulta());
    Consulta().Executar();
    EXPECT_NE(Consulta().DadosMsg().find("<UF>SP</UF>" + std::string(c.identificador)),
              std::string::npos)
        << Consulta().DadosMsg();
  }
}

// OnTransmit captures the envelope and answers with a fixed reply, so the call needs no server.
TEST_F(ConsultaCadastroTest, MatoGrossoTakesItsOwnBodyElementAndWrapper) {
  std::string envelope;
  componente.OnTransmit = [&](const std::string& dados, const std::string&, const std::string&,
                              const std::string&, std::string& resposta, int&, int&) {
    envelope = dados;
    resposta =
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        "<consultaCadastro4Result><retConsCad versao=\"2.00\">"
        "<infCons><cStat>111</cStat><xMotivo>ok</xMotivo><UF>MT</UF></infCons>"
        "</retConsCad></consultaCadastro4Result></soap:Body></soap:Envelope>";
  };
  EscreverArquivoServicos({"[NFCe_MT_H]", "NfeConsultaCadastro_4.00=https://127.0.0.1:1/cad",
                           "[NFCe_SP_H]", "NfeConsultaCadastro_4.00=https://127.0.0.1:1/cad"});
  // Lowercase "mt" still takes the MT body element and wrapper.
  Consulta().UF("mt");
  Consulta().CNPJ("11222333000181");
  EXPECT_TRUE(Consulta().Executar());
  EXPECT_NE(envelope.find("<consultaCadastro xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                          "CadConsultaCadastro4\"><nfeDadosMsg><ConsCad "),
            std::string::npos)
      << envelope;
  EXPECT_EQ(Consulta().BodyElement(), "nfeDadosMsg");

  // The following SP call uses plain nfeDadosMsg with no inner wrapper, so nothing of the MT call
  // lingers.
  Consulta().UF("SP");
  EXPECT_TRUE(Consulta().Executar());
  EXPECT_NE(envelope.find("<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                          "CadConsultaCadastro4\"><ConsCad "),
            std::string::npos)
      << envelope;
}

// Reads a reply straight from Leitor: the first establishment has its address in ender, the second
// has none.
TEST(RetConsCadTest, ReadsEveryEstablishmentWithItsAddressAndTheMissingFieldsEmpty) {
  TRetConsCad r;
  r.Leitor().SetArquivo(
      "<retConsCad versao=\"2.00\"><infCons><verAplic>SP1</verAplic><cStat>112</cStat>"
      "<xMotivo>Consulta cadastro com mais de uma ocorrência</xMotivo><UF>SP</UF>"
      "<CNPJ>123</CNPJ><dhCons>2026-12-12T10:00:00-03:00</dhCons><cUF>35</cUF>"
      "<infCad><IE>111</IE><CNPJ>1222333000181</CNPJ><UF>SP</UF><cSit>1</cSit>"
      "<indCredNFe>1</indCredNFe><indCredCTe>4</indCredCTe><xNome>MATRIZ</xNome>"
      "<CNAE>4711302</CNAE><dIniAtiv>2001-02-03</dIniAtiv><ender><xLgr>RUA A</xLgr><nro>10"
      "</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><CEP>1001000"
      "</CEP></ender></infCad>"
      "<infCad><IE>222</IE><CPF>123456789</CPF><UF>SP</UF><cSit>0</cSit><xNome>FILIAL</xNome>"
      "</infCad></infCons></retConsCad>");
  ASSERT_TRUE(r.LerXML());
  EXPECT_EQ(r.versao(), "2.00");
  EXPECT_EQ(r.cStat(), 112);
  EXPECT_EQ(r.cUF(), 35);
  EXPECT_EQ(r.dhCons(), EncodeDateTime(2026, 12, 12, 10, 0, 0, 0));
  ASSERT_EQ(r.InfCad().Count(), 2);
  const TInfCadCollectionItem& a = r.InfCad()[0];
  EXPECT_EQ(a.CNPJ, "01222333000181");
  EXPECT_EQ(a.CNAE, 4711302);
  EXPECT_EQ(a.dIniAtiv, EncodeDate(2001, 2, 3));
  EXPECT_EQ(a.xLgr, "RUA A");
  EXPECT_EQ(a.cMun, 3550308);
  EXPECT_EQ(a.CEP, 1001000);
  const TInfCadCollectionItem& b = r.InfCad()[1];
  EXPECT_EQ(b.CPF, "00123456789");
  EXPECT_EQ(b.CNPJ, "");
  EXPECT_EQ(b.xFant, "");
  EXPECT_EQ(b.dBaixa, 0);
  EXPECT_EQ(b.CEP, 0);
  // The reply's own identifiers are the query's, never an establishment's.
  EXPECT_EQ(r.CNPJ(), "00000000000123");
  EXPECT_EQ(r.CPF(), "");
  EXPECT_EQ(r.IE(), "");
  EXPECT_EQ(r.UF(), "SP");

  TRetConsCad semInfCons;
  // A cStat outside infCons is never read: LerXML fails and cStat stays 0.
  semInfCons.Leitor().SetArquivo("<retConsCad versao=\"2.00\"><cStat>999</cStat></retConsCad>");
  EXPECT_FALSE(semInfCons.LerXML());
  EXPECT_EQ(semInfCons.cStat(), 0);
}

}  // namespace
}  // namespace nfe
