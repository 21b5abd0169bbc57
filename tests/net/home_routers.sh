# Two homes behind routers, in network namespaces, for a test to source.
#
#   the internet   mid    198.51.100.1 (towards home A), 203.0.113.1 (B);
#                         it routes between the two, and holds the server
#   home A         ra     router: public 198.51.100.2, LAN 10.0.1.1/24
#                  ha     a machine on it, 10.0.1.2
#                  ha2    another, 10.0.1.3
#   home B         rb     router: public 203.0.113.2, LAN 10.0.2.1/24
#                  hb     a machine on it, 10.0.2.2
#
# Each router masquerades what leaves by its public side, as it is told
# (nftables: "masquerade", or "masquerade random" for a symmetric mapping).
#
#   homes_up NAME "HOW A" "HOW B"   makes them; NAME heads every failure line
#   homes_in SPACE COMMAND...       runs a command there
#   homes_spawn SPACE COMMAND...    runs one there in the background; ended
#                                   with the homes
#   homes_cut SPACE / homes_mend SPACE   a router drops everything, or no more
#   $homes_scratch                  a folder of the run's, gone with the homes
#
# Needs root (CI runs as root), ip and nft; without them homes_up fails with
# one line. The namespaces, what runs in them and the scratch folder are gone
# when the test's shell ends, however it ends.

homes_fail() {
    echo "$homes_name: $*" >&2
    exit 1
}

homes_up() {
    homes_name=$1
    local how_a=$2 how_b=$3
    [ "$(id -u)" -eq 0 ] || homes_fail "needs root to make network namespaces (CI runs as root)"
    command -v ip >/dev/null || homes_fail "needs ip, from iproute2 (./build.sh installs it)"
    command -v nft >/dev/null || homes_fail "needs nft, from nftables (./build.sh installs it)"
    # Names of this run's own, so runs side by side do not meet.
    homes_tag="sdnat$$"
    homes_spaces=(mid ra rb ha ha2 hb)
    homes_pids=()
    homes_scratch=$(mktemp -d)
    trap homes_down EXIT
    trap "exit 1" TERM INT HUP

    # What a run killed outright (a timeout) left behind, once its shell is gone.
    local left owner s
    for left in $(ip netns list | awk '{print $1}' | grep -E '^sdnat[0-9]+-' || true); do
        owner=${left#sdnat}
        owner=${owner%%-*}
        kill -0 "$owner" 2>/dev/null || ip netns del "$left" 2>/dev/null || true
    done
    for s in "${homes_spaces[@]}"; do
        ip netns add "$homes_tag-$s" 2>/dev/null || homes_fail "cannot make a network namespace (ip netns add $homes_tag-$s)"
    done

    # The internet: the middle routes between the two homes' public sides.
    homes_wire mid to-ra ra wan
    homes_wire mid to-rb rb wan
    homes_ip mid addr add 198.51.100.1/24 dev to-ra
    homes_ip mid addr add 203.0.113.1/24 dev to-rb
    homes_in mid sysctl -qw net.ipv4.ip_forward=1
    # Home A: a router with a LAN (a bridge) of two machines.
    homes_ip ra addr add 198.51.100.2/24 dev wan
    homes_ip ra link add lan type bridge
    homes_ip ra addr add 10.0.1.1/24 dev lan
    homes_wire ra lan-ha ha eth0
    homes_wire ra lan-ha2 ha2 eth0
    homes_ip ra link set lan-ha master lan
    homes_ip ra link set lan-ha2 master lan
    homes_ip ha addr add 10.0.1.2/24 dev eth0
    homes_ip ha2 addr add 10.0.1.3/24 dev eth0
    # Home B: a router and one machine.
    homes_ip rb addr add 203.0.113.2/24 dev wan
    homes_wire rb lan hb eth0
    homes_ip rb addr add 10.0.2.1/24 dev lan
    homes_ip hb addr add 10.0.2.2/24 dev eth0

    local dev
    for s in "${homes_spaces[@]}"; do
        for dev in $(homes_ip "$s" -o link show | awk -F': ' '{print $2}' | cut -d@ -f1); do
            homes_ip "$s" link set "$dev" up
        done
    done
    homes_ip ra route add default via 198.51.100.1
    homes_ip rb route add default via 203.0.113.1
    homes_ip ha route add default via 10.0.1.1
    homes_ip ha2 route add default via 10.0.1.1
    homes_ip hb route add default via 10.0.2.1
    homes_router ra "$how_a"
    homes_router rb "$how_b"
}

homes_down() {
    local p s
    for p in "${homes_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${homes_pids[@]}"; do wait "$p" 2>/dev/null || true; done
    for s in "${homes_spaces[@]}"; do ip netns del "$homes_tag-$s" 2>/dev/null || true; done
    rm -rf "$homes_scratch"
}

homes_ip() {
    local s=$1
    shift
    ip -n "$homes_tag-$s" "$@"
}

homes_in() {
    local s=$1
    shift
    ip netns exec "$homes_tag-$s" "$@"
}

homes_spawn() {
    local s=$1
    shift
    # ip netns exec becomes the program: the pid is the program's own.
    ip netns exec "$homes_tag-$s" "$@" &
    homes_pids+=($!)
}

# A veth pair: NAME in one namespace, PEER in the other.
homes_wire() { ip -n "$homes_tag-$1" link add "$2" type veth peer name "$4" netns "$homes_tag-$3"; }

homes_router() {
    local r=$1 how=$2
    homes_in "$r" sysctl -qw net.ipv4.ip_forward=1
    homes_in "$r" nft -f - <<EOF || homes_fail "nft cannot set up the router $r"
table ip home {
    chain out {
        type nat hook postrouting priority srcnat; policy accept;
        oifname "wan" $how
    }
}
EOF
}

homes_cut() {
    homes_in "$1" nft add table inet cut
    homes_in "$1" nft add chain inet cut through '{ type filter hook forward priority 0; policy drop; }'
}

homes_mend() { homes_in "$1" nft delete table inet cut; }
