// The monitor's resident memory as its table grows and as it sends:
// - the window over 1,000 and over 10,000 invoices in every state that carry
//   their stored documents, all of them listed, refreshed as each send tick
//   does;
// - the real window sending 1,000 sales, one per tick, to the tax-authority
//   stand-in, which runs as a process of its own so that only the monitor is
//   measured.
// Each figure is taken in a process of its own: bench/monitor_memoria.sh.
// Counters: resident memory (RSS) and the heap's bytes in use (malloc), in MB,
// and the growth per row or per send in kB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "bench/monitor_comum.h"
#include "monitor/internet_check.h"
#include "monitor/lista_nfce.h"
#include "monitor/main_form.h"
#include "platform/text.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_server.h"

extern char** environ;

namespace nfe {
namespace {

using bench::Aplicacao;
using bench::Programa;

double MB(double bytes) { return bytes / (1024.0 * 1024.0); }

double Residente() {
  long total = 0, residentes = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &total, &residentes) != 2) residentes = 0;
    std::fclose(f);
  }
  return static_cast<double>(residentes) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The heap's bytes in use, the large blocks malloc maps on their own included.
double HeapEmUso() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

// The window listing every invoice of the table (status "Todas as NFCe",
// a period holding them all), refreshed as twenty send ticks refresh it;
// per row against the same window listing none.
void BM_MemoriaDaJanelaComNotas(benchmark::State& state) {
  Aplicacao();
  const int n = static_cast<int>(state.range(0));
  Programa p;
  p.Notas(n, true);
  // The database engine's page buffer holds the pages the list reads before
  // anything is measured: it is the engine's, of a fixed size.
  p.banco.Inteiro(
      "select count(*) from NFCE where cast(DATA_EMISSAO as date) between '2000-01-01' and "
      "'2099-12-31'");
  double antes = 0, vazia = 0, depois = 0, heapVazia = 0, heapDepois = 0;
  for (auto _ : state) {
    antes = Residente();
    TMainForm janela(&p.dm, p.exe);
    janela.AplicarFiltroPeriodo(EncodeDate(2000, 1, 1), EncodeDate(2000, 1, 1));  // none
    janela.rgFiltroItens->button(0)->setChecked(true);
    vazia = Residente();
    heapVazia = HeapEmUso();
    janela.AplicarFiltroPeriodo(EncodeDate(2000, 1, 1), EncodeDate(2099, 12, 31));
    for (int i = 0; i < 20; ++i) janela.AtualizarLista();
    if (janela.modeloLista->rowCount() != n) state.SkipWithError("rows missing");
    depois = Residente();
    heapDepois = HeapEmUso();
  }
  state.counters["rss_sem_janela_MB"] = MB(antes);
  state.counters["rss_janela_vazia_MB"] = MB(vazia);
  state.counters["rss_MB"] = MB(depois);
  state.counters["heap_MB"] = MB(heapDepois);
  state.counters["kB_por_nota_rss"] = (depois - vazia) / 1024.0 / n;
  state.counters["kB_por_nota_heap"] = (heapDepois - heapVazia) / 1024.0 / n;
}
BENCHMARK(BM_MemoriaDaJanelaComNotas)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The stand-in as a process of its own on a free port of loopback.
class TAutoridadeExterna {
 public:
  TAutoridadeExterna() {
    testing::CertificadosDeTeste();  // made before the stand-in reads them
    int canal[2];
    if (pipe(canal) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, canal[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acoes, canal[0]);
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char programa[] = NFE_AUTORIDADE;
    char porta[] = "--port", zero[] = "0";
    char* argv[] = {programa, porta, zero, nullptr};
    const int r = posix_spawn(&pid_, programa, &acoes, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&acoes);
    close(canal[1]);
    if (r != 0) throw std::runtime_error(std::string("não iniciou ") + programa);
    char linha[32] = {};
    FILE* saida = fdopen(canal[0], "r");
    const bool disse = saida && std::fgets(linha, sizeof linha, saida);
    if (saida) std::fclose(saida);
    if (!disse) {
      Parar();
      throw std::runtime_error("o autorizador de teste não disse a porta");
    }
    base_ = "https://127.0.0.1:" + Trim(linha);
  }
  ~TAutoridadeExterna() { Parar(); }
  std::string Url(const std::string& servico) const {
    return base_ + authority::AuthorityServer::ServicePaths().at(servico);
  }

 private:
  void Parar() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid_ = 0;
  std::string base_;
};

// 1,000 sales sent by the real window, one per send tick, each a 10-item
// sale; RSS and heap in use after the 10th, 100th, 500th and 1,000th. Arg 0:
// only the rows with errors listed (none); 1: every invoice of the day
// listed, as the program starts, so the list's own share shows as well.
void BM_MemoriaEm1000Envios(benchmark::State& state) {
  for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) unsetenv(v);
  TAutoridadeExterna autoridade;
  Aplicacao();
  Programa p;
  bench::ConfigurarEnvio(p, [&](const std::string& servico) { return autoridade.Url(servico); });

  TMainForm janela(&p.dm, p.exe);
  bench::IniciarJanela(janela, p);
  // As the program starts, every invoice of the day is listed; the filter
  // of rows with errors leaves the list empty, so that what a send keeps
  // shows apart from the list's rows.
  if (state.range(0) == 0) janela.rgFiltroItens->button(4)->setChecked(true);

  std::map<int, double> rss, heap;
  double inicio = 0, heapInicio = 0;
  int64_t id = 0;
  for (auto _ : state) {
    for (int envio = 1; envio <= 1000; ++envio) {
      teste::InserirNota(p.banco, {.Id = ++id, .TipoAmbiente = 1, .Itens = 10});
      p.banco.Transacao.CommitRetaining();
      const std::string estado = "select STATUS_NFCE from NFCE where ID = " + std::to_string(id);
      for (int tick = 0; tick < 3 && p.banco.Inteiro(estado) != 10; ++tick) {
        janela.InternetCheck->SetInternet_ATIVA(true);
        janela.ENVIAR_NFCE = true;
        janela.TimerCheckNovaNFCeTimer();
        QCoreApplication::processEvents();
      }
      if (p.banco.Inteiro(estado) != 10) {
        for (const auto& l : janela.tsHistorico.Linhas()) std::fprintf(stderr, "%s\n", l.c_str());
        state.SkipWithError(("venda " + std::to_string(id) + " não autorizada").c_str());
        return;
      }
      if (envio == 10) {
        // The first sends warm the caches that every send shares.
        inicio = Residente();
        heapInicio = HeapEmUso();
      }
      if (envio == 100 || envio == 500 || envio == 1000) {
        rss[envio] = Residente();
        heap[envio] = HeapEmUso();
      }
    }
  }
  for (int n : {100, 500, 1000}) {
    state.counters["rss_" + std::to_string(n) + "_MB"] = MB(rss[n]);
    state.counters["heap_" + std::to_string(n) + "_MB"] = MB(heap[n]);
  }
  state.counters["kB_por_envio_rss"] = (rss[1000] - rss[100]) / 1024.0 / 900;
  state.counters["kB_por_envio_heap"] = (heap[1000] - heap[100]) / 1024.0 / 900;
  // The database engine's page buffer (16 MB) is full by then.
  state.counters["kB_por_envio_rss_500_1000"] = (rss[1000] - rss[500]) / 1024.0 / 500;
  state.counters["rss_10_MB"] = MB(inicio);
  state.counters["heap_10_MB"] = MB(heapInicio);
}
BENCHMARK(BM_MemoriaEm1000Envios)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace nfe
