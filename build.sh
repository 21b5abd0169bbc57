#!/usr/bin/env bash
# Sets up, builds and runs spaceduel on a Debian machine, installing whatever
# is missing first.
#   ./build.sh play       build and start the game
#   ./build.sh test       build and run the whole test suite: the tests, the
#                         same tests under AddressSanitizer and
#                         UndefinedBehaviorSanitizer (build-sanitize/), and a
#                         bounded run of every fuzz target (build-fuzz/)
#   ./build.sh unit       the tests alone (build/)
#   ./build.sh sanitize   the tests under the sanitizers alone
#   ./build.sh fuzz       the fuzz runs alone; FUZZ_SECONDS a target (60)
#   ./build.sh web        the game as a static web page, in build-web/site
#   ./build.sh web serve  and serves it on 127.0.0.1 (PORT, 8000 unless given)
#   ./build.sh webtest    the browser tests alone (they build build/ too)
set -euo pipefail
cd "$(dirname "$0")"

# What the game (and its room server) needs to build and run, and what only
# the tests need on top.
game_packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev nlohmann-json3-dev libcli11-dev libinih-dev libenet-dev
    libsodium-dev libboost-dev libhiredis-dev libssl-dev)
test_packages=(libgtest-dev libx11-dev libxtst-dev xvfb xdotool imagemagick desktop-file-utils groff-base man-db dpkg-dev time x11-utils x11-xkb-utils
    lintian appstream librsvg2-bin binutils redis-server systemd iproute2 nftables nginx openssl)
fuzz_packages=(clang libclang-rt-14-dev)
# The page's libsodium is built from Debian's source package: apt fetches it,
# dpkg-dev unpacks it, the autotools make its configure.
web_packages=(emscripten nlohmann-json3-dev python3 dpkg-dev autoconf automake libtool debian-archive-keyring)
webtest_packages=(chromium imagemagick)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    local dir=$1; shift
    cmake -S . -B "$dir" "$@"
    cmake --build "$dir" -j "$(nproc)"
}

unit() {
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
    ctest --test-dir build --output-on-failure -j "$(nproc)"
}

sanitize() {
    configure_and_build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSPACEDUEL_SANITIZE=ON -DBUILD_TESTING=ON
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"
}

fuzz() {
    configure_and_build build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DSPACEDUEL_FUZZ=ON -DBUILD_TESTING=OFF
    fuzz/run_fuzzers.sh build-fuzz "${FUZZ_SECONDS:-60}"
}

# The page: build-web/site, built by emscripten in build-web/page.
web() {
    # Debian's emscripten runs its compiler under the machine's node, which
    # must find Debian's node modules.
    local -x NODE_PATH=/usr/share/nodejs
    local started=$SECONDS
    emcmake cmake -S . -B build-web/page -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DSPACEDUEL_SITE_DIR="$PWD/build-web/site"
    cmake --build build-web/page -j "$(nproc)"
    echo "The page is in build-web/site ($((SECONDS - started)) s). Serve it with './build.sh web serve'"
    echo "(or any static file server that sends .wasm as application/wasm)."
}

# The browser tests: the page in headless Chromium, and the replay compiled
# by emscripten under node against the native replay tool. Needs build/.
webtest() {
    local -x NODE_PATH=/usr/share/nodejs
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
    web
    emcmake cmake -S . -B build-web/node -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DSPACEDUEL_NODE_REPLAY=ON -DCMAKE_CXX_FLAGS=-fexceptions -DCMAKE_EXE_LINKER_FLAGS=-fexceptions
    cmake --build build-web/node -j "$(nproc)"
    # The test's own tooling, pinned by its lock file; the browser is Debian's.
    command -v npm >/dev/null || install_missing npm
    mkdir -p build-web/npm
    cp tests/web/package.json tests/web/package-lock.json build-web/npm/
    (cd build-web/npm && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
    local scratch
    scratch=$(mktemp -d)
    : >"$scratch/none.keys"
    ./build/spaceduel-replay "$scratch/none.keys" --screen "$scratch/first.png"
    convert "$scratch/first.png" "rgb:$scratch/first.rgb"
    local -x NODE_PATH="$PWD/build-web/npm/node_modules"
    node tests/web/browser_test.js build-web/site "$scratch/first.rgb" "$scratch/recording.keys"
    node tests/web/page_life_test.js build-web/site "$scratch/life"
    node tests/web/touch_test.js build-web/site "$scratch/touch"
    node tests/web/page_menu_test.js build-web/site "$scratch/page"
    python3 tests/web/serve_site_test.py build-web/site
    node tests/web/room_duel_test.js build-web/site build/spaceduel-server "$scratch/room-duel"
    node tests/web/room_duel_test.js build-web/site build/spaceduel-server "$scratch/room-return" cut
    node tests/web/page_window_test.js build-web/site build/spaceduel-server build/spaceduel-net-side \
        build/spaceduel-watch-side "$scratch/page-window"
    node tests/web/page_window_test.js build-web/site build/spaceduel-server build/spaceduel-net-side \
        build/spaceduel-watch-side "$scratch/page-window-tls" tests/net/tls_proxy.sh
    node tests/web/page_real_window_test.js build-web/site build/spaceduel-server build/spaceduel \
        build/spaceduel-replay tests/net/tls_proxy.sh
    # The page's recordings play in the replay tool to the page's end, on the
    # picture the page ended on (a watched recording's, the computer's duel,
    # the run through back and forward, the duels of two pages through a room
    # server, one of them with a line that dropped, and of a page and a
    # window through one, either making the room, the server's WebSocket port
    # reached as it is and behind a TLS proxy); those played by touch and
    # with keys of one's own to their end.
    mv "$scratch/recording.keys.rgb" "$scratch/recording.rgb"
    local run
    for run in recording life-computer life-back touch-400x800 touch-844x390 page-menu-keys room-duel room-return \
        page-window-page-hosts page-window-window-hosts page-window-tls-page-hosts page-window-tls-window-hosts; do
        ./build/spaceduel-replay "$scratch/$run.keys" --state "$scratch/$run.json" --screen "$scratch/$run.png"
        grep -q '"phase": "exit"' "$scratch/$run.json"
        if [ -f "$scratch/$run.rgb" ]; then
            convert "$scratch/$run.png" "rgb:$scratch/$run.last.rgb"
            cmp "$scratch/$run.last.rgb" "$scratch/$run.rgb"
        fi
    done
    echo "the page's recordings replay natively to the page's end"
    rm -rf "$scratch"
    tests/web/node_replay_check.sh build/spaceduel-replay build-web/node/spaceduel-replay.js \
        build/spaceduel-key-fuzz 300
}

case "${1:-}" in
    play)
        install_missing "${game_packages[@]}"
        configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
        exec ./build/spaceduel
        ;;
    test)
        install_missing "${game_packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}" \
            "${web_packages[@]}" "${webtest_packages[@]}"
        unit
        sanitize
        fuzz
        webtest
        ;;
    web)
        if [ -n "${2:-}" ] && [ "$2" != serve ]; then
            echo "$0: 'web' takes 'serve' or nothing, not '$2'" >&2
            exit 2
        fi
        install_missing "${web_packages[@]}"
        web
        if [ "${2:-}" = serve ]; then
            exec python3 web/serve_site.py build-web/site "${PORT:-8000}"
        fi
        ;;
    webtest)
        install_missing "${game_packages[@]}" "${test_packages[@]}" "${web_packages[@]}" "${webtest_packages[@]}"
        webtest
        ;;
    unit | sanitize)
        install_missing "${game_packages[@]}" "${test_packages[@]}"
        "$1"
        ;;
    fuzz)
        install_missing "${game_packages[@]}" "${fuzz_packages[@]}"
        fuzz
        ;;
    *)
        echo "usage: $0 play|test|unit|sanitize|fuzz|web [serve]|webtest" >&2
        exit 2
        ;;
esac
