#!/usr/bin/env bash
# Prints how long a key takes to show in the game's window: key press (an
# XTest press, as from a keyboard) to the pressed ship's first change on
# that player's own screen, medians of PRESSES turns one way and back.
#   - one PC: two players at one window;
#   - a network duel between two windows on two virtual displays, through
#     the relay at round trips of about 0, 20, 100 and 300 ms: the host's own
#     key on the host's window and the guest's own key on the guest's, with
#     the round trip and the input delay D a headless pair of machines
#     measures and chooses through the same relay.
# The goal: the guest's delay within one tick (33 ms) of the host's, both at
# most D and one display frame.
#   tools/bench_window_delay.sh [PRESSES]   (20 unless given)
set -uo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j4 --target spaceduel spaceduel-net-side spaceduel-udp-relay spaceduel-key-to-screen >/dev/null ||
    { echo "cannot build the bench's programs (spaceduel-key-to-screen needs libxtst-dev)"; exit 1; }
presses=${1:-20}
game=$PWD/build/spaceduel
side=$PWD/build/spaceduel-net-side
relay=$PWD/build/spaceduel-udp-relay
keytoscreen=$PWD/build/spaceduel-key-to-screen
# The window tests' scratch folder, settings kept out of the player's own,
# the game's start in its window and the host's code.
source tests/window/window_session.sh
require_tools Xvfb xdotool
export ASAN_OPTIONS=

pids=()
trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done; cleanup' EXIT

# Two displays of their own, one for each machine.
displays=()
for n in 1 2; do
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display$n" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display$n" ] && break; sleep 0.1; done
    [ -s "$work/display$n" ] || fail "Xvfb did not start"
    displays+=(":$(head -n1 "$work/display$n")")
done
one=${displays[0]} two=${displays[1]}

# Each ship's box at the duel's start, in the window's pixels at scale 1:
# player 1 stands at (500, 300), player 2 at (100, 100).
box1=(470 270 60 60)
box2=(70 70 60 60)

press() {
    local display=$1; shift
    for k in "$@"; do
        DISPLAY=$display xdotool key "$k"
        sleep 0.2
    done
}
# delay DISPLAY WINDOW BOX... -- KEYS...: the median ms of the presses.
delay() {
    local display=$1 window=$2; shift 2
    local box=("$1" "$2" "$3" "$4"); shift 4
    DISPLAY=$display "$keytoscreen" --window "$window" --box "${box[@]}" --keys "$@" --presses "$presses" \
        >"$work/presses.out" 2>&1
    sed -n 's/^median \([0-9.]*\) ms of \([0-9]*\) presses seen, \([0-9]*\) missed.*/\1 (\2)/p' "$work/presses.out"
}
# The round trip and D a headless pair measures through the relay at PORT.
measured() {
    local port=$1 through=$2
    "$side" --just-connect --host "$port" --code K7Q-4MZ --keys /dev/null --stream /dev/null 2>"$work/pair.h" &
    local host=$!
    sleep 0.2
    "$side" --just-connect --join "127.0.0.1:$through" --code K7Q-4MZ --keys /dev/null --stream /dev/null \
        2>/dev/null
    wait "$host"
    sed -n 's/.*round trip \([0-9.]*\) ms, input delay \([0-9]*\) polls.*/\1 \2/p' "$work/pair.h" |
        awk '{ printf "%.0f %.0f\n", $1, $2 / 90 }'
}

printf "%-12s %11s %6s %14s %16s %16s\n" "round trip" "measured ms" "D ms" "one PC ms" "host's key ms" "guest's key ms"

# One PC: both players at one window, in the duel.
DISPLAY=$one open_game onepc --scale 1 --no-record
onepc=$game_pid
press "$one" Return        # the menu's first line: two players
sleep 0.5
press "$one" Return space Up w Escape
sleep 1.5
local_delay=$(delay "$one" "$window" "${box1[@]}" Left Right)
kill -TERM "$onepc"
wait "$onepc" 2>/dev/null

for oneway in 0 10 50 150; do
    port=$((20000 + RANDOM % 12000))
    through=$port
    if [ "$oneway" != 0 ]; then
        through=$((port + 1))
        "$relay" --listen "$through" --to "$port" --delay "$oneway" --jitter $((oneway / 10)) --seconds 600 \
            2>/dev/null &
        relaypid=$!
        pids+=($relaypid)
    fi
    read -r trip d <<<"$(measured "$port" "$through")"
    DISPLAY=$one open_game "host$oneway" --host "$port" --scale 1 --no-record
    hostpid=$game_pid hostwindow=$window
    pids+=($hostpid)
    code=$(duel_code "$work/host$oneway.out") || fail "the host told no code"
    DISPLAY=$two open_game "guest$oneway" --join "127.0.0.1:$through/$code" --scale 1 --no-record
    guestpid=$game_pid guestwindow=$window
    pids+=($guestpid)
    # Five round trips of pings before the game; then each screen's keys
    # cross the line before the next screen's.
    settle=$(awk -v t="$oneway" 'BEGIN { printf "%.1f", 0.5 + 4 * t / 1000 }')
    sleep 2
    sleep "$settle"
    sleep "$settle"
    # Both take a class, go to Done in the shop and into the duel.
    press "$one" Return
    press "$two" space
    sleep "$settle"
    press "$one" Up
    press "$two" w
    sleep "$settle"
    press "$one" Escape
    sleep 1
    sleep "$settle"
    hostdelay=$(delay "$one" "$hostwindow" "${box1[@]}" Left Right)
    guestdelay=$(delay "$two" "$guestwindow" "${box2[@]}" a d)
    printf "%-12s %11s %6s %14s %16s %16s\n" "$((2 * oneway)) ms" "$trip" "$d" "$local_delay" "$hostdelay" "$guestdelay"
    kill -TERM "$hostpid" "$guestpid" 2>/dev/null
    wait "$hostpid" "$guestpid" 2>/dev/null
    [ "$oneway" != 0 ] && kill "$relaypid" 2>/dev/null
done
echo "(medians of $presses presses, and how many of them were seen)"
