#!/usr/bin/env bash
# The computer's cost in the window, on this machine: the game's CPU over
# thirty seconds of an idle duel (two people pressing nothing), of duels in
# which two people fly about, and fly and fire, and of the computer playing
# both seats at the normal level and at LEVEL (its duels, and the
# settlements and hangars between them). Runs in a virtual X display;
# prints figures and asserts nothing.
#   tools/bench_computer.sh [LEVEL]      (build/ must be built; LEVEL hard)
set -euo pipefail
cd "$(dirname "$0")/.."
level=${1:-hard}
game=build/spaceduel
work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state"
mkdir -p "$HOME"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "bench: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Starts the game with the arguments given; sets game_pid and window.
start() {
    SDL_AUDIODRIVER=dummy "$game" --no-record "$@" </dev/null >"$work/game.out" 2>"$work/game.err" &
    game_pid=$!
    window=$(timeout 30 xdotool search --sync --all --pid "$game_pid" --name '^spaceduel$' | head -n1)
    xdotool windowfocus --sync "$window" 2>/dev/null || true
}
# The game's CPU over $1 seconds, in per cent of one core.
measure() {
    local before after
    before=$(cpu_ticks "$game_pid")
    sleep "$1"
    after=$(cpu_ticks "$game_pid")
    awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$1" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}
stop() {
    kill "$game_pid"
    wait "$game_pid" 2>/dev/null || true
    game_pid=
}

start
sleep 1
xdotool key --delay 100 Return space Up w Escape
sleep 1
idle=$(measure 30)
stop

# Two people flying: both ships thrust and turn, a key each about every
# 0.1 s, as busy as the computers' presses.
start
sleep 1
xdotool key --delay 100 Return space Up w Escape
sleep 1
xdotool key --delay 100 Up w Up w Left a Left a Left a >/dev/null
( for _ in $(seq 60); do xdotool key --delay 100 Left a Right d Left a Right d Down x Up w 2>/dev/null; done ) &
flyer=$!
flying=$(measure 30)
kill "$flyer" 2>/dev/null || true
stop

# Two people flying and firing their lasers, as the computers do.
start
sleep 1
xdotool key --delay 100 Return space Up w Escape
sleep 1
( for _ in $(seq 60); do xdotool key --delay 100 Left a Prior e Right d Prior e Down x Up w 2>/dev/null; done ) &
flyer=$!
firing=$(measure 30)
kill "$flyer" 2>/dev/null || true
stop

start --computer both --level normal
sleep 5  # the computers' hangar presses, shown one by one
normal=$(measure 30)
stop

start --computer both --level "$level"
sleep 5
busy=$(measure 30)
stop

echo "idle duel, two people pressing nothing:   ${idle}% of one core"
echo "two people flying, about 10 keys a second: ${flying}% of one core"
echo "two people flying and firing:             ${firing}% of one core"
echo "the computer (normal) in both seats:     ${normal}% of one core"
echo "the computer ($level) in both seats:        ${busy}% of one core"
awk -v i="$idle" -v n="$normal" -v b="$busy" -v l="$level" 'BEGIN { if (i > 0) printf "computer / idle: normal %.2f, %s %.2f (the aim: within 2)\n", n / i, l, b / i }'
awk -v f="$firing" -v b="$busy" -v l="$level" 'BEGIN { if (f > 0) printf "computer (%s) / people flying and firing %.2f\n", l, b / f }'
