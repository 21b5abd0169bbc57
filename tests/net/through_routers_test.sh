#!/usr/bin/env bash
# Two players behind home routers, for real: network namespaces made here.
# A routed namespace in the middle (the internet) holds the room server;
# each home is a router namespace doing nftables masquerade, with the
# players' namespaces on its LAN behind it. Each player is one
# spaceduel-punch-probe: it meets the other by the room's code, punches, and
# sends numbered datagrams over the path it chose.
#
#   through_routers_test.sh SERVER PROBE CASE
#     masquerade    both routers masquerade: direct, every datagram through
#     symmetric     one masquerades with random ports: relayed, all through
#     one-lan       both players behind one router: direct on the LAN
#     dropped-line  the guest's router drops everything for 10 s: the seat
#                   comes back from a new address with its token, the two
#                   punch again and the datagrams flow again
#
# The homes are home_routers.sh's: needs root (CI runs as root), ip and nft;
# without them it fails with one line.
set -euo pipefail
server=$1
probe=$2
case=$3
here=$(dirname "$0")
. "$here/home_routers.sh"

fail() { homes_fail "$@"; }
how_b=masquerade
case "$case" in
    masquerade | one-lan | dropped-line) ;;
    symmetric) how_b="masquerade random" ;;
    *)
        echo "through routers: no case $case" >&2
        exit 1
        ;;
esac
homes_up "through routers, $case" masquerade "$how_b"
scratch=$homes_scratch

# Bound to one address: its answers leave from the address they were sent to.
homes_spawn mid timeout 150 "$server" --bind 198.51.100.1 --port 47475 --ws-port 47476 >"$scratch/server.log" 2>&1

count=300
every=5
extra=()
guest_ns=hb
[ "$case" = one-lan ] && guest_ns=ha2
if [ "$case" = dropped-line ]; then
    count=2500
    every=10
    extra=(--tail 500)
fi
homes_spawn ha timeout 90 "$probe" --server 198.51.100.1 --make --code-file "$scratch/code" --count $count \
    --every-ms $every "${extra[@]}" >"$scratch/host.out" 2>&1
host=${homes_pids[-1]}
for _ in $(seq 100); do
    [ -s "$scratch/code" ] && break
    sleep 0.1
done
[ -s "$scratch/code" ] || {
    cat "$scratch/host.out" "$scratch/server.log" >&2
    fail "the host made no room"
}
homes_spawn "$guest_ns" timeout 90 "$probe" --server 198.51.100.1 --join "$(cat "$scratch/code")" \
    --count $count --every-ms $every "${extra[@]}" >"$scratch/guest.out" 2>&1
guest=${homes_pids[-1]}

if [ "$case" = dropped-line ]; then
    for _ in $(seq 100); do
        grep -q '^path' "$scratch/host.out" && grep -q '^path' "$scratch/guest.out" && break
        sleep 0.1
    done
    sleep 2
    echo "the guest's router drops everything for 10 s"
    homes_cut rb
    sleep 10
    homes_mend rb
fi

status=0
wait "$host" || status=1
wait "$guest" || status=1
echo "--- host (home A)"
cat "$scratch/host.out"
echo "--- guest ($([ "$case" = one-lan ] && echo "home A too" || echo "home B"))"
cat "$scratch/guest.out"
echo "--- server"
cat "$scratch/server.log"
[ $status -eq 0 ] || fail "not every datagram arrived"

want=direct
[ "$case" = symmetric ] && want=relayed
for side in host guest; do
    out="$scratch/$side.out"
    grep -q "^path $want in" "$out" || fail "the $side did not go $want"
    if [ "$case" = dropped-line ]; then
        grep -q "coming back from a new address" "$scratch/guest.out" || fail "the guest never noticed its line drop"
        grep -q "^path $want in .* (met again)" "$out" || fail "the $side did not punch again"
    else
        other=0
        [ $want = direct ] && grep -q "^$want: $count of $count datagrams arrived ($count direct, 0 relayed)" "$out" && other=1
        [ $want = relayed ] && grep -q "^$want: $count of $count datagrams arrived (0 direct, $count relayed)" "$out" && other=1
        [ $other -eq 1 ] || fail "the $side's datagrams did not all come the $want way"
    fi
done
if [ "$case" = one-lan ]; then
    grep -q "^path direct in [0-9]* ms to 10\.0\.1\.3:" "$scratch/host.out" || fail "the host did not meet the guest on the LAN"
fi
if [ "$case" = dropped-line ]; then
    grep -q "the guest is back from" "$scratch/server.log" || fail "the server never saw the guest come back"
fi
if [ "$case" = dropped-line ]; then
    echo "through routers, $case: back, $want again, the datagrams flow again"
else
    echo "through routers, $case: $want, every datagram through"
fi
