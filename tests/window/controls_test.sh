#!/usr/bin/env bash
# The players' controls in the window, under an Xvfb display of its own with
# real key presses; each run is recorded and replayed through
# spaceduel-replay to read the duel's state.
#   - Caps Lock on, Shift held, and both: player 2's letters still act as
#     player 2's, and the capitals that would be player 1's arrows (M, K, H)
#     do not move player 1;
#   - on a French keyboard the key marked A turns player 2's ship left and
#     the key marked Q is the Q of Ctrl-Q;
#   - F9 and the window losing the keyboard pause the game: the window shows
#     the pause over the picture (an F12 screenshot does not), the key that
#     ends the pause is swallowed, and the duel polled as if no time had
#     passed meanwhile;
#   - keys of one's own from the settings file: player 1's thrust on j
#     thrusts, Up no longer does, and each binding that cannot be had is one
#     line on standard error;
#   - F8 silences the shots and brings them back, its sign showing a moment;
#     [sound] volume in the settings file sets how loud they are.
#   controls_test.sh GAME REPLAY
set -uo pipefail

game=$1
replay=$2

source "$(dirname "$0")/window_session.sh"

require_tools Xvfb xdotool setxkbmap xwininfo import convert od

start_display
setxkbmap us || fail "cannot set the US keyboard layout"

# The shots' loudness is read from what the disk driver writes.
audio=disk

press() { xdotool key --delay 80 "$@"; sleep 0.4; }

# From the selection screen, a moment after it opens, to the duel; $1 is
# player 1's thrust (Up).
to_the_duel() {
    sleep 1
    press Return space
    press "${1:-Up}" w    # thrust is also the shop's up: both cursors wrap to "Done"
    press Escape
    sleep 0.5
}

# The value of a field of player $2's ship (1 or 2) in the state file $1.
ship_field() {  # $1 state, $2 player, $3 field
    grep -o "\"$3\": -\?[0-9]*" "$1" | sed -n "$2p" | awk '{ print $2 }'
}

# Ends the run with Ctrl-Q, replays it, and leaves its state in $work/$1.json.
quit_and_replay() {
    local run=$1
    xdotool key ctrl+q
    wait_exit 50
    [ "$status" = 0 ] || fail "run $run: Ctrl-Q did not end the game ($status)"
    "$replay" "$work/$run.keys" --state "$work/$run.json" 2>"$work/$run-replay.err" ||
        fail "run $run: spaceduel-replay refused the recording"
    grep -q '"phase": "exit"' "$work/$run.json" || fail "run $run: the replay did not end with the quit"
}

# ---- Caps Lock and Shift ------------------------------------------------------
start_game caps --record "$work/caps.keys"
to_the_duel
press Caps_Lock
press d               # player 2 turns right (a capital D would be nothing)
press Caps_Lock
xdotool keydown Shift_L
press m k h           # as capitals: player 1's turn right, turn left, thrust
press d               # player 2 turns right
press Caps_Lock       # Caps Lock and Shift together
press d x             # player 2 turns right and brakes
xdotool keyup Shift_L
press Caps_Lock
quit_and_replay caps
grep -q '^[0-9]* [A-Z]$' "$work/caps.keys" && fail "a capital letter reached the game: $(cat "$work/caps.keys")"
heading=$(ship_field "$work/caps.json" 1 heading) speed=$(ship_field "$work/caps.json" 1 speed)
[ "$heading" = 90 ] && [ "$speed" = 0 ] || fail "Shift and Caps Lock moved player 1 (heading $heading, speed $speed)"
heading=$(ship_field "$work/caps.json" 2 heading)
[ "$heading" = 225 ] || fail "player 2's d with Caps Lock, Shift and both: heading $heading, not 225"
echo "ok: with Caps Lock on and Shift held, player 2's keys are player 2's and player 1 stays put"

# ---- a French keyboard ----------------------------------------------------------
setxkbmap fr || fail "cannot set the French keyboard layout"
start_game azerty --record "$work/azerty.keys"
to_the_duel
press a a             # the key marked A (US q's place): player 2 turns left twice
quit_and_replay azerty   # Ctrl with the key marked Q (US a's place)
setxkbmap us
heading=$(ship_field "$work/azerty.json" 2 heading)
[ "$heading" = 300 ] || fail "the key marked A on a French keyboard: player 2's heading $heading, not 300"
echo "ok: on a French keyboard the keys marked A and Q are a and Q"

# ---- pausing -------------------------------------------------------------------

# The grey level 0..255 of logical pixel ($1, $2) of the window.
window_pixel() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local scale=$(( WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480 ))
    local left=$(( X + (WIDTH - 640 * scale) / 2 )) top=$(( Y + (HEIGHT - 480 * scale) / 2 ))
    import -window root "$work/shot.png" || fail "cannot take a screenshot"
    convert "$work/shot.png" -crop "1x1+$(( left + $1 * scale ))+$(( top + $2 * scale ))" +repage \
        -colorspace gray -depth 8 gray:- | od -An -t u1 | tr -d ' '
}

start_game pause --record "$work/pause.keys"
to_the_duel
[ "$(window_pixel 300 240)" -lt 100 ] || fail "the arena's middle is lit before any pause"
start=$(date +%s%N)
press F9
sleep 2.6
[ "$(window_pixel 300 240)" -gt 200 ] || fail "F9: no pause sign in the middle of the window"
press F12              # a screenshot while paused: the game's own picture
press d                # ends the pause and is swallowed
[ "$(window_pixel 300 240)" -lt 100 ] || fail "the pause sign stays after the pause"
root=$(xwininfo -root | awk '/Window id/ { print $4 }')
xdotool windowfocus "$root"
sleep 0.3
[ "$(window_pixel 300 240)" -gt 200 ] || fail "losing the keyboard: no pause sign"
sleep 2.3
xdotool windowfocus --sync "$window"
press x                # ends the pause and is swallowed
wall=$(( ($(date +%s%N) - start) / 1000000 ))
quit_and_replay pause
grep -q '^[0-9]* [dx]$' "$work/pause.keys" &&
    fail "a key that ended a pause reached the game: $(cat "$work/pause.keys")"
[ "$(ship_field "$work/pause.json" 2 heading)" = 270 ] || fail "a key that ended a pause turned player 2"
shots=("$HOME"/Pictures/*.png)
[ -f "${shots[0]}" ] || fail "F12 in the pause saved no screenshot"
lit=$(convert "${shots[0]}" -crop 1x1+300+240 +repage -colorspace gray -depth 8 gray:- | od -An -t u1 | tr -d ' ')
[ "$lit" -lt 100 ] || fail "the screenshot taken in the pause shows the pause sign"
# The duel polls 30 ticks of 3000 polls a second: its polls tell the time it
# ran, which must leave out the 5 s it stood still.
polls=$(sed -n 's/^# end polls \([0-9]*\)$/\1/p' "$work/pause.keys")
rate=$(( 3000 * 30 ))
ran_ms=$(( polls * 1000 / rate ))
[ "$ran_ms" -lt $(( wall - 4000 )) ] ||
    fail "the duel went on in the pauses: $polls polls, ${ran_ms} ms of duel in ${wall} ms"
echo "ok: F9 and losing the keyboard pause the duel (${ran_ms} ms of duel in ${wall} ms), shown over the picture only"

# ---- keys of one's own ------------------------------------------------------------
mkdir -p "$XDG_CONFIG_HOME/spaceduel"
printf '[keys.player1]\nthrust = j\nbrake = Escape\n[keys.player2]\nspecial1 = d\n' \
    >"$XDG_CONFIG_HOME/spaceduel/settings.ini"
start_game bound --record "$work/bound.keys"
to_the_duel j
press j j             # player 1's thrust, twice
press Up              # no longer anything
quit_and_replay bound
rm "$XDG_CONFIG_HOME/spaceduel/settings.ini"
[ "$(ship_field "$work/bound.json" 1 speed)" = 2 ] ||
    fail "thrust on j: player 1's speed is $(ship_field "$work/bound.json" 1 speed), not 2 after j, j and Up"
[ "$(grep -c '^spaceduel: settings file' "$work/bound.err")" -eq 2 ] ||
    fail "two bad bindings did not give two lines: $(cat "$work/bound.err")"
grep -q "brake = 'Escape' names no key" "$work/bound.err" || fail "the binding of Esc is not named"
grep -q "special1 = d: that key is player 2's turn_right" "$work/bound.err" || fail "the binding of d is not named"
echo "ok: thrust on j drives player 1's ship, Up no longer does, and the bad bindings are named"

# ---- the sound -------------------------------------------------------------------

# The loudest sample of a shot of player 1's laser, fired now.
shot_loudness() {  # $1 run
    local before
    before=$(stat -c %s "$work/$1.raw")
    press Prior
    sleep 0.8
    loudest_since "$work/$1.raw" "$before"
}

start_game sound --no-record
to_the_duel
loud=$(shot_loudness sound)
[ "$loud" -gt 1000 ] || fail "the first shot is not heard (loudest sample $loud)"
press F8
[ "$(window_pixel 577 26)" -gt 200 ] || fail "F8 shows no sign of the sound going off"
muted=$(shot_loudness sound)
[ "$muted" -lt 50 ] || fail "a shot after F8 is heard (loudest sample $muted)"
sleep 1.5
[ "$(window_pixel 577 26)" -lt 100 ] || fail "the sound's sign stays"
press F8
again=$(shot_loudness sound)
[ "$again" -gt 1000 ] || fail "a shot after F8 twice is not heard (loudest sample $again)"
kill -TERM "$game_pid"
wait_exit 30
echo "ok: F8 silences the shots (loudest $muted) and brings them back (loudest $again), its sign shown a moment"

mkdir -p "$XDG_CONFIG_HOME/spaceduel"
printf '[sound]\nvolume = 20\n' >"$XDG_CONFIG_HOME/spaceduel/settings.ini"
start_game quiet --no-record
to_the_duel
quiet=$(shot_loudness quiet)
kill -TERM "$game_pid"
wait_exit 30
[ "$quiet" -gt 50 ] && [ "$(( quiet * 3 ))" -lt "$loud" ] ||
    fail "volume = 20: a shot's loudest sample is $quiet, at 100 it was $loud"
echo "ok: [sound] volume = 20 plays the shot at $quiet, not $loud"
rm "$XDG_CONFIG_HOME/spaceduel/settings.ini"
