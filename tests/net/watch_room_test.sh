#!/usr/bin/env bash
# A room's watcher over the loopback: a room server, two headless machines
# of a network duel at the window's pace (the host sending the agreed stream
# to its room), and a headless watcher that joins late, in one of these
# cases:
#   late   the watcher catches up unseen and ends on the very picture both
#          players ended on, well before it could have by playing it all
#   cut    the host is killed in the duel: the watcher plays what came and
#          ends with one line once the server has given up the host's seat
#   room   the duel itself is played through the room it is watched in (the
#          host's stream goes along with the duel's bytes); the watcher
#          joins late and ends on the players' last picture a few seconds
#          after them
# usage: watch_room_test.sh SERVER NET_SIDE WATCH_SIDE CASE
set -euo pipefail
server=$1 side=$2 watch=$3 case=$4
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
    for f in "$work"/*.err; do [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
    exit 1
}

port=$((20000 + RANDOM % 20000))
rooms=$((port + 1))
"$server" --bind 127.0.0.1 --port "$rooms" --ws-port $((port + 2)) 2>"$work/server.err" &
pids+=($!)
for _ in $(seq 50); do grep -q "rooms on UDP port" "$work/server.err" && break; sleep 0.1; done

if [ "$case" = room ]; then
    "$side" --server "127.0.0.1:$rooms" --code K7Q-4MZ --keys "$here/round_player1.keys" \
        --stream "$work/host.keys" --screen "$work/host.png" --paced 2>"$work/host.err" &
    hostpid=$!
    pids+=($hostpid)
    for _ in $(seq 50); do grep -q "^spaceduel-net-side: the room is " "$work/host.err" && break; sleep 0.1; done
    room=$(sed -n "s/^spaceduel-net-side: the room is \([A-Z0-9]*\)$/\1/p" "$work/host.err")
    [ -n "$room" ] || fail "the host made no room"
    "$side" --server "127.0.0.1:$rooms" --room "$room" --code K7Q-4MZ \
        --keys "$here/round_player2.keys" --stream "$work/guest.keys" --screen "$work/guest.png" --paced \
        2>"$work/guest.err" &
    guestpid=$!
    pids+=($guestpid)
else
    "$side" --host "$port" --code K7Q-4MZ --keys "$here/round_player1.keys" --stream "$work/host.keys" \
        --screen "$work/host.png" --paced --publish "127.0.0.1:$rooms" 2>"$work/host.err" &
    hostpid=$!
    pids+=($hostpid)
    for _ in $(seq 50); do grep -q "^spaceduel-net-side: the watchers' room is " "$work/host.err" && break; sleep 0.1; done
    room=$(sed -n "s/^spaceduel-net-side: the watchers' room is \([A-Z0-9]*\)$/\1/p" "$work/host.err")
    [ -n "$room" ] || fail "the host made no room"
    "$side" --join "127.0.0.1:$port" --code K7Q-4MZ --keys "$here/round_player2.keys" --stream "$work/guest.keys" \
        --screen "$work/guest.png" --paced 2>"$work/guest.err" &
    guestpid=$!
    pids+=($guestpid)
fi

case $case in
room)
    sleep 9
    "$watch" --server 127.0.0.1 --port "$rooms" --room "$room" --screen "$work/watch.png" 2>"$work/watch.err" &
    watchpid=$!
    pids+=($watchpid)
    wait "$hostpid" || fail "the host ended with status $?"
    wait "$guestpid" || fail "the guest ended with status $?"
    ended=$(date +%s%3N)
    wait "$watchpid" || fail "the watcher ended with status $?"
    behind=$(($(date +%s%3N) - ended))
    cmp -s "$work/host.keys" "$work/guest.keys" || fail "the players' streams differ"
    cmp -s "$work/host.png" "$work/guest.png" || fail "the players' last pictures differ"
    cmp -s "$work/host.png" "$work/watch.png" || fail "the watcher's last picture is not the players'"
    polls=$(sed -n 's/^spaceduel-net-side: \([0-9]*\) polls,.*/\1/p' "$work/host.err")
    grep -q "^spaceduel-watch-side: $polls polls watched" "$work/watch.err" || fail "the watcher stopped elsewhere"
    # Caught up unseen, then a few seconds behind the players to their end.
    [ "$behind" -lt 7000 ] || fail "the watcher ended $behind ms after the players"
    grep -q "refused" "$work/server.err" && fail "the server refused something"
    echo "watched $polls polls, joined 9 s late, ended $behind ms after the players"
    ;;
late)
    # Round 1's duel is well on by now.
    sleep 9
    start=$(date +%s%3N)
    "$watch" --server 127.0.0.1 --port "$rooms" --room "$room" --screen "$work/watch.png" 2>"$work/watch.err" \
        || fail "the watcher ended with status $?"
    wait "$hostpid" || fail "the host ended with status $?"
    wait "$guestpid" || fail "the guest ended with status $?"
    cmp -s "$work/host.png" "$work/guest.png" || fail "the players' last pictures differ"
    cmp -s "$work/host.png" "$work/watch.png" || fail "the watcher's last picture is not the players'"
    # The watcher played the 9 s it missed unseen, in a moment, and the rest
    # a few seconds behind: it was not watching for the whole run.
    total=$(sed -n 's/.* polls watched in \([0-9]*\) ms.*/\1/p' "$work/watch.err")
    polls=$(sed -n 's/^spaceduel-net-side: \([0-9]*\) polls,.*/\1/p' "$work/host.err")
    grep -q "^spaceduel-watch-side: $polls polls watched" "$work/watch.err" || fail "the watcher stopped elsewhere"
    [ "$total" -lt 16000 ] || fail "the watcher took $total ms: it did not catch up"
    grep -q "refused" "$work/server.err" && fail "the server refused something of the watcher's"
    echo "watched $polls polls in $total ms, joined 9 s late"
    ;;
cut)
    sleep 4
    "$watch" --server 127.0.0.1 --port "$rooms" --room "$room" --screen "$work/watch.png" 2>"$work/watch.err" &
    watchpid=$!
    pids+=($watchpid)
    sleep 5
    kill -KILL "$hostpid"
    status=0
    wait "$watchpid" || status=$?
    [ $status = 0 ] || fail "the watcher ended with status $status"
    grep -q "^spaceduel: the host has left room $room$" "$work/watch.err" || fail "the watcher did not say the host left"
    [ -s "$work/watch.png" ] || fail "the watcher wrote no picture"
    ;;
*) fail "no case $case" ;;
esac
