#!/usr/bin/env bash
# The plant overview at a plant's size: BODYMAKERS monitors (default 200) publishing to one
# broker, the service taking it all in, and a page following the live stream.
#
# Starts a Mosquitto of its own on 127.0.0.1 (a free port, a scratch folder) and
# overtravel-plant (its data in the scratch folder, the web on a free port). First a shift of
# one bodymaker (SHIFT_STROKES, default 144 000: 8 hours at 300 cpm) goes in through the broker
# as its monitor would send it after an outage, and its strokes are fetched as JSON and as CSV,
# plain and as a browser asks for them (gzip over HTTP, brotli too over HTTPS), REPEAT times
# each (default 5). Then bench/plant-probe plays
# BODYMAKERS monitors (5 strokes and a state each second) while bench/plant-view-probe reads
# /api/stream as the page does: after WARMUP seconds (default 10) it counts SECONDS (default 60)
# and gives the delay from a stroke's publish to the page's update, and what never arrived. The
# service's CPU comes from /proc/PID/stat over that window, its memory from /proc/PID/status.
# Last, the shift is fetched again while the monitors go on publishing.
#
# Usage: scripts/measure-plant-overview.sh [BODYMAKERS] [SECONDS]
#   environment: WARMUP, REPEAT, SHIFT_STROKES, THREADS (plant-probe's, default 2), BUILD_DIR,
#   MOSQUITTO, BROKER_CONF (more lines for the broker's configuration), and PERF=yes: a perf
#   profile of the service over the counted window
# Needs a release build with the benchmarks (scripts/build.sh release). Every process it starts
# is ended when it ends, also on Ctrl-C or a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bodymakers=${1:-200}
seconds=${2:-60}
warmup=${WARMUP:-10}
repeat=${REPEAT:-5}
shift_strokes=${SHIFT_STROKES:-144000}
threads=${THREADS:-2}
grace=5
build=${BUILD_DIR:-$root/build/release}
service_bin=$build/tools/overtravel-plant/overtravel-plant
probe_bin=$build/bench/plant-probe
view_bin=$build/bench/plant-view-probe
broker_bin=${MOSQUITTO:-/usr/sbin/mosquitto}

for n in "$bodymakers" "$seconds" "$warmup" "$repeat" "$shift_strokes" "$threads"; do
  [[ "$n" =~ ^[0-9]+$ && "$n" -gt 0 ]] || { echo "not a count: $n" >&2; exit 2; }
done
[[ -x "$service_bin" && -x "$probe_bin" && -x "$view_bin" ]] ||
  { echo "build the release configuration with its benchmarks first (scripts/build.sh release)" >&2; exit 1; }
[[ -x "$broker_bin" ]] || { echo "no Mosquitto at $broker_bin (scripts/install-deps.sh installs it)" >&2; exit 1; }
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

# shellcheck source=measure-children.sh
source "$root/scripts/measure-children.sh"
percent() { awk -v t="$1" -v hz="$hz" -v s="$2" 'BEGIN { printf "%.1f", 100 * t / hz / s }'; }
# A line of /proc/PID/status in MB.
memory() { awk -v k="$2:" '$1 == k { printf "%.1f", $2 / 1024 }' /proc/"$1"/status; }
# The summary line's value for KEY.
field() { sed -n "s/.*summary.* $2=\([^ ]*\).*/\1/p" "$1"; }

# Up to 10 s for a line matching PATTERN in FILE, while process PID lives.
await() {
  local file=$1 pattern=$2 pid=$3
  for _ in $(seq 100); do
    grep -q "$pattern" "$file" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "no \"$pattern\" from $(basename "$file" .log):" >&2
  cat "$file" >&2
  exit 1
}

echo "measure-plant-overview: $(nproc) cores, $(uname -r), $("$broker_bin" -h | head -1)"
start_broker
"${guard[@]}" "$service_bin" --broker_host 127.0.0.1 --broker_port "$port" --broker_unencrypted yes \
  --listen 127.0.0.1:0 --data "$scratch/plant" 2>"$scratch/service.log" &
service=$!
pids+=("$service")
await "$scratch/service.log" "serving http://" "$service"
web=$(sed -n 's|.*serving http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$scratch/service.log")
await "$scratch/service.log" "broker .*: connected" "$service"

# A shift of one bodymaker, with nothing else going on. In the background, so that a signal
# ends the wait at once.
"${guard[@]}" "$view_bin" shift --broker-port "$port" --web-port "$web" --strokes "$shift_strokes" \
  --repeat "$repeat" >"$scratch/shift.out" 2>&1 &
loading=$!
pids+=("$loading")
wait "$loading" || { echo "plant-view-probe shift failed:" >&2; cat "$scratch/shift.out" >&2; exit 1; }
shift_id=$(field "$scratch/shift.out" bodymaker)
rss_shift=$(memory "$service" VmRSS)
echo
sed '/summary/d' "$scratch/shift.out"

# The monitors for as long as the page reads, and then some: ended below.
"${guard[@]}" "$probe_bin" --port "$port" --publishers "$bodymakers" --threads "$threads" --warmup "$warmup" \
  --seconds $((warmup + seconds + grace + 3600)) >"$scratch/probe.out" 2>&1 &
probe=$!
pids+=("$probe")
"${guard[@]}" "$view_bin" stream --web-port "$web" --bodymakers "$bodymakers" --warmup "$warmup" \
  --seconds "$seconds" --grace "$grace" --get "$shift_id" --repeat "$repeat" >"$scratch/stream.out" 2>&1 &
view=$!
pids+=("$view")

nap "$warmup"
s0=$(ticks "$service")
b0=$(ticks "$broker_pid")
profile=
if [[ "${PERF:-}" == yes ]] && command -v perf >/dev/null; then
  perf record -p "$service" -o "$scratch/perf.data" -- sleep "$seconds" >/dev/null 2>&1 &
  profile=$!
  pids+=("$profile")
fi
nap "$seconds"
s1=$(ticks "$service")
b1=$(ticks "$broker_pid")
rss_window=$(memory "$service" VmRSS)
threads_window=$(awk '$1 == "Threads:" { print $2 }' /proc/"$service"/status)
if [[ -n "$profile" ]]; then wait "$profile" 2>/dev/null || true; fi
fetch_start=$(date +%s.%N)
wait "$view" || { echo "plant-view-probe stream failed:" >&2; cat "$scratch/stream.out" >&2; exit 1; }
s2=$(ticks "$service")
fetch_seconds=$(awk -v a="$fetch_start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
rss_end=$(memory "$service" VmRSS)
hwm_end=$(memory "$service" VmHWM)
kill -TERM "$probe"
wait "$probe" || { echo "plant-probe failed:" >&2; cat "$scratch/probe.out" >&2; exit 1; }
service_cpu=$(percent $((s1 - s0)) "$seconds")
broker_cpu=$(percent $((b1 - b0)) "$seconds")

echo
sed '/summary/d' "$scratch/stream.out"
echo "plant-probe (the broker's side, a reader of overtravel/# beside the service):"
sed -n '2,/summary/{/summary/d;p}' "$scratch/probe.out" | grep -v '^  probe CPU'
if [[ -n "$profile" ]]; then
  echo
  echo "where the service's time goes (perf, $seconds s, self time):"
  perf report -i "$scratch/perf.data" --sort dso,symbol --stdio 2>/dev/null |
    grep -E '^ +[0-9.]+%' | sed 's/[[:space:]]*$//' | cut -c1-120 | head -25
fi

st=$scratch/stream.out
sh=$scratch/shift.out
echo
echo "== summary: the plant overview at $bodymakers bodymakers, $seconds s after $warmup s of warm-up =="
echo "  page's stream   $(field "$st" strokes) of $(field "$st" expected) strokes, $(field "$st" missing) missing by seq," \
  "$(field "$st" connections) connection(s)"
echo "  publish->page   median $(field "$st" delay_median_ms)  p99 $(field "$st" delay_p99_ms)  max $(field "$st" delay_max_ms) ms"
echo "  publish->broker's reader  median $(field "$scratch/probe.out" latency_median_ms)  p99" \
  "$(field "$scratch/probe.out" latency_p99_ms)  max $(field "$scratch/probe.out" latency_max_ms) ms"
echo "  service CPU     $service_cpu % of one core ($threads_window threads); broker $broker_cpu %"
echo "  service CPU while the shift is fetched under load: $(percent $((s2 - s1)) "$fetch_seconds") % of one core over $fetch_seconds s"
echo "  service memory  VmRSS $rss_shift MB after the idle fetches, $rss_window MB after the window;" \
  "at the end VmRSS $rss_end MB, VmHWM $hwm_end MB"
echo "  shift of $shift_strokes strokes stored $(field "$sh" stored_ms) ms after its first publish; GET ms min/median/max, bytes:"
for kind in json json_br csv csv_gzip csv_br; do
  printf '    %-13s idle %-16s %9s B   with %s monitors %-16s %9s B\n' "$kind" \
    "$(field "$sh" "idle_${kind}_ms")" "$(field "$sh" "idle_${kind}_bytes")" "$bodymakers" \
    "$(field "$st" "load_${kind}_ms")" "$(field "$st" "load_${kind}_bytes")"
done
echo "  publish->page while the shift is fetched: median $(field "$st" load_delay_median_ms)  max $(field "$st" load_delay_max_ms) ms"
