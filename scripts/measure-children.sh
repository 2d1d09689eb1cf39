# The measuring scripts' children: a scratch folder, the processes they start (their pids in
# `pids`, each run through "${guard[@]}"), all ended when the script ends, at once on a signal,
# and the CPU a process took. Sourced, not run.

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
