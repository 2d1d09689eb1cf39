#!/usr/bin/env bash
# Configures and builds one configuration: release (optimised) or debug (ASan + UBSan).
# Usage: scripts/build.sh release|debug
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-release}
case "$config" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release -DOVERTRAVEL_WERROR=ON) ;;
  debug)   flags=(-DCMAKE_BUILD_TYPE=Debug -DOVERTRAVEL_WERROR=ON -DOVERTRAVEL_SANITIZE=ON) ;;
  *) echo "usage: scripts/build.sh release|debug" >&2; exit 2 ;;
esac
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$root/build/$config" "${flags[@]}" >/dev/null
cmake --build "$root/build/$config" -j "$jobs"
