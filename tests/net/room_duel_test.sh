#!/usr/bin/env bash
# Two headless machines of a network duel that meet in a room of a room
# server on the loopback, in one of these cases:
#   direct     the two reach each other directly after the hole punch
#   relayed    the guest sends nothing directly: both find no direct path
#              within the punch's 2 seconds, and the server relays the duel
#   no-room    a guest asking for a room that is not there is told so, and
#              ends with 3
#   no-server  a host whose room server does not answer says so within its
#              5 seconds, and ends with 3
# Both sides end with the same state, screen, tone log and agreed stream,
# and a replay of the stream gives them too; each seat says goodbye to the
# server at its end.
# usage: room_duel_test.sh NET_SIDE SERVER REPLAY CASE
set -euo pipefail
side=$1 server=$2 replay=$3 case=$4
source "$(dirname "$0")/net_session.sh"
start_room_server

if [ "$case" = no-server ]; then
    # A port where nobody listens: the server's own, once it is gone.
    kill "$server_pid"
    wait "$server_pid" 2>/dev/null || true
    status=0
    start=$(date +%s)
    start_side host 1 --server "127.0.0.1:$rooms" --code "$code"
    wait "$side_pid" || status=$?
    [ $status = 3 ] || fail "the host without a server ended with status $status, not 3"
    grep -q "no answer from the room server 127.0.0.1:$rooms" "$work/host.err" || fail "the host did not say why"
    [ $(($(date +%s) - start)) -le 8 ] || fail "the host waited too long for the server"
    exit 0
fi
if [ "$case" = no-room ]; then
    status=0
    start_side guest 2 --server "127.0.0.1:$rooms" --room 23456H --code "$code"
    wait "$side_pid" || status=$?
    [ $status = 3 ] || fail "the guest of no room ended with status $status, not 3"
    grep -q "no such room" "$work/guest.err" || fail "the guest was not told there is no such room"
    exit 0
fi

relay=()
case $case in
direct) path=direct ;;
relayed) path=relayed relay=(--relay-only) ;;
*) fail "no such case: $case" ;;
esac

start_side host 1 --server "127.0.0.1:$rooms" --code "$code"
hostpid=$side_pid
room=$(room_told host) || fail "the host did not say its room"
start_side guest 2 --server "127.0.0.1:$rooms" --room "$room" --code "$code" "${relay[@]}"
wait "$side_pid" || fail "the guest ended with status $?"
wait "$hostpid" || fail "the host ended with status $?"
for s in host guest; do
    grep -q "the path was $path" "$work/$s.err" || fail "the $s's path was not $path"
done
same_run_replayed
grep -q "room $room joined" "$work/server.log" || fail "the server did not log the join"
# Both seats said goodbye at their end: the server lets them go at once,
# not when they have been silent for its 20 seconds.
for seat in host guest; do
    for _ in $(seq 20); do
        grep -q "room $room: the $seat left" "$work/server.log" && break
        sleep 0.1
    done
    grep -q "room $room: the $seat left" "$work/server.log" || fail "the server did not hear the $seat leave"
done
if grep -q "was not heard for too long" "$work/server.log"; then fail "a seat was held until it went silent"; fi
if grep -q "no request" "$work/server.log"; then fail "the server refused the duel's bytes"; fi
grep -h "round trip" "$work/guest.err" | head -1
