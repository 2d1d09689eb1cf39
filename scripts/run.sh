#!/usr/bin/env bash
# Installs what is missing, builds the optimised configuration and starts the monitor on the
# simulated board (its demo scenario, unless the board configuration file says otherwise).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
exec "$root/build/release/app/overtravel" "$@"
