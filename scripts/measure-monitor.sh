#!/usr/bin/env bash
# The monitor's figures in a real window on a virtual X display (Xvfb, 1920x1080), each beside
# its reference and each as min / median / max over RUNS runs:
#   first paint   start to the first picture on the display, kiosk and desktop window, as
#                 every start after a clean close and as the very first start (which makes
#                 the databases), beside a bare SDL window of the same kind;
#   CPU, memory   the monitor on the simulated board, kiosk and desktop window, over SECONDS,
#                 beside a bare loop that only sleeps 10 ms a turn;
#   alarm tail    peak to alarm output, p99 over STROKES alarming strokes in the kiosk window,
#                 beside 50 ms + the bare loop's p99 turn (the floor).
#   LOADED=N      also the alarm tail with N busy loops a core beside the monitor, at the
#                 normal and at the raised priority.
# Usage: scripts/measure-monitor.sh [RUNS] [SECONDS] [STROKES]   (defaults 5, 20 and 1000)
# BUILD_DIR picks the build tree (default build/release), which must be built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
seconds=${2:-20}
strokes=${3:-1000}
build=${BUILD_DIR:-$root/build/release}
for tool in "$build/app/overtravel" "$build/bench/first-paint" "$build/bench/bare-window" \
            "$build/bench/bare-loop" "$build/bench/alarm-latency"; do
  [[ -x "$tool" ]] || { echo "measure-monitor: build $tool first (scripts/build.sh release)" >&2; exit 1; }
done
if [[ -z "${MEASURE_INNER:-}" ]]; then
  exec env MEASURE_INNER=1 xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$runs" "$seconds" "$strokes"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# min / median / max of the numbers on standard input.
spread() { sort -g | awk '{ v[NR] = $1 } END { printf "%8.2f %8.2f %8.2f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
row() { printf "%-44s %s\n" "$1" "$(spread)"; }

# Milliseconds from the start of a program to the moment it prints. Each run gets a data root
# of its own, since the probe ends at its first picture without closing the event log: a copy
# of $1 (the root a clean close left: every start but the first) or a new one ("new": the first
# start, which makes the databases).
usual=$scratch/usual
mkdir -p "$usual"
OVERTRAVEL_ROOT=$usual "$build/app/overtravel" --run-for 2 >/dev/null
paint_ms() {
  local start end from=$1
  shift
  rm -rf "$scratch/root"
  if [[ "$from" == new ]]; then mkdir -p "$scratch/root"; else cp -a "$from" "$scratch/root"; fi
  start=$(date +%s%N)
  end=$(OVERTRAVEL_ROOT=$scratch/root "$@")
  echo $(( (end - start) / 1000 )) | awk '{ printf "%.1f\n", $1 / 1000 }'
}

# The CPU time of a process over $seconds after 5 s of settling, in % of one core, with its
# resident memory in MB and its threads: the scheduler's nanoseconds on a CPU summed over the
# threads (printed with %.0f: mawk's %d stops at 2^31 - 1).
cpu_of() {
  local pid=$1 before after
  oncpu() { cat /proc/"$pid"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f", s }'; }
  sleep 5
  before=$(oncpu)
  sleep "$seconds"
  after=$(oncpu)
  local rss threads
  rss=$(awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' /proc/"$pid"/status)
  threads=$(ls /proc/"$pid"/task | wc -l)
  echo "$(awk -v a="$after" -v b="$before" -v s="$seconds" 'BEGIN { printf "%.3f", 100 * (a - b) / 1e9 / s }') $rss $threads"
}

monitor_cpu() {
  rm -rf "$scratch/root"; mkdir -p "$scratch/root"
  OVERTRAVEL_ROOT=$scratch/root OVERTRAVEL_FULLSCREEN=$1 "$build/app/overtravel" >"$scratch/log" 2>&1 &
  local pid=$!
  cpu_of "$pid"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}

bare_cpu() {
  "$build/bench/bare-loop" $((seconds + 6)) >"$scratch/bare.txt" &
  local pid=$!
  cpu_of "$pid"
  wait "$pid" || true
}

echo "figure                                       (runs: $runs)      min   median      max"
for kind in 1:kiosk 0:desktop; do
  full=${kind%%:*}; name=${kind#*:}
  # Taken in turns, so that the machine's drift over the runs falls on both alike.
  : >"$scratch/paint-monitor"; : >"$scratch/paint-first"; : >"$scratch/paint-bare"
  for i in $(seq "$runs"); do
    OVERTRAVEL_FULLSCREEN=$full paint_ms "$usual" "$build/bench/first-paint" >>"$scratch/paint-monitor"
    OVERTRAVEL_FULLSCREEN=$full paint_ms new "$build/bench/first-paint" >>"$scratch/paint-first"
    OVERTRAVEL_FULLSCREEN=$full paint_ms new "$build/bench/bare-window" >>"$scratch/paint-bare"
  done
  row "first paint, monitor, $name (ms)" <"$scratch/paint-monitor"
  row "  the same, its very first start (ms)" <"$scratch/paint-first"
  row "first paint, bare SDL window, $name (ms)" <"$scratch/paint-bare"
done

: >"$scratch/bare-cpu"
for i in $(seq "$runs"); do bare_cpu >>"$scratch/bare-cpu"; grep -o "p99 [0-9.]*" "$scratch/bare.txt" | awk '{ print $2 }' >>"$scratch/bare-p99"; done
for kind in 1:kiosk 0:desktop; do
  full=${kind%%:*}; name=${kind#*:}
  : >"$scratch/cpu"
  for i in $(seq "$runs"); do monitor_cpu "$full" >>"$scratch/cpu"; done
  awk '{ print $1 }' "$scratch/cpu" | row "CPU, monitor, $name (% of a core)"
  awk '{ print $2 }' "$scratch/cpu" | row "resident memory, monitor, $name (MB)"
  awk '{ print $3 }' "$scratch/cpu" | row "threads, monitor, $name"
done
awk '{ print $1 }' "$scratch/bare-cpu" | row "CPU, bare 10 ms loop (% of a core)"

for i in $(seq "$runs"); do
  OVERTRAVEL_BACKEND=sdl2 OVERTRAVEL_FULLSCREEN=1 "$build/bench/alarm-latency" "$strokes" |
    grep -o "p99 [0-9.]*" | awk '{ print $2 }'
done | row "alarm tail p99, monitor, kiosk (ms)"
awk '{ printf "%.2f\n", 50 + $1 }' "$scratch/bare-p99" | row "floor: 50 ms + bare loop's p99 turn (ms)"

# The same with the machine busy: LOADED busy loops per core beside the monitor, at its normal
# priority and at the raised one of monitor.cfg's "priority = raised" (the same as the normal
# one where the user may not have nice -20: the probe then says it was refused).
if [[ "${LOADED:-0}" -gt 0 ]]; then
  loaded_p99() {
    local busy=() i
    for i in $(seq $((LOADED * $(nproc)))); do (while :; do :; done) & busy+=($!); done
    OVERTRAVEL_BACKEND=sdl2 OVERTRAVEL_FULLSCREEN=1 "$build/bench/alarm-latency" "$strokes" "$@" |
      grep -o "p99 [0-9.]*" | awk '{ print $2 }'
    kill "${busy[@]}"; wait "${busy[@]}" 2>/dev/null || true
  }
  for i in $(seq "$runs"); do loaded_p99; done | row "alarm tail p99, kiosk, $LOADED busy loops a core (ms)"
  for i in $(seq "$runs"); do loaded_p99 --raised; done | row "  the same, priority raised (ms)"
fi
