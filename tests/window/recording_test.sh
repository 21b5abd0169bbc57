#!/usr/bin/env bash
# Recordings of the window game, under an Xvfb display of its own with real
# key presses:
#   - a round (both choose, the shop closes, a shot, Ctrl-Q) recorded with
#     --record replays through spaceduel-replay to the end the player saw:
#     phase exit, the shot's energy spent, and the picture the window showed
#     last before the quit, within a few stars;
#   - --watch of that recording shows the very picture the live run showed
#     at a quiet moment (the shop, held for a while);
#   - a run ended by SIGTERM in the duel keeps every key up to the signal;
#   - a recording that is not a key script is refused before any window
#     opens, with the line and what is wrong, exit 2;
#   - a recording of ten million keys is watched in small memory (unless
#     MEMORY is "unmeasured": a sanitizer's shadow makes every figure its own).
#   recording_test.sh GAME REPLAY [MEMORY]
set -uo pipefail

game=$1
replay=$2
memory=${3:-measured}

source "$(dirname "$0")/window_session.sh"

require_tools Xvfb xdotool import convert compare

# ---- a recording that is no key script ------------------------------------
printf '# a recording\n10 Enter\n5 Space\n' >"$work/bad.keys"
env -u DISPLAY "$game" --watch "$work/bad.keys" >"$work/bad.out" 2>"$work/bad.err"
status=$?
[ "$status" -eq 2 ] || fail "a recording with falling polls: status $status, not 2"
[ "$(wc -l <"$work/bad.err")" -eq 1 ] || fail "a recording with falling polls: not one line on standard error"
grep -q "line 3" "$work/bad.err" || fail "the refusal does not name line 3: $(cat "$work/bad.err")"
echo "ok: a bad recording is refused: $(cat "$work/bad.err")"

start_display

# The window's logical picture, 640 x 480, from a screenshot.
picture() {  # $1 output
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local scale=$(( WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480 ))
    local left=$(( X + (WIDTH - 640 * scale) / 2 )) top=$(( Y + (HEIGHT - 480 * scale) / 2 ))
    import -window root "$work/shot.png" || fail "cannot take a screenshot"
    convert "$work/shot.png" -crop "$(( 640 * scale ))x$(( 480 * scale ))+$left+$top" +repage \
        -sample 640x480! -depth 8 "$1"
}

differing() {  # pixels that differ between two pictures
    compare -metric AE "$1" "$2" null: 2>&1 | awk '{ print int($1) }'
}

press() { xdotool key --delay 80 "$@"; sleep 0.4; }

# ---- a recorded round -------------------------------------------------------
start_game round --record "$work/round.keys"
sleep 1
press Return space        # both players confirm their class
sleep 1.5                 # a quiet moment in the shop
picture "$work/live-shop.png"
sleep 1.5
press Up w                # both cursors on "Done": the shop closes
press Escape              # the controls screen: on to the duel
sleep 0.5
press Prior               # player 1 fires the right laser
sleep 1
picture "$work/live-duel.png"
xdotool key ctrl+q
wait_exit 50
[ "$status" = 0 ] || fail "the recorded run ended with status $status after Ctrl-Q"
grep -q '^[0-9]* PgUp$' "$work/round.keys" || fail "the recording has no PgUp line: $(cat "$work/round.keys")"
echo "ok: the round was recorded ($(grep -c '^[0-9]' "$work/round.keys") key lines)"

"$replay" "$work/round.keys" --state "$work/round.json" --screen "$work/replay.png" --sound "$work/round.tones" \
    2>"$work/replay.err" || fail "spaceduel-replay refused the recording"
grep -q '"phase": "exit"' "$work/round.json" || fail "the replay did not end after the quit"
[ -s "$work/round.tones" ] || fail "the replay's shot made no sound"
diff=$(differing "$work/live-duel.png" "$work/replay.png")
[ "$diff" -le 12 ] || fail "the replay's last picture differs from the window's in $diff pixels"
echo "ok: the recording replays to the end the player saw ($diff pixels apart, stars after the screenshot)"

# ---- watching it ------------------------------------------------------------
start_game watch --watch "$work/round.keys"
sleep 2.5                 # the same moment in the shop as the live screenshot
picture "$work/watch-shop.png"
diff=$(differing "$work/live-shop.png" "$work/watch-shop.png")
[ "$diff" -eq 0 ] || fail "watching shows a shop $diff pixels away from the live run's"
echo "ok: watching shows the live run's shop"
xdotool key Escape
wait_exit 30
[ "$status" = 0 ] || fail "Esc did not end the watching with status 0 ($status)"
echo "ok: Esc ends the watching"

# ---- a long recording, watched in small memory --------------------------------
# Ten million keys, 120 MB of them, under a limit of 200 MB: the watching
# checks the file whole, then reads it as it plays, and holds only the word
# it is on. The window's own peak is some 20 MB.
if [ "$memory" = measured ]; then
    [ -x /usr/bin/time ] || fail "/usr/bin/time is not installed (./build.sh installs it)"
    awk 'BEGIN { for (i = 1; i <= 10000000; i++) print i, 200; print "# end polls 10000000" }' >"$work/long.keys"
    ( ulimit -v 200000
      SDL_AUDIODRIVER=dummy exec /usr/bin/time -f %M -o "$work/long.peak" "$game" --watch "$work/long.keys" ) \
        </dev/null >"$work/long.out" 2>"$work/long.err" &
    game_pid=$!
    window=$(timeout 30 xdotool search --sync --all --name '^spaceduel$' 2>/dev/null | head -n1)
    if [ -z "$window" ]; then
        wait_exit 10
        fail "the long recording: no window appeared (the game's status: $status)"
    fi
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 2                   # some hundred thousand keys played
    xdotool key Escape
    wait_exit 50
    [ "$status" = 0 ] || fail "watching the long recording ended with status $status"
    [ ! -s "$work/long.err" ] || fail "watching the long recording said: $(cat "$work/long.err")"
    peak=$(cat "$work/long.peak")
    [ "$peak" -lt 65536 ] || fail "watching ten million keys took $peak KB at its peak"
    echo "ok: ten million keys are watched in $peak KB"
fi

# ---- a run ended by a signal keeps its keys -------------------------------------
start_game term --record "$work/term.keys"
sleep 1
press Return space
press Up w
press Escape
sleep 0.5
press Prior
sleep 0.5
kill -TERM "$game_pid"
wait_exit 30
[ "$status" = 0 ] || fail "SIGTERM: status $status"
grep -q '^[0-9]* PgUp$' "$work/term.keys" || fail "the keys before SIGTERM were lost: $(cat "$work/term.keys")"
grep -q '^# end polls [0-9]*$' "$work/term.keys" || fail "the recording ended by SIGTERM has no end line"
"$replay" "$work/term.keys" --state "$work/term.json" --sound "$work/term.tones" 2>"$work/term-replay.err" ||
    fail "the replay refused it"
grep -q '"phase": "battle"' "$work/term.json" || fail "the replay of the SIGTERM run did not reach the duel"
[ -s "$work/term.tones" ] || fail "the shot before SIGTERM is not in the replay"
echo "ok: SIGTERM in the duel keeps every key up to the signal"

# ---- runs are recorded by default, and --no-record turns it off ------------------
recordings="$XDG_STATE_HOME/spaceduel/recordings"
[ "$(ls "$recordings" 2>/dev/null | wc -l)" -eq 0 ] || fail "runs with --record also wrote to $recordings"
start_game default
sleep 0.5
kill -TERM "$game_pid"
wait_exit 30
[ "$(ls "$recordings" | wc -l)" -eq 1 ] || fail "a run without options left $(ls "$recordings" | wc -l) recordings in $recordings"
start_game none --no-record
sleep 0.5
kill -TERM "$game_pid"
wait_exit 30
[ "$(ls "$recordings" | wc -l)" -eq 1 ] || fail "--no-record still wrote a recording"
echo "ok: a run is recorded in $recordings unless --no-record"
