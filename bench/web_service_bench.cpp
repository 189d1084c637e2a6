// One status call of the NF-e component against the tax-authority stand-in
// on loopback, each with a new TCP connection and TLS handshake, beside the
// same exchange through the transport alone and the frame's own work with
// the application's transport answering at once.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/vevu_nfe.h"
#include "platform/exceptions.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_server.h"

namespace {

using namespace nfe;

struct Ambiente {
  const testing::TCertificadosDeTeste& pki = testing::CertificadosDeTeste();
  authority::AuthorityServer servidor;
  std::string pasta;
  std::unique_ptr<TVEVuNFe> componente = std::make_unique<TVEVuNFe>();
  std::string resposta;  // a whole reply of the stand-in, for the frame alone

  Ambiente() {
    for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) unsetenv(v);
    servidor.Start();
    char modelo[] = "/tmp/nfe-bench-ws-XXXXXX";
    pasta = std::string(mkdtemp(modelo)) + "/";
    std::filesystem::create_directories(pasta + "confianca");
    std::filesystem::copy_file(pki.caPem, pasta + "confianca/ca.pem");
    testing::GravarArquivoTeste(pasta + "VEVuNFeServicos.ini",
                                "[NFCe_SP_H]\r\nNfeStatusServico_4.00=" +
                                    servidor.ServiceUrl("NFeStatusServico4") + "\r\n");

    TConfiguracoesNFe& c = componente->Configuracoes();
    c.Geral().SSLLib(TSSLLib::libWinCrypt);
    c.Certificados().ArquivoPFX(pki.a1.pfx);
    c.Certificados().Senha(pki.senha);
    c.Geral().ModeloDF(TpcnModeloDF::moNFCe);
    c.WebServices().UF("SP");
    c.WebServices().Ambiente(TpcnTipoAmbiente::taHomologacao);
    c.WebServices().PastaCertificadosConfiaveis(pasta + "confianca");
    c.Arquivos().PathSchemas(NFE_SCHEMAS_DIR);
    c.Arquivos().PathSalvar(pasta + "salvos");
    c.Arquivos().IniServicos(pasta + "VEVuNFeServicos.ini");
    if (!componente->WebServices().StatusServico().Executar())
      throw EVEVuException("o serviço de status não respondeu 107");
    resposta = componente->WebServices().StatusServico().RetornoWS();
  }
  ~Ambiente() {
    componente.reset();
    std::filesystem::remove_all(pasta);
  }
};

Ambiente& Amb() {
  static Ambiente a;
  return a;
}

// Argument: 1 saves the request and reply files (the component's default),
// 0 saves nothing.
void BM_StatusCallThroughTheFrame(benchmark::State& state) {
  Ambiente& a = Amb();
  a.componente->Configuracoes().Geral().Salvar(state.range(0) != 0);
  TNFeStatusServico& status = a.componente->WebServices().StatusServico();
  for (auto _ : state) {
    if (!status.Executar()) state.SkipWithError(status.Msg().c_str());
  }
  a.servidor.ClearExchanges();
}
BENCHMARK(BM_StatusCallThroughTheFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same envelope through the facade's send alone.
void BM_StatusExchangeThroughTheTransport(benchmark::State& state) {
  Ambiente& a = Amb();
  TNFeStatusServico& status = a.componente->WebServices().StatusServico();
  const std::string envelope = status.EnvelopeSoap();
  for (auto _ : state) {
    std::string xml = envelope;
    benchmark::DoNotOptimize(a.componente->SSL().Enviar(xml, status.URL(), status.SoapAction()));
  }
  a.servidor.ClearExchanges();
}
BENCHMARK(BM_StatusExchangeThroughTheTransport)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The frame's own share: everything but the exchange, the application's
// transport handing back a stand-in reply at once.
void BM_StatusCallFrameOnly(benchmark::State& state) {
  Ambiente& a = Amb();
  a.componente->Configuracoes().Geral().Salvar(state.range(0) != 0);
  a.componente->OnTransmit = [&a](const std::string&, const std::string&, const std::string&,
                                  const std::string&, std::string& Resposta, int&,
                                  int&) { Resposta = a.resposta; };
  TNFeStatusServico& status = a.componente->WebServices().StatusServico();
  for (auto _ : state) {
    if (!status.Executar()) state.SkipWithError(status.Msg().c_str());
  }
  a.componente->OnTransmit = nullptr;
}
BENCHMARK(BM_StatusCallFrameOnly)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
