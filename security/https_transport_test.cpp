// The facade's send over the default transport, against the tax-authority
// stand-in on loopback: real HTTPS, the merchant's certificate, faults.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/date_time.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/testing/relogio_fixo.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/dfe_ssl.h"
#include "security/http_win_http.h"
#include "security/testing/porta_loopback.h"
#include "security/testing/sem_resposta.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_server.h"
#include "tools/authority/testing_client.h"

namespace nfe {
namespace {

using authority::AuthorityServer;
using authority::TAuthorityOptions;
using authority::TFault;
using authority::TFaultKind;
using authority::TServerCertificate;
using testing::ContaComoSemResposta;
using testing::SocketNoLoopback;
using testing::TPortaFechada;

const std::string kStatus = "NFeStatusServico4";
const std::string kStatusAction =
    "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";

// A plain-HTTP peer on loopback that answers one request with fixed bytes.
class TRespostaCrua {
 public:
  explicit TRespostaCrua(std::string resposta) : resposta_(std::move(resposta)) {
    escuta_ = SocketNoLoopback(porta_);
    listen(escuta_, 1);
    thread_ = std::thread([this] {
      const int c = accept(escuta_, nullptr, nullptr);
      if (c < 0) return;
      std::string pedido;
      char b[4096];
      ssize_t n = 0;
      while (pedido.find("\r\n\r\n") == std::string::npos && (n = read(c, b, sizeof b)) > 0)
        pedido.append(b, static_cast<size_t>(n));
      // The client may hang up before the end: no SIGPIPE for that.
      if (send(c, resposta_.data(), resposta_.size(), MSG_NOSIGNAL) < 0) pedido.clear();
      close(c);
    });
  }
  ~TRespostaCrua() {
    shutdown(escuta_, SHUT_RDWR);
    close(escuta_);
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(porta_) + "/ws"; }

 private:
  std::string resposta_;
  int escuta_ = -1;
  int porta_ = 0;
  std::thread thread_;
};

// A small HTTP proxy on loopback that opens CONNECT tunnels to 127.0.0.1 only
// and keeps each request head it was sent. Each tunnel has a thread of its
// own: a client keeps its tunnel open between requests.
class TProxyDeTeste {
 public:
  TProxyDeTeste() {
    escuta_ = SocketNoLoopback(porta_);
    listen(escuta_, 8);
    thread_ = std::thread([this] { Atender(); });
  }
  ~TProxyDeTeste() {
    shutdown(escuta_, SHUT_RDWR);
    close(escuta_);
    thread_.join();
    {
      std::lock_guard<std::mutex> l(m_);
      for (int c : clientes_) shutdown(c, SHUT_RDWR);
    }
    for (auto& t : tuneis_) t.join();
    for (int c : clientes_) close(c);
  }
  int Porta() const { return porta_; }
  std::vector<std::string> Pedidos() {
    std::lock_guard<std::mutex> l(m_);
    return pedidos_;
  }

 private:
  void Atender() {
    for (;;) {
      const int c = accept(escuta_, nullptr, nullptr);
      if (c < 0) return;
      std::lock_guard<std::mutex> l(m_);
      clientes_.push_back(c);
      tuneis_.emplace_back([this, c] { Tunel(c); });
    }
  }
  void Tunel(int c) {
    std::string cabeca;
    char b[4096];
    while (cabeca.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = read(c, b, sizeof b);
      if (n <= 0) return;
      cabeca.append(b, static_cast<size_t>(n));
    }
    {
      std::lock_guard<std::mutex> l(m_);
      pedidos_.push_back(cabeca);
    }
    if (cabeca.rfind("CONNECT 127.0.0.1:", 0) != 0) {
      // Anywhere else is refused, as a shop's proxy refuses what it does not allow.
      const std::string recusa = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
      if (write(c, recusa.data(), recusa.size()) < 0) return;
      return;
    }
    const int porta = std::stoi(cabeca.substr(18));
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(porta));
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
      if (write(c, ok.data(), ok.size()) == static_cast<ssize_t>(ok.size())) {
        pollfd fds[2] = {{c, POLLIN, 0}, {s, POLLIN, 0}};
        for (bool aberto = true; aberto && poll(fds, 2, -1) > 0;) {
          for (int i = 0; i < 2 && aberto; ++i) {
            if (!fds[i].revents) continue;
            const ssize_t n = read(fds[i].fd, b, sizeof b);
            aberto = n > 0 && write(fds[1 - i].fd, b, static_cast<size_t>(n)) == n;
          }
        }
      }
    }
    close(s);
  }

  int escuta_ = -1;
  int porta_ = 0;
  std::thread thread_;
  std::mutex m_;
  std::vector<std::string> pedidos_;
  std::vector<int> clientes_;
  std::vector<std::thread> tuneis_;
};

class HttpsTransportTest : public ::testing::TestWithParam<TSSLHttpLib> {
 protected:
  const testing::TCertificadosDeTeste& pki = testing::CertificadosDeTeste();
  std::string pastaConfianca;

  void SetUp() override {
    // The user's proxy setting must not reach the loopback server.
    for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) unsetenv(v);
    char modelo[] = "/tmp/nfe-confianca-XXXXXX";
    pastaConfianca = mkdtemp(modelo);
    std::filesystem::copy_file(pki.caPem, pastaConfianca + "/ca-de-teste.pem");
  }
  void TearDown() override { std::filesystem::remove_all(pastaConfianca); }

  // The facade as the component sets it up: the merchant's A1 from its PFX.
  std::unique_ptr<TDFeSSL> Facade(TSSLHttpLib lib = TSSLHttpLib::httpWinHttp) {
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SSLCryptLib(TSSLCryptLib::cryWinCrypt);
    ssl->SSLHttpLib(lib);
    ssl->ArquivoPFX(pki.a1.pfx);
    ssl->Senha(pki.senha);
    ssl->PastaCertificadosConfiaveis(pastaConfianca);
    return ssl;
  }

  static std::string Envelope() {
    return authority::RequestEnvelope(
        kStatus,
        "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
        "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");
  }

  // The status code of a status request's reply.
  static std::string CStat(TDFeSSL& ssl, const std::string& url) {
    std::string xml = Envelope();
    return ConteudoDaTag(ssl.Enviar(xml, url, kStatusAction), "cStat");
  }

  static std::string Falha(TDFeSSL& ssl, const std::string& url, bool validar = true) {
    std::string xml = Envelope();
    try {
      ssl.Enviar(xml, url, kStatusAction, "", "", validar);
    } catch (const RUROdUZiZarivadev& e) {
      return e.what();
    }
    return "(sem falha)";
  }
};

TEST_P(HttpsTransportTest, FailuresBeforeAnyReplyGiveTheErrorBlockWithTheirCode) {
  TPortaFechada fechada;
  // A name that the resolver refuses by itself (a label over 63 characters),
  // so no query leaves this machine.
  const std::string semNome = "https://" + std::string(70, 'a') + ".teste/ws";
  const std::string portaFechada = "https://127.0.0.1:" + std::to_string(fechada.porta) + "/ws";
  TRespostaCrua ilegivel("isto não é HTTP\r\n\r\n");
  const struct {
    std::string url;
    const char* codigo;
  } casos[] = {
      {portaFechada, "12029 - Conexão com o Servidor falhou"},
      {semNome, "12007 - O nome do servidor não pode ser resolvido"},
      {ilegivel.Url(), "12152 - A resposta do servidor é inválida"},
      {"ftp://127.0.0.1/nfe.xml", "12006 - O protocolo da URL não é reconhecido"},
  };
  for (const auto& c : casos) {
    auto ssl = Facade(GetParam());
    const std::string msg = Falha(*ssl, c.url);
    const std::string codigo = std::string(c.codigo).substr(0, 5);
    EXPECT_EQ(msg, "Erro Interno: " + codigo + "\r\nErro HTTP: 0\r\nURL: " + c.url +
                       "\r\nErro: " + c.codigo + "\r\n");
    EXPECT_TRUE(ContaComoSemResposta(msg));
    EXPECT_EQ(ssl->InternalErrorCode(), std::stoi(codigo));
  }
}

TEST_P(HttpsTransportTest, OutdatedProtocolsAreRefusedInsteadOfOfferingAWeakerConnection) {
  TPortaFechada fechada;
  const std::string url = "https://127.0.0.1:" + std::to_string(fechada.porta) + "/ws";
  for (TSSLType tipo :
       {TSSLType::LT_SSLv2, TSSLType::LT_SSLv3, TSSLType::LT_TLSv1, TSSLType::LT_TLSv1_1}) {
    auto ssl = Facade(GetParam());
    ssl->SSLType(tipo);
    const std::string msg = Falha(*ssl, url);
    if (GetParam() == TSSLHttpLib::httpWinINet) {
      // WinINet takes no protocol choice: it connects (here: tries to) with
      // what the system offers.
      EXPECT_NE(msg.find("\r\nErro: 12029 - "), std::string::npos) << msg;
      continue;
    }
    EXPECT_NE(msg.find("\r\nErro: 12009 - Protocolo "), std::string::npos) << msg;
    EXPECT_NE(msg.find(" recusado por ser inseguro; escolha TLS 1.2 ou superior"),
              std::string::npos)
        << msg;
  }
}

TEST_P(HttpsTransportTest, PostsTheStatusRequestWithTheClientCertificate) {
  AuthorityServer s;
  s.Start();
  auto ssl = Facade(GetParam());
  std::string xml = Envelope();
  const std::string r = ssl->Enviar(xml, s.ServiceUrl(kStatus), kStatusAction, "", "Bearer abc");
  EXPECT_EQ(ConteudoDaTag(r, "cStat"), "107") << r;
  EXPECT_EQ(ssl->HTTPResultCode(), 200);
  EXPECT_EQ(ssl->InternalErrorCode(), 0);
  EXPECT_EQ(ssl->SSLHttpClass().HeaderResp().GetHeaderValue("Content-Type"),
            "application/soap+xml; charset=utf-8");

  const auto trocas = s.Exchanges();
  ASSERT_EQ(trocas.size(), 1u);
  EXPECT_EQ(trocas[0].request, xml);
  EXPECT_EQ(trocas[0].action, kStatusAction);
  EXPECT_EQ(trocas[0].contentType, "application/soap+xml; charset=utf-8");

  // The same transport serves the next exchange, and a plain GET.
  EXPECT_EQ(ConteudoDaTag(ssl->Enviar(xml, s.ServiceUrl(kStatus), kStatusAction), "cStat"), "107");
  EXPECT_EQ(ssl->HTTPGet(s.ServiceUrl(kStatus)), "use POST\n");
  EXPECT_EQ(ssl->HTTPResultCode(), 405);
}

TEST_P(HttpsTransportTest, RepliesOutsideSuccessEndTheErrorBlockWithWhatTheServerSaid) {
  AuthorityServer s;
  s.Start();
  auto ssl = Facade(GetParam());
  const std::string url = s.ServiceUrl(kStatus);

  s.SetFault(kStatus, {TFaultKind::Http500SoapFault});
  const std::string msg = Falha(*ssl, url);
  const std::string bloco = "Erro Interno: 0\r\nErro HTTP: 500\r\nURL: " + url + "\r\n\r\n";
  ASSERT_EQ(msg.substr(0, bloco.size()), bloco);
  EXPECT_EQ(msg.substr(bloco.size()), s.Exchanges().back().reply);
  EXPECT_NE(msg.find("Server was unable to process request."), std::string::npos);
  EXPECT_TRUE(ContaComoSemResposta(msg));
  // Without the check the fault is the reply.
  EXPECT_EQ(Falha(*ssl, url, false), "(sem falha)");
  std::string xml = Envelope();
  EXPECT_NE(ssl->Enviar(xml, url, kStatusAction, "", "", false).find("<soap:Fault>"),
            std::string::npos);

  s.ClearFaults();
  s.SetFault(kStatus, {TFaultKind::EmptyBody200});
  EXPECT_EQ(ssl->Enviar(xml, url, kStatusAction), "");
  EXPECT_EQ(ssl->HTTPResultCode(), 200);
}

// Failures after the request may have reached the authority: each must read
// as "sent, no reply" so the invoice goes to follow-up.
TEST_P(HttpsTransportTest, LostRepliesReadAsSentWithoutReply) {
  AuthorityServer s;
  s.Start();
  const std::string url = s.ServiceUrl(kStatus);
  const struct {
    TFaultKind falha;
    const char* texto;
    const char* status;
  } casos[] = {
      {TFaultKind::Delay, "Erro: 12002 - TimeOut de Requisição", "0"},
      {TFaultKind::CloseBeforeAnswer, "Erro: 12030 - ", "0"},
      {TFaultKind::DropMidReply, "Erro: 12030 - ", "200"},
  };
  for (const auto& c : casos) {
    s.ClearFaults();
    s.SetFault(kStatus, {c.falha});
    auto ssl = Facade(GetParam());
    // Only the delay is cut short: a loaded machine's handshake takes its time.
    ssl->TimeOut(c.falha == TFaultKind::Delay ? 200 : 30000);
    const std::string msg = Falha(*ssl, url);
    EXPECT_EQ(msg.rfind("Erro Interno: " + std::string(c.texto).substr(6, 5) + "\r\n", 0), 0u)
        << msg;
    EXPECT_NE(msg.find(std::string("\r\nErro HTTP: ") + c.status + "\r\n"), std::string::npos)
        << msg;
    EXPECT_NE(msg.find(std::string("\r\n") + c.texto), std::string::npos) << msg;
    EXPECT_TRUE(ContaComoSemResposta(msg)) << msg;
  }
}

TEST_P(HttpsTransportTest, UntrustedServersAreRefusedWithTheReason) {
  const struct {
    TServerCertificate cert;
    bool confiarNaCa;
    const char* texto;
  } casos[] = {
      {TServerCertificate::UnknownCa, true,
       "Erro: 12045 - certificado do servidor não confiável: emitido por autoridade desconhecida"},
      {TServerCertificate::Trusted, false,
       "Erro: 12045 - certificado do servidor não confiável: emitido por autoridade desconhecida"},
      {TServerCertificate::WrongHost, true,
       "Erro: 12038 - certificado do servidor não confiável: o nome do servidor não confere com o "
       "certificado"},
  };
  for (const auto& c : casos) {
    TAuthorityOptions o;
    o.certificate = c.cert;
    AuthorityServer s(o);
    s.Start();
    auto ssl = Facade(GetParam());
    if (!c.confiarNaCa) ssl->PastaCertificadosConfiaveis("");
    const std::string msg = Falha(*ssl, s.ServiceUrl(kStatus));
    EXPECT_NE(msg.find(std::string("\r\n") + c.texto), std::string::npos)
        << static_cast<int>(c.cert) << " " << msg;
    EXPECT_EQ(msg.find("12002 - "), std::string::npos);
    EXPECT_TRUE(s.Exchanges().empty());
  }
}

TEST_P(HttpsTransportTest, TheServerRefusesAMissingOrForeignClientCertificate) {
  AuthorityServer s;
  s.Start();
  auto semCertificado = Facade(GetParam());
  semCertificado->UseCertificateHTTP(false);
  EXPECT_NE(Falha(*semCertificado, s.ServiceUrl(kStatus))
                .find("\r\nErro: 12044 - O servidor exige o certificado digital do cliente"),
            std::string::npos);

  auto outraCa = Facade(GetParam());
  outraCa->ArquivoPFX(pki.clienteOutraCa.pfx);
  EXPECT_NE(Falha(*outraCa, s.ServiceUrl(kStatus))
                .find("\r\nErro: 12157 - Certificado digital recusado pelo servidor (alerta TLS: "),
            std::string::npos);
  EXPECT_TRUE(s.Exchanges().empty());
}

// Only a request that went out on an established connection may have
// reached the authority; a failure before that sent nothing, and says
// whether the server could not be reached or the cause was local.
TEST_P(HttpsTransportTest, ARequestCountsAsSentOnlyOnceItWentOutOnAnEstablishedConnection) {
  TPortaFechada fechada;
  TProxyDeTeste proxy;
  TAuthorityOptions silencioso;
  silencioso.silentHandshake = true;
  TAuthorityOptions outraCa;
  outraCa.certificate = TServerCertificate::UnknownCa;
  const struct {
    const char* nome;
    TAuthorityOptions opcoes;
    TFaultKind falha;
    std::function<void(TDFeSSL&, std::string&)> preparar;  // may change the address
    bool enviada;
    bool semConexao;
  } casos[] = {
      {"porta fechada",
       {},
       TFaultKind::None,
       [&](TDFeSSL&, std::string& url) { url = fechada.Url(); },
       false,
       true},
      {"nome não resolvido",
       {},
       TFaultKind::None,
       [](TDFeSSL&, std::string& url) { url = "https://" + std::string(70, 'a') + ".teste/ws"; },
       false,
       true},
      {"handshake sem resposta", silencioso, TFaultKind::None, {}, false, true},
      {"certificado do servidor não confiável", outraCa, TFaultKind::None, {}, false, true},
      {"certificado do cliente recusado",
       {},
       TFaultKind::None,
       [&](TDFeSSL& ssl, std::string&) { ssl.ArquivoPFX(pki.clienteOutraCa.pfx); },
       false,
       true},
      {"proxy recusa",
       {},
       TFaultKind::None,
       [&](TDFeSSL& ssl, std::string& url) {
         ssl.ProxyHost("127.0.0.1");
         ssl.ProxyPort(std::to_string(proxy.Porta()));
         url = "https://192.0.2.1/ws";
       },
       false,
       true},
      {"protocolo recusado aqui",
       {},
       TFaultKind::None,
       [](TDFeSSL& ssl, std::string&) { ssl.SSLType(TSSLType::LT_TLSv1); },
       false,
       false},
      {"resposta atrasada", {}, TFaultKind::Delay, {}, true, false},
      {"conexão fechada sem resposta", {}, TFaultKind::CloseBeforeAnswer, {}, true, false},
      {"resposta cortada", {}, TFaultKind::DropMidReply, {}, true, false},
      {"http 500", {}, TFaultKind::Http500SoapFault, {}, true, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    AuthorityServer s(c.opcoes);
    s.Start();
    if (c.falha != TFaultKind::None) s.SetFault(kStatus, {c.falha});
    auto ssl = Facade(GetParam());
    ssl->TimeOut(c.falha == TFaultKind::Delay || c.opcoes.silentHandshake ? 300 : 30000);
    std::string url = s.ServiceUrl(kStatus);
    if (c.preparar) c.preparar(*ssl, url);
    if (std::string(c.nome) == "protocolo recusado aqui" && GetParam() == TSSLHttpLib::httpWinINet)
      continue;  // WinINet takes no protocol choice
    const std::string msg = Falha(*ssl, url);
    EXPECT_NE(msg, "(sem falha)");
    EXPECT_EQ(ssl->RequisicaoEnviada(), c.enviada) << msg;
    EXPECT_EQ(ssl->SemConexao(), c.semConexao) << msg;
    if (!c.enviada) {
      EXPECT_EQ(s.CallCount(kStatus), 0) << msg;
    }
  }
  // A reply clears what a failure said.
  AuthorityServer s;
  s.Start();
  auto ssl = Facade(GetParam());
  EXPECT_NE(Falha(*ssl, fechada.Url()), "(sem falha)");
  EXPECT_EQ(CStat(*ssl, s.ServiceUrl(kStatus)), "107");
  EXPECT_TRUE(ssl->RequisicaoEnviada());
  EXPECT_FALSE(ssl->SemConexao());
}

TEST_P(HttpsTransportTest, RedirectionsAreFollowedAsANewExchange) {
  AuthorityServer s;
  s.Start();
  const std::string url = s.ServiceUrl(kStatus);
  auto ssl = Facade(GetParam());
  std::string xml = Envelope();

  // 302 after a POST: the next exchange is a GET without body.
  TFault f{TFaultKind::Redirect, 1};
  s.SetFault(kStatus, f);
  EXPECT_EQ(ssl->Enviar(xml, url, kStatusAction, "", "", false), "use POST\n");
  EXPECT_EQ(ssl->HTTPResultCode(), 405);

  // 307 keeps the method; the body and the headers stay behind.
  s.ClearFaults();
  s.ResetCallCounts();
  s.ClearExchanges();
  f.redirectStatus = 307;
  s.SetFault(kStatus, f);
  const std::string r = ssl->Enviar(xml, url, kStatusAction, "", "", false);
  const auto trocas = s.Exchanges();
  ASSERT_EQ(trocas.size(), 2u);
  EXPECT_EQ(trocas[0].fault, "redirect");
  EXPECT_EQ(trocas[1].path, trocas[0].path);
  EXPECT_EQ(trocas[1].request, "");
  EXPECT_EQ(trocas[1].contentType, "text/html; charset=utf-8");
  // Only the last reply is returned, not the redirection's page before it.
  EXPECT_EQ(r, trocas[1].reply);
}

TEST_P(HttpsTransportTest, GoesThroughTheProxyWithItsCredentialsForTheProxyOnly) {
  AuthorityServer s;
  s.Start();
  TProxyDeTeste proxy;
  const std::string destino = "CONNECT 127.0.0.1:" + std::to_string(s.Port()) + " HTTP/1.1\r\n";
  std::string xml = Envelope();

  auto ssl = Facade(GetParam());
  ssl->ProxyHost("127.0.0.1");
  ssl->ProxyPort(std::to_string(proxy.Porta()));
  ssl->ProxyUser("loja");
  ssl->ProxyPass("segredo");
  EXPECT_EQ(ConteudoDaTag(ssl->Enviar(xml, s.ServiceUrl(kStatus), kStatusAction), "cStat"), "107");
  ASSERT_EQ(proxy.Pedidos().size(), 1u);
  EXPECT_EQ(proxy.Pedidos()[0].rfind(destino, 0), 0u) << proxy.Pedidos()[0];
  EXPECT_NE(proxy.Pedidos()[0].find("Proxy-Authorization: Basic " +
                                    CodificarBase64("loja:segredo") + "\r\n"),
            std::string::npos)
      << proxy.Pedidos()[0];

  // Without a configured proxy, the user's own setting is used.
  const std::string ambiente = "http://127.0.0.1:" + std::to_string(proxy.Porta()) + "/";
  setenv("https_proxy", ambiente.c_str(), 1);
  auto semProxy = Facade(GetParam());
  const std::string r = semProxy->Enviar(xml, s.ServiceUrl(kStatus), kStatusAction);
  unsetenv("https_proxy");
  EXPECT_EQ(ConteudoDaTag(r, "cStat"), "107");
  ASSERT_EQ(proxy.Pedidos().size(), 2u);
  EXPECT_EQ(proxy.Pedidos()[1].rfind(destino, 0), 0u);
  EXPECT_EQ(proxy.Pedidos()[1].find("Proxy-Authorization"), std::string::npos);
}

TEST_P(HttpsTransportTest, AbortingFromAnotherThreadEndsTheExchangeAsCancelled) {
  AuthorityServer s;
  s.Start();
  s.SetFault(kStatus, {TFaultKind::Delay});  // an hour
  auto ssl = Facade(GetParam());
  ssl->TimeOut(0);  // the transport's own time-outs: far longer than this test
  ssl->CarregarCertificado();
  std::atomic<bool> terminou{false};
  std::string msg;
  std::thread envio([&] {
    msg = Falha(*ssl, s.ServiceUrl(kStatus));
    terminou = true;
  });
  // Until the send is under way an abort has nothing to end; keep asking.
  while (!terminou) {
    ssl->SSLHttpClass().Abortar();
    std::this_thread::yield();
  }
  envio.join();
  EXPECT_NE(msg.find("\r\nErro: 12017 - A operação foi cancelada\r\n"), std::string::npos) << msg;
  EXPECT_TRUE(ContaComoSemResposta(msg));
}

// --- connections kept between exchanges ----------------------------------------

TEST_P(HttpsTransportTest, KeepsTheConnectionAndResumesTheSessionWhenTheServerClosedIt) {
  AuthorityServer s;
  s.Start();
  const std::string url = s.ServiceUrl(kStatus);
  auto ssl = Facade(GetParam());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CStat(*ssl, url), "107");
  // Another request object of the same certificate and trust takes it too.
  auto outro = Facade(GetParam());
  EXPECT_EQ(CStat(*outro, url), "107");
  authority::TConnectionCounts n = s.ConnectionCounts();
  EXPECT_EQ(n.connections, 1);
  EXPECT_EQ(n.fullHandshakes, 1);

  // The server ends the idle connection (with its TLS close alert): the next
  // exchange opens a new one, resumes the session and is sent once.
  s.CloseIdleConnections();
  EXPECT_EQ(CStat(*ssl, url), "107");
  n = s.ConnectionCounts();
  EXPECT_EQ(n.connections, 2);
  EXPECT_EQ(n.fullHandshakes, 1);
  EXPECT_EQ(n.resumedHandshakes, 1);
  EXPECT_EQ(s.CallCount(kStatus), 5);
}

// libcurl sends a request again on a new connection when a kept one dies
// with no reply; once the request may have reached the authority that could
// authorise an invoice twice, so it fails as a reply lost instead.
TEST_P(HttpsTransportTest, ARequestIsNeverSentAgainAfterAKeptConnectionDied) {
  AuthorityServer s;
  s.Start();
  const std::string url = s.ServiceUrl(kStatus);
  auto ssl = Facade(GetParam());
  EXPECT_EQ(CStat(*ssl, url), "107");
  s.SetFault(kStatus, {TFaultKind::CloseBeforeAnswer, 2});
  const std::string msg = Falha(*ssl, url);
  EXPECT_EQ(msg.rfind("Erro Interno: 12030\r\nErro HTTP: 0\r\n", 0), 0u) << msg;
  EXPECT_TRUE(ContaComoSemResposta(msg)) << msg;
  EXPECT_TRUE(ssl->RequisicaoEnviada());
  EXPECT_EQ(s.CallCount(kStatus), 2);
  EXPECT_EQ(s.Exchanges().size(), 2u);
  EXPECT_EQ(s.ConnectionCounts().connections, 1);
  // The next exchange goes out on a connection of its own.
  EXPECT_EQ(CStat(*ssl, url), "107");
  EXPECT_EQ(s.CallCount(kStatus), 3);
}

TEST_P(HttpsTransportTest, ATimedOutExchangeLeavesNoConnectionBehind) {
  AuthorityServer s;
  s.Start();
  const std::string url = s.ServiceUrl(kStatus);
  auto ssl = Facade(GetParam());
  // Handshakes get a loaded machine's time; only the delayed call is cut short.
  ssl->TimeOut(30000);
  EXPECT_EQ(CStat(*ssl, url), "107");
  s.SetFault(kStatus, {TFaultKind::Delay, 2});  // an hour
  ssl->TimeOut(200);
  EXPECT_NE(Falha(*ssl, url).find("\r\nErro: 12002 - TimeOut de Requisição"), std::string::npos);
  // Were the connection kept, this request would wait behind the delay.
  ssl->TimeOut(30000);
  EXPECT_EQ(CStat(*ssl, url), "107");
  EXPECT_EQ(s.ConnectionCounts().connections, 2);
}

// The client certificate, the trust and the TLS versions are set in the
// handshake: a kept connection or a resumed session never serves another.
TEST_P(HttpsTransportTest, AKeptConnectionServesOnlyItsOwnCertificateTrustAndVersions) {
  AuthorityServer s;
  s.Start();
  const std::string url = s.ServiceUrl(kStatus);
  auto loja = Facade(GetParam());
  EXPECT_EQ(CStat(*loja, url), "107");

  auto semCertificado = Facade(GetParam());
  semCertificado->UseCertificateHTTP(false);
  auto outraCa = Facade(GetParam());
  outraCa->ArquivoPFX(pki.clienteOutraCa.pfx);
  auto semConfianca = Facade(GetParam());
  semConfianca->PastaCertificadosConfiaveis("");
  // First with the merchant's connection kept, then with only its session.
  for (int vez = 0; vez < 2; ++vez) {
    EXPECT_NE(Falha(*semCertificado, url).find("\r\nErro: 12044 - "), std::string::npos);
    EXPECT_NE(Falha(*outraCa, url).find("\r\nErro: 12157 - "), std::string::npos);
    EXPECT_NE(Falha(*semConfianca, url).find("\r\nErro: 12045 - "), std::string::npos);
    s.CloseIdleConnections();
  }
  EXPECT_EQ(s.CallCount(kStatus), 1);
  EXPECT_EQ(CStat(*loja, url), "107");
  EXPECT_EQ(s.ConnectionCounts().resumedHandshakes, 1);

  if (GetParam() == TSSLHttpLib::httpWinHttp) {
    const int antes = s.ConnectionCounts().connections;
    auto tls13 = Facade(GetParam());
    tls13->SSLType(TSSLType::LT_TLSv1_3);
    EXPECT_EQ(CStat(*tls13, url), "107");
    EXPECT_EQ(s.ConnectionCounts().connections, antes + 1);
  }

  // The trust folder loses the authority's CA: the same request object is
  // refused at once, by a new handshake.
  std::filesystem::remove(pastaConfianca + "/ca-de-teste.pem");
  EXPECT_NE(Falha(*loja, url).find("\r\nErro: 12045 - "), std::string::npos);
  std::filesystem::copy_file(pki.caPem, pastaConfianca + "/ca-de-teste.pem");
  const int antes = s.ConnectionCounts().connections;
  EXPECT_EQ(CStat(*loja, url), "107");
  EXPECT_EQ(s.ConnectionCounts().connections, antes + 1);
}

TEST_P(HttpsTransportTest, ExchangesFromSeveralThreadsShareTheKeptConnections) {
  AuthorityServer s;
  s.Start();
  const std::string url = s.ServiceUrl(kStatus);
  std::atomic<int> respondidas{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      auto ssl = Facade(GetParam());
      for (int i = 0; i < 4; ++i) {
        if (CStat(*ssl, url) == "107") ++respondidas;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(respondidas, 12);
  EXPECT_EQ(s.CallCount(kStatus), 12);
}

TEST_P(HttpsTransportTest, TheCertificateDownloadGoesThroughTheTransport) {
  TAuthorityOptions o;
  o.requireClientCertificate = false;  // the download sends no certificate
  AuthorityServer s(o);
  s.Start();
  auto ssl = Facade(GetParam());
  ssl->ArquivoPFX("");
  ssl->URLPFX(s.ServiceUrl(kStatus));
  std::string msg;
  try {
    ssl->CarregarCertificado();
  } catch (const RUROdUZiZarivadev& e) {
    msg = e.what();
  }
  // The stand-in serves no certificate: its answer to a GET is 405.
  EXPECT_EQ(msg, "Http erro 405, baixando Certificado de " + s.ServiceUrl(kStatus));
  EXPECT_EQ(s.Exchanges().size(), 1u);
}

TEST_P(HttpsTransportTest, TheTraceFollowsTheStepsAndKeepsCredentialsOut) {
  AuthorityServer s;
  s.Start();
  auto ssl = Facade(GetParam());
  const std::string rastro = pastaConfianca + "/rastro.log";
  dynamic_cast<TDFeHttpWinHttp&>(ssl->SSLHttpClass()).WinHTTPReqResp().LogFile = rastro;
  std::string xml = Envelope();
  ssl->Enviar(xml, s.ServiceUrl(kStatus), kStatusAction, "", "Bearer segredo");
  const std::string t = testing::LerArquivoTeste(rastro);
  for (const std::string& passo :
       {" - OpenSession, URL: " + s.ServiceUrl(kStatus) + ", Proxy: ",
        std::string(" - OpenConnection, Port: ") + std::to_string(s.Port()) + ", Host: 127.0.0.1",
        std::string(" - OpenRequest, Method: POST, URI: /ws/NFeStatusServico4.asmx, UseSSL: True"),
        std::string(" - Send\r\n"), std::string("Authorization: ***"),
        std::string(" - Receive\r\n"), std::string(" -   BytesRead: 0\r\n")})
    EXPECT_NE(t.find(passo), std::string::npos) << passo << "\n" << t;
  EXPECT_EQ(t.find("segredo"), std::string::npos);
}

// A strict server may refuse a charset named twice: each transport sends one
// Content-Type line, naming the charset once, as the server received it.
TEST_F(HttpsTransportTest, EveryTransportSendsOneContentTypeNamingItsCharsetOnce) {
  AuthorityServer s;
  s.Start();
  const std::string url = s.ServiceUrl(kStatus);
  for (TSSLHttpLib lib : {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpWinINet,
                          TSSLHttpLib::httpOpenSSL, TSSLHttpLib::httpIndy}) {
    // The facade's own type, and one a caller gives with its charset.
    for (const std::string tipo : {"", "application/soap+xml; Charset=UTF-8"}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(lib)) + " '" + tipo + "'");
      s.ClearExchanges();
      auto ssl = Facade(lib);
      std::string xml = Envelope();
      EXPECT_EQ(ConteudoDaTag(ssl->Enviar(xml, url, kStatusAction, tipo), "cStat"), "107");
      const auto trocas = s.Exchanges();
      ASSERT_EQ(trocas.size(), 1u);
      std::vector<std::string> linhas;
      for (const std::string& l : SplitLines(trocas[0].requestHead))
        if (LowerCase(l).starts_with("content-type:")) linhas.push_back(l);
      EXPECT_EQ(linhas, std::vector<std::string>{"Content-Type: " +
                                                 (tipo.empty()
                                                      ? std::string("application/soap+xml; "
                                                                    "charset=utf-8")
                                                      : tipo)})
          << trocas[0].requestHead;
    }
  }
}

// A hostile or broken server cannot make a reply fill the memory: past the
// limit, announced or not, every transport refuses it with the reason.
TEST_F(HttpsTransportTest, EveryTransportRefusesAReplyLargerThanTheLimit) {
  AuthorityServer s;
  s.Start();
  const std::string url = s.ServiceUrl(kStatus);
  for (TSSLHttpLib lib : {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpWinINet,
                          TSSLHttpLib::httpOpenSSL, TSSLHttpLib::httpIndy}) {
    for (TFaultKind forma : {TFaultKind::None, TFaultKind::ChunkedReply}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(lib)) + " " + authority::FaultKindName(forma));
      s.ClearFaults();
      s.SetFault(kStatus, {forma});
      auto ssl = Facade(lib);
      std::string xml = Envelope();
      // The default leaves every real reply alone.
      EXPECT_EQ(ConteudoDaTag(ssl->Enviar(xml, url, kStatusAction), "cStat"), "107");
      ssl->TamanhoMaximoResposta(300);
      const std::string msg = Falha(*ssl, url);
      EXPECT_NE(msg.find("Resposta do servidor recusada: maior que o limite de 300 bytes"),
                std::string::npos)
          << msg;
    }
  }
}

// A head without end, in many lines, in one line or in endless interim
// replies, is refused as what it is, not as a connection reset.
TEST_F(HttpsTransportTest, EveryTransportNamesAnOversizedHeaderForWhatItIs) {
  std::string linhas = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 6000; ++i)
    linhas += "X-Linha-" + std::to_string(i) + ": " + std::string(50, 'a') + "\r\n";
  std::string continuas;
  for (int i = 0; i < 12000; ++i) continuas += "HTTP/1.1 100 Continue\r\n\r\n";
  const std::string casos[] = {
      linhas + "\r\n",
      "HTTP/1.1 200 OK\r\nX-Longa: " + std::string(200000, 'a') + "\r\n\r\n",
      continuas,
  };
  for (TSSLHttpLib lib : {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpWinINet,
                          TSSLHttpLib::httpOpenSSL, TSSLHttpLib::httpIndy})
    for (const std::string& resposta : casos) {
      SCOPED_TRACE(std::to_string(static_cast<int>(lib)) + " " + resposta.substr(0, 40));
      TRespostaCrua servidor(resposta);
      auto ssl = Facade(lib);
      const std::string msg = Falha(*ssl, servidor.Url());
      EXPECT_NE(msg.find("Erro: 12152 - Resposta do servidor recusada: cabeçalhos HTTP grandes "
                         "demais"),
                std::string::npos)
          << msg;
      EXPECT_EQ(ssl->InternalErrorCode(), 12152);
    }
}

// Every transport names this program, and nothing else, to the server.
TEST_F(HttpsTransportTest, EveryTransportNamesThisProgramAsItsAgent) {
  AuthorityServer s;
  s.Start();
  for (TSSLHttpLib lib : {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpWinINet,
                          TSSLHttpLib::httpOpenSSL, TSSLHttpLib::httpIndy}) {
    SCOPED_TRACE(static_cast<int>(lib));
    s.ClearExchanges();
    auto ssl = Facade(lib);
    EXPECT_EQ(CStat(*ssl, s.ServiceUrl(kStatus)), "107");
    const auto trocas = s.Exchanges();
    ASSERT_EQ(trocas.size(), 1u);
    std::vector<std::string> agentes;
    for (const std::string& l : SplitLines(trocas[0].requestHead))
      if (LowerCase(l).starts_with("user-agent:")) agentes.push_back(l);
    EXPECT_EQ(agentes, std::vector<std::string>{"User-Agent: Quelvane/" NFE_VERSION})
        << trocas[0].requestHead;
  }
}

// --- sends through a thread of their own, with a deadline ------------------------

const std::string kTimeout = "Timeout - Não foi possível obter a resposta do servidor";

// The clock stands still, so no deadline passes by itself: each exchange
// ends as the server makes it end.
TEST_F(HttpsTransportTest, AThreadedSendGivesItsReplyOrFailureAndLeavesTheFacadesCodesAlone) {
  AuthorityServer s;
  s.Start();
  TPortaFechada fechada;
  testing::TRelogioFixo relogio(Now());
  const struct {
    TFaultKind falha;
    bool semServidor;
    std::string mensagem;  // "" for the reply
    bool enviada;
    bool semConexao;
  } casos[] = {
      {TFaultKind::None, false, "", true, false},
      {TFaultKind::Http500SoapFault, false,
       "Erro na thread de envio: Erro Interno: 0\r\nErro HTTP: 500\r\n", true, false},
      // A reply without body is no answer, though the exchange ended.
      {TFaultKind::EmptyBody200, false, kTimeout, true, false},
      {TFaultKind::None, true, "Erro na thread de envio: Erro Interno: 12029\r\n", false, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(authority::FaultKindName(c.falha) + (c.semServidor ? " sem servidor" : ""));
    s.ClearFaults();
    s.ResetCallCounts();
    s.SetFault(kStatus, {c.falha, 2});
    const std::string url = c.semServidor ? fechada.Url() : s.ServiceUrl(kStatus);
    auto ssl = Facade();
    // What a send of its own leaves in the facade stays there.
    EXPECT_EQ(CStat(*ssl, s.ServiceUrl(kStatus)), "107");
    ssl->TimeOutPorThread(true);
    ssl->Pausar = [](int) { std::this_thread::yield(); };
    std::string xml = Envelope();
    std::string msg;
    std::string resposta;
    try {
      resposta = ssl->Enviar(xml, url, kStatusAction);
    } catch (const RUROdUZiZarivadev& e) {
      msg = e.what();
    }
    if (c.mensagem.empty()) {
      EXPECT_EQ(ConteudoDaTag(resposta, "cStat"), "107") << msg;
    } else {
      EXPECT_EQ(msg.substr(0, c.mensagem.size()), c.mensagem) << msg;
    }
    EXPECT_EQ(ssl->RequisicaoEnviada(), c.enviada);
    EXPECT_EQ(ssl->SemConexao(), c.semConexao);
    EXPECT_EQ(ssl->HTTPResultCode(), 200);
    EXPECT_EQ(ssl->InternalErrorCode(), 0);
  }
}

// Given up at its deadline while the authority still holds the request: the
// caller hears of the time-out at once, the exchange is cut, and the facade
// waits for the thread, which may still read it, before it goes.
TEST_F(HttpsTransportTest, AThreadedSendGivenUpAtItsDeadlineIsCutShort) {
  AuthorityServer s;
  s.Start();
  const std::string url = s.ServiceUrl(kStatus);
  testing::TRelogioFixo relogio(Now());
  for (TSSLHttpLib lib : {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpWinINet,
                          TSSLHttpLib::httpOpenSSL, TSSLHttpLib::httpIndy}) {
    SCOPED_TRACE(static_cast<int>(lib));
    s.ClearFaults();
    s.ResetCallCounts();
    s.SetFault(kStatus, {TFaultKind::Hold, 1});
    auto ssl = Facade(lib);
    ssl->TimeOutPorThread(true);
    // Far beyond the test's own limit: only the abort ends this exchange.
    ssl->TimeOut(3600000);
    const TDateTime inicio = Now();
    ssl->Pausar = [&](int) {
      EXPECT_TRUE(s.WaitHeld(1, std::chrono::minutes(1)));
      relogio.Fixar(IncMilliSecond(inicio, 3600001));
    };
    EXPECT_EQ(Falha(*ssl, url), kTimeout);
    EXPECT_TRUE(ssl->RequisicaoEnviada());
    EXPECT_FALSE(ssl->SemConexao());
    EXPECT_EQ(ssl->HTTPResultCode(), 0);
    // A send of the facade's own waits until the one given up left the
    // exchange.
    ssl->TimeOutPorThread(false);
    EXPECT_EQ(CStat(*ssl, url), "107");
    ssl.reset();
    EXPECT_EQ(s.HeldCount(), 1);
    s.ReleaseHeld(false);
  }
}

// Given up while another send of the facade still held the exchange: it is
// never made, for its caller has gone on and its facade may be gone too.
TEST_F(HttpsTransportTest, AThreadedSendGivenUpBeforeItsTurnIsNeverMade) {
  AuthorityServer s;
  s.Start();
  testing::TRelogioFixo relogio(Now());
  auto ssl = Facade();
  ssl->TimeOutPorThread(true);
  ssl->TimeOut(1000);
  const TDateTime inicio = Now();
  ssl->Pausar = [&](int) { relogio.Fixar(IncMilliSecond(inicio, 1001)); };
  {
    std::lock_guard<std::mutex> outroEnvio(ssl->HttpSendCriticalSection());
    EXPECT_EQ(Falha(*ssl, s.ServiceUrl(kStatus)), kTimeout);
  }
  ssl.reset();  // once the thread has ended
  EXPECT_EQ(s.CallCount(kStatus), 0);
}

// A time-out of 0 sets no deadline, as it sets none for the transports.
TEST_F(HttpsTransportTest, WithoutATimeOutAThreadedSendWaitsForItsAnswer) {
  AuthorityServer s;
  s.Start();
  s.SetFault(kStatus, {TFaultKind::Hold, 1});
  testing::TRelogioFixo relogio(Now());
  auto ssl = Facade();
  ssl->TimeOutPorThread(true);
  ssl->TimeOut(0);
  ssl->Pausar = [&](int) {
    relogio.Fixar(Now() + 1);  // a day goes by at every pause
    if (s.HeldCount() == 1) s.ReleaseHeld(true);
    std::this_thread::yield();
  };
  EXPECT_EQ(CStat(*ssl, s.ServiceUrl(kStatus)), "107");
}

INSTANTIATE_TEST_SUITE_P(Transportes, HttpsTransportTest,
                         ::testing::Values(TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpWinINet),
                         [](const auto& info) {
                           return info.param == TSSLHttpLib::httpWinHttp ? "WinHttp" : "WinINet";
                         });

}  // namespace
}  // namespace nfe
