#!/usr/bin/env bash
# Prints the SDL backend's figures on this machine: the duel's pace and its
# CPU, the CPU of a blocked hangar read, the cost of a present and the
# accuracy of waits. Runs in a virtual X display of 1280 x 1024 (a 2x window).
#   tools/bench.sh [VAR=value ...]   e.g. SDL_RENDER_DRIVER=software
# BENCH_ARGS=--duel-only stops after the first figure; BENCH_PACE names
# another build's spaceduel-bench-pace (build/'s, built first, unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${BENCH_PACE:-}
if [ -z "$bench" ]; then
    cmake -S . -B build >/dev/null
    cmake --build build -j "$(nproc)" --target spaceduel-bench-pace >/dev/null
    bench=./build/spaceduel-bench-pace
fi

BENCH_ENV=(env "$@")
work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the pipe.
exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "bench: Xvfb did not start" >&2; exit 1; }

DISPLAY=":$(head -n1 "$work/display")" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" \
    "${BENCH_ENV[@]}" "$bench" ${BENCH_ARGS:-}
