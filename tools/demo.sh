#!/usr/bin/env bash
# Tries the monitor end to end on this machine: installs what is missing,
# builds, then runs the monitor on an embedded Firebird database against the
# local tax-authority stand-in (homologation, 127.0.0.1 only) until the demo
# sales are worked, closes it with the point of sale's command word 99 and
# prints the outcome. Exits non-zero when a row did not end as expected.
#   tools/demo.sh            (DEMO_SEM_SETUP=1 skips tools/setup.sh)
# The benchmarks under bench/ run it with DEMO_VENDAS_RETIDAS=N (N more sales
# written held back, for the benchmark to put in the queue) and
# DEMO_APOS_VENDAS=SCRIPT (run once the demo sales are worked, with the
# monitor's and the stand-in's process IDs in DEMO_MONITOR_PID and
# DEMO_AUTORIDADE_PID, the demo folder in DEMO_PASTA and the helper in
# DEMO_NFE_DEMO).
# Everything it makes is under demo/ (git-ignored); the test certificates are
# made once and kept, the database and the stand-in's record are new each run.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${NFE_BUILD_DIR:-$here/build}"
demo="$here/demo"
programa=MonitorDemo

[ "${DEMO_SEM_SETUP:-0}" = 1 ] || "$here/tools/setup.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target nfce_monitor nfe_authority_demo nfe_demo -- -l "$(nproc)"

inicio=$SECONDS
mkdir -p "$demo"
# The test PKI and the merchant's certificate: made once.
if [ ! -f "$demo/pki/pronto" ]; then
  "$here/tools/authority/make-test-pki.sh" "$demo/pki" >/dev/null
fi

# A fresh run: new database, stand-in record, documents and log.
rm -rf "$demo/run" "$demo/xml" "$demo/confianca" "$demo/NFCe" "$demo/firebird" \
  "$demo"/nfce.fdb "$demo"/BancoDados.ini "$demo/$programa"* "$demo"/autoridade.* \
  "$demo"/monitor.out "$demo"/tela.png "$demo"/historico.txt
mkdir -p "$demo/run" "$demo/confianca" "$demo/dados"
chmod 700 "$demo/run" "$demo/dados"
cp "$demo/pki/ca.crt.pem" "$demo/confianca/ca-de-teste.pem"

# The merchant's A1 in the certificate store of the demo's own user folder.
loja="$demo/dados/nfce/certificados/my"
install -d -m 700 "$loja"
cp "$demo/pki/a1.crt.pem" "$loja/empresa-teste.pem"
(umask 077 && openssl pkcs8 -topk8 -nocrypt -in "$demo/pki/a1.key.pem" -out "$loja/empresa-teste.key")
serie="$(openssl x509 -noout -serial -in "$demo/pki/a1.crt.pem" | cut -d= -f2)"

# The embedded engine in shared mode, so the demo can watch the rows while the
# monitor holds the database.
raiz=/usr/lib/x86_64-linux-gnu/firebird/3.0
mkdir -p "$demo/firebird/intl" "$demo/firebird/lock"
for f in intl/libfbintl.so intl/fbintl.conf firebird.msg plugins.conf; do
  cp "$(readlink -f "$raiz/$f")" "$demo/firebird/$f"
done
ln -s "$raiz/plugins" "$demo/firebird/plugins"
echo "ServerMode = Classic" >"$demo/firebird/firebird.conf"

export FIREBIRD="$demo/firebird" FIREBIRD_LOCK="$demo/firebird/lock"
export XDG_DATA_HOME="$demo/dados" XDG_RUNTIME_DIR="$demo/run"
export NFCE_CAPTURA_TELA="$demo/tela.png"
unset https_proxy HTTPS_PROXY http_proxy HTTP_PROXY
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # Without a display: an offscreen screen of 1024 x 768, the smallest the
  # window is made for.
  echo '{"screens": [{"name": "Tela1024", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}' >"$demo/run/tela.json"
  export QT_QPA_PLATFORM="offscreen:configfile=$demo/run/tela.json"
fi

pids=()
encerrar() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap encerrar EXIT

"$build/tools/authority/nfe_authority" --port 0 --pki-dir "$demo/pki" \
  --state-file "$demo/autoridade.txt" >"$demo/autoridade.porta" 2>"$demo/autoridade.log" &
autoridade=$!
pids+=("$autoridade")
for _ in $(seq 100); do [ -s "$demo/autoridade.porta" ] && break; sleep 0.1; done
porta="$(head -n1 "$demo/autoridade.porta")"
[ -n "$porta" ] || { echo "demo: o autorizador de teste não iniciou" >&2; cat "$demo/autoridade.log" >&2; exit 1; }
echo "demo: autorizador de teste em https://127.0.0.1:$porta"

"$build/tools/demo/nfe_demo" preparar "$demo" "$programa" "$porta" "$serie" "$here/schemas" \
  "${DEMO_VENDAS_RETIDAS:-0}"
# DEMO_MONITOR: another build of the program, to measure two side by side.
cp "${DEMO_MONITOR:-$build/monitor/Quelvane}" "$demo/$programa"

echo "demo: iniciando o monitor (${QT_QPA_PLATFORM:-tela})"
"$demo/$programa" >"$demo/monitor.out" 2>&1 &
monitor=$!
pids+=("$monitor")

resultado=0
if ! "$build/tools/demo/nfe_demo" aguardar "$demo" 90; then
  echo "demo: nem todas as vendas chegaram ao fim em 90 s" >&2
  resultado=1
fi
if [ -n "${DEMO_APOS_VENDAS:-}" ]; then
  # A benchmark's measurement on the running monitor.
  DEMO_PASTA="$demo" DEMO_NFE_DEMO="$build/tools/demo/nfe_demo" DEMO_MONITOR_PID="$monitor" \
    DEMO_AUTORIDADE_PID="$autoridade" "$DEMO_APOS_VENDAS" || resultado=1
fi
echo "demo: comando 99 (fechar o monitor)"
"$build/tools/demo/nfe_demo" comando "$demo" 99
for _ in $(seq 300); do kill -0 "$monitor" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$monitor" 2>/dev/null; then
  echo "demo: o monitor não fechou com o comando 99" >&2
  kill "$monitor"
  resultado=1
else
  wait "$monitor" || { echo "demo: o monitor terminou com erro" >&2; resultado=1; }
fi

echo
"$build/tools/demo/nfe_demo" tabela "$demo" || resultado=1
echo
echo "Histórico das vendas: $demo/historico.txt (tabela NFCE_HISTORICO)"
echo "Saída do monitor:     $demo/monitor.out"
echo "XML das notas:        $demo/xml (trocas com o autorizador em $demo/xml/Log)"
echo "Tela:                 $demo/tela.png"
echo "Autorizador:          $demo/autoridade.log, registro $demo/autoridade.txt"
echo "demo: $((SECONDS - inicio)) s após a compilação"
exit $resultado
