#!/usr/bin/env bash
# Many monitors on one MQTT broker: what the plant's broker carries and what each monitor adds.
#
# Starts a Mosquitto of its own on 127.0.0.1 (a free port, a scratch folder), then MONITORS
# monitors (default 50), each `overtravel --run-for --real-time` on the simulated board with its
# own data root and [plant] section, and bench/plant-probe reading overtravel/#. After a warm-up
# it counts SECONDS (default 60) and prints the messages a second at the broker, the stroke's
# latency from its measurement to the reader, each monitor's CPU and the broker's. A second,
# smaller run (SMALL monitors, default 10; MONITORS+10 when MONITORS is 10 or fewer) gives what
# one more monitor costs. Then the probe plays monitors itself, PLAYED at a time (default
# "100 250 500", PLAYED_SECONDS each, default 30), to show where one broker ends.
#
# Usage: scripts/measure-plant.sh [MONITORS] [SECONDS]      (MONITORS 0: the played runs alone)
#   environment: SMALL, PLAYED, PLAYED_SECONDS, WARMUP (default 10), BUILD_DIR, MOSQUITTO, and
#   BROKER_CONF: more lines for the broker's configuration (e.g. "set_tcp_nodelay true")
# Needs a release build with the benchmarks (scripts/build.sh release). Every process it starts
# is ended when it ends, also on Ctrl-C or a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
monitors=${1:-50}
seconds=${2:-60}
small=${SMALL:-10}
played=${PLAYED:-100 250 500}
played_seconds=${PLAYED_SECONDS:-30}
warmup=${WARMUP:-10}
build=${BUILD_DIR:-$root/build/release}
monitor_bin=$build/app/overtravel
probe_bin=$build/bench/plant-probe
broker_bin=${MOSQUITTO:-/usr/sbin/mosquitto}

[[ "$monitors" =~ ^[0-9]+$ ]] || { echo "not a count: $monitors" >&2; exit 2; }
for n in "$seconds" "$small" "$played_seconds" "$warmup" $played; do
  [[ "$n" =~ ^[0-9]+$ && "$n" -gt 0 ]] || { echo "not a count: $n" >&2; exit 2; }
done
[[ -x "$monitor_bin" && -x "$probe_bin" ]] ||
  { echo "build the release configuration with its benchmarks first (scripts/build.sh release)" >&2; exit 1; }
[[ -x "$broker_bin" ]] || { echo "no Mosquitto at $broker_bin (scripts/install-deps.sh installs it)" >&2; exit 1; }
((small < monitors)) || small=$((monitors + 10))

# Thousands of connections: the broker takes a descriptor for each, the probe three.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

# shellcheck source=measure-children.sh
source "$root/scripts/measure-children.sh"
percent() { awk -v t="$1" -v hz="$hz" -v s="$2" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }

# The summary line's value for KEY.
field() { sed -n "s/.*summary.* $2=\([^ ]*\).*/\1/p" "$1"; }

# min, median and max of numbers, one a line.
spread() { sort -g | awk '{ v[NR] = $1 } END { if (NR) printf "min %.2f  median %.2f  max %.2f", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR] }'; }

declare -A result  # by run: messages/s, broker CPU %
# run NAME MONITORS PLAYED SECONDS: one broker, real monitors and/or played ones, one probe.
run() {
  local name=$1 count=$2 play=$3 secs=$4 i dir
  local -a mons=()
  start_broker "$name"
  for ((i = 1; i <= count; i++)); do
    dir=$scratch/$name/m$i
    mkdir -p "$dir/Program Files/Measurement Computing/DAQ"
    printf '[plant]\nhost = 127.0.0.1\nport = %s\nunencrypted = yes\nplant = Bench\nline = L%d\nbodymaker = BM%02d\n' \
      "$port" $(((i - 1) / 10 + 1)) "$i" >"$dir/Program Files/Measurement Computing/DAQ/monitor.cfg"
    OVERTRAVEL_ROOT=$dir "${guard[@]}" "$monitor_bin" --run-for $((warmup + secs + 5)) --real-time \
      >"$dir/log" 2>&1 &
    mons+=($!)
    pids+=($!)
  done
  "${guard[@]}" "$probe_bin" --port "$port" --seconds $((warmup + secs)) --warmup "$warmup" \
    --publishers "$play" >"$scratch/$name.probe" 2>&1 &
  local probe=$!
  pids+=("$probe")
  nap "$warmup"
  local b0 b1
  local -a m0=() m1=()
  b0=$(ticks "$broker_pid")
  for i in "${!mons[@]}"; do m0[i]=$(ticks "${mons[i]}"); done
  nap "$secs"
  b1=$(ticks "$broker_pid")
  for i in "${!mons[@]}"; do m1[i]=$(ticks "${mons[i]}"); done
  wait "$probe" || { echo "plant-probe failed:" >&2; cat "$scratch/$name.probe" >&2; exit 1; }
  for i in "${!mons[@]}"; do wait "${mons[i]}" 2>/dev/null || true; done
  stop_broker
  pids=()  # all ended and waited for

  local out=$scratch/$name.probe cpu msgs
  cpu=$(percent $((b1 - b0)) "$secs")
  msgs=$(field "$out" messages_per_s)
  result[$name.msgs]=$msgs
  result[$name.cpu]=$cpu
  result[$name.n]=$((count + play))
  echo
  if ((count)); then
    echo "== $count monitors, $secs s after $warmup s of warm-up =="
  else
    echo "== $play monitors played by plant-probe, $secs s after $warmup s of warm-up =="
  fi
  sed -n '2,/summary/{/summary/d;p}' "$out"
  echo "  broker CPU      $cpu % of one core"
  if ((count)); then
    local connected=0 ended=0
    for ((i = 1; i <= count; i++)); do
      grep -q 'broker: connected' "$scratch/$name/m$i/log" && connected=$((connected + 1))
      grep -q 'strokes measured' "$scratch/$name/m$i/log" && ended=$((ended + 1))
    done
    echo "  monitor CPU %   $(for i in "${!mons[@]}"; do percent $((m1[i] - m0[i])) "$secs"; echo; done | spread)" \
      "($connected of $count connected, $ended ended by themselves)"
  fi
  awk -v m="$msgs" -v c="$cpu" -v n=$((count + play)) 'BEGIN {
    printf "  per monitor     %.2f messages/s, %.3f %% of a core at the broker", m / n, c / n
    if (c > 0) printf " (a whole core, were the cost to grow in step: %d monitors)", 100 * n / c
    printf "\n" }'
}

echo "measure-plant: $(nproc) cores, $(uname -r), $("$broker_bin" -h | head -1)${BROKER_CONF:+, with: $BROKER_CONF}"
if ((monitors)); then
  run big "$monitors" 0 "$seconds"
  run small "$small" 0 "$seconds"
  echo
  awk -v nb="${result[big.n]}" -v ns="${result[small.n]}" -v mb="${result[big.msgs]}" -v ms="${result[small.msgs]}" \
    -v cb="${result[big.cpu]}" -v cs="${result[small.cpu]}" 'BEGIN {
    d = nb - ns
    printf "== one more monitor (%d against %d monitors) ==\n", nb, ns
    printf "  %.2f messages/s and %.3f %% of a core at the broker\n", (mb - ms) / d, (cb - cs) / d }'
fi

echo
echo "== where one broker ends: monitors played by plant-probe =="
summary="  played  received/s  broker CPU %  latency median / p99 / max ms  missing  probe CPU %"
for n in $played; do
  run "played$n" 0 "$n" "$played_seconds"
  out=$scratch/played$n.probe
  summary+=$(printf '\n  %6d  %10s  %12s  %30s  %7s  %11s' "$n" "${result[played$n.msgs]}" "${result[played$n.cpu]}" \
    "$(field "$out" latency_median_ms) / $(field "$out" latency_p99_ms) / $(field "$out" latency_max_ms)" \
    "$(field "$out" missing)" "$(field "$out" probe_cpu_pct)")
done
echo
echo "== summary of the played runs =="
echo "$summary"
