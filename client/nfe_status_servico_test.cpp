// The status service against the tax-authority stand-in over HTTPS, and
// replies of other authorities' forms through the application's transport.
#include "client/nfe_status_servico.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/cons_stat_serv.h"
#include "client/testing/autoridade_de_teste.h"
#include "platform/date_time.h"
#include "platform/text.h"
#include "tools/authority/authority_services.h"

namespace nfe {
namespace {

using authority::TEnvelopeForm;
using authority::TFaultKind;
using testing::TRelogioParado;

const std::string kNfe = "http://www.portalfiscal.inf.br/nfe";
const std::string kWsdl = kNfe + "/wsdl/NFeStatusServico4";

// Now, to the second, so that the authority's stamp reads back exactly.
TDateTime AgoraEmSegundos() {
  // The milliseconds are dropped so the receipt stamp, written to the second, compares equal at
  // the end.
  const TDateTimeParts p = DecodeDateTime(Now());
  return EncodeDateTime(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, 0);
}

class StatusServicoTest : public testing::AutoridadeTest {
 protected:
  TNFeStatusServico& Status() { return componente.WebServices().StatusServico(); }
};

TEST_F(StatusServicoTest, AnsweredServiceSendsTheRequestLogsTheSummaryAndSetsTheWait) {
  const TDateTime agora = AgoraEmSegundos();
  // The clock is frozen so the receipt time and the summary line are predictable.
  TRelogioParado relogio(agora);
  autoridade.Options().tMed = 3;
  // With the adjustment on, the reply's tMed of 3 must turn into a wait of 3000 ms.
  componente.Configuracoes().WebServices().AjustaAguardaConsultaRet(true);
  std::vector<TStatusVEVuNFe> estados;
  // Every status change is recorded to check that the service's status comes first and idle
  // follows.
  componente.OnStatusChange = [&](TVEVuDFe&) { estados.push_back(componente.Status()); };

  ASSERT_TRUE(Status().Executar()) << Status().Msg();

  const auto trocas = autoridade.Exchanges();
  ASSERT_EQ(trocas.size(), 1u);
  // Layout 4.00: no SOAP header, the request inside nfeDadosMsg of the
  // service's namespace, behind the UTF-8 declaration.
  EXPECT_EQ(trocas[0].request,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
            "<nfeDadosMsg xmlns=\"" +
                kWsdl + "\"><consStatServ xmlns=\"" + kNfe +
                "\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ>"
                "</consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>");
  // The action is the 4.00 service followed by its operation, as DefinirServicoEAction builds it.
  EXPECT_EQ(trocas[0].action, kWsdl + "/nfeStatusServicoNF");

  EXPECT_EQ(Status().cStat(), 107);
  EXPECT_EQ(Status().xMotivo(), authority::MotivoDoStatus(107));
  EXPECT_EQ(Status().Msg(), authority::MotivoDoStatus(107) + "\r\n");
  EXPECT_EQ(Status().versao(), "4.00");
  EXPECT_EQ(Status().tpAmb(), TpcnTipoAmbiente::taHomologacao);
  EXPECT_EQ(Status().cUF(), 35);
  EXPECT_EQ(Status().TMed(), 3);
  EXPECT_EQ(Status().dhRecbto(), agora);
  EXPECT_EQ(componente.Configuracoes().WebServices().AguardarConsultaRet(), 3000u);

  // Only two log entries: the start line and the summary. Retorno is empty because the reply has
  // no dhRetorno, and Versão Aplicativo ends with the space that TextoResumo appends.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Inicio TNFeStatusServico");
  EXPECT_EQ(log[1],
            "Versão Layout: 4.00 \r\nAmbiente: 2\r\nVersão Aplicativo: SP_NFCE_PL009_V4 "
            "\r\nStatus Código: 107\r\nStatus Descrição: " +
                authority::MotivoDoStatus(107) + "\r\nUF: SP\r\nRecebimento: " +
                FormatarDataHoraBr(agora) + "\r\nTempo Médio: 3\r\nRetorno: \r\nObservação: \r\n");
  EXPECT_EQ(estados, (std::vector<TStatusVEVuNFe>{TStatusVEVuNFe::stNFeStatusServico,
                                                  TStatusVEVuNFe::stIdle}));

  // Without the adjustment the wait stays as configured.
  componente.Configuracoes().WebServices().AjustaAguardaConsultaRet(false);
  // A value set by hand must survive a second call when the adjustment is off.
  componente.Configuracoes().WebServices().AguardarConsultaRet(7);
  ASSERT_TRUE(Status().Executar());
  EXPECT_EQ(componente.Configuracoes().WebServices().AguardarConsultaRet(), 7u);
}

// Paralysis codes come back as a reply, not an exception: Executar is false, but cStat, Msg and
// the log are still filled.
TEST_F(StatusServicoTest, ServiceOutOfOrderIsAnAnswerNotAFailure) {
  autoridade.Options().xObs = "Manutenção programada";
  const struct {
    TFaultKind falha;
    int cStat;
    bool resultado;
  } casos[] = {
      {TFaultKind::None, 107, true},
      {TFaultKind::Paralyzed108, 108, false},
      {TFaultKind::Paralyzed109, 109, false},
  };
  for (const auto& c : casos) {
    autoridade.ClearFaults();
    // Faults are cleared first so each case sees only its own.
    autoridade.SetFault("NFeStatusServico4", {c.falha});
    EXPECT_EQ(Status().Executar(), c.resultado) << c.cStat;
    EXPECT_EQ(Status().cStat(), c.cStat);
    // xObs is set on the authority and reaches Msg after the motive, joined by CRLF.
    EXPECT_EQ(Status().Msg(), authority::MotivoDoStatus(c.cStat) + "\r\nManutenção programada");
    EXPECT_EQ(Status().xObs(), "Manutenção programada");
    EXPECT_NE(log.back().find("Status Código: " + std::to_string(c.cStat) + "\r\n"),
              std::string::npos);
  }
}

TEST_F(StatusServicoTest, RepliesAreReadInEveryFormTheAuthoritiesWriteThem) {
  // Each form varies prefix, header, indentation and declaration, including an empty prefix; all
  // must read back to the same fields.
  const TEnvelopeForm formas[] = {
      {"soap", false, false, true}, {"soap12", true, false, true}, {"env", true, true, false},
      {"S", false, true, false},    {"", false, true, true},
  };
  for (const TEnvelopeForm& f : formas) {
    autoridade.SetEnvelopeForm(f);
    EXPECT_TRUE(Status().Executar()) << f.prefix << f.header << f.indent << f.declaration;
    EXPECT_EQ(Status().cStat(), 107);
    EXPECT_EQ(Status().verAplic(), "SP_NFCE_PL009_V4");
    EXPECT_EQ(Status().cUF(), 35);
  }
}

// Replies of the forms other authorities send, through the application's
// transport: the result element's older names, a namespace prefix and the
// receipt time of the shared virtual authority.
class StatusServicoRespostasTest : public StatusServicoTest {
 protected:
  std::string resposta;

  void SetUp() override {
    StatusServicoTest::SetUp();
    // Every request is answered with the text in resposta, so no server takes part in these tests.
    componente.OnTransmit = [this](const std::string&, const std::string&, const std::string&,
                                   const std::string&, std::string& Resposta, int&,
                                   int&) { Resposta = resposta; };
  }

  // A reply from state 43 with verAplic SVRS202401, unlike the test authority's, so the test can
  // see the reply was read from this text.
  static std::string Resposta(const std::string& elemento, const std::string& dhRecbto) {
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<" +
           elemento + " xmlns:ns=\"" + kWsdl +
           "\"><retConsStatServ versao=\"4.00\" "
           "xmlns=\"" +
           kNfe +
           "\"><tpAmb>2</tpAmb><verAplic>SVRS202401</verAplic>"
           "<cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>43</cUF><dhRecbto>" +
           dhRecbto + "</dhRecbto><tMed>1</tMed></retConsStatServ></" + elemento +
           "></soap:Body></soap:Envelope>";
  }
};

TEST_F(StatusServicoRespostasTest, OlderResultElementsAreFoundWithOrWithoutPrefix) {
  for (const char* elemento : {"nfeStatusServicoNF2Result", "ns:NfeStatusServicoNFResult",
                               "NFESTATUSSERVICONFRESULT", "ns:nfeResultMsg"}) {
    resposta = Resposta(elemento, "2026-12-12T10:00:00-03:00");
    EXPECT_TRUE(Status().Executar()) << elemento;
    EXPECT_EQ(Status().verAplic(), "SVRS202401") << elemento;
    EXPECT_EQ(Status().cUF(), 43);
  }
}

TEST_F(StatusServicoRespostasTest, VirtualAuthorityReceiptOffByAnHourIsCorrected) {
  const TDateTime agora = EncodeDateTime(2026, 12, 12, 10, 0, 0, 0);
  TRelogioParado relogio(agora);
  const struct {
    const char* host;
    int minutos;
    double correcaoHoras;
  } casos[] = {
      {"127.0.0.1", 70, -1},
      {"127.0.0.1", -70, -1},
      {"127.0.0.1", 50, 0},
      {"outra.autoridade", 70, 0},
  };
  for (const auto& c : casos) {
    Status().HostAutoridadeVirtual(c.host);
    const TDateTime enviado = IncMinute(agora, c.minutos);
    resposta =
        Resposta("nfeResultMsg", FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", enviado) + "-03:00");
    ASSERT_TRUE(Status().Executar());
    EXPECT_NEAR(Status().dhRecbto(), enviado + c.correcaoHoras / 24, 1e-6)
        << c.host << " " << c.minutos;
  }
}

TEST(ConsStatServ, WritesTheRequestAndReadsTheAnswer) {
  TConsStatServ pedido("4.00", "xmlns=\"" + kNfe + "\"", "", true);
  pedido.tpAmb(TpcnTipoAmbiente::taProducao);
  pedido.cUF(35);
  EXPECT_TRUE(pedido.GerarXML());
  EXPECT_EQ(pedido.Gerador().ArquivoFormatoXML,
            "<consStatServ xmlns=\"" + kNfe +
                "\" versao=\"4.00\"><tpAmb>1</tpAmb><cUF>35</cUF><xServ>STATUS</xServ>"
                "</consStatServ>");

  // A reply that breaks off half-way leaves every field as it was.
  TRetConsStatServ retorno;
  // The month, day and hour are out of range, so reading fails at dhRecbto, after cStat has
  // already been seen.
  retorno.Leitor().SetArquivo(
      "<retConsStatServ versao=\"4.00\"><tpAmb>1</tpAmb><cStat>107</cStat><cUF>35</cUF>"
      "<dhRecbto>2026-13-45T99:00:00</dhRecbto></retConsStatServ>");
  EXPECT_FALSE(retorno.LerXml());
  EXPECT_EQ(retorno.cStat(), 0);
  // The same reader is reused: a good reply after a failed one is read in full.
  retorno.Leitor().SetArquivo(
      "<retConsStatServ versao=\"4.00\"><tpAmb>1</tpAmb><cStat>107</cStat><cUF>35</cUF>"
      "<dhRecbto>2026-12-12T10:00:00-03:00</dhRecbto><tMed>2</tMed></retConsStatServ>");
  EXPECT_TRUE(retorno.LerXml());
  EXPECT_EQ(retorno.cStat(), 107);
  EXPECT_EQ(retorno.tpAmb(), TpcnTipoAmbiente::taProducao);
  EXPECT_EQ(retorno.tMed(), 2);
  // The -03:00 offset is dropped: the local clock time is what the field holds.
  EXPECT_EQ(retorno.dhRecbto(), EncodeDateTime(2026, 12, 12, 10, 0, 0, 0));
}

}  // namespace
}  // namespace nfe
