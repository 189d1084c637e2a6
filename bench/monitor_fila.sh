#!/usr/bin/env bash
# A queue of sales through the real monitor program: runs the demo
# (tools/demo.sh) with VENDAS (default 100) more plain sales written held
# back; once the demo's own sales are worked, puts them all in the queue at
# once and waits until every one is authorised. Prints the wall time per
# sale, the monitor's processor time per sale (from /proc/PID/stat before and
# after) and, for comparison, the tax-authority stand-in's. The window is
# shown (JANELA "visivel", the default) or hidden in the tray ("bandeja",
# which needs a virtual display with a tray: bench/tela.sh). Target: the
# monitor at most 50 ms of processor time per sale. The 1-second send ticks
# and the heartbeat's waits set the wall time: about 2 s a sale.
#   bench/monitor_fila.sh [VENDAS] [visivel|bandeja]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/bench/tela.sh"

if [ -n "${DEMO_MONITOR_PID:-}" ]; then
  # Called back by tools/demo.sh with the demo's sales worked.
  vendas="$BENCH_VENDAS"
  if [ "$BENCH_JANELA" = visivel ]; then MostrarJanela; fi
  estado="$(EstadoJanela)"
  if [ "$BENCH_JANELA" = bandeja ] && [ "$estado" != "na bandeja" ]; then
    echo "fila: sem bandeja nesta tela: a janela está $estado" >&2
    exit 1
  fi
  memoria() { awk '/^VmRSS/{printf "%.1f", $2 / 1024}' "/proc/$DEMO_MONITOR_PID/status"; }
  rss_antes="$(memoria)"
  monitor_antes="$(CpuMs "$DEMO_MONITOR_PID")"
  autoridade_antes="$(CpuMs "$DEMO_AUTORIDADE_PID")"
  inicio="$(date +%s%N)"
  "$DEMO_NFE_DEMO" liberar "$DEMO_PASTA"
  ok=0
  "$DEMO_NFE_DEMO" aguardar "$DEMO_PASTA" $((vendas * 10 + 60)) || ok=$?
  fim="$(date +%s%N)"
  monitor_depois="$(CpuMs "$DEMO_MONITOR_PID")"
  autoridade_depois="$(CpuMs "$DEMO_AUTORIDADE_PID")"
  awk -v n="$vendas" -v ns=$((fim - inicio)) -v m=$((monitor_depois - monitor_antes)) \
    -v a=$((autoridade_depois - autoridade_antes)) -v janela="$estado" \
    -v r0="$rss_antes" -v r1="$(memoria)" 'BEGIN {
    printf "fila: %d vendas em %.1f s (%.0f ms por venda), janela %s\n", n, ns / 1e9, ns / 1e6 / n, janela
    printf "fila: CPU do monitor %.1f ms por venda (%.1f s no total); do autorizador de teste %.1f ms por venda\n",
           m / n, m / 1000, a / n
    printf "fila: RSS do monitor %.1f MB antes, %.1f MB depois\n", r0, r1 }'
  # Processor time is longer on a busy machine: say how busy it was.
  echo "fila: carga da máquina $(cut -d' ' -f1-3 /proc/loadavg) em $(nproc) núcleos"
  if [ "$ok" != 0 ]; then echo "fila: nem todas as vendas foram autorizadas a tempo" >&2; fi
  exit "$ok"
fi

vendas="${1:-100}"
janela="${2:-visivel}"
case "$janela" in visivel | bandeja) ;; *)
  echo "uso: bench/monitor_fila.sh [VENDAS] [visivel|bandeja]" >&2
  exit 2
  ;;
esac
NaTelaVirtual "$0" "$@"
IniciarBandeja
trap EncerrarBandeja EXIT
BENCH_VENDAS="$vendas" BENCH_JANELA="$janela" DEMO_VENDAS_RETIDAS="$vendas" \
  DEMO_SEM_SETUP="${DEMO_SEM_SETUP:-1}" DEMO_APOS_VENDAS="$here/bench/monitor_fila.sh" \
  "$here/tools/demo.sh"
