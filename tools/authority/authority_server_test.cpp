/*
 * Drives AuthorityServer end to end through a plain HTTPS client (PlainPost): TLS versions, client
 * and server certificate checks, stop and restart, each transport and content fault, held
 * requests, per-call faults, envelope forms and the status service's rejections. Each test starts
 * its own server on a free port and posts the SOAP 1.2 status request built by the fixture's Post,
 * then compares what the client got with the server's Exchanges() log. Faults are counted per call
 * of the service, so the order of the posts within a test decides which post meets which fault.
 */
#include "tools/authority/authority_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/xml_text.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_services.h"
#include "tools/authority/soap_message.h"
#include "tools/authority/testing_client.h"

namespace nfe::authority {
namespace {

const std::string kStatus = "NFeStatusServico4";
// The service namespace followed by the SOAP method; the server compares the request's action with
// exactly this and refuses any other with a SOAP Fault.
const std::string kStatusAction =
    "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";

// The defaults match TAuthorityOptions' cUF 35 and tpAmb 2, so the default message is answered
// 107; other values drive the 289 and 252 rejections below.
std::string ConsStatServ(const std::string& cUF = "35", const std::string& tpAmb = "2") {
  return "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
         tpAmb + "</tpAmb><cUF>" + cUF + "</cUF><xServ>STATUS</xServ></consStatServ>";
}

class AuthorityServerTest : public ::testing::Test {
 protected:
  const testing::TCertificadosDeTeste& pki = testing::CertificadosDeTeste();

  // A status request signed in by the merchant's certificate a1, which the test CA signs, and
  // verifying the server against that CA; tests change single fields of the result before posting.
  TPlainPost Post(AuthorityServer& s, const std::string& message = ConsStatServ()) {
    TPlainPost p;
    p.url = s.ServiceUrl(kStatus);
    p.body = RequestEnvelope(kStatus, message);
    p.action = kStatusAction;
    p.clientCert = pki.a1.certPem;
    p.clientKey = pki.a1.chavePem;
    p.caFile = pki.caPem;
    return p;
  }
};

TEST_F(AuthorityServerTest, AnswersTheStatusServiceAndRecordsTheExchange) {
  AuthorityServer s;
  s.Start();
  ASSERT_GT(s.Port(), 0);
  const TPlainPost p = Post(s);
  const TPlainReply r = PlainPost(p);
  ASSERT_EQ(r.code, CURLE_OK) << r.error;
  EXPECT_EQ(r.status, 200);
  const std::string ret = ConteudoDaTag(r.body, "nfeResultMsg");
  EXPECT_NE(
      ret.find("<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"),
      std::string::npos)
      << r.body;
  // 107 is the answer of a running service when no fault applies.
  EXPECT_EQ(ConteudoDaTag(ret, "cStat"), "107");
  EXPECT_EQ(ConteudoDaTag(ret, "xMotivo"), "Serviço em Operação");
  std::string erro;
  EXPECT_TRUE(
      ValidarEsquema("", ConteudoDaTag(r.body, "nfeResultMsg"), "retConsStatServ_v4.00.xsd", erro))
      << erro;
  EXPECT_EQ(ConteudoDaTag(ret, "tpAmb"), "2");
  EXPECT_EQ(ConteudoDaTag(ret, "cUF"), "35");
  EXPECT_EQ(ConteudoDaTag(ret, "tMed"), "1");
  // dhRecbto carries the UTC offset: 2026-03-07T16:13:00-03:00
  const std::string dh = ConteudoDaTag(ret, "dhRecbto");
  // 19 characters of "yyyy-mm-ddThh:nn:ss" plus 6 of the offset ("-03:00") make 25, with 'T' at
  // index 10 and the offset's sign at index 19.
  ASSERT_EQ(dh.size(), 25u) << dh;
  EXPECT_EQ(dh[10], 'T');
  EXPECT_TRUE(dh[19] == '-' || dh[19] == '+');

  const auto trocas = s.Exchanges();
  // A single post leaves exactly one exchange, whose request and reply are byte for byte what the
  // client sent and received.
  ASSERT_EQ(trocas.size(), 1u);
  EXPECT_EQ(trocas[0].service, kStatus);
  EXPECT_EQ(trocas[0].path, "/ws/NFeStatusServico4.asmx");
  EXPECT_EQ(trocas[0].action, kStatusAction);
  EXPECT_EQ(trocas[0].request, p.body);
  EXPECT_EQ(trocas[0].reply, r.body);
  EXPECT_EQ(trocas[0].httpStatus, 200);
  EXPECT_EQ(trocas[0].cStat, "107");
}

TEST_F(AuthorityServerTest, SpeaksTls12AndTls13AndNothingOlder) {
  AuthorityServer s;
  s.Start();
  TPlainPost p = Post(s);
  // Setting both the minimum and the maximum pins each attempt to one TLS version.
  for (long versao : {static_cast<long>(CURL_SSLVERSION_TLSv1_2) | CURL_SSLVERSION_MAX_TLSv1_2,
                      static_cast<long>(CURL_SSLVERSION_TLSv1_3) | CURL_SSLVERSION_MAX_TLSv1_3}) {
    p.sslVersion = versao;
    const TPlainReply r = PlainPost(p);
    EXPECT_EQ(r.status, 200) << versao << ": " << r.error;
  }
  // TLS 1.1 alone must fail the handshake.
  p.sslVersion = static_cast<long>(CURL_SSLVERSION_TLSv1_1) | CURL_SSLVERSION_MAX_TLSv1_1;
  EXPECT_NE(PlainPost(p).code, CURLE_OK);
}

TEST_F(AuthorityServerTest, RefusesClientsWithoutATrustedCertificate) {
  AuthorityServer s;
  s.Start();
  struct Caso {
    const char* nome;
    std::string cert, chave;
  } casos[] = {
      {"sem certificado", "", ""},
      {"de outra CA", pki.clienteOutraCa.certPem, pki.clienteOutraCa.chavePem},
      {"autoassinado", pki.outro.certPem, pki.outro.chavePem},
  };
  // Each case must fail in the handshake: status 0 means no HTTP answer was received at all.
  for (const Caso& c : casos) {
    TPlainPost p = Post(s);
    p.clientCert = c.cert;
    p.clientKey = c.chave;
    const TPlainReply r = PlainPost(p);
    EXPECT_NE(r.code, CURLE_OK) << c.nome;
    EXPECT_EQ(r.status, 0) << c.nome;
  }
  // Refused handshakes never reach the services, so nothing is logged.
  EXPECT_TRUE(s.Exchanges().empty());
}

TEST_F(AuthorityServerTest, WrongServerCertificatesFailTheClientsVerification) {
  for (TServerCertificate cert : {TServerCertificate::UnknownCa, TServerCertificate::WrongHost}) {
    TAuthorityOptions o;
    o.certificate = cert;
    AuthorityServer s(o);
    s.Start();
    const TPlainReply r = PlainPost(Post(s));
    // The client's verification failure may come back as either of these curl codes; both are
    // accepted.
    EXPECT_TRUE(r.code == CURLE_PEER_FAILED_VERIFICATION || r.code == CURLE_SSL_CACERT)
        << static_cast<int>(cert) << ": " << r.error;
  }
}

TEST_F(AuthorityServerTest, ClosedPortRefusesTheConnectionUntilStartedAgain) {
  AuthorityServer s;
  s.Start();
  const TPlainPost p = Post(s);
  s.Stop();
  // After Stop() nothing listens on the port, so the connection itself is refused.
  EXPECT_EQ(PlainPost(p).code, CURLE_COULDNT_CONNECT);
  s.Start();
  // Start() again reuses the same port, so the same URL reaches the server.
  EXPECT_EQ(PlainPost(p).status, 200);
}

TEST_F(AuthorityServerTest, TransportFaultsAreSeenByAPlainClient) {
  AuthorityServer s;
  s.Start();
  {
    // Each block clears the previous fault first, so every post meets only its own.
    s.SetFault(kStatus, {TFaultKind::CloseBeforeAnswer});
    const TPlainReply r = PlainPost(Post(s));
    EXPECT_EQ(r.code, CURLE_GOT_NOTHING) << r.error;
  }
  {
    s.ClearFaults();
    s.SetFault(kStatus, {TFaultKind::DropMidReply});
    const TPlainReply r = PlainPost(Post(s));
    // The headers (status 200) arrive but the body is cut, which curl reports as a partial
    // transfer.
    EXPECT_EQ(r.code, CURLE_PARTIAL_FILE) << r.error;
    EXPECT_EQ(r.status, 200);
  }
  {
    s.ClearFaults();
    s.SetFault(kStatus, {TFaultKind::Http500SoapFault});
    const TPlainReply r = PlainPost(Post(s));
    ASSERT_EQ(r.code, CURLE_OK) << r.error;
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(r.body.find("<soap:Fault>"), std::string::npos);
  }
  {
    s.ClearFaults();
    s.SetFault(kStatus, {TFaultKind::EmptyBody200});
    const TPlainReply r = PlainPost(Post(s));
    ASSERT_EQ(r.code, CURLE_OK) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "");
  }
  {
    s.ClearFaults();
    TFault f{TFaultKind::Redirect};
    f.redirectStatus = 301;
    f.redirectPath = "/ws/outro/NFeStatusServico4.asmx";
    s.SetFault(kStatus, f);
    const TPlainReply r = PlainPost(Post(s));
    ASSERT_EQ(r.code, CURLE_OK) << r.error;
    EXPECT_EQ(r.status, 301);
    // The Location is an absolute URL on this same server.
    EXPECT_EQ(r.location, s.Url("/ws/outro/NFeStatusServico4.asmx"));
  }
  {
    // The second path of the service answers, and is never redirected.
    s.ClearFaults();
    TFault f{TFaultKind::Redirect};
    f.redirectPath = "/ws/desvio/NFeStatusServico4.asmx";
    s.SetFault(kStatus, f);
    TPlainPost p = Post(s);
    p.followRedirects = true;
    const TPlainReply r = PlainPost(p);
    ASSERT_EQ(r.code, CURLE_OK) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(ConteudoDaTag(r.body, "cStat"), "107");
    // The followed redirect is answered on the second path and logged under it.
    EXPECT_EQ(s.Exchanges().back().path, "/ws/desvio/NFeStatusServico4.asmx");
  }
  const auto trocas = s.Exchanges();
  // Seven exchanges: one for each of the first five posts, and two for the followed redirect (the
  // 302 and the request it led to).
  ASSERT_EQ(trocas.size(), 7u);
  EXPECT_EQ(trocas[0].fault, "close");
  EXPECT_EQ(trocas[0].httpStatus, 0);
  EXPECT_EQ(trocas[1].fault, "drop");
}

TEST_F(AuthorityServerTest, ADelayOutlastsTheClientAndStopCutsItShort) {
  AuthorityServer s;
  s.Start();
  // TFault's delay defaults to an hour, far beyond the client's 300 ms time-out.
  s.SetFault(kStatus, {TFaultKind::Delay});  // an hour
  TPlainPost p = Post(s);
  p.timeoutMs = 300;
  EXPECT_EQ(PlainPost(p).code, CURLE_OPERATION_TIMEDOUT);
  const auto antes = std::chrono::steady_clock::now();
  s.Stop();
  // Stop() must cut the pending delay short instead of waiting out the hour.
  EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::seconds(5));
}

TEST_F(AuthorityServerTest, AHeldRequestWaitsForItsReleaseAndIsThenActedOnOrDropped) {
  AuthorityServer s;
  s.Start();
  s.SetFault(kStatus, {TFaultKind::Hold, 1});
  // Both faults stay set side by side, each for its own call number, so the loop's two posts are
  // held.
  s.SetFault(kStatus, {TFaultKind::Hold, 2});
  for (const bool agir : {true, false}) {
    TPlainReply r;
    // PlainPost blocks while its request is held, so it runs in its own thread while the test
    // releases it.
    std::thread cliente([&] { r = PlainPost(Post(s)); });
    // The client waits as long as the request is held, however long that is.
    ASSERT_TRUE(s.WaitHeld(1, std::chrono::minutes(1)));
    EXPECT_EQ(s.HeldCount(), 1);
    // ReleaseHeld returns only once the request has been dealt with, so the join below cannot
    // hang.
    s.ReleaseHeld(agir);
    cliente.join();
    EXPECT_EQ(s.HeldCount(), 0);
    const TExchange troca = s.Exchanges().back();
    EXPECT_EQ(troca.fault, "hold");
    if (agir) {
      EXPECT_EQ(r.status, 200) << r.error;
      EXPECT_EQ(troca.cStat, "107");
    } else {
      // Lost on its way: never answered.
      EXPECT_NE(r.code, CURLE_OK);
      EXPECT_EQ(troca.httpStatus, 0);
      EXPECT_EQ(troca.cStat, "");
    }
  }
  // The third call has no fault and is answered normally.
  EXPECT_EQ(PlainPost(Post(s)).status, 200);
}

TEST_F(AuthorityServerTest, AFaultOnOneCallLeavesTheOthersAlone) {
  AuthorityServer s;
  s.Start();
  TFault f{TFaultKind::Http500SoapFault};
  // Only the second call fails; the first and third are answered as usual.
  f.call = 2;
  s.SetFault(kStatus, f);
  EXPECT_EQ(PlainPost(Post(s)).status, 200);
  EXPECT_EQ(PlainPost(Post(s)).status, 500);
  EXPECT_EQ(PlainPost(Post(s)).status, 200);
  // "*" reaches every service.
  s.ClearFaults();
  // "*" applies to every service, the status service included.
  s.SetFault("*", {TFaultKind::EmptyBody200});
  EXPECT_EQ(PlainPost(Post(s)).body, "");
}

TEST_F(AuthorityServerTest, RepliesInEachEnvelopeForm) {
  AuthorityServer s;
  s.Start();
  // 4 prefixes times 2 times 2 times 2 flags: 32 forms, each checked on a fresh reply.
  for (const std::string prefixo : {"soap", "soap12", "env", "S"}) {
    for (bool cabecalho : {false, true}) {
      for (bool indentado : {false, true}) {
        for (bool declaracao : {false, true}) {
          s.SetEnvelopeForm({prefixo, cabecalho, indentado, declaracao});
          const std::string b = PlainPost(Post(s)).body;
          const std::string caso = prefixo + (cabecalho ? " header" : "") +
                                   (indentado ? " indent" : "") + (declaracao ? " decl" : "");
          EXPECT_EQ(b.rfind("<?xml", 0) == 0, declaracao) << caso;
          EXPECT_NE(b.find("<" + prefixo + ":Envelope xmlns:" + prefixo +
                           "=\"http://www.w3.org/2003/05/soap-envelope\""),
                    std::string::npos)
              << caso << b;
          EXPECT_EQ(b.find("<" + prefixo + ":Header>") != std::string::npos, cabecalho) << caso;
          // Indentation shows as a line break followed by two spaces before an element.
          EXPECT_EQ(b.find("\n  <") != std::string::npos, indentado) << caso;
          EXPECT_EQ(ConteudoDaTag(b, "cStat"), "107") << caso;
          EXPECT_NE(b.find("<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                           "NFeStatusServico4\">"),
                    std::string::npos)
              << caso;
        }
      }
    }
  }
}

TEST_F(AuthorityServerTest, StatusRejectionsAndContentFaults) {
  AuthorityServer s;
  s.Start();
  // cUF 41 differs from the server's 35 (289); tpAmb 1 differs from its 2 (252); a message without
  // xServ fails the schema (215).
  EXPECT_EQ(ConteudoDaTag(PlainPost(Post(s, ConsStatServ("41"))).body, "cStat"), "289");
  EXPECT_EQ(ConteudoDaTag(PlainPost(Post(s, ConsStatServ("35", "1"))).body, "cStat"), "252");
  const std::string semServ =
      "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
      "<cUF>35</cUF></consStatServ>";
  EXPECT_EQ(ConteudoDaTag(PlainPost(Post(s, semServ)).body, "cStat"), "215");

  s.SetFault(kStatus, {TFaultKind::Paralyzed108, 1});
  s.SetFault(kStatus, {TFaultKind::Paralyzed109, 2});
  s.SetFault(kStatus, {TFaultKind::NoResultElement, 3});
  s.SetFault(kStatus, {TFaultKind::NonXmlResult, 4});
  s.SetFault(kStatus, {TFaultKind::WrongRoot, 5});
  // The three posts above already counted; resetting makes the five faults meet the next five
  // posts in order.
  s.ResetCallCounts();
  EXPECT_EQ(ConteudoDaTag(PlainPost(Post(s)).body, "cStat"), "108");
  EXPECT_EQ(ConteudoDaTag(PlainPost(Post(s)).body, "cStat"), "109");
  const std::string semResultado = PlainPost(Post(s)).body;
  EXPECT_EQ(semResultado.find("nfeResultMsg"), std::string::npos);
  // The envelope and its Body are still there; only the result element is missing.
  EXPECT_NE(semResultado.find(":Body>"), std::string::npos);
  const std::string naoXml = ConteudoDaTag(PlainPost(Post(s)).body, "nfeResultMsg");
  EXPECT_FALSE(naoXml.empty());
  // The result element holds text without a single element.
  EXPECT_EQ(naoXml.find('<'), std::string::npos);
  EXPECT_NE(PlainPost(Post(s)).body.find("<retOutroServico"), std::string::npos);
}

// Each malformed request is answered HTTP 500 with a SOAP Fault, and an unknown path 404.
TEST_F(AuthorityServerTest, EnvelopesThatAreNotTheServicesAreRefusedWithASoapFault) {
  AuthorityServer s;
  s.Start();
  struct Caso {
    const char* nome;
    std::string corpo;
    std::string acao;
  } casos[] = {
      {"não XML", "isto não é XML", kStatusAction},
      {"outro namespace", RequestEnvelope("NFeAutorizacao4", ConsStatServ()), kStatusAction},
      {"outra ação", RequestEnvelope(kStatus, ConsStatServ()),
       "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/outra"},
      {"SOAP 1.1",
       "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body/>"
       "</soap:Envelope>",
       kStatusAction},
  };
  for (const Caso& c : casos) {
    TPlainPost p = Post(s);
    p.body = c.corpo;
    p.action = c.acao;
    const TPlainReply r = PlainPost(p);
    EXPECT_EQ(r.status, 500) << c.nome;
    EXPECT_NE(r.body.find("<soap:Fault>"), std::string::npos) << c.nome;
  }
  TPlainPost p = Post(s);
  p.url = s.Url("/ws/NaoExiste.asmx");
  EXPECT_EQ(PlainPost(p).status, 404);
}

}  // namespace
}  // namespace nfe::authority
