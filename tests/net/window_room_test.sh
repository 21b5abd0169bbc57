#!/usr/bin/env bash
# A network duel between game windows on two virtual displays that meet in
# a room of the host's own room server (--server with no address): the host
# says the server's address and the invitation, the guest joins with the
# invitation alone, and the two play in one duel: the guest ended by
# SIGTERM says goodbye through the room, the host's window says the other
# player has left, and Esc ends it with status 4; both recordings are the
# same file.
# usage: window_room_test.sh SPACEDUEL
set -uo pipefail
game=$1
source "$(dirname "$0")/../window/window_session.sh"
require_tools Xvfb xdotool
export SDL_AUDIODRIVER=dummy

start_two_displays

DISPLAY=$one "$game" --server --scale 1 --record "$work/one.keys" >"$work/one.out" 2>"$work/one.err" &
hostpid=$!
pids+=($hostpid)
invitation=
for _ in $(seq 100); do
    invitation=$(sed -n 's/^spaceduel: the invitation is \(.*\)$/\1/p' "$work/one.out")
    [ -n "$invitation" ] && break
    sleep 0.1
done
[ -n "$invitation" ] || fail "the host did not give its invitation: $(cat "$work/one.out")"
grep -q "^spaceduel: the game's own room server is at .*:[0-9]*$" "$work/one.out" ||
    fail "the host did not say where its room server is"
[[ $invitation =~ ^[^/]+/[A-Z2-9]{6}/[A-Z2-9]{3}-[A-Z2-9]{3}$ ]] || fail "the invitation $invitation is not SERVER/ROOM/CODE"

DISPLAY=$two "$game" --join "$invitation" --scale 1 --record "$work/two.keys" >"$work/two.out" 2>"$work/two.err" &
guestpid=$!
pids+=($guestpid)
for _ in $(seq 100); do
    grep -q "rooms: room .* joined by" "$work/one.err" && break
    sleep 0.1
done
grep -q "rooms: room .* joined by" "$work/one.err" || fail "the guest did not take its seat"
# In the game on both machines: both recordings have begun.
for _ in $(seq 100); do
    [ -s "$work/one.keys" ] && [ -s "$work/two.keys" ] && break
    sleep 0.1
done
[ -s "$work/one.keys" ] && [ -s "$work/two.keys" ] || fail "the two machines did not start the game"
sleep 1
kill -TERM "$guestpid"
for _ in $(seq 50); do
    grep -q "the other player has left" "$work/one.err" && break
    sleep 0.1
done
grep -q "the other player has left" "$work/one.err" || fail "the host did not say the other player left"
DISPLAY=$one xdotool key Escape
exits $hostpid 30
[ "$exited" = 4 ] || fail "Esc did not end the host with status 4 ($exited)"
cmp -s "$work/one.keys" "$work/two.keys" || fail "the two machines' recordings differ"
echo "met by invitation in the host's own room server, and parted"
