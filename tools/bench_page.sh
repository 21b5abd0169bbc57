#!/usr/bin/env bash
# Prints the page's figures beside the window's, in one run on this
# machine: the duel's pace and CPU in Debian's headless Chromium and in an
# SDL window under Xvfb, quiet and with keys held, the pad taps the page's
# selection screen takes, and the page in a room duel against the window
# (hosting, so sending the watchers' stream, and joining) with a page
# watching it. Needs the browser tests' tooling (run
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

cmake --build build -j "$(nproc)" --target spaceduel-server spaceduel-net-side >/dev/null
NODE_PATH="$PWD/$tooling" node tools/bench_page.js "$site" build/spaceduel-server build/spaceduel-net-side

echo "the window (spaceduel-bench-pace):"
BENCH_PACE=$bench tools/bench.sh 2>/dev/null | sed -n '/^paced duel/,/^blocked/p' | grep -v '^blocked'
