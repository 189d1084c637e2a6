// Signing a 10-item NFC-e as the component does it (generate, sign, QR code,
// generate again), with and without schema validation, against one raw
// RSA-2048 signature measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/bench_comum.h"
#include "client/vevu_nfe.h"
#include "model/testing/fuso_horario_fixo.h"
// The document builders are test-only code outside every library.
#include "formats/testing/nfe_fixtures_full.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

using namespace nfe;

struct Ambiente {
  testing::TFusoHorarioFixo fuso;
  TVEVuNFe componente;
  NotaFiscal* nota;
  Ambiente() {
    TConfiguracoesNFe& c = componente.Configuracoes();
    c.Geral().SSLLib(TSSLLib::libWinCrypt);
    c.Certificados().DadosPFX(bench::PfxDeTeste());
    c.Certificados().Senha("bench");
    c.Geral().ModeloDF(TpcnModeloDF::moNFCe);
    c.Geral().IdCSC("1");
    c.Geral().CSC("0123456789ABCDEF0123456789ABCDEF");
    c.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    c.WebServices().TimeZoneConf().SetTimeZoneStr("-03:00");
    c.WebServices().Params({"[NFCe_SP_H]", "URL-QRCode_2.00=https://h.nfce.sp/qrcode",
                            "URL-ConsultaNFCe_2.00=https://h.nfce.sp/consulta"});
    c.Arquivos().PathSchemas(NFE_SCHEMAS_DIR);
    c.Arquivos().Salvar(false);
    nota = &componente.NotasFiscais().Add();
    testing::PreencherNFCeDezItens(nota->NFe());
  }
  // A note as the point of sale hands it over: not yet signed.
  void Assinar() {
    nota->NFe().signature.Clear();
    nota->NFe().infNFeSupl = TinfNFeSupl();
    nota->Assinar();
  }
};

// Every measurement alike: microseconds, nine repetitions, their summary.
void Opcoes(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
}

Ambiente& Amb() {
  static Ambiente a;
  return a;
}

void BM_AssinarNFCe10Itens(benchmark::State& state) {
  Ambiente& a = Amb();
  for (auto _ : state) {
    a.Assinar();
    benchmark::DoNotOptimize(a.nota->XMLAssinado().data());
  }
}
BENCHMARK(BM_AssinarNFCe10Itens)->Apply(Opcoes);

void BM_AssinarEValidarNFCe10Itens(benchmark::State& state) {
  Ambiente& a = Amb();
  for (auto _ : state) {
    a.Assinar();
    a.nota->Validar();
  }
}
BENCHMARK(BM_AssinarEValidarNFCe10Itens)->Apply(Opcoes);

// The yardstick: one RSA-2048 signature.
void BM_AssinaturaRSA2048(benchmark::State& state) { bench::AssinaturaRSA2048(state); }
BENCHMARK(BM_AssinaturaRSA2048)->Apply(Opcoes);

// The two ratios straight: each round times one RSA signature, then Assinar,
// then Validar, so that a busy machine weighs on both sides alike.
void BM_RazoesSobreRSA2048(benchmark::State& state) {
  Ambiente& a = Amb();
  bench::TAssinaturaRSA2048 rsa;
  using Relogio = std::chrono::steady_clock;
  Relogio::duration tRSA{}, tAssinar{}, tValidar{};
  for (auto _ : state) {
    const auto t0 = Relogio::now();
    rsa.Assinar();
    const auto t1 = Relogio::now();
    a.Assinar();
    const auto t2 = Relogio::now();
    a.nota->Validar();
    const auto t3 = Relogio::now();
    tRSA += t1 - t0;
    tAssinar += t2 - t1;
    tValidar += t3 - t2;
  }
  const double rsaTotal = static_cast<double>(tRSA.count());
  state.counters["Assinar/RSA"] = static_cast<double>(tAssinar.count()) / rsaTotal;
  state.counters["Validar/RSA"] = static_cast<double>(tValidar.count()) / rsaTotal;
  state.counters["(Assinar+Validar)/RSA"] =
      static_cast<double>((tAssinar + tValidar).count()) / rsaTotal;
}
BENCHMARK(BM_RazoesSobreRSA2048)->Apply(Opcoes);

}  // namespace
