// One status exchange with the tax-authority stand-in on loopback, on the
// connection the transport keeps between exchanges, and a full TLS handshake
// alone (no connection kept, no session resumed) for what a new connection
// costs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "security/cert_store.h"
#include "security/curl_handle.h"
#include "security/dfe_ssl.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_server.h"
#include "tools/authority/testing_client.h"

namespace {

using namespace nfe;

const std::string kStatus = "NFeStatusServico4";
const std::string kAcao =
    "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";

// Built once by Amb() and shared by both benchmarks; members initialise in declaration order, so
// the test certificates exist before the server is constructed.
struct Ambiente {
  const testing::TCertificadosDeTeste& pki = testing::CertificadosDeTeste();
  authority::AuthorityServer servidor;
  std::string pastaConfianca;
  std::unique_ptr<TDFeSSL> ssl = std::make_unique<TDFeSSL>();

  Ambiente() {
    // The proxy variables are cleared so that curl reaches the loopback server directly rather
    // than through a proxy.
    for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) unsetenv(v);
    servidor.Start();
    char modelo[] = "/tmp/nfe-bench-confianca-XXXXXX";
    pastaConfianca = mkdtemp(modelo);
    // The new trust folder holds only the test CA, and the transport is pointed at it below.
    std::filesystem::copy_file(pki.caPem, pastaConfianca + "/ca.pem");
    ssl->SSLCryptLib(TSSLCryptLib::cryWinCrypt);
    ssl->SSLHttpLib(TSSLHttpLib::httpWinHttp);
    ssl->ArquivoPFX(pki.a1.pfx);
    ssl->Senha(pki.senha);
    ssl->PastaCertificadosConfiaveis(pastaConfianca);
  }
  // The trust folder lives until the static instance is destroyed at exit.
  ~Ambiente() { std::filesystem::remove_all(pastaConfianca); }
};

Ambiente& Amb() {
  static Ambiente a;
  return a;
}

void BM_StatusExchangeOnTheKeptConnection(benchmark::State& state) {
  Ambiente& a = Amb();
  const std::string url = a.servidor.ServiceUrl(kStatus);
  const std::string envelope = authority::RequestEnvelope(
      kStatus,
      "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
      "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");
  for (auto _ : state) {
    // Enviar gets a fresh copy of the envelope each time, so nothing it does to its argument
    // carries into the next exchange.
    std::string xml = envelope;
    benchmark::DoNotOptimize(a.ssl->Enviar(xml, url, kAcao));
  }
  // Drops the exchanges the server recorded during the run.
  a.servidor.ClearExchanges();
}
BENCHMARK(BM_StatusExchangeOnTheKeptConnection)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// TCP connect and TLS handshake with the same trust and client certificate,
// through the same layer, and nothing sent.
void BM_HandshakeOnly(benchmark::State& state) {
  Ambiente& a = Amb();
  // The client certificate and its private key are fetched once, outside the timing.
  TCertContext* cert = a.ssl->CertContextWinApi();
  EVP_PKEY* chave = cert->AdquirirChavePrivada();
  const std::string url = a.servidor.Url("/");
  // Kept connections are switched off for the loop and back on after it, so every iteration pays
  // for a new connection.
  ManterConexoes(false);
  for (auto _ : state) {
    TCurlHandle h;
    h.DefinirURL(url);
    // CONNECT_ONLY makes curl stop once the connection and the TLS handshake are done, with no
    // request sent.
    curl_easy_setopt(h.Easy(), CURLOPT_CONNECT_ONLY, 1L);
    h.DefinirPastaConfiancaExtra(a.pastaConfianca);
    h.DefinirServidorEsperado("127.0.0.1");
    h.DefinirCertificadoCliente(cert->Cert(), chave);
    const TCurlResultado r = h.Executar(5000, 5000);
    if (r.codigo != CURLE_OK) state.SkipWithError(r.mensagem.c_str());
  }
  ManterConexoes(true);
}
BENCHMARK(BM_HandshakeOnly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
