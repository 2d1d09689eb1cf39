#!/usr/bin/env bash
# The monitor's own CPU time in a real window: starts build/release/app/overtravel full-screen
# under Xvfb on the simulated board, lets it settle for 10 s, then counts its CPU time (all
# threads, the simulated board's included) over SECONDS (default 60) and prints it as a
# percentage of one core. Usage: scripts/measure-monitor-cpu.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
bin=${BUILD_DIR:-$root/build/release}/app/overtravel
[[ -x "$bin" ]] || { echo "build the release configuration first (scripts/build.sh release)" >&2; exit 1; }
if [[ -z "${INNER:-}" ]]; then
  exec env INNER=1 xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$seconds"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
OVERTRAVEL_ROOT=$scratch OVERTRAVEL_FULLSCREEN=1 "$bin" >"$scratch/log" 2>&1 &
pid=$!
# The scheduler's own count of nanoseconds on a CPU, summed over the threads: exact, where the
# utime/stime ticks of /proc/PID/stat are samples.
oncpu() { cat /proc/"$pid"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f", s }'; }
sleep 10
before=$(oncpu)
sleep "$seconds"
after=$(oncpu)
kill "$pid"
wait "$pid" 2>/dev/null || true
awk -v ns=$((after - before)) -v s="$seconds" \
  'BEGIN { printf "monitor CPU over %d s: %.3f s, %.2f %% of one core\n", s, ns / 1e9, 100 * ns / 1e9 / s }'
