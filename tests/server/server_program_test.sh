#!/usr/bin/env bash
# The installed program around the rooms: it says where it listens, stops
# cleanly on SIGTERM, and a bad start is one clear line and a failing exit.
#   server_program_test.sh SPACEDUEL_SERVER
set -uo pipefail
server=$1
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

"$server" --bind 127.0.0.1 --port 0 --ws-port 0 2>"$work/log" &
pid=$!
for _ in $(seq 100); do
    grep -q "rooms on UDP port" "$work/log" && break
    sleep 0.05
done
line=$(head -1 "$work/log")
udp=$(sed -n 's/.*rooms on UDP port \([0-9]*\) and WebSocket port \([0-9]*\).*/\1/p' <<<"$line")
ws=$(sed -n 's/.*rooms on UDP port \([0-9]*\) and WebSocket port \([0-9]*\).*/\2/p' <<<"$line")
[ -n "$udp" ] && [ "$udp" -gt 0 ] && [ -n "$ws" ] && [ "$ws" -gt 0 ] || fail "no ports said: '$line'"

# Taken ports are refused in one line.
if [ -n "$udp" ]; then
    "$server" --bind 127.0.0.1 --port "$udp" --ws-port 0 2>"$work/taken"
    rc=$?
    [ "$rc" -eq 1 ] || fail "a taken port exits $rc, not 1"
    [ "$(wc -l <"$work/taken")" -eq 1 ] && grep -q "cannot listen" "$work/taken" ||
        fail "a taken port is not told in one line: $(cat "$work/taken")"
fi

kill -TERM "$pid"
wait "$pid"
rc=$?
pid=
[ "$rc" -eq 0 ] || fail "SIGTERM ends it with $rc, not 0"
grep -q "stopped with 0 rooms open" "$work/log" || fail "no line on stopping: $(cat "$work/log")"

# Bad starts: the exit status, and a line that says what is wrong.
while IFS='|' read -r expected pattern args; do
    # shellcheck disable=SC2086
    "$server" $args >"$work/out" 2>"$work/err"
    rc=$?
    [ "$rc" -eq "$expected" ] || fail "'$args' exits $rc, not $expected"
    grep -q -- "$pattern" "$work/err" || fail "'$args' does not say '$pattern': $(cat "$work/err")"
done <<'CASES'
2|--directory must be redis://HOST:PORT|--directory http://somewhere:6379
2|needs --name|--directory redis://127.0.0.1:6379
2|--name|--directory redis://127.0.0.1:6379 --name xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
2|not expected|--port 1 stray
2|--port|--port 70000
1|does not answer|--port 0 --ws-port 0 --directory redis://127.0.0.1:1 --name a
1|cannot listen|--bind not-an-address
CASES

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "every check passed"
