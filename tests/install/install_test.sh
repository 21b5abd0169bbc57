#!/usr/bin/env bash
# The game as a desktop gets it: the build installed into a fresh prefix, and
# packed as a .deb. Every file a player's desktop looks for must be there and
# sound: both programs runnable, a valid desktop entry whose program and icon
# exist, an RGBA icon of its stated size at every size and a scalable one,
# AppStream metainfo that validates and names the installed desktop entry,
# screenshots and version, manual pages that render cleanly, a room server
# with a service that systemd reads as it stands, and a package that names
# SDL2 and libpng among its dependencies. An install with --strip and the
# package's programs are stripped as Debian strips them, and lintian finds
# neither an error nor a warning in the package.
#   install_test.sh BUILD_DIR CMAKE CPACK VERSION
set -uo pipefail

build=$1
cmake=$2
cpack=$3
version=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DESTDIR

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

icon_sizes=(16 22 24 32 48 64 128 256)
programs=(spaceduel spaceduel-replay)
server=sbin/spaceduel-server
man_pages=(man6/spaceduel.6.gz man1/spaceduel-replay.1.gz man8/spaceduel-server.8.gz)
screenshots=(selection shop duel)
metainfo=share/metainfo/example.spaceduel.Spaceduel.metainfo.xml

for tool in desktop-file-validate appstreamcli lintian rsvg-convert convert groff man readelf dpkg-deb systemd-analyze; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (./build.sh installs it)"; exit 1; }
done

# Everything the install puts down, relative to the prefix.
expected_files() {
    local p s
    for p in "${programs[@]}"; do echo "games/$p"; done
    echo "$server"
    echo share/applications/spaceduel.desktop
    echo lib/systemd/system/spaceduel-server.service
    for s in "${icon_sizes[@]}"; do echo "share/icons/hicolor/${s}x${s}/apps/spaceduel.png"; done
    echo share/icons/hicolor/scalable/apps/spaceduel.svg
    echo "$metainfo"
    for s in "${screenshots[@]}"; do echo "share/games/spaceduel/screenshots/$s.png"; done
    for p in "${man_pages[@]}"; do echo "share/man/$p"; done
    echo share/doc/spaceduel/README.md
    echo share/doc/spaceduel/copyright
    echo share/doc/spaceduel/changelog.gz
}

# Big-endian 32-bit number at a byte offset of a file.
be32() { od -An -tu1 -j "$2" -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }

check_icon() {
    local png=$1 size=$2
    local signature
    signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
    if [ "$signature" != 89504e470d0a1a0a ] || [ "$(od -An -c -j12 -N4 "$png" | tr -d ' \n')" != IHDR ]; then
        fail "$png is no PNG"
        return
    fi
    local width height colour_type
    width=$(be32 "$png" 16)
    height=$(be32 "$png" 20)
    colour_type=$(od -An -tu1 -j25 -N1 "$png" | tr -d ' ')
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x${height}, not ${size}x${size}"
    # 6 is RGBA, 4 grey with alpha: the ship needs the desktop to show through.
    [ "$colour_type" = 6 ] || [ "$colour_type" = 4 ] || fail "$png has no alpha channel (colour type $colour_type)"
    # Something drawn on a clear ground: some pixel opaque, some transparent.
    local alpha
    alpha=$(convert "$png" -alpha extract -format '%[fx:minima] %[fx:maxima]' info: 2>&1)
    [ "$alpha" = "0 1" ] || fail "$png alpha runs '$alpha', not from clear (0) to opaque (1)"
}

check_man_page() {
    local page=$1 name=$2
    local warnings
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "$page does not render"
    [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
    local text
    text=$(MANPAGER=cat MANWIDTH=80 man -l "$page" 2>&1)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "SEE ALSO"; do
        grep -q "^$section" <<<"$text" || fail "$page has no $section section"
    done
    grep -A1 "^SYNOPSIS" <<<"$text" | grep -q "^ *$name " || fail "$page's synopsis does not start with $name"
    grep -q "spaceduel $version" <<<"$text" || fail "$page does not carry version $version"
}

# The metainfo validates without a warning; it launches the installed desktop
# entry, shows the installed screenshots by name, and its newest release is
# this version.
check_metainfo() {
    local prefix=$1 file=$2
    local report
    report=$(appstreamcli validate --no-net --explain "$file" 2>&1)
    echo "$report"
    grep -q '^[EW]:' <<<"$report" && fail "appstreamcli finds errors or warnings in $file"
    local launchable
    launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$file")
    [ -f "$prefix/share/applications/$launchable" ] || fail "the metainfo launches '$launchable', which is not installed"
    local s
    for s in "${screenshots[@]}"; do
        grep -q "<image type=\"source\" width=\"640\" height=\"480\">[^<]*/$s.png</image>" "$file" ||
            fail "the metainfo shows no screenshot $s.png"
    done
    [ "$(grep -c '<screenshot[ >]' "$file")" -eq "${#screenshots[@]}" ] || fail "the metainfo shows screenshots not installed"
    grep -m1 '<release ' "$file" | grep -q "version=\"$version\"" || fail "the metainfo's newest release is not $version"
}

# No symbol table and none of the compiler's notes: stripped as dh_strip does.
check_stripped() {
    local program=$1 sections
    sections=$(readelf -SW "$program" 2>&1) || { fail "$program is no program readelf reads"; return; }
    local section
    for section in .symtab .comment .debug_info; do
        grep -q " \\$section " <<<"$sections" && fail "$program keeps its $section section"
    done
}

# The deep checks, on an installed tree rooted at its prefix.
check_tree() {
    local prefix=$1 f
    while read -r f; do
        [ -s "$prefix/$f" ] || fail "$f missing or empty in $prefix"
    done < <(expected_files)

    for f in "${programs[@]}"; do
        [ -x "$prefix/games/$f" ] || fail "games/$f is not executable"
    done
    [ -x "$prefix/$server" ] || fail "$server is not executable"
    # An empty key script stops at the first key wait, so a program that runs
    # at all writes its state.
    if "$prefix/games/spaceduel-replay" - --state "$work/state.json" </dev/null; then
        grep -q '"phase": "selection"' "$work/state.json" || fail "installed spaceduel-replay wrote no state"
    else
        fail "installed spaceduel-replay does not run"
    fi

    local desktop=$prefix/share/applications/spaceduel.desktop
    if [ -f "$desktop" ]; then
        desktop-file-validate "$desktop" || fail "$desktop is not a valid desktop entry"
        local exec icon
        exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
        icon=$(sed -n 's/^Icon=//p' "$desktop")
        [ -x "$prefix/games/$exec" ] || fail "the desktop entry starts '$exec', which is not installed"
        [ -f "$prefix/share/icons/hicolor/32x32/apps/$icon.png" ] ||
            fail "the desktop entry shows icon '$icon', which is not installed"
        grep -qx 'Categories=Game;ActionGame;' "$desktop" || fail "the desktop entry is not filed under games"
    fi

    local s
    for s in "${icon_sizes[@]}"; do
        f=$prefix/share/icons/hicolor/${s}x${s}/apps/spaceduel.png
        [ -f "$f" ] && check_icon "$f" "$s"
    done
    # The scalable icon draws at any size: at 512 it is still the ship on a
    # clear ground.
    f=$prefix/share/icons/hicolor/scalable/apps/spaceduel.svg
    if [ -f "$f" ]; then
        if rsvg-convert -w 512 -h 512 "$f" -o "$work/scalable.png"; then
            check_icon "$work/scalable.png" 512
        else
            fail "$f does not render"
        fi
    fi

    [ -f "$prefix/$metainfo" ] && check_metainfo "$prefix" "$prefix/$metainfo"
    for s in "${screenshots[@]}"; do
        f=$prefix/share/games/spaceduel/screenshots/$s.png
        [ -f "$f" ] || continue
        [ "$(identify -format '%w %h' "$f" 2>&1)" = "640 480" ] || fail "$f is not a 640x480 picture"
    done

    [ -f "$prefix/share/man/man6/spaceduel.6.gz" ] && check_man_page "$prefix/share/man/man6/spaceduel.6.gz" spaceduel
    [ -f "$prefix/share/man/man1/spaceduel-replay.1.gz" ] &&
        check_man_page "$prefix/share/man/man1/spaceduel-replay.1.gz" spaceduel-replay
    [ -f "$prefix/share/man/man8/spaceduel-server.8.gz" ] &&
        check_man_page "$prefix/share/man/man8/spaceduel-server.8.gz" spaceduel-server

    "$prefix/$server" --help | grep -q -- "--directory" || fail "installed spaceduel-server does not run"
    # The service as systemd reads it, pointed at the program installed here.
    local unit=$prefix/lib/systemd/system/spaceduel-server.service
    if [ -f "$unit" ]; then
        mkdir -p "$work/unit"
        sed "s|^ExecStart=spaceduel-server|ExecStart=$prefix/$server|" "$unit" >"$work/unit/spaceduel-server.service"
        local verdict
        verdict=$(systemd-analyze verify --man=no "$work/unit/spaceduel-server.service" 2>&1) ||
            fail "systemd refuses the service: $verdict"
        [ -z "$verdict" ] || fail "systemd reads the service with complaints: $verdict"
        grep -qx 'DynamicUser=yes' "$unit" && grep -qx 'NoNewPrivileges=yes' "$unit" ||
            fail "the service does not run as a user of its own without privileges"
    fi

    local changelog=$prefix/share/doc/spaceduel/changelog.gz
    [ -f "$changelog" ] && { zcat "$changelog" | head -1 | grep -q "^spaceduel ($version)" ||
        fail "the changelog's top entry is not version $version"; }
}

echo "== install into a prefix"
if "$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
    check_tree "$work/prefix"
else
    cat "$work/install.log"
    fail "cmake --install failed"
fi

echo "== install into a prefix, stripped"
if "$cmake" --install "$build" --prefix "$work/stripped" --strip >"$work/install.log" 2>&1; then
    for f in "${programs[@]}"; do check_stripped "$work/stripped/games/$f"; done
    check_stripped "$work/stripped/$server"
    "$work/stripped/games/spaceduel-replay" - --state "$work/state.json" </dev/null ||
        fail "the stripped spaceduel-replay does not run"
else
    cat "$work/install.log"
    fail "cmake --install --strip failed"
fi

echo "== pack as a .deb"
if (cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb") >"$work/cpack.log" 2>&1; then
    deb=$(ls "$work"/deb/*.deb 2>/dev/null | head -1)
    if [ -z "$deb" ]; then
        fail "cpack made no .deb"
    else
        dpkg-deb -c "$deb" | awk '{ print $1, $6 }' >"$work/contents"
        while read -r f; do
            grep -q " ./usr/$f\$" "$work/contents" || fail "the .deb lacks /usr/$f"
        done < <(expected_files)
        for f in "${programs[@]}"; do
            grep -q "^-rwxr-xr-x ./usr/games/$f\$" "$work/contents" || fail "the .deb's /usr/games/$f is not executable"
        done
        grep -q "^-rwxr-xr-x ./usr/$server\$" "$work/contents" || fail "the .deb's /usr/$server is not executable"
        [ "$(dpkg-deb -f "$deb" Package)" = spaceduel ] || fail "the .deb is not named spaceduel"
        [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the .deb's version is not $version"
        [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the .deb is not in section games"
        depends=$(dpkg-deb -f "$deb" Depends)
        echo "Depends: $depends"
        grep -q 'libsdl2' <<<"$depends" || fail "the .deb does not depend on libsdl2"
        grep -q 'libpng' <<<"$depends" || fail "the .deb does not depend on libpng"
        # What the package unpacks to must pass the same checks as the install.
        dpkg-deb -x "$deb" "$work/unpacked"
        check_tree "$work/unpacked/usr"
        for f in "${programs[@]}"; do check_stripped "$work/unpacked/usr/games/$f"; done
        check_stripped "$work/unpacked/usr/$server"
        # Every tag lintian has, shown; an error or a warning fails.
        lintian_report=$(lintian --info --display-info --pedantic "$deb" 2>&1 | grep -v '^running with root privileges')
        echo "lintian: ${lintian_report:-no tags}"
        grep -q '^[EW]:' <<<"$lintian_report" && fail "lintian finds errors or warnings in the .deb"
    fi
else
    cat "$work/cpack.log"
    fail "cpack failed"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures install check(s) failed"
    exit 1
fi
echo "every install check passed"
