#!/usr/bin/env bash
# Installs what is missing, builds the optimised configuration and starts the monitor on the
# simulated board. Until the main window exists, it shows what the program can draw so far.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
bin="$root/build/release"
if [[ -x "$bin/app/overtravel" ]]; then
  exec "$bin/app/overtravel" "$@"
fi
out="$root/build/release/gdi-demo.png"
"$bin/tools/gdi-demo/overtravel-gdi-demo" "$out"
echo "The main window is not built yet. The graphics layer drew its demo picture: $out"
