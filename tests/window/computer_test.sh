#!/usr/bin/env bash
# The computer in the window, under an Xvfb display of its own: with
# --computer 2 a person pressing real keys for player 1 reaches the duel, and
# there the computer's ship moves and fires. The run's recording holds the
# computer's keys as well, and spaceduel-replay, with no computer of its own,
# plays it to the computer's first shot.
#   computer_test.sh GAME REPLAY
set -uo pipefail

game=$1
replay=$2

source "$(dirname "$0")/window_session.sh"

require_tools Xvfb xdotool

start_display

start_game game --computer 2 --level hard --record "$work/vs.keys"
press() { xdotool key --delay 80 "$@"; sleep 0.4; }

sleep 1
press Return              # player 1 takes the Star Fighter; the computer picks its own
press Up                  # player 1's cursor to "Done"; the computer shops and follows
sleep 6                   # the computer's hangar presses show one by one
press Escape              # the person starts the duel
sleep 10                  # the computer flies at player 1, who sits still, and shoots
# The duel may be over by now, so the run is ended by a signal: the
# recording keeps every key read up to it.
kill -TERM "$game_pid"
wait_exit 50
[ "$status" = 0 ] || fail "SIGTERM ended the run with status $status"
grep -q '^# end polls [0-9]*$' "$work/vs.keys" || fail "the recording has no end line: $(cat "$work/vs.keys")"

# Player 2's keys are letters; the person pressed none of them. Its first
# shot (e, the right weapon) and the run replayed, without the computer,
# just past it.
shot=$(grep -m1 -E '^[0-9]+ e$' "$work/vs.keys" | cut -d' ' -f1)
[ -n "$shot" ] || fail "the recording holds no shot of the computer's: $(cat "$work/vs.keys")"
"$replay" "$work/vs.keys" --until-poll "$shot" --state "$work/vs.json" --sound "$work/vs.tones" 2>"$work/replay.err" ||
    fail "spaceduel-replay refused the recording: $(cat "$work/replay.err")"
grep -q '"phase": "battle"' "$work/vs.json" || fail "the replay at the computer's shot is not in the duel"
# The second ship object is player 2's.
x=$(grep -o '"x": [0-9-]*' "$work/vs.json" | sed -n 2p | grep -o '[0-9-]*$')
y=$(grep -o '"y": [0-9-]*' "$work/vs.json" | sed -n 2p | grep -o '[0-9-]*$')
[ "$x" != 100 ] || [ "$y" != 100 ] || fail "the computer's ship never left its start (100, 100)"
echo "ok: the computer's ship moved from (100, 100) to ($x, $y) before its first shot"
[ -s "$work/vs.tones" ] || fail "the computer's shot made no sound in the replay"
echo "ok: the computer fired at poll $shot ($(grep -cE '^[0-9]+ e$' "$work/vs.keys") shots in the recording)"
