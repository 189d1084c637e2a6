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

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/componente_na_autoridade.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/date_time.h"
#include "platform/deleter_from_fn.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_server.h"
#include "tools/authority/authority_state.h"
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

// One synchronous authorisation while the stand-in remembers N earlier
// sales, its state kept in a file: each change is appended, so what a
// request costs must not grow with N (the whole file used to be written
// again on every request).
struct AmbienteComEstado : nfe::bench::TComponenteNaAutoridade {
  static TAuthorityOptions Opcoes(const std::string& arquivo) {
    TAuthorityOptions o;
    o.stateFile = arquivo;
    o.qrCodeUrl = "https://h.nfce.sp/qrcode";
    return o;
  }
  explicit AmbienteComEstado(const std::string& arquivo)
      : TComponenteNaAutoridade(
            [](auto url) {
              return std::vector<std::string>{"[NFCe_SP_H]",
                                              "NfeAutorizacao_4.00=" + url("NFeAutorizacao4"),
                                              "URL-QRCode_2.00=https://h.nfce.sp/qrcode",
                                              "URL-ConsultaNFCe_2.00=https://h.nfce.sp/consulta"};
            },
            Opcoes(arquivo)) {
    nfe::TConfiguracoesNFe& c = componente->Configuracoes();
    c.Geral().IdCSC("1");
    c.Geral().CSC(TAuthorityOptions().csc);
    c.Arquivos().Salvar(false);
    componente->SSL().CarregarCertificado();
  }
  const nfe::testing::TZonaDeBrasilia zona;
};

// N authorised sales as the stand-in keeps them, each with an invoice of
// the size of a real one.
void GravarVendasAnteriores(const std::string& arquivo, int quantas) {
  std::remove(arquivo.c_str());
  TAuthorityState estado(arquivo);
  const std::string nfe =
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + std::string(6000, 'x') + "</NFe>";
  for (int i = 1; i <= quantas; ++i) {
    TNotaRegistrada n;
    n.chave = "3526121122233300018165009" + nfe::InteiroComZeros(i, 9) + "1" +
              nfe::InteiroComZeros(i, 8) + "0";
    n.cnpjEmitente = "11222333000181";
    n.modelo = 65;
    n.serie = 9;
    n.numero = i;
    n.cStat = 100;
    n.nProt = estado.NovoProtocolo(35);
    n.digVal = "abcdefghijklmnopqrstuvwxyz0=";
    n.dhRecbto = "2026-12-01T10:00:00-03:00";
    n.nfe = nfe;
    n.protNFe = "<protNFe versao=\"4.00\"><infProt><chNFe>" + n.chave + "</chNFe><nProt>" +
                n.nProt + "</nProt></infProt></protNFe>";
    n.dhEmi = n.dhRecbto;
    estado.RegistrarNota(n);
    estado.Distribuir("procNFe_v4.00", "", {n.cnpjEmitente}, n.chave);
  }
}

void BM_AuthorisationWithTheStateOfEarlierSales(benchmark::State& state) {
  const std::string arquivo = nfe::testing::CertificadosDeTeste().pasta + "/estado_bench_" +
                              std::to_string(getpid()) + ".txt";
  GravarVendasAnteriores(arquivo, static_cast<int>(state.range(0)));
  {
    AmbienteComEstado a(arquivo);
    int numero = 0;
    for (auto _ : state) {
      state.PauseTiming();
      a.componente->NotasFiscais().Clear();
      nfe::NotaFiscal& nota = a.componente->NotasFiscais().Add();
      nfe::testing::PreencherNFCeUmItem(nota.NFe());
      nota.NFe().Emit.CNPJCPF = a.pki.cnpj;
      nota.NFe().Ide.dEmi = nfe::Now();
      nota.NFe().Ide.nNF = ++numero;
      nota.Assinar();
      state.ResumeTiming();
      if (!a.componente->Enviar(std::to_string(numero), false, true) || nota.cStat() != 100) {
        state.SkipWithError(a.componente->WebServices().Enviar().Msg().c_str());
        break;
      }
    }
    a.servidor.ClearExchanges();
  }
  state.counters["estado_MB"] =
      static_cast<double>(std::filesystem::file_size(arquivo)) / (1 << 20);
  std::remove(arquivo.c_str());
}
BENCHMARK(BM_AuthorisationWithTheStateOfEarlierSales)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(40);

// Reading a state file whose one record names N CNPJs (a document given to
// every branch of a large group): what a start costs must grow with N, not
// with its square.
void BM_ReadStateWithOneDocumentForManyCnpjs(benchmark::State& state) {
  const std::string arquivo = nfe::testing::CertificadosDeTeste().pasta + "/estado_cnpjs_" +
                              std::to_string(getpid()) + ".txt";
  std::remove(arquivo.c_str());
  {
    std::vector<std::string> cnpjs;
    for (int64_t i = 0; i < state.range(0); ++i)
      cnpjs.push_back(nfe::InteiroComZeros(11222333000000 + i, 14));
    TAuthorityState(arquivo).Distribuir("resNFe_v1.01", "<resNFe/>", cnpjs);
  }
  for (auto _ : state) {
    TAuthorityState lido(arquivo);
    benchmark::DoNotOptimize(lido.Documentos().size());
  }
  std::remove(arquivo.c_str());
}
BENCHMARK(BM_ReadStateWithOneDocumentForManyCnpjs)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
