#!/usr/bin/env bash
# Out of every screen, and what the window says, under an Xvfb display of
# its own with real key presses:
#   - the command line's refusals of a --record file: one line, status 2,
#     no window;
#   - a scale larger than the screen: the largest that fits, one line; F12
#     names its file at the foot of the picture; --force records over a
#     file;
#   - Ctrl-Q on the selection, the shop, the controls screen and the wait
#     after a duel ends the game with status 0, at once, and its recording
#     (which holds no Ctrl-Q) replays through spaceduel-replay to that very
#     screen.
#   screen_exits_test.sh GAME REPLAY
set -uo pipefail

game=$1
replay=$2
source "$(dirname "$0")/window_session.sh"

require_tools Xvfb xdotool import convert

# ---- refusals before any window ---------------------------------------------------
# No display at all: a window that opened would fail with status 1 instead.
refused() {  # $1 the case's name, then the game's arguments; $as_player: how the game is started
    local name=$1; shift
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy ${as_player:-} "$game" "$@" </dev/null \
        >"$work/$name.out" 2>"$work/$name.err"
    status=$?
    [ "$status" = 2 ] || fail "$name: status $status, not 2"
    [ "$(wc -l <"$work/$name.err")" -eq 1 ] || fail "$name: not one line: $(cat "$work/$name.err")"
    grep -q '^spaceduel: ' "$work/$name.err" || fail "$name: not the game's line: $(cat "$work/$name.err")"
}
# Root writes in any folder: there the game is started as the user nobody.
mkdir -p "$work/locked"
chmod 0555 "$work/locked"
chmod 0711 "$work"
[ "$(id -u)" = 0 ] && as_player="setpriv --reuid=65534 --regid=65534 --clear-groups"
refused unwritable --record "$work/locked/run.keys"
as_player=
grep -q "$work/locked': Permission denied" "$work/unwritable.err" || fail "unwritable: $(cat "$work/unwritable.err")"
[ -e "$work/locked/run.keys" ] && fail "unwritable: a recording was made after all"
echo "ok: a folder that cannot be written is refused: $(cat "$work/unwritable.err")"
refused missing --record "$work/nowhere/run.keys"
echo "ok: a folder that is not there is refused: $(cat "$work/missing.err")"
printf '0 Enter\n' >"$work/kept.keys"
refused exists --record "$work/kept.keys"
grep -q -- '--force' "$work/exists.err" || fail "exists: --force is not named: $(cat "$work/exists.err")"
[ "$(cat "$work/kept.keys")" = "0 Enter" ] || fail "exists: the file was changed"
echo "ok: a recording that exists is refused: $(cat "$work/exists.err")"

start_display

press() { xdotool key --delay 80 "$@"; sleep 0.6; }

# Lit pixels in the bottom 24 rows of the window's 640 x 480 picture.
lit_at_the_foot() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root "$work/shot.png" || fail "cannot take a screenshot"
    convert "$work/shot.png" -crop "${WIDTH}x$(( HEIGHT / 20 ))+$X+$(( Y + HEIGHT - HEIGHT / 20 ))" +repage \
        -threshold 50% -format '%[fx:int(mean*w*h)]' info:
}

# Ctrl-Q, then: status 0 within two seconds, a recording with its end and no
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
    echo "ok: Ctrl-Q ends run $1; its recording replays to the $2 screen"
}

# ---- what the window says ---------------------------------------------------------
export XDG_PICTURES_DIR="$work/pictures"
printf '0 Enter\n' >"$work/signs.keys"
start_game signs --record "$work/signs.keys" --force --scale 5
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] || fail "--scale 5 on a 1280 x 1024 screen: a window of $WIDTH x $HEIGHT"
[ "$(wc -l <"$work/signs.err")" -eq 1 ] || fail "--scale 5: not one line: $(cat "$work/signs.err")"
grep -q 'at most, not 5: it opens at 2$' "$work/signs.err" || fail "--scale 5: $(cat "$work/signs.err")"
echo "ok: a scale too large for the screen: $(cat "$work/signs.err")"
sleep 0.5
before=$(lit_at_the_foot)
xdotool key F12
sleep 0.5
after=$(lit_at_the_foot)
ls "$work/pictures"/spaceduel-*.png >/dev/null 2>&1 || fail "F12 saved no screenshot"
[ "$after" -gt "$(( before + 100 ))" ] || fail "F12: the foot of the picture shows no sign ($before, then $after lit)"
echo "ok: F12 names its file in the window ($after lit pixels at the foot, $before before)"
quit_on signs selection
grep -q '^0 Enter$' "$work/signs.keys" && fail "--force: the old recording is still there"
echo "ok: --force records over a file that is there"

# ---- Ctrl-Q on every blocking screen ----------------------------------------------
start_game selection --record "$work/selection.keys"
quit_on selection selection

start_game shop --record "$work/shop.keys"
press Return space
quit_on shop shop

start_game controls --record "$work/controls.keys"
press Return space
press Up w
quit_on controls controls

# The computer in player 1's seat sinks a player 2 who does nothing in some
# eleven seconds of the duel; the wait after it is for player 2's Esc.
start_game settlement --record "$work/settlement.keys" --computer 1 --level hard
sleep 1
press space
sleep 2
press w
sleep 3
press Escape
sleep 25
quit_on settlement between-rounds
