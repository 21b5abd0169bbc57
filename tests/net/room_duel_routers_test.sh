#!/usr/bin/env bash
# A whole room duel through two home routers, for real (home_routers.sh's
# namespaces): the room server on the routed internet between, a headless
# side in each home, meeting by the room's code.
#   masquerade   both routers masquerade: the duel goes direct
#   symmetric    one masquerades with random ports: the duel is relayed
#   reconnect    both masquerade, both sides at the window's pace, and the
#                guest's line drops for 10 s in the middle of the duel: its
#                router drops everything, then lets it through again. The
#                guest finds the server silent, comes back from a new
#                socket with its seat's token and is introduced again; both
#                sides wait out the drop and play the duel to its end
# Both sides end with the same state, screen and agreed stream (and, where
# the line holds, tone log).
# usage: room_duel_routers_test.sh NET_SIDE SERVER CASE
set -euo pipefail
side=$1 server=$2 case=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/home_routers.sh"

fail() { homes_fail "$@"; }
how_b=masquerade want=direct
paced=() outputs=(keys json png tones)
case "$case" in
    masquerade) ;;
    symmetric) how_b="masquerade random" want=relayed ;;
    reconnect) paced=(--paced) outputs=(keys json png) ;;
    *) fail "no case $case" ;;
esac
homes_up "room duel through routers, $case" masquerade "$how_b"
scratch=$homes_scratch

homes_spawn mid timeout 150 "$server" --bind 198.51.100.1 --port 47475 --ws-port 47476 >"$scratch/server.log" 2>&1
sleep 0.5
code=K7Q-4MZ
homes_spawn ha timeout 120 "$side" --server 198.51.100.1:47475 --code "$code" --keys "$here/round_player1.keys" \
    --stream "$scratch/host.keys" --state "$scratch/host.json" --screen "$scratch/host.png" \
    --sound "$scratch/host.tones" "${paced[@]}" 2>"$scratch/host.err"
host=${homes_pids[-1]}
room=
for _ in $(seq 100); do
    room=$(sed -n 's/.*the room is \([A-Z0-9]*\).*/\1/p' "$scratch/host.err")
    [ -n "$room" ] && break
    sleep 0.1
done
[ -n "$room" ] || fail "the host made no room: $(cat "$scratch/host.err" "$scratch/server.log")"
homes_spawn hb timeout 120 "$side" --server 198.51.100.1:47475 --room "$room" --code "$code" \
    --keys "$here/round_player2.keys" --stream "$scratch/guest.keys" --state "$scratch/guest.json" \
    --screen "$scratch/guest.png" --sound "$scratch/guest.tones" "${paced[@]}" 2>"$scratch/guest.err"
guest=${homes_pids[-1]}
if [ "$case" = reconnect ]; then
    for _ in $(seq 100); do grep -q "round trip" "$scratch/guest.err" && break; sleep 0.1; done
    sleep 4
    homes_cut rb
    sleep 10
    homes_mend rb
fi
status=0
wait "$host" || status=1
wait "$guest" || status=1
for s in host guest; do echo "--- $s"; cat "$scratch/$s.err"; done
echo "--- server"
cat "$scratch/server.log"
[ $status -eq 0 ] || fail "a side did not play to the end"
if [ "$case" = reconnect ]; then
    grep -q "room $room: the guest is back from" "$scratch/server.log" || fail "the guest did not come back from a new address"
    want="the guest's line dropped for 10 s"
else
    for s in host guest; do
        grep -q "the path was $want" "$scratch/$s.err" || fail "the $s's path was not $want"
    done
fi
for f in "${outputs[@]}"; do
    cmp -s "$scratch/host.$f" "$scratch/guest.$f" || fail "the two sides' $f differ"
done
grep -q '"phase": "exit"' "$scratch/host.json" || fail "the run did not end with Ctrl-Q"
echo "room duel through routers, $case: $want, both sides the same run"
