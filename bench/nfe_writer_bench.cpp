// Writing speed of whole documents, against one RSA-2048 signature measured
// in the same run (the step that follows every write).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_comum.h"
#include "formats/nfe_writer.h"
// The document builders are test-only code outside every library.
#include "formats/testing/nfe_fixtures_full.cpp"  // NOLINT(bugprone-suspicious-include)
#include "model/testing/fuso_horario_fixo.h"

namespace {

using namespace nfe;

// The signed second run of an NFC-e: every group, infNFeSupl and Signature.
void EscreverDocumento(benchmark::State& state, void (*preencher)(TNFe&)) {
  const nfe::testing::TFusoHorarioFixo fuso;
  TNFe nfe;
  preencher(nfe);
  TNFeW writer(nfe);
  testing::GerarAssinado(writer);
  size_t bytes = 0;
  for (auto _ : state) {
    // A note's signature generator keeps the path of its attribute groups
    // from run to run; start each run from a fresh one, as a new note does.
    nfe.signature.Gerador = TGerador();
    writer.GerarXml();
    bytes = writer.Gerador.ArquivoFormatoXML.size();
    benchmark::DoNotOptimize(writer.Gerador.ArquivoFormatoXML.data());
  }
  if (!writer.Gerador.ListaDeAlertas.empty()) state.SkipWithError("document with alerts");
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_EscreverNFCeDezItens(benchmark::State& state) {
  EscreverDocumento(state, testing::PreencherNFCeDezItens);
}
BENCHMARK(BM_EscreverNFCeDezItens)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_EscreverNFe990Itens(benchmark::State& state) {
  EscreverDocumento(state, [](TNFe& nfe) { testing::PreencherNFeComTransporte(nfe, 990); });
}
BENCHMARK(BM_EscreverNFe990Itens)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// One RSA-2048 / SHA-1 signature of a SignedInfo-sized text, as the NF-e
// signature makes.
void BM_AssinaturaRSA2048(benchmark::State& state) { bench::AssinaturaRSA2048(state); }
BENCHMARK(BM_AssinaturaRSA2048)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
