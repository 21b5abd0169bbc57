#!/usr/bin/env bash
# The computer in the window, under an Xvfb display of its own: with
# --computer 2 a person pressing real keys for player 1 reaches the duel, and
# there the computer's ship moves and fires. The run's recording (which holds
# the computer's keys as well) replays through spaceduel-replay, without the
# computer, to the end the window showed.
#   computer_test.sh GAME REPLAY
set -uo pipefail

game=$1
replay=$2

source "$(dirname "$0")/window_session.sh"

require_tools Xvfb xdotool

start_display

SDL_AUDIODRIVER=dummy "$game" --computer 2 --level hard --record "$work/vs.keys" </dev/null >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
window=$(timeout 30 xdotool search --sync --all --pid "$game_pid" --name '^spaceduel$' 2>/dev/null | head -n1)
[ -n "$window" ] || fail "no window titled spaceduel appeared"
xdotool windowfocus --sync "$window" 2>/dev/null || true
press() { xdotool key --delay 80 "$@"; sleep 0.4; }

sleep 1
press Return              # player 1 takes the Star Fighter; the computer picks its own
press Up                  # player 1's cursor to "Done"; the computer shops and follows
sleep 6                   # the computer's hangar presses show one by one
press Escape              # the person starts the duel
sleep 10                  # the computer flies at player 1, who sits still, and shoots
xdotool key ctrl+q
wait_exit 50
[ "$status" = 0 ] || fail "the run ended with status $status after Ctrl-Q"

"$replay" "$work/vs.keys" --state "$work/vs.json" --sound "$work/vs.tones" 2>"$work/replay.err" ||
    fail "spaceduel-replay refused the recording: $(cat "$work/replay.err")"
grep -q '"phase": "exit"' "$work/vs.json" || fail "the recording did not replay to the quit: $(cat "$work/vs.keys")"
# Player 2's keys are letters; the person pressed none of them.
grep -qE '^[0-9]+( [a-z])+$' "$work/vs.keys" || fail "the recording holds no key of the computer's"
# The second ship object is player 2's.
x=$(grep -o '"x": [0-9-]*' "$work/vs.json" | sed -n 2p | grep -o '[0-9-]*$')
y=$(grep -o '"y": [0-9-]*' "$work/vs.json" | sed -n 2p | grep -o '[0-9-]*$')
[ "$x" != 100 ] || [ "$y" != 100 ] || fail "the computer's ship never left its start (100, 100)"
echo "ok: the computer's ship moved to ($x, $y)"
[ -s "$work/vs.tones" ] || fail "no shot was heard: the person fired nothing, so the computer never fired"
grep -qE '^[0-9]+ e$|^[0-9]+ .* e( |$)' "$work/vs.keys" || fail "the recording holds no shot of the computer's (e)"
echo "ok: the computer fired ($(grep -cE '(^| )e( |$)' "$work/vs.keys") shot lines in the recording)"
