#!/usr/bin/env bash
# Prints the network duel's figures on this machine, both machines polling
# at the window's pace through the two-round scripts of the tests over the
# relay (player 2 braking now and then in the duel, so that its own keys
# are timed there too):
#   1. fairness: for each round trip, the round trip measured, D, and each
#      player's own key to its own game (median; the screen shows it at the
#      next display frame), and how long each side waited and held back;
#   2. a bad line: how long the duel waited for the other machine, per
#      minute of duel and as a share of its length;
#   3. joins over a slow, lossy line: how many of them went through (both
#      machines in the game and a second of it played in step), and how
#      long that took;
#   4. the duel played ahead (spaceduel-bench-rollback: both machines in
#      one process on the wire in memory, on its clock): each player's own
#      key to its game and to the other screen, corrections per minute and
#      their depth, and each machine's processor time against one PC.
# Sections 1 and 2 play the duel TICKS ahead (--rollback) where given, and
# then say how often each side corrected it.
#   tools/bench_net.sh [JOINS] [TICKS]   (20 joins unless given; the lockstep)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j4 --target spaceduel-net-side spaceduel-udp-relay spaceduel-bench-rollback >/dev/null
joins=${1:-20}
ahead=()
[ $# -ge 2 ] && ahead=(--rollback "$2")
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# duel NAME DELAY JITTER LOSS [relay options]: one paced duel through the
# relay; each side's lines in $work/NAME.h.err and $work/NAME.g.err.
duel() {
    local name=$1 delay=$2 jitter=$3 loss=$4; shift 4
    local port=$((20000 + RANDOM % 12000))
    ./build/spaceduel-udp-relay --listen $((port + 1)) --to "$port" --delay "$delay" --jitter "$jitter" --loss "$loss" \
        "$@" --seconds 200 2>/dev/null &
    local relay=$!
    pids+=("$relay")
    ./build/spaceduel-net-side --paced --host "$port" --code K7Q-4MZ --keys tests/net/round_player1.keys --stream "$work/$name.h" \
        "${ahead[@]}" 2>"$work/$name.h.err" &
    local host=$!
    sleep 0.2
    ./build/spaceduel-net-side --paced --join "127.0.0.1:$((port + 1))" --code K7Q-4MZ --keys tools/bench_net_player2.keys \
        --stream "$work/$name.g" "${ahead[@]}" 2>"$work/$name.g.err" || true
    wait "$host" || true
    kill "$relay" 2>/dev/null || true
    cmp -s "$work/$name.h" "$work/$name.g" || echo "  ($name: the two sides' streams differ)"
}
field() { sed -n "$2" "$1" | head -1; }
trip() { field "$1" 's/.*round trip \([0-9.]*\) ms, input delay.*/\1/p'; }
delayMs() { echo $(($(field "$1" 's/.*input delay \([0-9]*\) polls at the end.*/\1/p') / 90)); }
ownKey() { field "$1" 's/.*own keys to the duel, median \([0-9.]*\) ms of \([0-9]*\).*/\1 (\2)/p'; }
waited() { field "$1" 's/.*polls waited for the other machine, \([0-9]*\) ms in all.*/\1/p'; }
held() { field "$1" 's/.*held back \([0-9]*\) times, \([0-9]*\) ms.*/\2/p'; }
polls() { field "$1" 's/.*: \([0-9]*\) polls, .*/\1/p'; }
corrected() { field "$1" 's/.*ticks: \([0-9]*\) corrections, \([0-9]*\) polls played again.*/\1 (\2 polls)/p'; }
# played_ahead H G: each side's corrections, where the duel was played ahead.
played_ahead() {
    [ ${#ahead[@]} -gt 0 ] && echo "    corrections h/g: $(corrected "$1") / $(corrected "$2")"
    return 0
}

echo "1. Fairness: each player's own key to its own game, by round trip"
printf "%-12s %11s %6s %16s %16s %14s %14s\n" "round trip" "measured ms" "D ms" "host's key ms" "guest's key ms" \
    "waits h/g ms" "holds h/g ms"
for oneway in 0 10 50 150; do
    duel "trip$oneway" "$oneway" $((oneway / 10)) 0
    h=$work/trip$oneway.h.err g=$work/trip$oneway.g.err
    printf "%-12s %11.1f %6s %16s %16s %14s %14s\n" "$((2 * oneway)) ms" "$(trip "$h")" "$(delayMs "$h")" \
        "$(ownKey "$h")" "$(ownKey "$g")" "$(waited "$h")/$(waited "$g")" "$(held "$h")/$(held "$g")"
    played_ahead "$h" "$g"
done

echo
echo "2. A bad line: waits for the other machine"
printf "%-28s %10s %14s %18s %12s\n" "one way, jitter, loss" "duel s" "waits h/g ms" "per minute h/g ms" "of length"
for row in "50 5 5" "50 5 20" "50 5 5 --duplicate 10 --reorder 10"; do
    read -r delay jitter loss rest <<<"$row"
    # shellcheck disable=SC2086
    duel "loss$loss" "$delay" "$jitter" "$loss" $rest
    h=$work/loss$loss.h.err g=$work/loss$loss.g.err
    seconds=$(awk -v p="$(polls "$h")" 'BEGIN { printf "%.1f", p / 90000 }')
    wh=$(waited "$h") wg=$(waited "$g")
    printf "%-28s %10s %14s %18s %12s\n" "$delay ms, $jitter ms, $loss %${rest:+ ($rest)}" "$seconds" "$wh/$wg" \
        "$(awk -v a="$wh" -v b="$wg" -v s="$seconds" 'BEGIN { printf "%.0f/%.0f", a * 60 / s, b * 60 / s }')" \
        "$(awk -v a="$wh" -v b="$wg" -v s="$seconds" 'BEGIN { m = a > b ? a : b; printf "%.1f %%", m / (s * 10) }')"
    played_ahead "$h" "$g"
done

echo
echo "3. Joins at 250 ms one way and 20 % loss"
join() {
    local n=$1 port=$((20000 + RANDOM % 12000))
    ./build/spaceduel-udp-relay --listen $((port + 1)) --to "$port" --delay 250 --jitter 25 --loss 20 --seed "$n" \
        --seconds 60 2>/dev/null &
    local relay=$!
    local start
    start=$(date +%s%3N)
    ./build/spaceduel-net-side --just-connect --paced --connect-timeout 30000 --host "$port" --code K7Q-4MZ --keys /dev/null \
        --stream /dev/null 2>"$work/join$n.h" &
    local host=$!
    sleep 0.1
    local status=0
    ./build/spaceduel-net-side --just-connect --paced --connect-timeout 30000 --join "127.0.0.1:$((port + 1))" --code K7Q-4MZ \
        --keys /dev/null --stream /dev/null 2>"$work/join$n.g" || status=$?
    wait "$host" || status=$?
    echo "$status $(($(date +%s%3N) - start))" >"$work/join$n"
    kill "$relay" 2>/dev/null || true
}
for ((n = 1; n <= joins; n += 4)); do
    for ((k = n; k < n + 4 && k <= joins; ++k)); do join "$k" & done
    wait
done
ok=$(cat "$work"/join[0-9]* | awk '$1 == 0' | wc -l)
times=$(cat "$work"/join[0-9]* | awk '$1 == 0 { print $2 }' | sort -n)
median=$(echo "$times" | awk '{ t[NR] = $1 } END { if (NR) printf "%.1f", t[int((NR + 1) / 2)] / 1000; else print 0 }')
longest=$(echo "$times" | awk 'END { if (NR) printf "%.1f", $1 / 1000; else print 0 }')
echo "$ok of $joins joined; time to the game: median $median s, longest $longest s"

echo
echo "4. The duel played ahead"
./build/spaceduel-bench-rollback 60
