#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on a scratch copy of its seed
# corpus and fails on the first crash, leak, hang or sanitizer report.
#   fuzz/run_fuzzers.sh BUILD_DIR [SECONDS]   (60 seconds a target unless given)
# Prints each target's executions a second and its total executions. The
# mutations start from a fixed seed (FUZZ_SEED, 1 unless given), so a run
# fails for a change of the code, never for a draw of luck; a longer or other
# hunt: SECONDS=3600 FUZZ_SEED=0 (0: a seed of the moment), or run a target
# by hand on fuzz/corpus/<name>.
set -euo pipefail

build=$(realpath "$1")
seconds=${2:-60}
[[ $seconds =~ ^[0-9]{1,6}$ ]] || { echo "run_fuzzers.sh: SECONDS '$seconds' is not a whole number" >&2; exit 2; }
corpora=$(realpath "$(dirname "$0")/corpus")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
for name in key_script settings command_line net_message lockstep secure_link; do
    target="$build/spaceduel-fuzz-${name//_/-}"
    [ -x "$target" ] || { echo "run_fuzzers.sh: $target is not built" >&2; exit 2; }
    mkdir -p "$work/$name/corpus" "$work/$name/found"
    cp "$corpora/$name"/* "$work/$name/corpus/"
    if (cd "$work/$name/found" && "$target" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 "$work/$name/corpus") >"$work/$name.log" 2>&1; then
        outcome=ok
    else
        outcome=FAILED
        failed=1
    fi
    runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$work/$name.log")
    rate=$(awk '/stat::average_exec_per_sec/ { print $2 }' "$work/$name.log")
    echo "$outcome: $name: ${runs:-?} executions in ${seconds} s (${rate:-?} a second)"
    if [ "$outcome" = FAILED ]; then
        grep -E "ERROR|SUMMARY|==[0-9]+==" "$work/$name.log" | head -n 20
        for input in "$work/$name/found"/*; do
            [ -f "$input" ] || continue
            echo "--- the input that failed ($(basename "$input")), as hex:"
            od -An -tx1 -v "$input" | head -n 8
        done
    fi
done
exit "$failed"
