// Loading the carried services table, a lookup through a redirection, and
// sealing one secret of the settings file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "client/configuracoes.h"
#include "client/ini_secrets.h"
#include "client/services_table.h"

namespace nfe {
namespace {

// Settings and table are rebuilt on every pass, so each timing covers a whole load of the table,
// not a cached one.
void BM_CarregarTabelaEmbutida(benchmark::State& state) {
  for (auto _ : state) {
    TConfiguracoesNFe conf;
    // The path is under /nonexistent, so no services file on disk is read.
    conf.Arquivos().IniServicos("/nonexistent/VEVuNFeServicos.ini");
    TTabelaServicosNFe tabela(conf);
    tabela.CarregarParametrosServicos();
    benchmark::DoNotOptimize(tabela.IniParams());
  }
}
BENCHMARK(BM_CarregarTabelaEmbutida);

// The table is loaded once before the loop, so only the lookup is timed.
void BM_LerServicoComRedirecionamento(benchmark::State& state) {
  TConfiguracoesNFe conf;
  conf.Arquivos().IniServicos("/nonexistent/VEVuNFeServicos.ini");
  TTabelaServicosNFe tabela(conf);
  tabela.CarregarParametrosServicos();
  for (auto _ : state) {
    // The version is set again on every pass, so anything the call leaves in it does not carry
    // over into the next lookup.
    double versao = 4.00;
    std::string url, ns, acao;
    tabela.LerServicoDeParams("NFCe", "AC", TpcnTipoAmbiente::taProducao, "NfeAutorizacao", versao,
                              url, ns, acao);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(BM_LerServicoComRedirecionamento);

void BM_SelarSegredo(benchmark::State& state) {
  // The secret and key are fixed, so every pass seals the same input.
  for (auto _ : state) benchmark::DoNotOptimize(SelarSegredo("senha do certificado", "chave"));
}
BENCHMARK(BM_SelarSegredo);

}  // namespace
}  // namespace nfe
