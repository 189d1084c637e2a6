#!/usr/bin/env bash
# The monitor at rest: runs the demo and, once its sales are worked and the
# queue is empty, measures the monitor for SEGUNDOS (default 30) before it
# is closed. Targets: RSS at most 60 MB, processor time near zero.
#   bench/monitor_ocioso.sh [SEGUNDOS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEMO_SEM_SETUP="${DEMO_SEM_SETUP:-1}" DEMO_MEDIR_OCIOSO="${1:-30}" exec "$here/tools/demo.sh"
