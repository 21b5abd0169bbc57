#!/usr/bin/env bash
# A room duel through two home routers (home_routers.sh's namespaces) whose
# guest's line drops for 10 s in the middle of it: its router drops
# everything, then lets it through again. The guest finds the server silent,
# comes back from a new socket with its seat's token and is introduced
# again; both sides wait out the drop and play the duel to its end, the same
# run on both.
# usage: room_reconnect_routers_test.sh NET_SIDE SERVER
set -euo pipefail
side=$1 server=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/home_routers.sh"

fail() { homes_fail "$@"; }
homes_up "room duel reconnecting through routers" masquerade masquerade
scratch=$homes_scratch

homes_spawn mid timeout 150 "$server" --bind 198.51.100.1 --port 47475 --ws-port 47476 >"$scratch/server.log" 2>&1
sleep 0.5
code=K7Q-4MZ
homes_spawn ha timeout 120 "$side" --server 198.51.100.1:47475 --code "$code" --keys "$here/round_player1.keys" \
    --stream "$scratch/host.keys" --state "$scratch/host.json" --screen "$scratch/host.png" --paced \
    2>"$scratch/host.err"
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
    --screen "$scratch/guest.png" --paced 2>"$scratch/guest.err"
guest=${homes_pids[-1]}
for _ in $(seq 100); do grep -q "round trip" "$scratch/guest.err" && break; sleep 0.1; done
sleep 4
homes_cut rb
sleep 10
homes_mend rb
status=0
wait "$host" || status=1
wait "$guest" || status=1
for s in host guest; do echo "--- $s"; cat "$scratch/$s.err"; done
echo "--- server"
cat "$scratch/server.log"
[ $status -eq 0 ] || fail "a side did not play to the end"
grep -q "room $room: the guest is back from" "$scratch/server.log" || fail "the guest did not come back from a new address"
for f in keys json png; do
    cmp -s "$scratch/host.$f" "$scratch/guest.$f" || fail "the two sides' $f differ"
done
grep -q '"phase": "exit"' "$scratch/host.json" || fail "the run did not end with Ctrl-Q"
echo "room duel through routers, the guest's line dropped for 10 s: both sides the same run"
