#!/usr/bin/env bash
# Out of every screen, under an Xvfb display of its own with real key
# presses: Ctrl-Q on the selection, the shop, the controls screen and the
# wait after a duel ends the game with status 0, at once, and its recording
# (which holds no Ctrl-Q) replays through spaceduel-replay to that very
# screen. Then the command line's refusals: one line, status 2, no window.
#   screen_exits_test.sh GAME REPLAY
set -uo pipefail

game=$1
replay=$2
source "$(dirname "$0")/window_session.sh"

require_tools Xvfb xdotool

# ---- refusals before any window ---------------------------------------------------
# No display at all: a window that opened would fail with status 1 instead.
refused() {  # $1 the case's name, then the game's arguments
    local name=$1; shift
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$game" "$@" </dev/null \
        >"$work/$name.out" 2>"$work/$name.err"
    status=$?
    [ "$status" = 2 ] || fail "$name: status $status, not 2"
    [ "$(wc -l <"$work/$name.err")" -eq 1 ] || fail "$name: not one line: $(cat "$work/$name.err")"
    grep -q '^spaceduel: ' "$work/$name.err" || fail "$name: not the game's line: $(cat "$work/$name.err")"
}
mkdir -p "$work/locked"
chmod 0500 "$work/locked"
if ! touch "$work/locked/probe" 2>/dev/null; then
    refused unwritable --record "$work/locked/run.keys"
    grep -q "$work/locked" "$work/unwritable.err" || fail "unwritable: the folder is not named"
    echo "ok: a folder that cannot be written is refused: $(cat "$work/unwritable.err")"
fi
refused missing --record "$work/nowhere/run.keys"
echo "ok: a folder that is not there is refused: $(cat "$work/missing.err")"
printf '0 Enter\n' >"$work/kept.keys"
refused exists --record "$work/kept.keys"
grep -q -- '--force' "$work/exists.err" || fail "exists: --force is not named: $(cat "$work/exists.err")"
[ "$(cat "$work/kept.keys")" = "0 Enter" ] || fail "exists: the file was changed"
echo "ok: a recording that exists is refused: $(cat "$work/exists.err")"

start_display

start_game() {  # $1 the run's name: records to $work/$1.keys; then the game's own arguments
    local run=$1; shift
    SDL_AUDIODRIVER=dummy "$game" --record "$work/$run.keys" "$@" </dev/null >"$work/$run.out" 2>"$work/$run.err" &
    game_pid=$!
    window=$(timeout 30 xdotool search --sync --all --pid "$game_pid" --name '^spaceduel$' 2>/dev/null | head -n1)
    [ -n "$window" ] || fail "run $run: no window titled spaceduel appeared"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
}

press() { xdotool key --delay 80 "$@"; sleep 0.6; }

# Ctrl-Q, then: status 0 within a second, a recording with its end and no
# quit in it, and a replay of it that stops on `phase`.
quit_on() {  # $1 the run's name, $2 the phase the replay must end in
    sleep 0.5
    xdotool key ctrl+q
    wait_exit 20
    [ "$status" = 0 ] || fail "$1: Ctrl-Q did not end the game with status 0 ($status)"
    grep -q '^# end polls [0-9]*$' "$work/$1.keys" || fail "$1: the recording has no end line"
    grep -q 'Ctrl-Q' "$work/$1.keys" && fail "$1: the machine's quit reached the recording"
    "$replay" "$work/$1.keys" --state "$work/$1.json" 2>"$work/$1-replay.err" || fail "$1: the replay refused it"
    grep -q "\"phase\": \"$2\"" "$work/$1.json" ||
        fail "$1: the replay ended in $(grep -o '"phase": "[a-z-]*"' "$work/$1.json"), not $2"
    echo "ok: Ctrl-Q on the $1 screen ends the game; its recording replays to the $2 screen"
}

start_game selection
quit_on selection selection

start_game shop
press Return space
quit_on shop shop

start_game controls
press Return space
press Up w
quit_on controls controls

# The computer in player 1's seat sinks a player 2 who does nothing in some
# eleven seconds of the duel; the wait after it is for player 2's Esc.
start_game settlement --computer 1 --level hard
sleep 1
press space
sleep 2
press w
sleep 3
press Escape
sleep 25
quit_on settlement between-rounds
