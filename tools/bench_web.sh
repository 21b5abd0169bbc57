#!/usr/bin/env bash
# Prints the browser build's figures on this machine: the page's files, raw
# and gzipped, and the duel's pace and cost in Debian's headless Chromium.
# Needs the test's tooling: run ./build.sh webtest once first.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
tooling=build-web/npm/node_modules
if [ ! -d "$tooling" ]; then
    echo "bench_web.sh: no test tooling; run ./build.sh webtest first" >&2
    exit 2
fi
# From nothing: a build tree of its own, the page into a scratch folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
start=$(date +%s%N)
emcmake cmake -S . -B "$scratch/tree" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DSPACEDUEL_SITE_DIR="$scratch/site" >/dev/null
cmake --build "$scratch/tree" -j "$(nproc)" >/dev/null
ms=$((($(date +%s%N) - start) / 1000000))
printf 'the page built from nothing in %d.%d s on %d cores\n' $((ms / 1000)) $((ms % 1000 / 100)) "$(nproc)"

total=0
total_gz=0
site=$scratch/site
for f in "$site"/*; do
    raw=$(stat -c %s "$f")
    gz=$(gzip -9c "$f" | wc -c)
    printf '%-28s %8d bytes, %7d gzipped\n' "$(basename "$f")" "$raw" "$gz"
    total=$((total + raw))
    total_gz=$((total_gz + gz))
done
printf '%-28s %8d bytes, %7d gzipped\n' "all" "$total" "$total_gz"

NODE_PATH="$PWD/$tooling" node tools/bench_page.js "$site"
