// The tax-authority stand-in answering a status request over a new HTTPS
// connection each time (TCP, full TLS handshake with the client certificate,
// SOAP): tests that talk to it pay this per call.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/deleter_from_fn.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_server.h"
#include "tools/authority/testing_client.h"

namespace {

using namespace nfe::authority;

const std::string kConsStatServ =
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
    "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";

// The server's side alone: the client's certificate, key and trust are
// loaded once, every request still opens a new connection and makes a full
// handshake (no session is resumed).
void BM_StatusRequestWithNewTlsHandshake(benchmark::State& state) {
  const auto& pki = nfe::testing::CertificadosDeTeste();
  AuthorityServer server;
  server.Start();
  std::unique_ptr<SSL_CTX, nfe::DeleterFromFn<SSL_CTX_free>> ctx(SSL_CTX_new(TLS_client_method()));
  SSL_CTX_use_certificate_file(ctx.get(), pki.a1.certPem.c_str(), SSL_FILETYPE_PEM);
  SSL_CTX_use_PrivateKey_file(ctx.get(), pki.a1.chavePem.c_str(), SSL_FILETYPE_PEM);
  SSL_CTX_load_verify_locations(ctx.get(), pki.caPem.c_str(), nullptr);
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_OFF);
  const std::string corpo = RequestEnvelope("NFeStatusServico4", kConsStatServ);
  const std::string pedido =
      "POST /ws/NFeStatusServico4.asmx HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: application/soap+xml; charset=utf-8\r\nConnection: close\r\n"
      "Content-Length: " +
      std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(server.Port()));
  for (auto _ : state) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int um = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    std::string resposta;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      SSL* ssl = SSL_new(ctx.get());
      SSL_set_fd(ssl, fd);
      SSL_set1_host(ssl, "127.0.0.1");
      if (SSL_connect(ssl) == 1 &&
          SSL_write(ssl, pedido.data(), static_cast<int>(pedido.size())) > 0) {
        char buf[8192];
        int n;
        while ((n = SSL_read(ssl, buf, sizeof buf)) > 0)
          resposta.append(buf, static_cast<size_t>(n));
      }
      SSL_free(ssl);
    }
    close(fd);
    if (resposta.find("<cStat>107</cStat>") == std::string::npos) {
      state.SkipWithError("no status answer");
      break;
    }
  }
}
// Wall time counts: the server works on threads of its own.
void PorChamada(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}
BENCHMARK(BM_StatusRequestWithNewTlsHandshake)->Apply(PorChamada);

// The same through a plain libcurl client with a new handle per request, as
// the tests' plain client does: it also loads the certificate, key and trust
// every time.
void BM_StatusRequestThroughANewCurlHandle(benchmark::State& state) {
  const auto& pki = nfe::testing::CertificadosDeTeste();
  AuthorityServer server;
  server.Start();
  TPlainPost p;
  p.url = server.ServiceUrl("NFeStatusServico4");
  p.body = RequestEnvelope("NFeStatusServico4", kConsStatServ);
  p.clientCert = pki.a1.certPem;
  p.clientKey = pki.a1.chavePem;
  p.caFile = pki.caPem;
  for (auto _ : state) {
    const TPlainReply r = PlainPost(p);
    if (r.status != 200) {
      state.SkipWithError(r.error.c_str());
      break;
    }
  }
}
BENCHMARK(BM_StatusRequestThroughANewCurlHandle)->Apply(PorChamada);

}  // namespace
