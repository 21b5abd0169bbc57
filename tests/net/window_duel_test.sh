#!/usr/bin/env bash
# Network duels between game windows on two virtual displays over the
# loopback, driven by real key presses:
#   - a host alone says it waits, with the duel's code, and Esc cancels it
#     (status 0); a second host on the same port says in its window that the
#     port is taken, and Esc ends it with status 3; a guest with the wrong
#     code says so in its window, and Esc ends it with status 3; a guest
#     that nobody answers says so after 3 seconds, keeps calling, and Esc
#     cancels it (status 0);
#   - a whole round and the start of the next: player 1 buys a launcher,
#     flies below player 2 and sinks it with missiles; both screens equal on
#     the settlement and on the next controls screen, which wait for Esc; in
#     the second duel a pause on one machine pauses both and a key on the
#     other ends it on both; Ctrl-Q on player 2's machine ends both (status
#     0), and both recordings are the same file, which replays to round 2;
#   - the guest ended by SIGTERM: its goodbye reaches the host, whose
#     window says the other player has left, and Esc ends it with status 4,
#     the recording kept.
# usage: window_duel_test.sh SPACEDUEL REPLAY
set -uo pipefail
game=$1 replay=$2
source "$(dirname "$0")/../window/window_session.sh"
require_tools Xvfb xdotool import compare

start_two_displays
port=$((20000 + RANDOM % 20000))

# paused DISPLAY NAME: whether the window there shows the pause's two bars
# (white, 16 x 56, either side of the picture's middle, at scale 1).
paused() {
    local id
    id=$(DISPLAY=$1 xdotool search --name '^spaceduel$' | head -n1)
    DISPLAY=$1 import -window "$id" "$work/$2.png"
    [ "$(convert "$work/$2.png" -crop 16x56+296+212 -format '%[fx:minima]' info:)" = 1 ] &&
        [ "$(convert "$work/$2.png" -crop 16x56+328+212 -format '%[fx:minima]' info:)" = 1 ]
}

# Waiting, cancelled.
shot "$one" blank
host cancel
for _ in $(seq 50); do
    sleep 0.2
    shot "$one" waiting
    [ "$(differ blank waiting)" != 0 ] && break
done
[ "$(differ blank waiting)" != 0 ] || fail "the waiting host's window says nothing"
firsthost=$hostpid
DISPLAY=$two open_game taken --host "$port" --scale 1 --no-record
takenpid=$game_pid
pids+=($takenpid)
sleep 1.5
shot "$two" taken
[ "$(differ blank taken)" != 0 ] || fail "the second host's window does not say the port is taken"
grep -q "cannot listen on port $port" "$work/taken.err" || fail "the second host did not say the port is taken"
press_on "$two" Escape
exits $takenpid 30; [ "$exited" = 3 ] || fail "Esc did not end the second host with status 3"
wrong=ABC-DEF
[ "$code" = "$wrong" ] && wrong=ABC-DEG
guest wrong "$wrong"
for _ in $(seq 50); do
    grep -q "the code is wrong" "$work/wrong-two.err" && break
    sleep 0.2
done
grep -q "the code is wrong" "$work/wrong-two.err" || fail "the guest with the wrong code did not say so"
shot "$two" wrong
[ "$(differ blank wrong)" != 0 ] || fail "the wrong code's window says nothing"
press_on "$two" Escape
exits $guestpid 30; [ "$exited" = 3 ] || fail "Esc did not end the guest with the wrong code with status 3"
grep -q "refused a caller that gave the wrong code" "$work/cancel-one.err" || fail "the host did not say the code was wrong"
DISPLAY=$two open_game unanswered --join "127.0.0.1:$((port + 3))/$code" --scale 1 --no-record
guestpid=$game_pid
pids+=($guestpid)
sleep 1.5
shot "$two" calling
sleep 2.5
shot "$two" unanswered
[ "$(differ calling unanswered)" != 0 ] || fail "the guest's window does not say nobody answers"
grep -q "no answer from 127.0.0.1:$((port + 3)) yet" "$work/unanswered.err" || fail "the guest did not say nobody answers"
kill -0 "$guestpid" 2>/dev/null || fail "the guest gave up calling"
press_on "$two" Escape
exits $guestpid 30; [ "$exited" = 0 ] || fail "Esc did not end the calling guest with status 0"
hostpid=$firsthost
press_on "$one" Escape
exits $hostpid 30; [ "$exited" = 0 ] || fail "Esc did not end the waiting host with status 0"

# A round, and the start of the next.
host duel
sleep 1
guest duel
sleep 2
first_round 1 sleep 6.6
into_second_duel
paused "$two" before-two && fail "player 2's machine shows a pause before any"
press_on "$one" F9
sleep 1
paused "$one" paused-one || fail "F9 did not pause player 1's machine"
paused "$two" paused-two || fail "a pause on player 1's machine did not pause player 2's"
press_on "$two" b
sleep 1
paused "$one" going-one && fail "a key on player 2's machine did not end player 1's pause"
paused "$two" going-two && fail "the key did not end player 2's pause"
quit_on_two duel

# The guest gone.
host gone
sleep 1
guest gone
sleep 2
press_on "$one" Right Return
sleep 0.5
shot "$one" before
kill -TERM "$guestpid"
sleep 2
shot "$one" after
[ "$(differ before after)" != 0 ] || fail "the host's window does not say the other player has left"
grep -q "the other player has left" "$work/gone-one.err" || fail "the host did not say the other player left"
press_on "$one" Escape
exits $hostpid 30; [ "$exited" = 4 ] || fail "Esc did not end the host with status 4"
grep -q "^0 Right" "$work/gone-one.keys" || fail "the host's recording lost its keys"
echo "waiting, duel, pause and a gone guest all as they should be"
