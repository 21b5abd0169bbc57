# What the headless network tests share, sourced by each: a scratch folder
# that goes away with the test, and with it everything started into pids;
# one way to fail, showing what the programs said; a host's port; a room
# server of the test's own; the sides that play the round's two key
# scripts; and the checks that both sides played one run. The test sets
# side (the net side) and, where it uses them, server and replay.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*.err "$work"/*.log; do [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
    exit 1
}

port=$((20000 + RANDOM % 20000))
code=K7Q-4MZ

# A room server on the loopback, on free ports it takes itself and says:
# its UDP port in rooms, its pid in server_pid, its lines in
# $work/server.log.
start_room_server() {
    "$server" --bind 127.0.0.1 --port 0 --ws-port 0 >"$work/server.log" 2>&1 &
    server_pid=$!
    pids+=($server_pid)
    rooms=
    for _ in $(seq 50); do
        rooms=$(sed -n 's/.*rooms on UDP port \([0-9]*\).*/\1/p' "$work/server.log")
        [ -n "$rooms" ] && break
        sleep 0.1
    done
    [ -n "$rooms" ] || fail "the room server did not say its port"
}

# start_side NAME PLAYER ARGS...: in the background, a side playing player
# PLAYER's keys (round_playerPLAYER.keys), meeting the other machine as
# ARGS say; its agreed stream, state, last picture and tone log in
# $work/NAME.keys, NAME.json, NAME.png and NAME.tones, what it says in
# NAME.err; its pid in side_pid.
start_side() {
    local name=$1 player=$2; shift 2
    "$side" "$@" --keys "$here/round_player$player.keys" --stream "$work/$name.keys" --state "$work/$name.json" \
        --screen "$work/$name.png" --sound "$work/$name.tones" 2>"$work/$name.err" &
    side_pid=$!
    pids+=($side_pid)
}

# room_told NAME [WHOSE]: the room the side NAME says it made ("the room
# is", or with WHOSE "the watchers' room is"), once it has, within 5
# seconds; false if it never does.
room_told() {
    local told
    for _ in $(seq 50); do
        told=$(sed -n "s/^spaceduel-net-side: the ${2:-}room is \([A-Z0-9]*\)$/\1/p" "$work/$1.err")
        [ -n "$told" ] && { echo "$told"; return 0; }
        sleep 0.1
    done
    return 1
}

# A second host on $port, whichever family holds it, is told the port is
# taken and ends with 3.
second_host_refused() {
    local status=0
    "$side" --host "$port" --keys "$here/round_player1.keys" --stream "$work/second.keys" 2>"$work/second.err" ||
        status=$?
    [ $status = 3 ] || fail "a second host on the port ended with status $status, not 3"
    grep -q "cannot listen on port $port" "$work/second.err" || fail "the second host did not say the port is taken"
}

# The sides host and guest played one run to its Ctrl-Q: the same agreed
# stream, state, last picture and tone log; and a replay of the stream
# gives them too.
same_run_replayed() {
    for f in keys json png tones; do
        cmp -s "$work/host.$f" "$work/guest.$f" || fail "the two sides' $f differ"
    done
    "$replay" "$work/host.keys" --state "$work/replay.json" --screen "$work/replay.png" --sound "$work/replay.tones" \
        || fail "the agreed stream does not replay"
    for f in json png tones; do
        cmp -s "$work/host.$f" "$work/replay.$f" || fail "the replay's $f differs from the played run's"
    done
    grep -q '"phase": "exit"' "$work/host.json" || fail "the run did not end with Ctrl-Q"
}
