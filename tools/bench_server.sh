#!/usr/bin/env bash
# Prints the room server's figures on this machine under simulated duels:
# for each number of rooms, both sides of every room sending ~30 small
# messages a second to each other through the server, the host recording
# the agreed stream: the server's CPU (one core, it runs on one), its
# memory per room (once met, and after the duels with their streams), and
# the one-way delay of a relayed message, p50 and p99.
# The same duels sent straight from side to side give the floor of the
# simulated players themselves: the relay adds the difference.
#   tools/bench_server.sh [ROOMS ...]   (default: 500 2000)
#   SECONDS_EACH (10), CPU (the core the server is pinned to, 1),
#   BIND (the server's --bind, 127.0.0.1; 0.0.0.0 or :: to measure the
#   answers from the address each datagram came to)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j 4 --target spaceduel-server spaceduel-bench-rooms >/dev/null
seconds=${SECONDS_EACH:-10}
cpu=${CPU:-1}
bind=${BIND:-127.0.0.1}
work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"

rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
ticks=$(getconf CLK_TCK)

rows=("$@")
[ ${#rows[@]} -gt 0 ] || rows=(500 2000)
printf "%6s %7s %9s %10s %12s %12s %12s %12s %7s\n" rooms "cpu %" "KiB/room" "after ${seconds}s" "relayed p50" \
    "relayed p99" "direct p50" "direct p99" "lost %"
for rooms in "${rows[@]}"; do
    port=$((20000 + RANDOM % 20000))
    taskset -c "$cpu" ./build/spaceduel-server --bind "$bind" --port "$port" --ws-port $((port + 1)) \
        --max-rooms $((rooms * 2)) 2>"$work/server.log" &
    server=$!
    sleep 0.3
    before=$(rss_kb "$server")
    ./build/spaceduel-bench-rooms --port "$port" --rooms "$rooms" --seconds "$seconds" >"$work/relayed" &
    bench=$!
    until grep -q '^ready' "$work/relayed" 2>/dev/null; do
        kill -0 "$bench" 2>/dev/null || { echo "the simulated players gave up:"; cat "$work/relayed"; exit 1; }
        sleep 0.1
    done
    met=$(rss_kb "$server")
    start=$(cpu_ticks "$server")
    wait "$bench"
    busy=$(( $(cpu_ticks "$server") - start ))
    played=$(rss_kb "$server")
    ./build/spaceduel-bench-rooms --port "$port" --rooms "$rooms" --seconds "$seconds" --direct >"$work/direct"
    kill "$server"
    wait "$server" 2>/dev/null || true
    server=
    read -r _ sent _ received _ p50 _ p99 _ <<<"$(grep '^sent' "$work/relayed")"
    read -r _ _ _ _ _ d50 _ d99 _ <<<"$(grep '^sent' "$work/direct")"
    printf "%6d %7.1f %9.1f %10.1f %9.3f ms %9.3f ms %9.3f ms %9.3f ms %7.2f\n" "$rooms" \
        "$(echo "100 * $busy / $ticks / $seconds" | bc -l)" "$(echo "($met - $before) / $rooms" | bc -l)" \
        "$(echo "($played - $before) / $rooms" | bc -l)" \
        "$p50" "$p99" "$d50" "$d99" "$(echo "100 * ($sent - $received) / $sent" | bc -l)"
done
