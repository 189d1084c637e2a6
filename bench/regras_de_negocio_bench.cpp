// Speed of the local business-rule checks on a ten-item NFC-e that passes
// every rule (the usual case: no line is written).
#include <benchmark/benchmark.h>

#include "client/vevu_nfe.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/date_time.h"
// The document builders are test-only code outside every library.
#include "formats/testing/nfe_fixtures_full.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

using namespace nfe;

void BM_RegrasDeNegocioNFCeDezItens(benchmark::State& state) {
  const testing::TFusoHorarioFixo fuso;
  TVEVuNFe componente;
  componente.Configuracoes().WebServices().UF("SP");
  NotaFiscal& nota = componente.NotasFiscais().Add();
  testing::PreencherNFCeDezItens(nota.NFe());
  nota.GerarXML();
  const TDateTime agora = nota.NFe().Ide.dEmi + 1.0 / (24 * 60);
  SetClock([agora] { return agora; });
  bool ok = true;
  for (auto _ : state) {
    ok = nota.ValidarRegrasdeNegocios();
    benchmark::DoNotOptimize(ok);
  }
  SetClock({});
  if (!ok) state.SkipWithError(nota.ErroRegrasdeNegocios().c_str());
}
BENCHMARK(BM_RegrasDeNegocioNFCeDezItens);

}  // namespace
