#!/usr/bin/env bash
# The monitor's resident memory, each figure in a process of its own
# (bench/monitor_memoria_bench.cpp):
# - the window listing 1,000 and 10,000 invoices that carry their stored
#   documents (RSS before the window and with it, heap in use, kB per row);
# - the real window sending 1,000 sales to the tax-authority stand-in, with
#   nothing listed and with every sale of the day listed (RSS and heap after
#   the 10th, 100th, 500th and 1,000th send, kB per send from the 100th on).
# About a minute and a half in all.
#   bench/monitor_memoria.sh            (NFE_BUILD_DIR: the build, default build/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${NFE_BUILD_DIR:-$here/build}"
cmake --build "$build" --target monitor_memoria_bench >/dev/null
bench="$build/bench/monitor_memoria_bench"
for caso in BM_MemoriaDaJanelaComNotas/1000/ BM_MemoriaDaJanelaComNotas/10000/ \
  BM_MemoriaEm1000Envios/0/ BM_MemoriaEm1000Envios/1/; do
  "$bench" --benchmark_filter="^$caso" --benchmark_format=console 2>/dev/null | grep '^BM_' |
    awk '{ printf "%s", $1; for (i = 2; i <= NF; ++i) if ($i ~ /=/) printf "  %s", $i; print "" }'
done
