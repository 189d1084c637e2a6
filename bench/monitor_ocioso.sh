#!/usr/bin/env bash
# The monitor at rest: runs the demo (tools/demo.sh) and, once its sales are
# worked and the queue is empty, measures the monitor for SEGUNDOS (default
# 30) with its 1-second ticks running: first as it starts, hidden in the
# tray, then shown (the point of sale's command word 4), before it is closed.
# Without a desktop it runs on a virtual display with a tray when Xvfb and
# trayer are installed, else offscreen, where the window is always shown
# (bench/tela.sh). Targets: at most 0.5 % of one core; RSS, PSS and private
# memory as printed (bench/medir_ocioso.sh). Then, from monitor_bench, the
# same idle second in process and what a fixed job costs here after a second
# asleep: on a virtual machine whose host slows a process that wakes, the
# share of a core measured above is mostly that.
#   bench/monitor_ocioso.sh [SEGUNDOS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/bench/tela.sh"

if [ -n "${DEMO_MONITOR_PID:-}" ]; then
  # Called back by tools/demo.sh with the sales worked.
  segundos="${BENCH_SEGUNDOS:-30}"
  estado="$(EstadoJanela)"
  "$here/bench/medir_ocioso.sh" "$DEMO_MONITOR_PID" "$segundos" "$estado"
  if [ "$estado" = "na bandeja" ]; then
    MostrarJanela
    "$here/bench/medir_ocioso.sh" "$DEMO_MONITOR_PID" "$segundos" "$(EstadoJanela)"
  fi
  exit 0
fi

NaTelaVirtual "$0" "$@"
IniciarBandeja
trap EncerrarBandeja EXIT
BENCH_SEGUNDOS="${1:-30}" DEMO_SEM_SETUP="${DEMO_SEM_SETUP:-1}" \
  DEMO_APOS_VENDAS="$here/bench/monitor_ocioso.sh" "$here/tools/demo.sh"

# What this machine makes of a process that wakes each second: the monitor's
# idle second in process, back to back and after a second asleep, beside a
# fixed reference job measured the same two ways (monitor_bench).
bench="${NFE_BUILD_DIR:-$here/build}/bench/monitor_bench"
if [ -x "$bench" ]; then
  "$bench" --benchmark_filter='BM_SegundoOcioso(/0|AposPausa)' 2>/dev/null |
    awk '/^BM_SegundoOcioso\/0.*median/ {
           printf "em processo: um segundo ocioso na bandeja, seguido: %s ms de CPU\n", $2 }
         /^BM_SegundoOciosoAposPausa/ {
           for (i = 1; i <= NF; ++i) if (split($i, kv, "=") == 2) v[kv[1]] = kv[2]
           printf "em processo, após um segundo parado: monitor %.1f ms; referência %.1f ms (seguida %.2f ms)\n",
                  v["monitor_ms"], v["referencia_ms"], v["referencia_seguida_ms"] }'
fi
