#!/usr/bin/env bash
# Two game windows on two virtual displays, a network duel over the
# loopback, driven by real key presses through the hangar into the duel and
# out with Ctrl-Q: both screens are equal at a quiet moment, both end with
# status 0, and both recordings hold the same keys.
# usage: window_duel_test.sh SPACEDUEL REPLAY
set -euo pipefail
game=$1 replay=$2
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    cat "$work"/*.err >&2 || true
    exit 1
}
for tool in Xvfb xdotool import compare; do command -v $tool >/dev/null || fail "$tool is missing"; done

port=$((20000 + RANDOM % 20000))
d1=$((100 + RANDOM % 400))
d2=$((d1 + 1))
for d in $d1 $d2; do
    Xvfb ":$d" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
done
sleep 1
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
DISPLAY=:$d1 "$game" --host "$port" --scale 1 --record "$work/one.keys" 2>"$work/one.err" &
one=$!
pids+=($one)
sleep 1
DISPLAY=:$d2 "$game" --join "127.0.0.1:$port" --scale 1 --record "$work/two.keys" 2>"$work/two.err" &
two=$!
pids+=($two)
sleep 2
press() {
    local display=$1; shift
    for k in "$@"; do
        DISPLAY=:$display xdotool key "$k"
        sleep 0.15
    done
}
# Both choose a class; both walk to Done in the shop (w and Up); Esc from
# player 2's machine starts the duel; a turn on each side.
press $d1 Right Return
press $d2 d space
sleep 0.5
press $d2 w
press $d1 Up
sleep 0.5
press $d2 Escape
sleep 0.5
press $d1 Left
press $d2 a
sleep 1
DISPLAY=:$d1 import -window root "$work/one.png"
DISPLAY=:$d2 import -window root "$work/two.png"
differ=$(compare -metric AE "$work/one.png" "$work/two.png" null: 2>&1 || true)
[ "$differ" = 0 ] || fail "the two screens differ in $differ pixels"
press $d2 ctrl+q
status=0
wait $one || status=$?
[ $status = 0 ] || fail "the host ended with status $status"
wait $two || status=$?
[ $status = 0 ] || fail "the guest ended with status $status"
diff <(grep -v '^# spaceduel' "$work/one.keys") <(grep -v '^# spaceduel' "$work/two.keys") >/dev/null \
    || fail "the recordings hold different keys"
grep -q "Ctrl-Q" "$work/one.keys" || fail "the recording has no Ctrl-Q"
"$replay" "$work/one.keys" --state "$work/replay.json" || fail "the recording does not replay"
grep -q '"phase": "exit"' "$work/replay.json" || fail "the replay does not end with Ctrl-Q"
echo "both screens equal; recordings agree"
