# What the window tests share, sourced by each: a scratch folder that goes
# away with the test (and the game and the display with it) and holds the
# game's files, one way to fail, a virtual X display of 1280 x 1024, the
# game started in its window, a host's duel code, and waiting for the game
# to end.

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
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

# open_game RUN [ARGS...]: the game ($game) with ARGS on $DISPLAY, in the
# background as if from a terminal (a script's background job starts with
# SIGINT ignored, and the game would keep it ignored), its standard output
# and error in $work/RUN.out and RUN.err; its pid in game_pid and its
# window, focused, in window. Its sound goes to SDL's driver $audio (dummy
# unless set); the disk driver writes $work/RUN.raw.
open_game() {
    local run=$1; shift
    SDL_AUDIODRIVER=${audio:-dummy} SDL_DISKAUDIOFILE="$work/$run.raw" \
        env --default-signal=INT "$game" "$@" </dev/null >"$work/$run.out" 2>"$work/$run.err" &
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
