#!/usr/bin/env bash
# Two headless machines of a network duel over IPv6's loopback: the host
# listens on both families, and a guest calling [::1]:PORT plays the same
# run as one calling 127.0.0.1 would: both sides end with the same state,
# screen, tone log and agreed stream, and a replay of the stream gives them
# too. A second host on the same port, whichever family holds it, is told
# the port is taken.
# usage: ipv6_duel_test.sh NET_SIDE REPLAY
set -euo pipefail
side=$1 replay=$2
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
python3 -c 'import socket; s = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM); s.bind(("::1", 0))' 2>/dev/null ||
    fail "this machine has no IPv6 loopback (::1) to test on"

port=$((20000 + RANDOM % 20000))
code=K7Q-4MZ

"$side" --host "$port" --code "$code" --keys "$here/round_player1.keys" --stream "$work/host.keys" \
    --state "$work/host.json" --screen "$work/host.png" --sound "$work/host.tones" 2>"$work/host.err" &
hostpid=$!
pids+=($hostpid)
sleep 0.3

# The port is the host's on IPv6 and IPv4 alike.
status=0
"$side" --host "$port" --keys "$here/round_player1.keys" --stream "$work/second.keys" 2>"$work/second.err" ||
    status=$?
[ $status = 3 ] || fail "a second host on the port ended with status $status, not 3"
grep -q "cannot listen on port $port" "$work/second.err" || fail "the second host did not say the port is taken"

"$side" --join "[::1]:$port" --code "$code" --keys "$here/round_player2.keys" --stream "$work/guest.keys" \
    --state "$work/guest.json" --screen "$work/guest.png" --sound "$work/guest.tones" 2>"$work/guest.err" ||
    fail "the guest calling [::1]:$port ended with status $?"
wait "$hostpid" || fail "the host ended with status $?"
for f in keys json png tones; do
    cmp -s "$work/host.$f" "$work/guest.$f" || fail "the two sides' $f differ"
done
"$replay" "$work/host.keys" --state "$work/replay.json" --screen "$work/replay.png" --sound "$work/replay.tones" \
    || fail "the agreed stream does not replay"
for f in json png tones; do
    cmp -s "$work/host.$f" "$work/replay.$f" || fail "the replay's $f differs from the played run's"
done
grep -q '"phase": "exit"' "$work/host.json" || fail "the run did not end with Ctrl-Q"
grep -h "round trip" "$work/guest.err" | head -1
