# Shared by the monitor's benchmarks (sourced): where the program's window is
# shown, and how much processor time a process has used.
#
# Without a desktop the benchmarks run on a virtual X display (Xvfb) with a
# tray (trayer), so that the window can be hidden in the tray as on a shop's
# computer; without those two (apt-get install xvfb trayer xdotool) they run
# on Qt's offscreen screen, which has no tray: the window stays shown there.

# Runs the calling script again on a virtual display when there is none and
# the tools are installed; returns when it is already on one (or cannot be).
NaTelaVirtual() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null &&
    command -v trayer >/dev/null && command -v xdotool >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$@"
  fi
}

# Starts a tray on the X display, if there is one and no tray yet; its process
# ID in bandeja_pid (empty when none was started).
bandeja_pid=""
IniciarBandeja() {
  [ -n "${DISPLAY:-}" ] && command -v trayer >/dev/null && command -v xdotool >/dev/null || return 0
  xdotool search --classname trayer >/dev/null 2>&1 && return 0
  trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
  bandeja_pid=$!
  for _ in $(seq 50); do
    xdotool search --classname trayer >/dev/null 2>&1 && return 0
    sleep 0.1
  done
}

EncerrarBandeja() {
  if [ -n "$bandeja_pid" ]; then kill "$bandeja_pid" 2>/dev/null || true; fi
}

# "visível", "na bandeja" or "visível (offscreen)": the main window's state.
EstadoJanela() {
  case "${QT_QPA_PLATFORM:-}" in offscreen*)
    echo "visível (offscreen)"
    return
    ;;
  esac
  if xdotool search --onlyvisible --name '^Vantrel' >/dev/null 2>&1; then
    echo "visível"
  else
    echo "na bandeja"
  fi
}

# Shows the window hidden in the tray (the point of sale's command word 4) and
# waits until it is on screen.
MostrarJanela() {
  [ "$(EstadoJanela)" = "na bandeja" ] || return 0
  "$DEMO_NFE_DEMO" comando "$DEMO_PASTA" 4
  for _ in $(seq 100); do
    [ "$(EstadoJanela)" = "visível" ] && return 0
    sleep 0.1
  done
  echo "bench: a janela não apareceu com o comando 4" >&2
  return 1
}

# Processor time (user and system) a process has used, in milliseconds.
CpuMs() {
  awk -v hz="$(getconf CLK_TCK)" '{printf "%d\n", ($14 + $15) * 1000 / hz}' "/proc/$1/stat"
}
