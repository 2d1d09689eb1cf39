#!/usr/bin/env bash
# The monitor program at start: a second monitor on the same data root is refused with a clear
# message and touches nothing; alone, it clears what killed saves left behind, then runs.
# Usage: start_up_test.sh OVERTRAVEL_BINARY
set -uo pipefail
bin=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export OVERTRAVEL_ROOT=$root
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

corvane=$root/Corvane
bm="$corvane/Data Files/North/L1/BM1"
mkdir -p "$bm"
stale=("$corvane/setup.stp.new" "$corvane/.overtravel-abcd1234.tmp"
       "$bm/BM1 05 Mar 2004 143022.otr.new" "$bm/.overtravel-zz99zz99.tmp")
kept=("$corvane/notes.new" "$bm/BM1 05 Mar 2004 143022.otr" "$bm/readme.otr.new")
touch "${stale[@]}" "${kept[@]}"

# Another monitor holds the data root: flock holds its lock while the second one starts.
out=$(flock "$corvane/.overtravel.lock" timeout 60 "$bin" --run-for 1 2>&1)
code=$?
[[ $code == 3 ]] || fail "a second monitor exited with $code, not 3: $out"
[[ $out == "overtravel: Another overtravel monitor is already running on $corvane. "* ]] ||
  fail "a second monitor said: $out"
for f in "${stale[@]}"; do
  [[ -e $f ]] || fail "a second monitor removed $f"
done

# Alone it clears the stale files, keeps everything else and measures.
out=$(timeout 120 "$bin" --run-for 5 2>&1) || fail "the monitor alone failed: $out"
grep -Eq '^overtravel: [1-9][0-9]* strokes measured' <<<"$out" || fail "no strokes: $out"
for f in "${stale[@]}"; do
  [[ ! -e $f ]] || fail "$f was left behind"
done
for f in "${kept[@]}"; do
  [[ -e $f ]] || fail "$f was removed"
done
# A paced run in virtual time takes its time: 2 s of measuring at 4 times real time, at least
# half a second; a pace without a virtual run is refused.
start=$(date +%s%N)
out=$(timeout 60 "$bin" --run-for 2 --pace 4 2>&1) || fail "the paced run failed: $out"
((($(date +%s%N) - start) >= 500000000)) || fail "2 s at 4 times real time took under 0.5 s"
for args in "--pace 4" "--run-for 2 --real-time --pace 4" "--run-for 2 --pace 0.5" "--run-for 2 --pace x"; do
  # shellcheck disable=SC2086
  out=$("$bin" $args 2>&1)
  code=$?
  [[ $code == 2 && $out == "overtravel: --pace "* ]] || fail "overtravel $args: $code, $out"
done

[[ $status == 0 ]] && echo "ok"
exit $status
