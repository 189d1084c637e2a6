// One status call of the NF-e component against the tax-authority stand-in
// on loopback, each with a new TCP connection and TLS handshake, beside the
// same exchange through the transport alone and the frame's own work with
// the application's transport answering at once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/componente_na_autoridade.h"
#include "platform/exceptions.h"

namespace {

using namespace nfe;

struct Ambiente : bench::TComponenteNaAutoridade {
  std::string resposta;  // a whole reply of the stand-in, for the frame alone

  Ambiente()
      : TComponenteNaAutoridade([](auto url) {
          return std::vector<std::string>{"[NFCe_SP_H]",
                                          "NfeStatusServico_4.00=" + url("NFeStatusServico4")};
        }) {
    if (!componente->WebServices().StatusServico().Executar())
      throw EVEVuException("o serviço de status não respondeu 107");
    resposta = componente->WebServices().StatusServico().RetornoWS();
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
