#!/usr/bin/env bash
# Builds the file readers' fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for a
# short while over a seed corpus of valid files. A crash or sanitizer report fails the script.
# Usage: scripts/fuzz.sh [SECONDS per target, default 20]
# OVERTRAVEL_FUZZ_BUILD names the build folder (default build/fuzz).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build=${OVERTRAVEL_FUZZ_BUILD:-$root/build/fuzz}
jobs=$(nproc 2>/dev/null || echo 2)

command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (Debian: clang, libclang-rt-dev)" >&2; exit 1; }
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOVERTRAVEL_SANITIZE=ON -DOVERTRAVEL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_load_measurement fuzz_load_settings fuzz_seeds

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
out="$build/fuzz"
rm -rf "$out/seeds"
"$out/fuzz_seeds" "$out/seeds"

run() {
  local target=$1 seeds=$2 max_len=$3
  # New inputs go to a working corpus; the seeds stay as written.
  mkdir -p "$out/corpus-$target"
  echo "== fuzz $target for ${seconds}s"
  (cd "$out" && "./fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" \
    -print_final_stats=1 "corpus-$target" "$seeds")
}
run load_measurement "$out/seeds/measurement" 8192
run load_settings "$out/seeds/settings" 64
