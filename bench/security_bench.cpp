// Signing and schema validation of a realistic 10-item NFC-e, with the raw
// RSA-2048 signature alone measured alongside for comparison.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "bench/bench_comum.h"
#include "security/dfe_ssl.h"

namespace {

std::string Ler(const std::string& arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

struct Ambiente {
  nfe::TDFeSSL ssl;
  std::string nfce;
  Ambiente() {
    ssl.SSLLib(nfe::TSSLLib::libWinCrypt);
    ssl.Senha("bench");
    ssl.DadosPFX(nfe::bench::PfxDeTeste());
    ssl.CarregarCertificado();
    nfce = Ler(std::string(NFE_SOURCE_DIR) + "/security/testdata/nfce_10_itens.xml");
  }
};

Ambiente& Amb() {
  static Ambiente a;
  return a;
}

void BM_AssinarNFCe10Itens(benchmark::State& state) {
  auto& a = Amb();
  for (auto _ : state) benchmark::DoNotOptimize(a.ssl.Assinar(a.nfce, "NFe", "infNFe"));
}
BENCHMARK(BM_AssinarNFCe10Itens)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_AssinaturaRSA2048(benchmark::State& state) {
  auto& a = Amb();
  // About the size of a canonical SignedInfo.
  const std::string signedInfo(620, 'x');
  for (auto _ : state)
    benchmark::DoNotOptimize(
        a.ssl.CalcHash(signedInfo, nfe::TSSLDgst::dgstSHA1, nfe::TSSLHashOutput::outBinary, true));
}
BENCHMARK(BM_AssinaturaRSA2048)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ValidarNFCe10ItensSchemaEmCache(benchmark::State& state) {
  auto& a = Amb();
  const std::string assinado = a.ssl.Assinar(a.nfce, "NFe", "infNFe");
  const std::string schema = std::string(NFE_SCHEMAS_DIR) + "/nfe_v4.00.xsd";
  std::string msg;
  if (!a.ssl.Validar(assinado, schema, msg)) {
    state.SkipWithError(msg.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(a.ssl.Validar(assinado, schema, msg));
}
BENCHMARK(BM_ValidarNFCe10ItensSchemaEmCache)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
