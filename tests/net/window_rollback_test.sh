#!/usr/bin/env bash
# A network duel between game windows on two virtual displays, through a
# relay of 50 ms each way (a 100 ms round trip), driven by real key
# presses, each machine playing ahead of the other's keys: player 1 buys a
# launcher, flies below player 2 and sinks it with missiles while player 2
# turns and fires its laser, so that each machine puts the duel right for
# the other's keys; both screens are equal on the settlement; in round 2
# player 2's Ctrl-Q in the duel ends both (status 0), both recordings are
# the same file, and it replays to round 2.
# usage: window_rollback_test.sh SPACEDUEL REPLAY RELAY
set -uo pipefail
game=$1 replay=$2 relay=$3
source "$(dirname "$0")/../window/window_session.sh"
pids=()
trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done; cleanup' EXIT
require_tools Xvfb xdotool import compare
export SDL_AUDIODRIVER=dummy

displays=()
for n in 1 2; do
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display$n" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display$n" ] && break; sleep 0.1; done
    [ -s "$work/display$n" ] || fail "Xvfb did not start"
    displays+=(":$(head -n1 "$work/display$n")")
done
one=${displays[0]} two=${displays[1]}
port=$((20000 + RANDOM % 20000))
"$relay" --listen $((port + 1)) --to "$port" --delay 50 --jitter 5 --seconds 200 2>"$work/relay.err" &
pids+=($!)

press() {
    local display=$1; shift
    for k in "$@"; do
        DISPLAY=$display xdotool key "$k"
        sleep 0.15
    done
}
shot() { DISPLAY=$1 import -window root "$work/$2.png"; }
differ() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1; }
exits() {
    exited=timeout
    for _ in $(seq "$2"); do
        if ! kill -0 "$1" 2>/dev/null; then
            exited=0
            wait "$1" || exited=$?
            return
        fi
        sleep 0.1
    done
}
same() {
    shot "$one" "$1-one"
    shot "$two" "$1-two"
    [ "$(differ "$1-one" "$1-two")" = 0 ] || fail "the two screens differ on the $1 in $(differ "$1-one" "$1-two") pixels"
}

DISPLAY=$one "$game" --host "$port" --scale 1 --record "$work/one.keys" >"$work/one.out" 2>"$work/one.err" &
hostpid=$!
pids+=($hostpid)
code=$(duel_code "$work/one.out") || fail "the host told no code"
sleep 1
DISPLAY=$two "$game" --join "127.0.0.1:$((port + 1))/$code" --scale 1 --record "$work/two.keys" 2>"$work/two.err" &
guestpid=$!
pids+=($guestpid)
sleep 2

# Both take class 2; player 1 walks the shop to a right launcher and on to
# Done, player 2 wraps to Done.
press "$one" Right Return
press "$two" d space
sleep 0.5
press "$one" Down Down Down Down Down Down Down Down Down Down Down Down Down Left Down Down Down Down
press "$two" w
sleep 0.5
press "$two" Escape
# Player 1 turns to face left and flies at speed 2 for 200 ticks (6.7 s),
# to stand below player 2, while player 2 turns about on the spot and fires
# out of reach; player 1 brakes, turns back up and fires a missile a second
# until player 2's 150 hull is gone, and any key after the last hit ends
# the duel.
sleep 0.5
press "$one" Left Left Left Left Left Left
DISPLAY=$one xdotool key Up Up
for _ in $(seq 6); do
    press "$two" a a a d d d
    sleep 0.2
done
sleep 0.4
DISPLAY=$one xdotool key Down Down
press "$one" Right Right Right Right Right Right
for _ in $(seq 16); do
    DISPLAY=$one xdotool key Prior
    sleep 1
done
press "$two" x
sleep 1.5
same settlement
# Round 2: player 2 buys a ship again, both walk to Done; in the duel
# player 2's Ctrl-Q ends the run on both machines.
press "$one" Escape
sleep 0.5
press "$two" space w
press "$one" Up
sleep 1
press "$two" Escape
sleep 0.5
press "$one" Left
press "$two" a
sleep 0.5
press "$two" ctrl+q
exits $hostpid 50; [ "$exited" = 0 ] || fail "the host did not end with status 0 after Ctrl-Q"
exits $guestpid 50; [ "$exited" = 0 ] || fail "the guest did not end with status 0 after Ctrl-Q"
cmp -s "$work/one.keys" "$work/two.keys" || fail "the two recordings differ"
grep -q "Ctrl-Q" "$work/one.keys" || fail "the recording has no Ctrl-Q"
"$replay" "$work/one.keys" --state "$work/replay.json" || fail "the recording does not replay"
grep -q '"phase": "exit"' "$work/replay.json" || fail "the replay does not end with Ctrl-Q"
grep -q '"round": 2' "$work/replay.json" || fail "the replay did not reach round 2: $(cat "$work/replay.json")"
echo "a duel played ahead on both machines through a 100 ms round trip: same screens, same recordings"
