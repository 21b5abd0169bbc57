#!/usr/bin/env bash
# The computer's cost in the window, on this machine: the game's CPU over
# thirty seconds of an idle duel (two people pressing nothing), of duels in
# which two people fly about, and fly and fire, of the computer playing both
# seats through a match at the normal level and at LEVEL (its duels, and the
# settlements and hangars between them), and of the computer at LEVEL within
# its first duel alone. Runs in a virtual X display. First, headless, the
# computer's strength: the tournament's table per level and opponent (win
# and draw shares, mean duel length, distinct duels, and how far apart and
# how fast the ships are through the computer's duels against itself) and
# how many times real time the matches ran. Prints figures and asserts
# nothing.
#   tools/bench_computer.sh [LEVEL [MATCHES]]   (build/ must be built; LEVEL hard,
#                                                MATCHES per pair of classes 8)
set -euo pipefail
cd "$(dirname "$0")/.."
level=${1:-hard}
matches=${2:-8}
game=build/spaceduel
replay=build/spaceduel-replay
work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

build/spaceduel-tournament --matches "$matches" --duels 2 --no-classes
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state"
mkdir -p "$HOME"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "bench: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Starts the game with the arguments given; sets game_pid and window. With
# no way to play given the game opens on its title menu, whose first line
# (two players) is taken.
start() {
    SDL_AUDIODRIVER=dummy "$game" --no-record "$@" </dev/null >"$work/game.out" 2>"$work/game.err" &
    game_pid=$!
    window=$(timeout 30 xdotool search --sync --all --pid "$game_pid" --name '^spaceduel$' | head -n1)
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    if [ $# -eq 0 ]; then
        xdotool key Return
        sleep 0.3
    fi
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
match=$(measure 30)
stop

# The first duel alone: the game records the run as it goes, and the keys of
# the hangars before it are all read at poll 0, so the first key at a later
# poll says the duel is on. A replay of the recording afterwards says
# whether the duel was still on when the measure ended (the recording holds
# the computers' keys, so it replays without them).
recordings="$XDG_STATE_HOME/spaceduel/recordings"
SDL_AUDIODRIVER=dummy "$game" --computer both --level "$level" </dev/null >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
recording=
for _ in $(seq 600); do
    recording=$(find "$recordings" -name '*.keys' 2>/dev/null | head -n1 || true)
    [ -n "$recording" ] && awk '!/^#/ && $1 > 0 { found = 1 } END { exit !found }' "$recording" && break
    sleep 0.1
done
sleep 1
duel=$(measure 30)
cp "$recording" "$work/duel.keys"
stop
"$replay" --state "$work/duel.json" "$work/duel.keys" >/dev/null 2>&1 || true
duel_note=$(awk '/"phase"/ { phase = $0 } /"round"/ { round = $0 } END {
    if (phase ~ /battle/ && round ~ /: *1,?$/) print "still in the first duel at the end"
    else print "NOT all in the first duel: the figure mixes in other screens" }' "$work/duel.json")

echo "idle duel, two people pressing nothing:   ${idle}% of one core"
echo "two people flying, about 10 keys a second: ${flying}% of one core"
echo "two people flying and firing:             ${firing}% of one core"
echo "the computer (normal) in both seats, a match:   ${normal}% of one core"
echo "the computer ($level) in both seats, a match:     ${match}% of one core"
echo "the computer ($level) in both seats, its duel:    ${duel}% of one core ($duel_note)"
awk -v i="$idle" -v n="$normal" -v m="$match" -v d="$duel" -v l="$level" 'BEGIN { if (i > 0) printf "computer / idle duel: normal match %.2f, %s match %.2f, %s duel %.2f (the aim: within 2)\n", n / i, l, m / i, l, d / i }'
awk -v f="$firing" -v d="$duel" -v l="$level" 'BEGIN { if (f > 0) printf "computer (%s) duel / people flying and firing %.2f\n", l, d / f }'
