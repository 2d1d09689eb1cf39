#!/usr/bin/env bash
# Runs a test binary on a fresh virtual X display. Exit code 77 (skipped) when Xvfb or xdotool
# is missing.
set -euo pipefail
for tool in xvfb-run xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
