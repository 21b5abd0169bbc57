#!/usr/bin/env bash
# Figures for a clean build: the unit build's configure and build
# (./build.sh unit's), from nothing, in a scratch directory, RUNS times
# (3 unless given), with the machine's load before each. Builds at full -j.
#   tools/bench_build.sh [RUNS]
# Prints wall and CPU seconds a run; asserts nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for ((run = 1; run <= runs; run++)); do
    rm -rf "$work/build"
    load=$(cut -d' ' -f1 /proc/loadavg)
    figures=$(/usr/bin/time -f '%e s wall, %U+%S s CPU' -o "$work/time" bash -c '
        cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null &&
        cmake --build "$1" -j "$(nproc)" >/dev/null' _ "$work/build" && cat "$work/time")
    echo "run $run: $figures (load $load before)"
done
