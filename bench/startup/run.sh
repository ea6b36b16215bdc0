#!/usr/bin/env bash
# Measures the start-up of KalotTester against a bare SDL window, side by side in one run, on a
# private Xvfb display: time from process start to the first presented frame (median) and peak
# resident memory. Usage: bench/startup/run.sh [BUILD_DIR] [benchmark options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:-$root/build/release}
shift || true
bench="$dir/bench/startup/startup_bench"
if [ ! -x "$bench" ]; then
  echo "run.sh: $bench not found; build with: cmake --build $dir --target startup_bench" >&2
  exit 1
fi

tmp=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && break
  sleep 0.1
done
[ -s "$tmp/display" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }

DISPLAY=":$(head -n 1 "$tmp/display")" "$bench" "$@"
