#!/usr/bin/env bash
# Plays fuzzed key scripts through the native replay tool and through the
# browser build's replay under node (the same game code, compiled by
# emscripten), and reports every script whose runs end differently: the
# state JSON and the tone log byte for byte, the screen pixel for pixel. A
# third of the runs stop early, at the poll tools/sameness_check.sh picks.
#   tests/web/node_replay_check.sh NATIVE_REPLAY NODE_REPLAY_JS FUZZER [COUNT]
set -euo pipefail

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
    echo "usage: node_replay_check.sh NATIVE_REPLAY NODE_REPLAY_JS FUZZER [COUNT]" >&2
    exit 2
fi
native=$(realpath -- "$1")
node_replay=$(realpath -- "$2")
fuzz=$(realpath -- "$3")
count=${4:-300}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

differences=0
for ((seed = 0; seed < count; seed++)); do
    "$fuzz" "$seed" >keys.txt
    until_native=()
    until_node=()
    mix=$((((seed % 4294967296) * 1103515245 + 12345) % 4294967296 >> 8))
    if ((mix % 3 == 0)); then
        last=$(awk '$1 ~ /^[0-9]+$/ { p = $1 } END { print p + 0 }' keys.txt)
        until_native=(--until-poll $(((mix / 3) % (last + 5000))))
        until_node=("${until_native[1]}")
    fi
    "$native" keys.txt --state native.json --screen native.png --sound native.txt "${until_native[@]}"
    node "$node_replay" keys.txt node.json node.rgb node.txt "${until_node[@]}"
    convert native.png rgb:native.rgb
    for pair in "native.json node.json" "native.txt node.txt" "native.rgb node.rgb"; do
        # shellcheck disable=SC2086
        if ! cmp -s $pair; then
            echo "seed $seed: ${pair%% *} and ${pair##* } differ"
            differences=$((differences + 1))
        fi
    done
done
echo "$count scripts, $differences differences"
[ "$differences" -eq 0 ]
