# The measuring scripts' children: a scratch folder, the processes they start (their pids in
# `pids`, each run through "${guard[@]}"), all ended when the script ends, at once on a signal,
# the CPU a process took, and a Mosquitto of their own on a free loopback port (`port`,
# `broker_pid`; BROKER_CONF adds lines to its configuration). Sourced, not run; `broker_bin`
# names the broker.

scratch=$(mktemp -d)
pids=()
# Still a child of this script: a number that ended long ago may name another process now.
ours() { [[ "$(sed 's/^.*) //' /proc/"$1"/stat 2>/dev/null | awk '{ print $2 }')" == "$$" ]]; }
cleanup() {
  local pid left
  for pid in "${pids[@]}" ${napping:-}; do ours "$pid" && kill -TERM "$pid" 2>/dev/null; done
  for _ in $(seq 50); do
    left=0
    for pid in "${pids[@]}"; do ours "$pid" && left=1; done
    ((left)) || break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do ours "$pid" && kill -KILL "$pid" 2>/dev/null; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# A sleep that a signal ends at once: bash runs a trap only after the command in front of it.
napping=
nap() {
  sleep "$1" &
  napping=$!
  wait "$napping"
}

# Each child also dies with this script, should it be killed outright (setpriv's pdeathsig).
guard=()
command -v setpriv >/dev/null && setpriv --pdeathsig KILL true 2>/dev/null && guard=(setpriv --pdeathsig KILL --)

# The process's CPU time in clock ticks, all its threads (utime + stime of /proc/PID/stat).
# A process already gone counts 0.
ticks() { { sed 's/^.*) //' /proc/"$1"/stat 2>/dev/null || true; } | awk '{ t = $12 + $13 } END { print t + 0 }'; }
hz=$(getconf CLK_TCK)

broker_pid=
port=
start_broker() {
  local dir=$scratch/broker${1:-} try
  mkdir -p "$dir"
  for try in $(seq 20); do
    port=$((20000 + RANDOM % 40000))
    # As this user: a broker that drops privileges at its start loses its pdeathsig.
    printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nsys_interval 1\nuser %s\n%s\n' \
      "$port" "$(id -un)" "${BROKER_CONF:-}" >"$dir/mosquitto.conf"
    "${guard[@]}" "$broker_bin" -c "$dir/mosquitto.conf" >"$dir/log" 2>&1 &
    broker_pid=$!
    pids+=("$broker_pid")
    for _ in $(seq 50); do
      kill -0 "$broker_pid" 2>/dev/null || break  # the port was taken: another one
      if (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; then return 0; fi
      sleep 0.1
    done
    kill "$broker_pid" 2>/dev/null || true
    wait "$broker_pid" 2>/dev/null || true
  done
  echo "the broker would not start:" >&2
  cat "$dir/log" >&2
  exit 1
}
stop_broker() {
  kill "$broker_pid" 2>/dev/null || true
  wait "$broker_pid" 2>/dev/null || true
}
