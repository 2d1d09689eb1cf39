#!/usr/bin/env bash
# Runs an imitation of the monitor's live loop in a real SDL window on a virtual X display and
# prints the processor time it took as a percentage of one core.
# Usage: scripts/measure-live-cpu.sh [seconds] [WxH]     (defaults: 60 and 1920x1080)
# BUILD_DIR picks the build tree (default build/release); it is configured when missing and
# only the measuring program is built in it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
size=${2:-1920x1080}
build=${BUILD_DIR:-$root/build/release}

for tool in xvfb-run Xvfb; do
  if ! command -v "$tool" >/dev/null; then
    echo "measure-live-cpu: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done
if [[ ! "$seconds" =~ ^[0-9]+$ || ! "$size" =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "usage: scripts/measure-live-cpu.sh [seconds] [WxH]" >&2
  exit 2
fi

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOVERTRAVEL_WERROR=ON >/dev/null
fi
cmake --build "$build" --target ui_live_cpu -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

# The window covers the virtual display, as the monitor's kiosk window does.
OVERTRAVEL_BACKEND=sdl2 OVERTRAVEL_FULLSCREEN=1 \
  xvfb-run -a -s "-screen 0 ${size}x24" "$build/tests/ui/ui_live_cpu" "$seconds"
