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
# Two games and two displays of its own to end with the scratch folder.
pids=()
trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done; cleanup' EXIT
require_tools Xvfb xdotool import compare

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

press() {
    local display=$1; shift
    for k in "$@"; do
        DISPLAY=$display xdotool key "$k"
        sleep 0.15
    done
}
shot() { DISPLAY=$1 import -window root "$work/$2.png"; }
# paused DISPLAY NAME: whether the window there shows the pause's two bars
# (white, 16 x 56, either side of the picture's middle, at scale 1).
paused() {
    local id
    id=$(DISPLAY=$1 xdotool search --name '^spaceduel$' | head -n1)
    DISPLAY=$1 import -window "$id" "$work/$2.png"
    [ "$(convert "$work/$2.png" -crop 16x56+296+212 -format '%[fx:minima]' info:)" = 1 ] &&
        [ "$(convert "$work/$2.png" -crop 16x56+328+212 -format '%[fx:minima]' info:)" = 1 ]
}
differ() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1; }
# exits PID TENTHS: the process's exit status in $exited, or "timeout".
# Waited for here, not in a command's subshell: a subshell's wait for a
# process that ends while it looks reports -1.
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
# host NAME: a host on display one; its code, once it is told, in $code.
host() {
    DISPLAY=$one open_game "$1-one" --host "$port" --scale 1 --record "$work/$1-one.keys"
    hostpid=$game_pid
    pids+=($hostpid)
    code=$(duel_code "$work/$1-one.out") || fail "the host told no code"
}
# guest NAME [CODE]: a guest on display two, with the host's code unless told.
guest() {
    DISPLAY=$two open_game "$1-two" --join "127.0.0.1:$port/${2:-$code}" --scale 1 --record "$work/$1-two.keys"
    guestpid=$game_pid
    pids+=($guestpid)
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
press "$two" Escape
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
press "$two" Escape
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
press "$two" Escape
exits $guestpid 30; [ "$exited" = 0 ] || fail "Esc did not end the calling guest with status 0"
hostpid=$firsthost
press "$one" Escape
exits $hostpid 30; [ "$exited" = 0 ] || fail "Esc did not end the waiting host with status 0"

# same NAME: both windows show the same picture now.
same() {
    shot "$one" "$1-one"
    shot "$two" "$1-two"
    [ "$(differ "$1-one" "$1-two")" = 0 ] || fail "the two screens differ on the $1 in $(differ "$1-one" "$1-two") pixels"
}

# A round: both take class 2; player 1 walks the shop to a right launcher
# and on to Done, player 2 wraps to Done.
host duel
sleep 1
guest duel
sleep 2
press "$one" Right Return
press "$two" d space
sleep 0.5
press "$one" Down Down Down Down Down Down Down Down Down Down Down Down Down Left Down Down Down Down
press "$two" w
sleep 0.5
press "$two" Escape
# Player 1 turns to face left and flies at speed 2 for 200 ticks (6.7 s),
# to stand below player 2; it brakes, turns back up and fires a missile a
# second until player 2's 150 hull is gone (five hits), and any key after
# the last hit ends the duel.
sleep 0.5
press "$one" Left Left Left Left Left Left
DISPLAY=$one xdotool key Up Up
sleep 6.6
DISPLAY=$one xdotool key Down Down
press "$one" Right Right Right Right Right Right
for _ in $(seq 16); do
    DISPLAY=$one xdotool key Prior
    sleep 1
done
press "$two" x
sleep 1
same settlement
# Round 2: player 2 buys a ship again, both walk to Done.
press "$one" Escape
sleep 0.5
press "$two" space w
press "$one" Up
sleep 1
same controls
press "$two" Escape
sleep 0.5
press "$one" Left
press "$two" a
sleep 0.5
paused "$two" before-two && fail "player 2's machine shows a pause before any"
press "$one" F9
sleep 1
paused "$one" paused-one || fail "F9 did not pause player 1's machine"
paused "$two" paused-two || fail "a pause on player 1's machine did not pause player 2's"
press "$two" b
sleep 1
paused "$one" going-one && fail "a key on player 2's machine did not end player 1's pause"
paused "$two" going-two && fail "the key did not end player 2's pause"
press "$two" ctrl+q
exits $hostpid 50; [ "$exited" = 0 ] || fail "the host did not end with status 0 after Ctrl-Q"
exits $guestpid 50; [ "$exited" = 0 ] || fail "the guest did not end with status 0 after Ctrl-Q"
cmp -s "$work/duel-one.keys" "$work/duel-two.keys" || fail "the two recordings differ"
grep -q "Ctrl-Q" "$work/duel-one.keys" || fail "the recording has no Ctrl-Q"
"$replay" "$work/duel-one.keys" --state "$work/replay.json" || fail "the recording does not replay"
grep -q '"phase": "exit"' "$work/replay.json" || fail "the replay does not end with Ctrl-Q"
grep -q '"round": 2' "$work/replay.json" || fail "the replay did not reach round 2: $(cat "$work/replay.json")"

# The guest gone.
host gone
sleep 1
guest gone
sleep 2
press "$one" Right Return
sleep 0.5
shot "$one" before
kill -TERM "$guestpid"
sleep 2
shot "$one" after
[ "$(differ before after)" != 0 ] || fail "the host's window does not say the other player has left"
grep -q "the other player has left" "$work/gone-one.err" || fail "the host did not say the other player left"
press "$one" Escape
exits $hostpid 30; [ "$exited" = 4 ] || fail "Esc did not end the host with status 4"
grep -q "^0 Right" "$work/gone-one.keys" || fail "the host's recording lost its keys"
echo "waiting, duel, pause and a gone guest all as they should be"
