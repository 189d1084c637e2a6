// The main window's hot paths: a log line added to a full log pane, and the
// invoice list refreshed with 5,000 rows from the embedded engine.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QTabWidget>
#include <chrono>
#include <cstdlib>

#include "bench/monitor_comum.h"
#include "monitor/lista_nfce.h"
#include "monitor/main_form.h"

namespace nfe {
namespace {

using bench::Aplicacao;
using bench::Programa;

void BM_LinhaDeLogComPainelCheio(benchmark::State& state) {
  Aplicacao();
  TMainForm janela(nullptr, "/tmp/monitor_bench");
  for (int i = 0; i < 2001; ++i)
    janela.SalvarLogMemo("linha de preenchimento " + std::to_string(i));
  const std::string linha =
      "Status Código: 100 - Autorizado o uso da NF-e - Chave "
      "35260311222333000181650010000000011000000019";
  if (state.range(0) == 1) {
    janela.show();
    janela.pcPrincipal->setCurrentIndex(1);
  }
  for (auto _ : state) janela.SalvarLogMemo(linha);
  if (janela.tsHistorico.Count() != 2001) state.SkipWithError("log bound broken");
}
// 0: the window hidden in the tray (as it runs); 1: the log tab on screen,
// each line painted.
BENCHMARK(BM_LinhaDeLogComPainelCheio)
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The refresh of 5,000 rows with their stored documents beside the same rows
// without, alternating within each round so that both meet the same machine.
// The list reads no stored document, so the two should cost the same.
void BM_AtualizarLista5000XmlLadoALado(benchmark::State& state) {
  Aplicacao();
  Programa semXml, comXml;
  semXml.Notas(5000, false);
  comXml.Notas(5000, true);
  TModeloListaNFCe modelo;
  using Relogio = std::chrono::steady_clock;
  const auto atualizar = [&](Programa& p) {
    const auto t0 = Relogio::now();
    p.dm.AtualizaFiltroListagem(0, 1, "", "");
    modelo.Carregar(p.dm.qryNFCeLista);
    if (modelo.rowCount() != 5000) state.SkipWithError("rows missing");
    return std::chrono::duration<double, std::milli>(Relogio::now() - t0).count();
  };
  double msSem = 0, msCom = 0;
  bool comPrimeiro = false;
  for (auto _ : state) {
    if (comPrimeiro) msCom += atualizar(comXml);
    msSem += atualizar(semXml);
    if (!comPrimeiro) msCom += atualizar(comXml);
    comPrimeiro = !comPrimeiro;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["sem_xml_ms"] = msSem / n;
  state.counters["com_xml_ms"] = msCom / n;
  state.counters["razao"] = msCom / msSem;
}
BENCHMARK(BM_AtualizarLista5000XmlLadoALado)->Unit(benchmark::kMillisecond);
// The data module's part of the refresh alone.
void BM_ConsultaDaLista5000(benchmark::State& state) {
  Aplicacao();
  Programa p;
  p.Notas(5000, state.range(0) != 0);
  for (auto _ : state) p.dm.AtualizaFiltroListagem(0, 1, "", "");
}
BENCHMARK(BM_ConsultaDaLista5000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole window path: refilter, load the grid, select the first row and
// read its history.
void BM_JanelaAplicarFiltro5000(benchmark::State& state) {
  Aplicacao();
  Programa p;
  p.Notas(5000, true);
  TMainForm janela(&p.dm, p.exe);
  janela.rgFiltroItens->button(0)->setChecked(true);
  for (auto _ : state)
    janela.AplicarFiltroPeriodo(EncodeDate(2000, 1, 1), EncodeDate(2099, 12, 31));
  if (janela.modeloLista->rowCount() != 5000) state.SkipWithError("rows missing");
}
BENCHMARK(BM_JanelaAplicarFiltro5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nfe
