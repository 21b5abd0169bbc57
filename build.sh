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
set -euo pipefail
cd "$(dirname "$0")"

# What the game needs to build and run, and what only the tests need on top.
game_packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev nlohmann-json3-dev libcli11-dev libinih-dev libenet-dev)
test_packages=(libgtest-dev libx11-dev xvfb xdotool imagemagick desktop-file-utils groff-base man-db dpkg-dev time x11-utils x11-xkb-utils)
fuzz_packages=(clang libclang-rt-14-dev)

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

case "${1:-}" in
    play)
        install_missing "${game_packages[@]}"
        configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
        exec ./build/spaceduel
        ;;
    test)
        install_missing "${game_packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}"
        unit
        sanitize
        fuzz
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
        echo "usage: $0 play|test|unit|sanitize|fuzz" >&2
        exit 2
        ;;
esac
