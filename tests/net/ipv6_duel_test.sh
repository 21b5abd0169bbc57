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
source "$(dirname "$0")/net_session.sh"
python3 -c 'import socket; s = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM); s.bind(("::1", 0))' 2>/dev/null ||
    fail "this machine has no IPv6 loopback (::1) to test on"

start_side host 1 --host "$port" --code "$code"
hostpid=$side_pid
sleep 0.3

# The port is the host's on IPv6 and IPv4 alike.
second_host_refused

start_side guest 2 --join "[::1]:$port" --code "$code"
wait "$side_pid" || fail "the guest calling [::1]:$port ended with status $?"
wait "$hostpid" || fail "the host ended with status $?"
same_run_replayed
grep -h "round trip" "$work/guest.err" | head -1
