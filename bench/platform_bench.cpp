/*
 * Micro-benchmarks of the platform helpers that the documents rely on: number and date formatting,
 * money conversion, parsing of decimal texts, tag lookup in a large XML text, Base64 and INI
 * loading. Each benchmark times one call per iteration and passes the result to DoNotOptimize, so
 * the call isn't dropped. The ones with large inputs also report bytes processed or a time per
 * section.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "platform/currency.h"
#include "platform/date_time.h"
#include "platform/encoding.h"
#include "platform/ini_file.h"
#include "platform/numbers.h"
#include "platform/xml_text.h"

namespace nfe {
namespace {

void BM_FormatFloatMask(benchmark::State& state) {
  double v = 1234.5678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatFloat("#,##0.00", v));
    // The value moves by 0.01 each iteration, so no two calls format the same number.
    v += 0.01;
  }
}
BENCHMARK(BM_FormatFloatMask);

void BM_CurrencyFromDouble(benchmark::State& state) {
  // 2.675 has no exact binary form, so the conversion starts at a value just off a half cent; it
  // then moves by 0.0001 per iteration.
  double v = 2.675;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Currency(v));
    v += 0.0001;
  }
}
BENCHMARK(BM_CurrencyFromDouble);

void BM_TextoParaReal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TextoParaRealComPadrao("1.234,5678", 0));
}
BENCHMARK(BM_TextoParaReal);

void BM_FormatDateTime(benchmark::State& state) {
  const TDateTime v = EncodeDateTime(2024, 3, 5, 7, 8, 9, 45);
  for (auto _ : state) benchmark::DoNotOptimize(FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", v));
}
BENCHMARK(BM_FormatDateTime);

// A tag near the end of a document of about 1 MB, as in a large batch reply.
void BM_ConteudoDaTagLargeXml(benchmark::State& state) {
  // 20,000 blocks of 43 characters come to about 860,000 bytes, and xMotivo appears only after all
  // of them, so each lookup has to pass the whole run of blocks.
  std::string xml = "<retEnviNFe>";
  for (int i = 0; i < 20000; ++i) xml += "<prot><cStat>100</cStat><x>texto</x></prot>";
  xml += "<xMotivo>Lote processado</xMotivo></retEnviNFe>";
  for (auto _ : state) benchmark::DoNotOptimize(ConteudoDaTag(xml, "xMotivo"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ConteudoDaTagLargeXml);

void BM_Base64RoundTrip1MB(benchmark::State& state) {
  const std::string bytes(1 << 20, '\x5A');
  for (auto _ : state) benchmark::DoNotOptimize(DecodificarBase64(CodificarBase64(bytes)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Base64RoundTrip1MB);

// Loading an INI text of many sections and reading each back must stay
// linear in the number of sections. Target: 100,000 sections well under 1 s.
void BM_CarregarIniSecoes(benchmark::State& state) {
  const int64_t secoes = state.range(0);
  std::string texto;
  // Each section holds two keys; the lookup reads the section appended last, and it names that
  // section and key in a different case than they were written.
  for (int64_t n = 0; n < secoes; ++n)
    texto +=
        "[Produto" + std::to_string(n) + "]\r\ncProd=" + std::to_string(n) + "\r\nxProd=CAFE\r\n";
  for (auto _ : state) {
    TMemIniFile ini;
    ini.SetText(texto);
    benchmark::DoNotOptimize(ini.ReadString("produto" + std::to_string(secoes - 1), "CPROD"));
  }
  state.counters["por_secao"] = benchmark::Counter(
      static_cast<double>(secoes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CarregarIniSecoes)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nfe
