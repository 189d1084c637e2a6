// The free-form call: a request written in full, sent to the address and
// SOAP action the caller names, through the stand-in over HTTPS.
#include "client/envio_web_service.h"

#include <gtest/gtest.h>

#include "client/testing/autoridade_de_teste.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {
namespace {

using testing::MensagemDe;

// The namespace of the service. The tests append the operation to form the SOAP action and expect
// this same text as the body's xmlns.
const std::string kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
// Its versao="4.00" is what Versao() must report; the second exchange removes it to check the
// empty case.
const std::string kConsStatServ =
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
    "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";

class EnvioWebServiceTest : public testing::AutoridadeTest {
 protected:
  // Always the component's own instance, so settings made by one Executar carry into the next call
  // in the same test.
  TNFeEnvioWebService& Envio() { return componente.WebServices().EnvioWebService(); }
};

TEST_F(EnvioWebServiceTest, SendsTheRequestWithTheCallersActionAndHandsBackTheBody) {
  std::vector<TStatusVEVuNFe> estados;
  // Records the component status at each change; a run must pass through stEnvioWebService and end
  // at stIdle.
  componente.OnStatusChange = [&](TVEVuDFe&) { estados.push_back(componente.Status()); };
  Envio().XMLEnvio(kConsStatServ);
  Envio().URLEnvio(autoridade.ServiceUrl("NFeStatusServico4"));
  Envio().SoapActionEnvio(kWsdl + "/nfeStatusServicoNF");

  ASSERT_TRUE(Envio().Executar());
  EXPECT_EQ(Envio().Versao(), "4.00");
  const auto trocas = autoridade.Exchanges();
  ASSERT_EQ(trocas.size(), 1u);
  EXPECT_EQ(trocas[0].action, kWsdl + "/nfeStatusServicoNF");
  EXPECT_NE(trocas[0].request.find("<nfeDadosMsg xmlns=\"" + kWsdl + "\">" + kConsStatServ),
            std::string::npos);
  EXPECT_EQ(trocas[0].cStat, "107");
  // The body as it came, unread.
  EXPECT_EQ(ConteudoDaTag(Envio().RetWS(), "cStat"), "107");
  // RetWS holds only the Body's content, so no Body tag may remain while the operation's result
  // element does.
  EXPECT_EQ(Envio().RetWS().find("Body"), std::string::npos);
  EXPECT_NE(Envio().RetWS().find("<nfeResultMsg"), std::string::npos);
  EXPECT_EQ(estados, (std::vector<TStatusVEVuNFe>{TStatusVEVuNFe::stEnvioWebService,
                                                  TStatusVEVuNFe::stIdle}));

  // Another prefix for the envelope is found too; no versao leaves it empty.
  autoridade.SetEnvelopeForm({"env", true, true, false});
  Envio().XMLEnvio(StringReplace(kConsStatServ, " versao=\"4.00\"", ""));
  EXPECT_TRUE(Envio().Executar());
  EXPECT_EQ(Envio().Versao(), "");
  EXPECT_NE(Envio().RetWS().find("<retConsStatServ"), std::string::npos);
}

TEST_F(EnvioWebServiceTest, MissingAddressActionOrBodyAreErrors) {
  Envio().XMLEnvio(kConsStatServ);
  Envio().SoapActionEnvio(kWsdl + "/nfeStatusServicoNF");
  // URLEnvio is still unset here, so Executar throws naming the class.
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { Envio().Executar(); }),
            "URL não definida para: TNFeEnvioWebService");

  Envio().URLEnvio(autoridade.ServiceUrl("NFeStatusServico4"));
  // An empty action gives an empty service through NamespaceDaAcao, which this message reports.
  Envio().SoapActionEnvio("");
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { Envio().Executar(); }),
            "Servico não definido para: TNFeEnvioWebService");

  // A Body without content.
  componente.OnTransmit = [](const std::string&, const std::string&, const std::string&,
                             const std::string&, std::string& resposta, int&, int&) {
    // Replaces the transport's reply with an empty soap:Body, so the body content comes out empty.
    resposta =
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
        "<soap:Body></soap:Body></soap:Envelope>";
  };
  Envio().SoapActionEnvio(kWsdl + "/nfeStatusServicoNF");
  const std::string erro = MensagemDe<RUROdUZiZarivadev>([&] { Envio().Executar(); });
  // rfind at position 0 checks only that the message starts with TextoErro's text followed by the
  // base error; whatever follows may vary.
  EXPECT_EQ(erro.rfind("WebService: " + kWsdl +
                           "\r\n- Inativo ou Inoperante tente novamente.\r\n"
                           "Erro ao obter resposta do webservice.",
                       0),
            0u)
      << erro;
}

TEST(EnvioWebServiceNamespaceTest, BodyNamespaceIsTheActionUpToItsOperation) {
  const struct {
    const char* acao;
    const char* servico;
  } casos[] = {
      {"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF",
       "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4"},
      {"http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2",
       "http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2"},
      {"urn:outro-servico", "urn:outro-servico"},
  };
  // The second case has no operation after the service, and the third has no "/wsdl/"; both come
  // back whole.
  for (const auto& c : casos) EXPECT_EQ(TNFeEnvioWebService::NamespaceDaAcao(c.acao), c.servico);
}

}  // namespace
}  // namespace nfe
