#!/usr/bin/env bash
# Memory and processor use of a running process over a quiet stretch:
#   bench/medir_ocioso.sh PID SEGUNDOS
# Prints the resident memory at the end (VmRSS, its peak VmHWM, and the part
# that is the process's own: anonymous memory, most of the rest being shared
# library code) and the processor time used during the stretch as a share of
# one core.
set -euo pipefail
pid="${1:?uso: medir_ocioso.sh PID SEGUNDOS}"
segundos="${2:?uso: medir_ocioso.sh PID SEGUNDOS}"
hz="$(getconf CLK_TCK)"
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
inicio="$(cpu)"
sleep "$segundos"
fim="$(cpu)"
rss="$(awk '/^VmRSS/{print $2}' "/proc/$pid/status")"
pico="$(awk '/^VmHWM/{print $2}' "/proc/$pid/status")"
anonima="$(awk '/^Anonymous:/{print $2}' "/proc/$pid/smaps_rollup")"
awk -v r="$rss" -v p="$pico" -v a="$anonima" -v t=$((fim - inicio)) -v hz="$hz" -v s="$segundos" 'BEGIN {
  printf "ocioso: RSS %.1f MB (pico %.1f MB, própria %.1f MB), CPU %.2f%% de um núcleo em %d s\n",
         r / 1024, p / 1024, a / 1024, 100 * t / hz / s, s }'
