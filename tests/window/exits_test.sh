#!/usr/bin/env bash
# Every way out of the window game, under an Xvfb display of its own: the
# player's quit is never lost, and whatever ends the run, its recording
# keeps every key read, and what the player reads is one line of the game's.
#   - a burst of 40 weapon and special keys, then Ctrl-Q: the game quits,
#     10 times out of 10;
#   - SIGINT, SIGTERM and SIGHUP end it with status 0, the recording whole;
#   - so does the window's close button;
#   - the window destroyed from outside, and the X server killed: one line,
#     status 1, the recording whole;
#   - no screen to start: one line, status 1, and the recording, opened
#     before the screen, still ends with its end line.
#   exits_test.sh GAME CLOSE_WINDOW
set -uo pipefail

game=$1
close_window=$2
source "$(dirname "$0")/window_session.sh"

require_tools Xvfb xdotool

# ---- no screen to start ---------------------------------------------------------
env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$game" --computer 2 --record "$work/noscreen.keys" </dev/null \
    >"$work/noscreen.out" 2>"$work/noscreen.err"
status=$?
[ "$status" = 1 ] || fail "no screen: status $status, not 1"
[ "$(wc -l <"$work/noscreen.err")" -eq 1 ] || fail "no screen: $(wc -l <"$work/noscreen.err") lines: $(cat "$work/noscreen.err")"
grep -q '^# end polls 0$' "$work/noscreen.keys" || fail "no screen: the recording has no end line"
echo "ok: no screen: $(cat "$work/noscreen.err"), the recording ended"
# With no way to play asked for, nothing is played: the menu cannot show,
# and no recording is made.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$game" --record "$work/nomenu.keys" </dev/null \
    >"$work/nomenu.out" 2>"$work/nomenu.err"
status=$?
[ "$status" = 1 ] || fail "no screen for the menu: status $status, not 1"
[ "$(wc -l <"$work/nomenu.err")" -eq 1 ] || fail "no screen for the menu: $(cat "$work/nomenu.err")"
[ -e "$work/nomenu.keys" ] && fail "no screen for the menu: a recording was made of nothing"
echo "ok: no screen for the menu: $(cat "$work/nomenu.err"), nothing recorded"

start_display

# Into the duel, and a shot whose key the recording must keep.
to_the_duel() {
    xdotool key --delay 80 Return space Up w Escape
    sleep 0.6
    xdotool key Prior
    sleep 0.4
}

kept_the_shot() {  # $1 the run's name
    grep -q '^[0-9]* PgUp$' "$work/$1.keys" || fail "run $1: the shot's key is not in the recording"
}

# ---- a burst of keys, then the quit ---------------------------------------
# Half of them with a sound system that has no device, where closing the
# window once met an error of the display's after the game's own handler.
for round in $(seq 10); do
    audio=dummy
    [ $((round % 2)) = 0 ] && audio=alsa
    start_game "burst$round" --record "$work/burst$round.keys"
    to_the_duel
    # 40 weapon and special keys of both players while their effects play.
    xdotool key --delay 5 $(for _ in $(seq 5); do echo Prior Home Next End e q c z; done)
    sleep 0.3
    xdotool key ctrl+q
    wait_exit 100
    [ "$status" = 0 ] || fail "burst $round: Ctrl-Q after a burst did not end the game (status $status)"
    grep -q '^[0-9]* Ctrl-Q$' "$work/burst$round.keys" || fail "burst $round: the quit is not in the recording"
    grep -q '^# end polls [0-9]*$' "$work/burst$round.keys" || fail "burst $round: the recording has no end line"
    grep -q 'BadWindow\|X Error' "$work/burst$round.err" && fail "burst $round: $(cat "$work/burst$round.err")"
done
audio=dummy
echo "ok: Ctrl-Q after a burst of 40 keys quits, 10 times out of 10, the recording whole"

# ---- signals ------------------------------------------------------------------
for sig in INT TERM HUP; do
    start_game "$sig" --record "$work/$sig.keys"
    to_the_duel
    kill -"$sig" "$game_pid"
    wait_exit 30
    [ "$status" = 0 ] || fail "SIG$sig: status $status, not 0"
    kept_the_shot "$sig"
    grep -q '^# end polls [0-9]*$' "$work/$sig.keys" || fail "SIG$sig: the recording has no end line"
done
echo "ok: SIGINT, SIGTERM and SIGHUP end the game with status 0 and the recording whole"

# ---- the window's close button ---------------------------------------------------
start_game closed --record "$work/closed.keys"
to_the_duel
"$close_window" "$window" || fail "cannot send the close request"
wait_exit 30
[ "$status" = 0 ] || fail "the close button: status $status, not 0"
kept_the_shot closed
grep -q '^# end polls [0-9]*$' "$work/closed.keys" || fail "the close button: the recording has no end line"
echo "ok: the close button ends the game with status 0 and the recording whole"

# ---- the window destroyed from outside ---------------------------------------------
start_game destroyed --record "$work/destroyed.keys"
to_the_duel
"$close_window" --destroy "$window" || fail "cannot destroy the window"
wait_exit 50
[ "$status" = 1 ] || fail "a destroyed window: status $status, not 1"
[ "$(wc -l <"$work/destroyed.err")" -eq 1 ] || fail "a destroyed window: $(wc -l <"$work/destroyed.err") lines"
grep -q '^spaceduel: ' "$work/destroyed.err" || fail "a destroyed window: not the game's line"
kept_the_shot destroyed
grep -q '^# end polls' "$work/destroyed.keys" || fail "a destroyed window: the recording has no end line"
echo "ok: a window destroyed from outside: $(cat "$work/destroyed.err")"

# ---- the X server killed ----------------------------------------------------------
start_game gone --record "$work/gone.keys"
to_the_duel
kill -KILL "$xvfb_pid"
xvfb_pid=
wait_exit 50
[ "$status" = 1 ] || fail "the display gone: status $status, not 1"
[ "$(wc -l <"$work/gone.err")" -eq 1 ] || fail "the display gone: $(wc -l <"$work/gone.err") lines: $(cat "$work/gone.err")"
grep -q '^spaceduel: the display went away$' "$work/gone.err" || fail "the display gone: $(cat "$work/gone.err")"
kept_the_shot gone
grep -q '^# end polls' "$work/gone.keys" || fail "the display gone: the recording has no end line"
echo "ok: the display gone: $(cat "$work/gone.err")"
