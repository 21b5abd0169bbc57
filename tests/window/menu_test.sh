#!/usr/bin/env bash
# The title menu in the window, under an Xvfb display of its own with real
# key presses; each run is recorded and replayed through spaceduel-replay.
#   - its first line plays two players, and the recording starts with the
#     match: none of the menu's keys is in it;
#   - a command line that names a way to play (--watch) opens no menu;
#   - watching the newest recording from the menu's list plays it to its end;
#   - the keys screen puts player 1's thrust on j, in the settings file, and
#     j then thrusts in the duel;
#   - one player against the computer, with reduced flashing switched on on
#     the way, both kept in the settings file;
#   - reduced flashing: while the computer plays itself, no frame of the
#     window is filled with a hit's flash (without it some are), and the
#     keys it recorded are those of the run without it;
#   - a friend on this network: one window hosts from the menu, another on
#     a second display joins the address and code typed on its menu, and
#     both play the same selection screen (in a network of their own, where
#     the game's port is free whatever else runs on the machine).
#   menu_test.sh GAME REPLAY
set -uo pipefail

game=$1
replay=$2

source "$(dirname "$0")/window_session.sh"

require_tools Xvfb xdotool setxkbmap import convert

start_display
setxkbmap us || fail "cannot set the US keyboard layout"

settings="$XDG_CONFIG_HOME/spaceduel/settings.ini"
recordings="$XDG_STATE_HOME/spaceduel/recordings"

# on_the_menu RUN [ARGS...]: the game with ARGS, its menu drawn and taking
# keys.
on_the_menu() {
    open_game "$@"
    sleep 1
}

press() { xdotool key --delay 80 "$@"; sleep 0.4; }
# The menu's cursor down $1 lines with player 1's brake, or up with player
# 2's thrust (player 1's goes on j below).
down() { for _ in $(seq "$1"); do press Down; done; }
up() { for _ in $(seq "$1"); do press w; done; }

# The value of a field of player $2's ship (1 or 2) in the state file $1.
ship_field() {  # $1 state, $2 player, $3 field
    grep -o "\"$3\": -\?[0-9]*" "$1" | sed -n "$2p" | awk '{ print $2 }'
}

# Ends the run with Ctrl-Q and replays its recording $2 into $work/$1.json.
quit_and_replay() {
    local run=$1 keys=$2
    xdotool key ctrl+q
    wait_exit 50
    [ "$status" = 0 ] || fail "run $run: Ctrl-Q did not end the game ($status)"
    "$replay" "$keys" --state "$work/$run.json" 2>"$work/$run-replay.err" ||
        fail "run $run: spaceduel-replay refused the recording: $(cat "$work/$run-replay.err")"
    grep -q '"phase": "exit"' "$work/$run.json" || fail "run $run: the replay did not end with the quit"
}

# ---- two players ---------------------------------------------------------------
on_the_menu two
press Return              # the menu's first line: two players at one keyboard
press Return space Up w Escape
press Prior               # a shot
quit_and_replay two "$recordings"/*.keys
first=$(ls "$recordings"/*.keys)
[ "$(grep -c '^0 Enter$' "$first")" -eq 1 ] || fail "the menu's Enter is in the recording: $(cat "$first")"
[ "$(grep -v '^#' "$first" | head -n1)" = "0 Enter" ] || fail "the recording does not start with the selection's Enter"
grep -q '^[0-9]* PgUp$' "$first" || fail "the shot is not in the recording"
echo "ok: the menu's first line plays two players, recorded from the match on"

# ---- a way to play on the command line: no menu ------------------------------------
on_the_menu straight --watch "$first"
wait_exit 150
[ "$status" = 0 ] || fail "--watch with no key pressed did not play to its end ($status)"
echo "ok: --watch plays the recording without a menu"

# ---- watching from the menu's list --------------------------------------------------
on_the_menu listed
down 6                    # watch a recording
press Return
press Return              # the newest
wait_exit 150
[ "$status" = 0 ] || fail "the recording chosen on the menu did not play to its end ($status)"
grep -q '^mode = watch$' "$settings" || fail "watching was not kept as the menu's choice: $(cat "$settings")"
echo "ok: the newest recording, chosen from the menu's list, plays to its end"

# ---- the keys screen ----------------------------------------------------------------
on_the_menu keys          # the menu opens on "watch a recording"
down 1                    # keys
press Return
down 2                    # player 1's thrust
press Return
press j
press Escape              # back to the menu, on "keys"
up 7                      # two players
press Return
grep -A9 '^\[keys.player1\]$' "$settings" | grep -q '^thrust = j$' ||
    fail "the keys screen did not write thrust = j: $(cat "$settings")"
grep -q '^mode = two_players$' "$settings" || fail "two players again was not kept as the menu's choice"
press Return space j w Escape   # j is player 1's thrust, the shop's up too
press j j Up              # thrust twice; Up is nothing now
newest=$(ls "$recordings"/*.keys | tail -n1)
quit_and_replay keys "$newest"
[ "$(ship_field "$work/keys.json" 1 speed)" = 2 ] ||
    fail "thrust put on j: player 1's speed is $(ship_field "$work/keys.json" 1 speed), not 2"
echo "ok: the keys screen wrote thrust = j, and j thrusts"

# ---- the computer, and reduced flashing switched on ---------------------------------------
on_the_menu computer      # the menu opens on "two players"
down 9                    # reduced flashing
press Return
up 8                      # one player against the computer
press Return
grep -q '^reduced_flashing = true$' "$settings" || fail "reduced flashing was not kept: $(cat "$settings")"
grep -q '^mode = computer$' "$settings" || fail "the computer was not kept as the menu's choice"
press Return j            # player 1 takes a ship and goes to "Done" (thrust is j)
sleep 6
press Escape
sleep 3
kill -TERM "$game_pid"
wait_exit 50
[ "$status" = 0 ] || fail "SIGTERM ended the run against the computer with status $status"
newest=$(ls "$recordings"/*.keys | tail -n1)
grep -qE '^[0-9]+ [acdeqwxz]$' "$newest" || fail "the computer pressed none of player 2's keys: $(cat "$newest")"
echo "ok: the menu's second line plays against the computer; reduced flashing is kept"

# ---- reduced flashing ------------------------------------------------------------------
# The computer plays both seats for a while, its game of seed 0 in both
# runs; the window is grabbed all through the duel, which its first shots
# hit some 13 s in. Leaves the grabs in $work/$1-*.png and the run's keys
# in $work/$1.keys.
watch_the_computer() {  # $1 run
    on_the_menu "$1" --computer both --level hard --computer-seed 0 --scale 1 --record "$work/$1.keys"
    sleep 8
    local until=$(( $(date +%s) + 14 )) n=0
    while [ "$(date +%s)" -lt "$until" ]; do
        import -window "$window" "$work/$1-$(printf %04d $n).png" 2>/dev/null
        n=$(( n + 1 ))
    done
    kill -TERM "$game_pid"
    wait_exit 50
    [ "$status" = 0 ] || fail "run $1: SIGTERM ended it with status $status"
}

# The most pixels in a hit's flash colour (red for player 1's ship, yellow
# for player 2's) inside the picture's 8-pixel edge, in any grab of run $1.
most_flash() {
    ls "$work/$1"-*.png | xargs -n 40 sh -c 'convert "$@" -crop 624x464+8+8 +repage \
        -fill "#123456" -opaque "#AA0000" -opaque "#FFFF55" -fill black +opaque "#123456" -fill white -opaque "#123456" \
        -format "%[fx:int(mean*w*h+0.5)]\n" info:' grabs | sort -n | tail -n1
}

watch_the_computer reduced
sed -i 's/^reduced_flashing = true$/reduced_flashing = false/' "$settings"
watch_the_computer flashing
reduced=$(most_flash reduced)
flashing=$(most_flash flashing)
# Inside the edge only a ship and the gauges' lines may be of those colours.
[ "$reduced" -le 5000 ] || fail "with reduced flashing a grab has $reduced pixels of a flash's colour inside its edge"
[ "$flashing" -gt 100000 ] || fail "without reduced flashing no grab caught a flash ($flashing pixels at most)"
# The computer plays the same keys at the same polls: the shorter run's
# keys are where the longer one's start.
grep -v '^#' "$work/reduced.keys" >"$work/reduced.lines"
grep -v '^#' "$work/flashing.keys" >"$work/flashing.lines"
common=$(( $(wc -l <"$work/reduced.lines") < $(wc -l <"$work/flashing.lines") ? $(wc -l <"$work/reduced.lines") : $(wc -l <"$work/flashing.lines") ))
[ "$common" -gt 20 ] || fail "the computer pressed only $common keys"
cmp <(head -n $(( common - 1 )) "$work/reduced.lines") <(head -n $(( common - 1 )) "$work/flashing.lines") >/dev/null ||
    fail "the keys recorded with reduced flashing differ from those without it"
echo "ok: reduced flashing: at most $reduced pixels of a flash in a grab (without it $flashing), the same $common keys recorded"

# ---- host and join ---------------------------------------------------------------------
# The menu's host takes the game's own port, 47474: the two windows meet in
# a network of their own, where no other run holds it.
own_network
# The second window on a display of its own; the host's is on the first.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display2" >/dev/null 2>&1 &
second_xvfb=$!
for _ in $(seq 100); do [ -s "$work/display2" ] && break; sleep 0.1; done
[ -s "$work/display2" ] || fail "the second Xvfb did not start"
second=":$(head -n1 "$work/display2")"
trap 'kill -KILL "${host_pid:-}" "${guest_pid:-}" 2>/dev/null; kill "$second_xvfb" 2>/dev/null; cleanup' EXIT

rm -f "$recordings"/*.keys
on_the_menu host --scale 1 # the menu opens on the computer's line
down 3                     # host: the menu gives way to the wait
press Return
# The guest's settings are its own: its menu opens on its first line.
host_pid=$game_pid host_window=$window
DISPLAY=$second XDG_CONFIG_HOME="$work/guest-config" on_the_menu guest --scale 1
guest_pid=$game_pid guest_window=$window
game_pid=$host_pid window=$host_window
for _ in $(seq 5); do DISPLAY=$second xdotool key Down; sleep 0.3; done   # join
DISPLAY=$second xdotool key Return
sleep 0.3
# The duel's code, as the host tells it, typed after the address (the
# game's keys give small letters, which the code takes as well).
code=$(duel_code "$work/host.out") || fail "the host from the menu told no code"
DISPLAY=$second xdotool type --delay 80 "127.0.0.1:47474/$(echo "$code" | tr 'A-Z' 'a-z')"
DISPLAY=$second xdotool key Return
sleep 3
press Return               # player 1 takes a ship on the host
DISPLAY=$second xdotool key space   # player 2 on the guest
sleep 1.5
import -window "$window" "$work/host.png"
DISPLAY=$second import -window "$guest_window" "$work/guest.png"
[ "$(compare -metric AE "$work/host.png" "$work/guest.png" null: 2>&1)" = 0 ] ||
    fail "the host's and the guest's screens differ: $(cat "$work/host.err" "$work/guest.err")"
kill -TERM "$game_pid" "$guest_pid"
wait_exit 50
wait "$guest_pid"
grep -q '^join = 127.0.0.1:47474$' "$work/guest-config/spaceduel/settings.ini" ||
    fail "the address joined is not kept, or its code is: $(cat "$work/guest-config/spaceduel/settings.ini")"
kept=("$recordings"/*.keys)
[ "${#kept[@]}" = 2 ] || fail "the host and the guest did not record $(ls "$recordings")"
grep -q '^0 Space$' "${kept[0]}" && grep -q '^0 Space$' "${kept[1]}" ||
    fail "the two recordings do not both hold player 2's Space"
echo "ok: a duel hosted from one menu and joined from another, the address typed on it"

