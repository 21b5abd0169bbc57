#!/usr/bin/env bash
# A network duel between game windows on two virtual displays, through a
# relay of 50 ms each way (a 100 ms round trip), driven by real key
# presses, each machine playing ahead of the other's keys: player 1 buys a
# launcher, flies below player 2 and sinks it with missiles while player 2
# turns and fires its laser, so that each machine puts the duel right for
# the other's keys; both screens are equal on the settlement and on the
# next controls screen; in round 2 player 2's Ctrl-Q in the duel ends both
# (status 0), both recordings are the same file, and it replays to round 2.
# usage: window_rollback_test.sh SPACEDUEL REPLAY RELAY
set -uo pipefail
game=$1 replay=$2 relay=$3
source "$(dirname "$0")/../window/window_session.sh"
require_tools Xvfb xdotool import compare

start_two_displays
port=$((20000 + RANDOM % 20000))
joinport=$((port + 1))
"$relay" --listen "$joinport" --to "$port" --delay 50 --jitter 5 --seconds 200 2>"$work/relay.err" &
pids+=($!)

# While player 1 flies below, player 2 turns about on the spot and fires
# out of reach.
turn_about() {
    for _ in $(seq 6); do
        press_on "$two" a a a d d d
        sleep 0.2
    done
    sleep 0.4
}

host duel
sleep 1
guest duel
sleep 2
first_round 1.5 turn_about
# In round 2's duel player 2's Ctrl-Q ends the run on both machines.
into_second_duel
quit_on_two duel
echo "a duel played ahead on both machines through a 100 ms round trip: same screens, same recordings"
