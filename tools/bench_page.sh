#!/usr/bin/env bash
# Prints the page's figures beside the window's, in one run on this
# machine: the duel's pace and CPU in Debian's headless Chromium and in an
# SDL window under Xvfb, quiet and with keys held, and the pad taps the
# page's selection screen takes. Needs the browser tests' tooling (run
# ./build.sh webtest once first).
#   tools/bench_page.sh [SITE_DIR BENCH_PACE]   another build's page and
#                                               spaceduel-bench-pace, e.g. an older one's
set -euo pipefail
cd "$(dirname "$0")/.."
tooling=build-web/npm/node_modules
if [ ! -d "$tooling" ]; then
    echo "bench_page.sh: no test tooling; run ./build.sh webtest first" >&2
    exit 2
fi
site=${1:-}
bench=${2:-}
if [ -z "$site" ]; then
    ./build.sh web >/dev/null
    site=build-web/site
fi
if [ -z "$bench" ]; then
    cmake --build build -j "$(nproc)" --target spaceduel-bench-pace >/dev/null
    bench=build/spaceduel-bench-pace
fi

NODE_PATH="$PWD/$tooling" node tools/bench_page.js "$site"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "bench_page: Xvfb did not start" >&2; exit 1; }
echo "the window (spaceduel-bench-pace):"
DISPLAY=":$(head -n1 "$work/display")" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" \
    "$bench" 2>/dev/null | sed -n '/^paced duel/,/^blocked/p' | grep -v '^blocked'
