#!/usr/bin/env bash
# overtravel --set-pin as a user runs it: with no display, beside a monitor that holds the data
# root, the PIN file written owner-only; mixed with another option it is refused.
# Usage: set_pin_command_test.sh OVERTRAVEL_BINARY
set -uo pipefail
bin=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export OVERTRAVEL_ROOT=$root
unset DISPLAY WAYLAND_DISPLAY
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

pin_file="$root/Program Files/Measurement Computing/DAQ/monitor.pin"
mkdir -p "$root/Corvane"
out=$(printf '2468\n2468\n' |
  flock "$root/Corvane/.overtravel.lock" timeout 60 "$bin" --set-pin 2>&1)
code=$?
[[ $code == 0 ]] || fail "--set-pin beside a running monitor exited with $code: $out"
[[ $out == *"PIN set"* ]] || fail "--set-pin said: $out"
[[ $out != *2468* ]] || fail "--set-pin showed the PIN: $out"
[[ $(stat -c %a "$pin_file" 2>/dev/null) == 600 ]] || fail "the PIN file is not 0600"
[[ $(head -c 10 "$pin_file") == '$argon2id$' ]] || fail "the PIN file holds no Argon2id hash"

out=$("$bin" --set-pin --run-for 1 2>&1 </dev/null)
code=$?
[[ $code == 2 ]] || fail "--set-pin with --run-for exited with $code, not 2: $out"

[[ $status == 0 ]] && echo "ok"
exit $status
