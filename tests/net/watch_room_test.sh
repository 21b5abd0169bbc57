#!/usr/bin/env bash
# A room's watcher over the loopback: a room server, two headless machines
# of a network duel at the window's pace (the host sending the agreed stream
# to its room), and a headless watcher that joins late, in one of these
# cases:
#   late   the watcher catches up unseen and ends on the very picture both
#          players ended on, a few seconds after them: well before it
#          could have by playing it all
#   cut    the host is killed in the duel: the watcher plays what came and
#          ends with one line once the server has given up the host's seat
#   room   the duel itself is played through the room it is watched in (the
#          host's stream goes along with the duel's bytes); the watcher
#          joins late and ends on the players' last picture a few seconds
#          after them
# usage: watch_room_test.sh SERVER NET_SIDE WATCH_SIDE CASE
set -euo pipefail
server=$1 side=$2 watch=$3 case=$4
source "$(dirname "$0")/net_session.sh"
start_room_server

if [ "$case" = room ]; then
    start_side host 1 --server "127.0.0.1:$rooms" --code "$code" --paced
    hostpid=$side_pid
    room=$(room_told host) || fail "the host made no room"
    start_side guest 2 --server "127.0.0.1:$rooms" --room "$room" --code "$code" --paced
    guestpid=$side_pid
else
    start_side host 1 --host "$port" --code "$code" --paced --publish "127.0.0.1:$rooms"
    hostpid=$side_pid
    room=$(room_told host "watchers' ") || fail "the host made no room"
    start_side guest 2 --join "127.0.0.1:$port" --code "$code" --paced
    guestpid=$side_pid
fi

# start_watcher: the watcher of the room, in the background; its pid in
# watchpid.
start_watcher() {
    "$watch" --server 127.0.0.1 --port "$rooms" --room "$room" --screen "$work/watch.png" 2>"$work/watch.err" &
    watchpid=$!
    pids+=($watchpid)
}

case $case in
late | room)
    # Round 1's duel is well on by now.
    sleep 9
    start_watcher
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
    # The watcher played the 9 s it missed unseen, in a moment, and the
    # rest a few seconds behind the players (3 s, and its last picture
    # held 1.5 s): playing it all from its join at their pace, it would
    # have ended some 10 s after them, however loaded the machine.
    [ "$behind" -lt 7000 ] || fail "the watcher ended $behind ms after the players: it did not catch up"
    if grep -q "refused" "$work/server.log"; then fail "the server refused something"; fi
    echo "watched $polls polls ($(sed -n 's/.* polls watched in \([0-9]* ms\).*/\1/p' "$work/watch.err")), joined 9 s late, ended $behind ms after the players"
    ;;
cut)
    sleep 4
    start_watcher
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
