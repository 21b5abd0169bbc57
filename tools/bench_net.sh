#!/usr/bin/env bash
# Prints the network duel's figures on this machine: for each network the
# relay plays (one-way delay, jitter, loss), the round trip measured at
# connection, the input delay D chosen for it, and how often and how long
# the duel's polls waited for the other machine, both machines polling at
# the window's pace through the two-round scripts of the tests.
#   tools/bench_net.sh ["DELAY JITTER LOSS" ...]   (default: a row each of
#                      0 0 0, 50 5 0, 150 15 0, 150 15 1, 250 25 0)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target spaceduel-net-side spaceduel-udp-relay >/dev/null
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

rows=("$@")
[ ${#rows[@]} -gt 0 ] || rows=("0 0 0" "50 5 0" "150 15 0" "150 15 1" "250 25 0")
printf "%-22s %10s %9s %7s %22s %22s\n" "one way, jitter, loss" "round trip" "D polls" "D ms" "host: waits, ms" "guest: waits, ms"
for row in "${rows[@]}"; do
    read -r delay jitter loss <<<"$row"
    port=$((20000 + RANDOM % 20000))
    ./build/spaceduel-udp-relay --listen $((port + 1)) --to "$port" --delay "$delay" --jitter "$jitter" --loss "$loss" \
        --seconds 120 2>/dev/null &
    pids+=($!)
    ./build/spaceduel-net-side --paced --host "$port" --code K7Q-4MZ --keys tests/net/round_player1.keys --stream "$work/h" 2>"$work/h.err" &
    host=$!
    sleep 0.2
    ./build/spaceduel-net-side --paced --join "127.0.0.1:$((port + 1))" --code K7Q-4MZ --keys tests/net/round_player2.keys \
        --stream "$work/g" 2>"$work/g.err"
    wait "$host"
    trip=$(sed -n 's/.*round trip \([0-9.]*\) ms, input delay \([0-9]*\).*/\1/p' "$work/h.err")
    d=$(sed -n 's/.*input delay \([0-9]*\) polls.*/\1/p' "$work/h.err")
    waits() { sed -n 's/.*, \([0-9]*\) polls waited for the other machine, \([0-9]*\) ms in all/\1, \2/p' "$1"; }
    printf "%-22s %10.1f %9s %7s %22s %22s\n" "$delay ms, $jitter ms, $loss %" "$trip" "$d" "$((d / 90))" \
        "$(waits "$work/h.err")" "$(waits "$work/g.err")"
done
