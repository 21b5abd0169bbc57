#!/usr/bin/env bash
# Sets up, builds and runs spaceduel on a Debian machine, installing whatever
# is missing first.
#   ./build.sh play       build and start the game
#   ./build.sh test       build and run the whole test suite
#   ./build.sh sanitize   the test suite again, under AddressSanitizer and
#                         UndefinedBehaviorSanitizer (in build-sanitize/)
set -euo pipefail
cd "$(dirname "$0")"

# What the game needs to build and run, and what only the tests need on top.
game_packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev nlohmann-json3-dev libcli11-dev libinih-dev)
test_packages=(libgtest-dev libx11-dev xvfb xdotool imagemagick desktop-file-utils groff-base man-db dpkg-dev)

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

case "${1:-}" in
    play)
        install_missing "${game_packages[@]}"
        configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
        exec ./build/spaceduel
        ;;
    test)
        install_missing "${game_packages[@]}" "${test_packages[@]}"
        configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
        ctest --test-dir build --output-on-failure -j "$(nproc)"
        ;;
    sanitize)
        install_missing "${game_packages[@]}" "${test_packages[@]}"
        configure_and_build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSPACEDUEL_SANITIZE=ON -DBUILD_TESTING=ON
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"
        ;;
    *)
        echo "usage: $0 play|test|sanitize" >&2
        exit 2
        ;;
esac
