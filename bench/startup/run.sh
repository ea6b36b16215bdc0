#!/usr/bin/env bash
# Measures the start-up of KalotTester against a bare SDL window, side by side in one run, on a
# private Xvfb display: time from process start to the first presented frame (median) and peak
# resident memory; where sway is installed (scripts/deps wayland), also on a private headless
# sway: the tester on Wayland against the tester on X11 and against a bare shared-memory client.
# Usage: bench/startup/run.sh [BUILD_DIR] [benchmark options...]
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
sway_pid=
runtime=
cleanup() {
  if [ -n "$sway_pid" ]; then kill "$sway_pid" 2>/dev/null || true; wait "$sway_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$tmp" ${runtime:+"$runtime"}
}
trap cleanup EXIT INT TERM

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && break
  sleep 0.1
done
[ -s "$tmp/display" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }

# A headless sway with one output of the Xvfb screen's size; it refuses to run as root, so
# root starts it as nobody in a runtime folder that root's clients reach too.
wayland=()
if command -v sway >/dev/null; then
  runtime=$(mktemp -d)
  printf 'output HEADLESS-1 resolution 640x480 position 0 0 scale 1\nfor_window [title=".*"] floating enable\n' \
    > "$runtime/config"
  chmod 700 "$runtime"
  sway_command=(sway -c "$runtime/config")
  if [ "$(id -u)" = 0 ]; then
    chown nobody "$runtime" "$runtime/config"
    sway_command=(setpriv --reuid nobody --regid "$(id -g nobody)" --clear-groups "${sway_command[@]}")
  fi
  env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 "${sway_command[@]}" >"$tmp/sway.log" 2>&1 &
  sway_pid=$!
  for _ in $(seq 100); do
    socket=$(cd "$runtime" && ls wayland-[0-9]* 2>/dev/null | grep -v lock | head -n 1 || true)
    [ -n "$socket" ] && break
    sleep 0.1
  done
  if [ -n "$socket" ]; then
    wayland=(XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket")
  else
    echo "run.sh: sway did not start; the Wayland start-up is skipped" >&2
  fi
fi

env DISPLAY=":$(head -n 1 "$tmp/display")" "${wayland[@]}" "$bench" "$@"
