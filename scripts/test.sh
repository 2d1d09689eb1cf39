#!/usr/bin/env bash
# Installs what is missing, builds both configurations and runs every test in each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

# Any sanitizer report ends the test process with an error, which fails its test.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
jobs=$(nproc 2>/dev/null || echo 2)

for config in release debug; do
  echo "== $config: build"
  "$root/scripts/build.sh" "$config"
  echo "== $config: test"
  ctest --test-dir "$root/build/$config" --output-on-failure -j "$jobs"
done

# The file readers meet arbitrary bytes: a short fuzz run of each, over seeds of valid files.
echo "== fuzz"
"$root/scripts/fuzz.sh" 10
