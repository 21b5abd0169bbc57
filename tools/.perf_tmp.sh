#!/usr/bin/env bash
# Prints how long a key takes to show in the game's window: key press (an
# XTest press, as from a keyboard) to the pressed ship's first change on
# screen, medians of PRESSES turns one way and back.
#   - one PC: two players at one window;
#   - a network duel between two windows on two virtual displays, through
#     the relay at round trips of about 0, 20, 100 and 250 ms, the duel
#     played TICKS ahead (--rollback; the game's own default unless given,
#     0: the lockstep): each player's own key on that player's window, and
#     on the other window, with the round trip and the input delay D a
#     headless pair of machines measures and chooses through the same relay.
# Then each window's processor time in a busy duel (both players turning,
# thrusting and firing, ten keys a second each), one PC against the two
# windows of a network duel through the relay at 100 ms.
# The goals, played ahead: the own key within 8 ms of one PC, the other
# screen at most one tick (33 ms) and the one-way time behind; in the
# lockstep, both at most D and one display frame.
#   tools/bench_window_delay.sh [PRESSES] [TICKS]   (20 and the game's own)
# With 0 presses only the processor time is measured.
set -uo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j4 --target spaceduel spaceduel-net-side spaceduel-udp-relay spaceduel-key-to-screen >/dev/null ||
    { echo "cannot build the bench's programs (spaceduel-key-to-screen needs libxtst-dev)"; exit 1; }
presses=${1:-20}
ahead=()
[ $# -ge 2 ] && ahead=(--rollback "$2")
game=$PWD/build/spaceduel
side=$PWD/build/spaceduel-net-side
relay=$PWD/build/spaceduel-udp-relay
keytoscreen=$PWD/build/spaceduel-key-to-screen
# The window tests' scratch folder, settings kept out of the player's own,
# the game's start in its window and the host's code.
source tests/window/window_session.sh
require_tools Xvfb xdotool
export ASAN_OPTIONS=

pids=()
trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done; cleanup' EXIT

# Two displays of their own, one for each machine.
displays=()
for n in 1 2; do
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display$n" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display$n" ] && break; sleep 0.1; done
    [ -s "$work/display$n" ] || fail "Xvfb did not start"
    displays+=(":$(head -n1 "$work/display$n")")
done
one=${displays[0]} two=${displays[1]}

# Each ship's box at the duel's start, in the window's pixels at scale 1:
# player 1 stands at (500, 300), player 2 at (100, 100).
box1=(470 270 60 60)
box2=(70 70 60 60)

press() {
    local display=$1; shift
    for k in "$@"; do
        DISPLAY=$display xdotool key "$k"
        sleep 0.2
    done
}
# delay DISPLAY WINDOW BOX... [--watch-display D --watch-window W] -- KEYS...:
# the median ms of the presses.
delay() {
    local display=$1 window=$2; shift 2
    local box=("$1" "$2" "$3" "$4"); shift 4
    local watch=()
    [ "$1" = --watch-display ] && { watch=("$1" "$2" "$3" "$4"); shift 4; }
    [ "$1" = -- ] && shift
    DISPLAY=$display "$keytoscreen" --window "$window" --box "${box[@]}" "${watch[@]}" --keys "$@" \
        --presses "$presses" >"$work/presses.out" 2>&1
    sed -n 's/^median \([0-9.]*\) ms of \([0-9]*\) presses seen, \([0-9]*\) missed.*/\1 (\2)/p' "$work/presses.out"
}
ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# busy SECONDS DISPLAY KEYS... -- DISPLAY KEYS...: the keys pressed in turn on
# each display, ten a second, for SECONDS, in the background.
busy() {
    local seconds=$1; shift
    local display=$1; shift
    local keys=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do keys+=("$1"); shift; done
    local many=()
    for ((i = 0; i < seconds * 10; ++i)); do many+=("${keys[i % ${#keys[@]}]}"); done
    DISPLAY=$display xdotool key --delay 100 "${many[@]}" &
    busy_pids+=($!)
    [ "${1:-}" = -- ] && { shift; busy "$seconds" "$@"; }
    return 0
}
# cpu SECONDS PID...: each game's processor time over SECONDS of a busy duel,
# in per cent of one core.
cpu() {
    local seconds=$1; shift
    local before=() after=() p
    for p in "$@"; do before+=("$(cpu_ticks "$p")"); done
    sleep "$seconds"
    for p in "$@"; do after+=("$(cpu_ticks "$p")"); done
    local out=() i
    for i in "${!before[@]}"; do
        out+=("$(awk -v t=$((after[i] - before[i])) -v hz="$ticks_per_second" -v s="$seconds" \
            'BEGIN { printf "%.1f", 100 * t / hz / s }')")
    done
    echo "${out[*]}"
}
busy_keys1=(Left Up Prior Right Down Home)
busy_keys2=(a w e d x q)
busy_seconds=12
# The round trip and D a headless pair measures through the relay at PORT.
measured() {
    local port=$1 through=$2
    "$side" --just-connect --host "$port" --code K7Q-4MZ --keys /dev/null --stream /dev/null 2>"$work/pair.h" &
    local host=$!
    sleep 0.2
    "$side" --just-connect --join "127.0.0.1:$through" --code K7Q-4MZ --keys /dev/null --stream /dev/null \
        2>/dev/null
    wait "$host"
    sed -n 's/.*round trip \([0-9.]*\) ms, input delay \([0-9]*\) polls.*/\1 \2/p' "$work/pair.h" |
        awk '{ printf "%.0f %.0f\n", $1, $2 / 90 }'
}

header() {
    printf "%-11s %9s %6s %10s %12s %12s %14s %14s\n" "round trip" "measured" "D ms" "one PC ms" "host's key" "guest's key" \
        "host's, other" "guest's, other"
}
ticks=${2:-the default}
if [ "$presses" -gt 0 ]; then
    echo "Key to screen, ms (the duel played $ticks ticks ahead)"
    header
fi

# One PC: both players at one window, in the duel.
DISPLAY=$one open_game onepc --scale 1 --no-record
onepc=$game_pid
press "$one" Return        # the menu's first line: two players
sleep 0.5
press "$one" Return space Up w Escape
sleep 1.5
[ "$presses" -gt 0 ] && local_delay=$(delay "$one" "$window" "${box1[@]}" -- Left Right)
busy_pids=()
busy $((busy_seconds + 2)) "$one" "${busy_keys1[@]}" -- "$one" "${busy_keys2[@]}"
sleep 1
onepc_cpu=$(cpu "$busy_seconds" "$onepc")
wait "${busy_pids[@]}" 2>/dev/null
kill -TERM "$onepc"
wait "$onepc" 2>/dev/null

# duel ONEWAY: a duel between two windows through the relay; sets hostpid,
# guestpid, hostwindow, guestwindow, trip and d, and leaves both in the duel.
duel() {
    local oneway=$1
    port=$((20000 + RANDOM % 12000))
    through=$port
    relaypid=
    if [ "$oneway" != 0 ]; then
        through=$((port + 1))
        "$relay" --listen "$through" --to "$port" --delay "$oneway" --jitter $((oneway / 10)) --seconds 600 \
            2>/dev/null &
        relaypid=$!
        pids+=($relaypid)
    fi
    read -r trip d <<<"$(measured "$port" "$through")"
    DISPLAY=$one open_game "host$oneway" --host "$port" --scale 1 --no-record "${ahead[@]}"
    hostpid=$game_pid hostwindow=$window
    pids+=($hostpid)
    code=$(duel_code "$work/host$oneway.out") || fail "the host told no code"
    DISPLAY=$two open_game "guest$oneway" --join "127.0.0.1:$through/$code" --scale 1 --no-record "${ahead[@]}"
    guestpid=$game_pid guestwindow=$window
    pids+=($guestpid)
    # Five round trips of pings before the game; then each screen's keys
    # cross the line before the next screen's.
    local settle
    settle=$(awk -v t="$oneway" 'BEGIN { printf "%.1f", 0.5 + 4 * t / 1000 }')
    sleep 2
    sleep "$settle"
    sleep "$settle"
    # Both take a class, go to Done in the shop and into the duel.
    press "$one" Return
    press "$two" space
    sleep "$settle"
    press "$one" Up
    press "$two" w
    sleep "$settle"
    press "$one" Escape
    sleep 1
    sleep "$settle"
}
end_duel() {
    kill -TERM "$hostpid" "$guestpid" 2>/dev/null
    wait "$hostpid" "$guestpid" 2>/dev/null
    [ -n "$relaypid" ] && kill "$relaypid" 2>/dev/null
    return 0
}

for oneway in 0 10 50 125; do
    [ "$presses" -gt 0 ] || break
    duel "$oneway"
    hostdelay=$(delay "$one" "$hostwindow" "${box1[@]}" -- Left Right)
    guestdelay=$(delay "$two" "$guestwindow" "${box2[@]}" -- a d)
    hostother=$(delay "$one" "$hostwindow" "${box1[@]}" --watch-display "$two" --watch-window "$guestwindow" -- Left Right)
    guestother=$(delay "$two" "$guestwindow" "${box2[@]}" --watch-display "$one" --watch-window "$hostwindow" -- a d)
    printf "%-11s %9s %6s %10s %12s %12s %14s %14s\n" "$((2 * oneway)) ms" "$trip" "$d" "$local_delay" "$hostdelay" \
        "$guestdelay" "$hostother" "$guestother"
    end_duel
done
[ "$presses" -gt 0 ] &&
    echo "(medians of $presses presses, and how many of them were seen; \"other\": on the other player's window)"

echo
echo "A busy duel's processor time, % of one core (over $busy_seconds s, ten keys a second from each player)"
duel 50
busy_pids=()
busy $((busy_seconds + 2)) "$one" "${busy_keys1[@]}" -- "$two" "${busy_keys2[@]}"
sleep 1
perf stat -e task-clock,context-switches,cpu-migrations,raw_syscalls:sys_enter -p "$hostpid" -o /tmp/netcpu_perfstat.txt -- sleep 6 & perf record -F 2000 -g -p "$guestpid" -o /tmp/netcpu_perf.data -- sleep 6 >/dev/null 2>&1; wait; hostcpu=x guestcpu=y
wait "${busy_pids[@]}" 2>/dev/null
end_duel
printf "one PC %s; two windows at a 100 ms round trip: host %s, guest %s\n" "$onepc_cpu" "$hostcpu" "$guestcpu"
