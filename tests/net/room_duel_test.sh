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
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*.err "$work"/server.log; do [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
    exit 1
}

# The server takes free ports of its own and says which.
"$server" --bind 127.0.0.1 --port 0 --ws-port 0 >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    port=$(sed -n 's/.*rooms on UDP port \([0-9]*\).*/\1/p' "$work/server.log")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || fail "the room server did not say its port"
code=K7Q-4MZ

if [ "$case" = no-server ]; then
    # A port where nobody listens: the server's own, once it is gone.
    kill "${pids[0]}"
    wait "${pids[0]}" 2>/dev/null || true
    status=0
    start=$(date +%s)
    "$side" --server "127.0.0.1:$port" --code "$code" --keys "$here/round_player1.keys" --stream "$work/host.keys" \
        2>"$work/host.err" || status=$?
    [ $status = 3 ] || fail "the host without a server ended with status $status, not 3"
    grep -q "no answer from the room server 127.0.0.1:$port" "$work/host.err" || fail "the host did not say why"
    [ $(($(date +%s) - start)) -le 8 ] || fail "the host waited too long for the server"
    exit 0
fi
if [ "$case" = no-room ]; then
    status=0
    "$side" --server "127.0.0.1:$port" --room 23456H --code "$code" --keys "$here/round_player2.keys" \
        --stream "$work/guest.keys" 2>"$work/guest.err" || status=$?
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

"$side" --server "127.0.0.1:$port" --code "$code" --keys "$here/round_player1.keys" --stream "$work/host.keys" \
    --state "$work/host.json" --screen "$work/host.png" --sound "$work/host.tones" 2>"$work/host.err" &
hostpid=$!
pids+=($hostpid)
for _ in $(seq 50); do
    room=$(sed -n 's/.*the room is \([A-Z0-9]*\).*/\1/p' "$work/host.err")
    [ -n "$room" ] && break
    sleep 0.1
done
[ -n "$room" ] || fail "the host did not say its room"
"$side" --server "127.0.0.1:$port" --room "$room" --code "$code" "${relay[@]}" --keys "$here/round_player2.keys" \
    --stream "$work/guest.keys" --state "$work/guest.json" --screen "$work/guest.png" --sound "$work/guest.tones" \
    2>"$work/guest.err" || fail "the guest ended with status $?"
wait "$hostpid" || fail "the host ended with status $?"
for s in host guest; do
    grep -q "the path was $path" "$work/$s.err" || fail "the $s's path was not $path"
done
for f in keys json png tones; do
    cmp -s "$work/host.$f" "$work/guest.$f" || fail "the two sides' $f differ"
done
"$replay" "$work/host.keys" --state "$work/replay.json" --screen "$work/replay.png" --sound "$work/replay.tones" \
    || fail "the agreed stream does not replay"
for f in json png tones; do
    cmp -s "$work/host.$f" "$work/replay.$f" || fail "the replay's $f differs from the played run's"
done
grep -q '"phase": "exit"' "$work/host.json" || fail "the run did not end with Ctrl-Q"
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
