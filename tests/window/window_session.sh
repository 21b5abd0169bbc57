# What the window tests share, sourced by each: a scratch folder that goes
# away with the test (and the games and the displays with it) and holds the
# game's files, one way to fail, a virtual X display of 1280 x 1024, the
# game started in its window, a host's duel code, and waiting for the game
# to end; for a network duel, two machines on displays of their own and
# the round they play.

work=$(mktemp -d)
xvfb_pid=
game_pid=
pids=()  # more games and displays, ended with the test
cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for f in "$work"/*.err; do [ -s "$f" ] && { echo "--- $f"; cat "$f"; }; done
    exit 1
}

# Settings, recordings and screenshots of these runs stay in the scratch
# folder: a test never touches the player's own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state"
mkdir -p "$HOME"

# Fails unless every program named is installed.
require_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (./build.sh installs it)"
    done
}

# The game's own leak check is not what these tests are about (X and GL
# libraries keep their start-up allocations).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Xvfb picks a free display number itself and writes it to fd 3; DISPLAY is
# set to it.
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
}

# Started with no way to play on its command line (--computer, --host,
# --join, --watch), the game opens on its title menu: Enter takes its first
# line, two players at one keyboard. The arguments are the game's.
past_the_menu() {
    case " $* " in *" --computer "* | *" --host "* | *" --join "* | *" --watch "*) return ;; esac
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key Return
    sleep 0.3
}

# The games opened from now on are in a network of their own, its loopback
# alone: a duel on the game's own port (the menu's host takes it) never
# meets another run's on this machine. Without root the network comes with
# a user namespace of its own. The displays are reached by their sockets'
# files, which every network shares.
in_network=()
own_network() {
    require_tools unshare nsenter ip
    local user=()
    [ "$(id -u)" -eq 0 ] || user=(--user --map-root-user)
    unshare "${user[@]}" --net sh -c 'ip link set lo up && echo up && exec sleep infinity' >"$work/network" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do grep -q '^up$' "$work/network" && break; sleep 0.1; done
    grep -q '^up$' "$work/network" || fail "cannot make a network of the test's own: $(cat "$work/network")"
    in_network=(nsenter --target "${pids[-1]}" --net)
    [ "$(id -u)" -eq 0 ] || in_network=(nsenter --target "${pids[-1]}" --user --net --preserve-credentials)
}

# open_game RUN [ARGS...]: the game ($game) with ARGS on $DISPLAY, in the
# background as if from a terminal (a script's background job starts with
# SIGINT ignored, and the game would keep it ignored), its standard output
# and error in $work/RUN.out and RUN.err; its pid in game_pid and its
# window, focused, in window. Its sound goes to SDL's driver $audio (dummy
# unless set); the disk driver writes $work/RUN.raw.
open_game() {
    local run=$1; shift
    SDL_AUDIODRIVER=${audio:-dummy} SDL_DISKAUDIOFILE="$work/$run.raw" \
        "${in_network[@]}" env --default-signal=INT "$game" "$@" </dev/null >"$work/$run.out" 2>"$work/$run.err" &
    game_pid=$!
    window=$(timeout 30 xdotool search --sync --all --pid "$game_pid" --name '^spaceduel$' 2>/dev/null | head -n1)
    [ -n "$window" ] || fail "run $run: no window titled spaceduel appeared"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# start_game RUN [ARGS...]: open_game, and on past the title menu where
# ARGS leave the game on it.
start_game() {
    open_game "$@"
    shift
    past_the_menu "$@"
}

# duel_code FILE: the duel's code as a host tells it on its standard output
# (FILE), once it has, within 10 seconds; false if it never does.
duel_code() {
    local told
    for _ in $(seq 100); do
        told=$(sed -n 's/^spaceduel: the duel.s code is \(...-...\)$/\1/p' "$1" 2>/dev/null)
        [ -n "$told" ] && { echo "$told"; return 0; }
        sleep 0.1
    done
    return 1
}

# Waits up to $1 tenths of a second for the game to end and sets status to
# its exit status, or to "timeout".
wait_exit() {
    local tenths=$1
    for _ in $(seq "$tenths"); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$game_pid" 2>/dev/null; then
        status=timeout
        return
    fi
    wait "$game_pid"
    status=$?
    game_pid=
}

# The loudest sample of an audio stream (SDL's disk driver, 16-bit) after
# byte $2. After a long silence the speaker closes its device and the next
# press opens it again, which starts the file afresh: a file now shorter
# than the offset holds only what came after it.
loudest_since() {  # $1 stream file, $2 byte offset
    local from=$2
    [ "$(stat -c %s "$1")" -lt "$from" ] && from=0
    tail -c +"$(( from + 1 ))" "$1" | od -An -v -t d2 -w2 |
        awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }'
}

# ---- two machines -------------------------------------------------------------

# Two virtual displays of 800 x 600, one machine's each: $one and $two.
start_two_displays() {
    local shown=()
    for n in 1 2; do
        Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display$n" >/dev/null 2>&1 &
        pids+=($!)
        for _ in $(seq 100); do [ -s "$work/display$n" ] && break; sleep 0.1; done
        [ -s "$work/display$n" ] || fail "Xvfb did not start"
        shown+=(":$(head -n1 "$work/display$n")")
    done
    one=${shown[0]} two=${shown[1]}
}

# host NAME: a host on display one at $port, recording to
# $work/NAME-one.keys; its pid in hostpid, its code, once it is told, in
# code.
host() {
    DISPLAY=$one open_game "$1-one" --host "$port" --scale 1 --record "$work/$1-one.keys"
    hostpid=$game_pid
    pids+=($hostpid)
    code=$(duel_code "$work/$1-one.out") || fail "the host told no code"
}
# guest NAME [CODE]: a guest on display two calling the host at $joinport
# ($port unless set), with the host's code unless told, recording to
# $work/NAME-two.keys; its pid in guestpid.
guest() {
    DISPLAY=$two open_game "$1-two" --join "127.0.0.1:${joinport:-$port}/${2:-$code}" --scale 1 \
        --record "$work/$1-two.keys"
    guestpid=$game_pid
    pids+=($guestpid)
}

# press_on DISPLAY KEY...: the keys pressed one by one on that machine.
press_on() {
    local display=$1; shift
    for k in "$@"; do
        DISPLAY=$display xdotool key "$k"
        sleep 0.15
    done
}
shot() { DISPLAY=$1 import -window root "$work/$2.png"; }
differ() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1; }
# same NAME: both machines' displays show the same picture now.
same() {
    shot "$one" "$1-one"
    shot "$two" "$1-two"
    [ "$(differ "$1-one" "$1-two")" = 0 ] || fail "the two screens differ on the $1 in $(differ "$1-one" "$1-two") pixels"
}
# exits PID TENTHS: the process's exit status in $exited, or "timeout".
# Waited for here, not in a command's subshell: a subshell's wait for a
# process that ends while it looks reports -1.
exits() {
    exited=timeout
    for _ in $(seq "$2"); do
        if ! kill -0 "$1" 2>/dev/null; then
            exited=0
            wait "$1" || exited=$?
            return
        fi
        sleep 0.1
    done
}

# ---- the round the two machines play ----------------------------------------------

# first_round SETTLE FLIGHT...: both take class 2; player 1 walks the shop
# to a right launcher and on to Done, player 2 wraps to Done. Player 1
# turns to face left and flies at speed 2 for 200 ticks (6.7 s), to stand
# below player 2, while the command FLIGHT runs (it takes that long); it
# brakes, turns back up and fires a missile a second until player 2's 150
# hull is gone (five hits), and any key after the last hit ends the duel.
# SETTLE seconds after it both screens are equal on the settlement.
first_round() {
    local settle=$1; shift
    press_on "$one" Right Return
    press_on "$two" d space
    sleep 0.5
    press_on "$one" Down Down Down Down Down Down Down Down Down Down Down Down Down Left Down Down Down Down
    press_on "$two" w
    sleep 0.5
    press_on "$two" Escape
    sleep 0.5
    press_on "$one" Left Left Left Left Left Left
    DISPLAY=$one xdotool key Up Up
    "$@"
    DISPLAY=$one xdotool key Down Down
    press_on "$one" Right Right Right Right Right Right
    for _ in $(seq 16); do
        DISPLAY=$one xdotool key Prior
        sleep 1
    done
    press_on "$two" x
    sleep "$settle"
    same settlement
}

# Round 2: player 2 buys a ship again, both walk to Done, both screens
# equal on the controls screen, and on into the duel.
into_second_duel() {
    press_on "$one" Escape
    sleep 0.5
    press_on "$two" space w
    press_on "$one" Up
    sleep 1
    same controls
    press_on "$two" Escape
    sleep 0.5
    press_on "$one" Left
    press_on "$two" a
    sleep 0.5
}

# quit_on_two NAME: Ctrl-Q on player 2's machine in the duel ends both with
# status 0; both recordings ($work/NAME-one.keys and NAME-two.keys) are the
# same file, which replays to the Ctrl-Q in round 2.
quit_on_two() {
    local recording="$work/$1-one.keys"
    press_on "$two" ctrl+q
    exits "$hostpid" 50; [ "$exited" = 0 ] || fail "the host did not end with status 0 after Ctrl-Q"
    exits "$guestpid" 50; [ "$exited" = 0 ] || fail "the guest did not end with status 0 after Ctrl-Q"
    cmp -s "$recording" "$work/$1-two.keys" || fail "the two recordings differ"
    grep -q "Ctrl-Q" "$recording" || fail "the recording has no Ctrl-Q"
    "$replay" "$recording" --state "$work/replay.json" || fail "the recording does not replay"
    grep -q '"phase": "exit"' "$work/replay.json" || fail "the replay does not end with Ctrl-Q"
    grep -q '"round": 2' "$work/replay.json" || fail "the replay did not reach round 2: $(cat "$work/replay.json")"
}
