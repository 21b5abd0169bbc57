#!/usr/bin/env bash
# Figures for the replay tool, side by side with other builds of it (today's
# main, say) in the same run: an idle hour of duel, a busy hour, the busy
# hour's keys played densely, the floor of ticks alone, and the peak memory
# of a long script.
#   tools/bench_replay.sh [OLD_REPLAY...]      (build/ must be built)
# Prints seconds and peak resident memory; asserts nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
new=build/spaceduel-replay
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

hangar='0 Enter Space
0 Up w
0 Esc'
hour=$((30 * 3000 * 3600))

echo "$hangar" >"$work/idle.keys"
# A busy hour: a key line every 1,500 polls, thrust and brake (the ships
# drift straight up and down, never meeting), turns there and back, and a
# shot each between them every 60 lines (3,600 a player, never hitting).
{
    echo "$hangar"
    awk -v lines=216000 'BEGIN {
        split("Right:d Up:w Down:x Left:a", step, " ")
        for (i = 1; i <= lines; i++) {
            poll = i * 1500
            split(step[i % 4 + 1], keys, ":")
            print poll, keys[1], keys[2]
            if (i % 60 == 0) print poll + 750, "PgUp e"
        }
    }'
} >"$work/busy.keys"
# The busy hour's keys packed densely: a line every 400 polls, 1.6 M codes
# (three a line), all played in the duel.
dense_lines=533334
{
    echo "$hangar"
    awk -v lines=$dense_lines 'BEGIN {
        split("Right:d Up:w Down:x Left:a", step, " ")
        for (i = 1; i <= lines; i++) {
            split(step[i % 4 + 1], keys, ":")
            print i * 400, keys[1], keys[2]
        }
    }'
} >"$work/dense.keys"
# A long script: 1.6 M codes (two a line), never reached by the run.
{
    echo "$hangar"
    awk 'BEGIN { for (i = 1; i <= 800000; i++) print 400000000 + i, "d d" }'
} >"$work/long.keys"

measure() {  # $1 label, then the command
    local label=$1; shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || true
    read -r seconds kb <"$work/time"
    printf '  %-38s %7.2f s %8d KB\n' "$label" "$seconds" "$kb"
}

for tool in "$@" "$new"; do
    echo "$tool:"
    measure "idle hour (324 M polls)" "$tool" "$work/idle.keys" --until-poll "$hour" --state "$work/s.json"
    measure "busy hour (216,000 key lines)" "$tool" "$work/busy.keys" --until-poll "$hour" --state "$work/s.json"
    measure "1.6 M codes played, 400 polls a line" "$tool" "$work/dense.keys" --until-poll $(((dense_lines + 1) * 400)) \
        --state "$work/s.json"
    measure "1.6 M codes, peak memory" "$tool" "$work/long.keys" --until-poll 1000 --state "$work/s.json"
done
echo "floor: $(build/spaceduel-bench-ticks)"
