#!/usr/bin/env bash
# Memory and processor use of a running process over a quiet stretch:
#   bench/medir_ocioso.sh PID SEGUNDOS [RÓTULO]
# Prints the processor time used during the stretch as a share of one core,
# and the memory at its end: resident (RSS, and its peak), proportional (PSS:
# each shared page divided among the processes that map it) and private (the
# pages only this process maps, most of them its own heap; the rest of RSS is
# shared library code of Qt, the embedded Firebird engine and OpenSSL).
set -euo pipefail
pid="${1:?uso: medir_ocioso.sh PID SEGUNDOS [RÓTULO]}"
segundos="${2:?uso: medir_ocioso.sh PID SEGUNDOS [RÓTULO]}"
rotulo="${3:-}"
hz="$(getconf CLK_TCK)"
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
inicio="$(cpu)"
sleep "$segundos"
fim="$(cpu)"
rss="$(awk '/^VmRSS/{print $2}' "/proc/$pid/status")"
pico="$(awk '/^VmHWM/{print $2}' "/proc/$pid/status")"
pss="$(awk '/^Pss:/{print $2}' "/proc/$pid/smaps_rollup")"
privada="$(awk '/^Private_(Clean|Dirty):/{s += $2} END {print s}' "/proc/$pid/smaps_rollup")"
awk -v r="$rss" -v p="$pico" -v pss="$pss" -v pr="$privada" -v t=$((fim - inicio)) -v hz="$hz" \
  -v s="$segundos" -v rotulo="${rotulo:+ (janela $rotulo)}" 'BEGIN {
  printf "ocioso%s: CPU %.2f%% de um núcleo em %d s; RSS %.1f MB (pico %.1f MB), PSS %.1f MB, privada %.1f MB\n",
         rotulo, 100 * t / hz / s, s, r / 1024, p / 1024, pss / 1024, pr / 1024 }'
# Processor time is longer on a busy machine: say how busy it was.
echo "ocioso: carga da máquina $(cut -d' ' -f1-3 /proc/loadavg) em $(nproc) núcleos"
