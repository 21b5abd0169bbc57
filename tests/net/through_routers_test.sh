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
# Needs root (CI runs as root), ip and nft; without them it fails with one
# line. Every namespace it made is gone when it ends, however it ends.
set -euo pipefail
server=$1
probe=$2
case=$3

fail() {
    echo "through routers, $case: $*" >&2
    exit 1
}
case "$case" in masquerade | symmetric | one-lan | dropped-line) ;; *) fail "no such case" ;; esac
[ "$(id -u)" -eq 0 ] || fail "needs root to make network namespaces (CI runs as root)"
command -v ip >/dev/null || fail "needs ip, from iproute2 (./build.sh installs it)"
command -v nft >/dev/null || fail "needs nft, from nftables (./build.sh installs it)"

# Names of this run's own, so runs side by side do not meet.
tag="sdnat$$"
spaces=(mid ra rb ha ha2 hb)
scratch=$(mktemp -d)
pids=()
cleanup() {
    local p s
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    for s in "${spaces[@]}"; do ip netns del "$tag-$s" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT
trap "exit 1" TERM INT HUP
# (Not for what runs in the background: its pid must be the program's own.)
in_ns() {
    local s=$1
    shift
    ip netns exec "$tag-$s" "$@"
}

# What a run killed outright (a timeout) left behind, once its shell is gone.
for left in $(ip netns list | awk '{print $1}' | grep -E '^sdnat[0-9]+-' || true); do
    owner=${left#sdnat}
    owner=${owner%%-*}
    kill -0 "$owner" 2>/dev/null || ip netns del "$left" 2>/dev/null || true
done
for s in "${spaces[@]}"; do
    ip netns add "$tag-$s" 2>/dev/null || fail "cannot make a network namespace (ip netns add $tag-$s)"
    ip -n "$tag-$s" link set lo up
done
# A veth pair: NAME in one namespace, PEER in the other.
wire() { ip -n "$tag-$1" link add "$2" type veth peer name "$4" netns "$tag-$3"; }

# The internet: the middle routes between the two homes' public sides.
wire mid to-ra ra wan
wire mid to-rb rb wan
ip -n "$tag-mid" addr add 198.51.100.1/24 dev to-ra
ip -n "$tag-mid" addr add 203.0.113.1/24 dev to-rb
in_ns mid sysctl -qw net.ipv4.ip_forward=1

# Home A: a router with a LAN (a bridge) of two machines.
ip -n "$tag-ra" addr add 198.51.100.2/24 dev wan
ip -n "$tag-ra" link add lan type bridge
ip -n "$tag-ra" addr add 10.0.1.1/24 dev lan
wire ra lan-ha ha eth0
wire ra lan-ha2 ha2 eth0
ip -n "$tag-ra" link set lan-ha master lan
ip -n "$tag-ra" link set lan-ha2 master lan
ip -n "$tag-ha" addr add 10.0.1.2/24 dev eth0
ip -n "$tag-ha2" addr add 10.0.1.3/24 dev eth0
# Home B: a router and one machine.
ip -n "$tag-rb" addr add 203.0.113.2/24 dev wan
wire rb lan hb eth0
ip -n "$tag-rb" addr add 10.0.2.1/24 dev lan
ip -n "$tag-hb" addr add 10.0.2.2/24 dev eth0

for s in "${spaces[@]}"; do
    for dev in $(ip -n "$tag-$s" -o link show | awk -F': ' '{print $2}' | cut -d@ -f1); do
        ip -n "$tag-$s" link set "$dev" up
    done
done
ip -n "$tag-ra" route add default via 198.51.100.1
ip -n "$tag-rb" route add default via 203.0.113.1
ip -n "$tag-ha" route add default via 10.0.1.1
ip -n "$tag-ha2" route add default via 10.0.1.1
ip -n "$tag-hb" route add default via 10.0.2.1

# The routers: forward, and masquerade what leaves by the public side; the
# second home's with random ports (a symmetric mapping) in that case.
router() {
    local r=$1 how=$2
    in_ns "$r" sysctl -qw net.ipv4.ip_forward=1
    in_ns "$r" nft -f - <<EOF || fail "nft cannot set up the router $r"
table ip home {
    chain out {
        type nat hook postrouting priority srcnat; policy accept;
        oifname "wan" $how
    }
}
EOF
}
router ra masquerade
if [ "$case" = symmetric ]; then router rb "masquerade random"; else router rb masquerade; fi

# Bound to one address: its answers leave from the address they were sent to.
ip netns exec "$tag-mid" timeout 150 "$server" --bind 198.51.100.1 --port 47475 --ws-port 47476 >"$scratch/server.log" 2>&1 &
pids+=($!)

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
ip netns exec "$tag-ha" timeout 90 "$probe" --server 198.51.100.1 --make --code-file "$scratch/code" --count $count \
    --every-ms $every "${extra[@]}" >"$scratch/host.out" 2>&1 &
host=$!
pids+=($host)
for _ in $(seq 100); do
    [ -s "$scratch/code" ] && break
    sleep 0.1
done
[ -s "$scratch/code" ] || {
    cat "$scratch/host.out" "$scratch/server.log" >&2
    fail "the host made no room"
}
ip netns exec "$tag-$guest_ns" timeout 90 "$probe" --server 198.51.100.1 --join "$(cat "$scratch/code")" --count $count \
    --every-ms $every "${extra[@]}" >"$scratch/guest.out" 2>&1 &
guest=$!
pids+=($guest)

if [ "$case" = dropped-line ]; then
    for _ in $(seq 100); do
        grep -q '^path' "$scratch/host.out" && grep -q '^path' "$scratch/guest.out" && break
        sleep 0.1
    done
    sleep 2
    echo "the guest's router drops everything for 10 s"
    in_ns rb nft add table inet cut
    in_ns rb nft add chain inet cut through '{ type filter hook forward priority 0; policy drop; }'
    sleep 10
    in_ns rb nft delete table inet cut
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
