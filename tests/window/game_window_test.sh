#!/usr/bin/env bash
# The game in a real window: an Xvfb display, SDL's disk audio driver, real
# key presses from xdotool and a screenshot from ImageMagick.
#   game_window_test.sh GAME TEXT_REFERENCE CLOSE_WINDOW ICON_64
# Checks: no display ends the game with status 1 and one line on standard
# error; SIGTERM, SIGINT and the window's close button end it with status 0
# at once; the window opens at 2x on a 1280 x 1024 screen and shows the
# game's icon (ICON_64, the 64 x 64 PNG) as its own; the speaker writes
# its stream; a round: the selection text in white where the game draws it,
# the shot's sound, and Ctrl-Q.
set -uo pipefail

game=$1
text_reference=$2
close_window=$3
icon_64=$4

source "$(dirname "$0")/window_session.sh"

# ---- no display ---------------------------------------------------------
env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy timeout 20 "$game" </dev/null >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
[ "$status" -eq 1 ] || fail "with no display the game ended with status $status, not 1"
lines=$(wc -l <"$work/nodisplay.err")
[ "$lines" -eq 1 ] || fail "with no display the game wrote $lines lines on standard error, not 1"
grep -q "(DISPLAY is not set" "$work/nodisplay.err" || fail "with no display the line gives no reason: $(cat "$work/nodisplay.err")"
echo "ok: no display: status 1, one line: $(cat "$work/nodisplay.err")"
# A display named that does not answer is told as such.
env -u WAYLAND_DISPLAY DISPLAY=:97 SDL_AUDIODRIVER=dummy timeout 20 "$game" </dev/null >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
[ "$status" -eq 1 ] || fail "with a display that does not answer the game ended with status $status, not 1"
grep -q "the display ':97' did not answer" "$work/nodisplay.err" || fail "a display that does not answer: $(cat "$work/nodisplay.err")"

require_tools Xvfb xdotool import convert xprop od

# ---- a display of our own -----------------------------------------------
start_display

# The speaker's stream is read from what the disk driver writes.
audio=disk

# Ends the current run with $2 (a signal name or "close"); status 0 in 3 s.
end_game() {
    local run=$1 how=$2
    if [ "$how" = close ]; then
        "$close_window" "$window" || fail "run $run: cannot send the close request"
    else
        kill -"$how" "$game_pid"
    fi
    wait_exit 30
    [ "$status" = 0 ] || fail "run $run: ended by $how with status $status, not 0 within 3 s"
    echo "ok: $how ends the game at once with status 0"
}

for how in TERM INT close; do
    start_game "$how"
    sleep 0.5
    end_game "$how" "$how"
done

# ---- a round ------------------------------------------------------------
start_game round
xdotool windowfocus --sync "$window" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$window")"  # X Y WIDTH HEIGHT
[ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 960 ] || fail "window is ${WIDTH}x${HEIGHT}, not 2x (1280x960)"
echo "ok: window 1280x960 at ($X, $Y)"
# The desktop's icon for the window: its side twice, then a pixel a number,
# 0xAARRGGBB, the very pixels of the installed icon.
xprop -id "$window" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= //' | tr -d ' ' | tr ',' '\n' >"$work/window_icon"
convert "$icon_64" -depth 8 rgba:- | od -An -v -tu1 -w4 |
    awk 'BEGIN { print 64; print 64 } { printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }' >"$work/png_icon"
cmp -s "$work/window_icon" "$work/png_icon" ||
    fail "the window's icon is not the game's 64x64 icon: $(head -c 80 "$work/window_icon" | tr '\n' ' ')"
echo "ok: the window shows the game's icon"
sleep 1.5
[ -s "$work/round.raw" ] || fail "the speaker wrote no audio stream"

# Logical pixel (x, y) lies at scale s in the letterboxed window.
scale=$(( WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480 ))
left=$(( X + (WIDTH - 640 * scale) / 2 ))
top=$(( Y + (HEIGHT - 480 * scale) / 2 ))

# The text's box, 20 cells of 6 pixels by 6 rows, as white-or-not bytes.
text="PLAYER 1   MONEY:750"
box_w=$(( ${#text} * 6 ))
box_h=6
white_mask() {  # $1 image, $2 scale, $3 left, $4 top
    convert "$1" -crop "$(( box_w * $2 ))x$(( box_h * $2 ))+$(( $3 + 425 * $2 ))+$(( $4 + 20 * $2 ))" +repage \
        -sample "${box_w}x${box_h}!" -fill black +opaque white -colorspace gray -depth 8 gray:-
}
import -window root "$work/selection.png" || fail "cannot take a screenshot"
"$text_reference" "$work/reference.png" 425 20 "$text" || fail "cannot draw the reference text"
white_mask "$work/selection.png" "$scale" "$left" "$top" >"$work/shot.mask"
white_mask "$work/reference.png" 1 0 0 >"$work/reference.mask"
cmp -s "$work/shot.mask" "$work/reference.mask" ||
    fail "\"$text\" is not white at (425, 20) on the selection screen"
echo "ok: \"$text\" white at (425, 20)"

press() { xdotool key --delay 60 "$@"; sleep 0.4; }
press Return space       # both players confirm their class
press Up w               # both cursors wrap from 1 to 18, "Done": the shop closes
press Escape             # the controls screen: on to the duel
sleep 0.5
before=$(stat -c %s "$work/round.raw")
press Prior              # player 1 fires the right laser
sleep 1
loudest=$(loudest_since "$work/round.raw" "$before")
[ "$loudest" -gt 1000 ] || fail "no sound after the shot (loudest sample $loudest)"
echo "ok: the shot sounds (loudest sample $loudest)"
xdotool key ctrl+q
wait_exit 50
[ "$status" = 0 ] || fail "Ctrl-Q in the duel: status $status, not 0 within 5 s"
echo "ok: Ctrl-Q ends the run with status 0"
