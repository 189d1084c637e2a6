// The main window's hot paths: a log line added to a full log pane, and the
// invoice list refreshed with 5,000 rows from the embedded engine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QTabWidget>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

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

// The process's processor time, in milliseconds.
double MsDeProcessador() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The monitor at rest in process, with five sales of the day authorised and
// listed and nothing to send: one second of it is its send tick, its command
// tick and the messages that follow.
class TMonitorOcioso {
 public:
  explicit TMonitorOcioso(bool mostrada) {
    bench::ConfigurarEnvio(p, [](const std::string&) { return std::string("https://127.0.0.1:9/"); });
    for (int id = 1; id <= 5; ++id)
      teste::InserirNota(p.banco, {.Id = id, .StatusNfce = 10, .StatusEnvio = 3});
    p.banco.Transacao.CommitRetaining();
    bench::IniciarJanela(janela, p);
    if (mostrada) janela.show();
    janela.InternetCheck->SetInternet_ATIVA(true);
    for (int i = 0; i < 3; ++i) Segundo();  // the first reads and paints
  }
  void Segundo() {
    janela.ENVIAR_NFCE = true;
    janela.TimerCheckNovaNFCeTimer();
    janela.TimerComandoTimer();
    QCoreApplication::processEvents();
  }
  void Conferir(benchmark::State& state) {
    if (janela.modeloLista->rowCount() != 5) state.SkipWithError("the day's sales are not listed");
    if (!janela.EnvioAtivo()) state.SkipWithError("sending stopped");
  }

 private:
  Programa p;

 public:
  TMainForm janela{&p.dm, p.exe};
};

// Its seconds back to back: the monitor's own work. Arg 0: hidden in the
// tray, as it runs; 1: shown. The time is the whole process's processor
// time: 5 ms per second is 0.5 % of a core.
void BM_SegundoOcioso(benchmark::State& state) {
  Aplicacao();
  TMonitorOcioso monitor(state.range(0) == 1);
  for (auto _ : state) monitor.Segundo();
  monitor.Conferir(state);
}
BENCHMARK(BM_SegundoOcioso)
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Each second after a second asleep, as the program runs, hidden in the tray;
// beside it, in the same process at the same time, a fixed job of 50,000
// reads at random over 4 MB (about what one idle second of the monitor
// touches, by the kernel's count of referenced pages), measured once back to
// back and once after a second asleep. Where the machine makes a process that
// wakes slower (a virtual machine whose host reclaims a sleeper's memory),
// both grow: "monitor_ms" and "referencia_ms" are the mean per second after
// sleeping, "referencia_seguida_ms" the same job without the sleep.
void BM_SegundoOciosoAposPausa(benchmark::State& state) {
  Aplicacao();
  TMonitorOcioso monitor(false);
  std::vector<int> memoria(1024 * 1024, 1);
  const auto referencia = [&] {
    const double t0 = MsDeProcessador();
    long soma = 0;
    for (uint32_t i = 0; i < 50000; ++i) soma += memoria[(i * 2654435761u) % memoria.size()];
    benchmark::DoNotOptimize(soma);
    return MsDeProcessador() - t0;
  };
  double msMonitor = 0, msReferencia = 0, msSeguida = 0;
  for (auto _ : state) {
    state.PauseTiming();
    usleep(1000000);
    msReferencia += referencia();
    msSeguida += referencia();
    usleep(1000000);
    state.ResumeTiming();
    const double t0 = MsDeProcessador();
    monitor.Segundo();
    msMonitor += MsDeProcessador() - t0;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["monitor_ms"] = msMonitor / n;
  state.counters["referencia_ms"] = msReferencia / n;
  state.counters["referencia_seguida_ms"] = msSeguida / n;
  monitor.Conferir(state);
}
BENCHMARK(BM_SegundoOciosoAposPausa)
    ->Iterations(20)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nfe
