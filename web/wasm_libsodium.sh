#!/usr/bin/env bash
# libsodium for the page: Debian's own source package, fetched by apt with a
# source list of this build's own (apt checks the archive's signatures and
# the files' hashes, dpkg-source unpacks it), built by emscripten as a static
# library without threads. Nothing of the machine's apt setup is touched.
# A finished build is kept, so a second run fetches nothing.
#
#   wasm_libsodium.sh DIR     DIR/lib/libsodium.a and DIR/include/sodium.h
set -euo pipefail
dir=$(realpath -m "$1")
[ -f "$dir/lib/libsodium.a" ] && [ -f "$dir/include/sodium.h" ] && exit 0

apt_dir=$dir/apt
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$dir/source"
cat >"$apt_dir/sources/debian.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1
    -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" -q update
rm -rf "$dir/source"
mkdir -p "$dir/source"
(cd "$dir/source" && apt-get "${apt_options[@]}" -q source libsodium)
tree=$(find "$dir/source" -mindepth 1 -maxdepth 1 -type d -name 'libsodium-*' | head -n 1)
[ -n "$tree" ] || {
    echo "$0: apt fetched no libsodium source" >&2
    exit 1
}

# The standard API is all the duel's lock uses (key exchange, Argon2id,
# XChaCha20-Poly1305); no threads in the page, no processor's own assembly.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
cd "$tree"
# Debian's source is the project's tree, without a generated configure: made
# as Debian's own build makes it (autoreconf).
autoreconf -fi >"$dir/autoreconf.log" 2>&1 || {
    tail -n 30 "$dir/autoreconf.log" >&2
    exit 1
}
emconfigure ./configure --prefix="$dir" --host=wasm32-unknown-emscripten --disable-shared --enable-static \
    --disable-ssp --disable-asm --without-pthreads --disable-dependency-tracking \
    CFLAGS="-O2" >"$dir/configure.log" 2>&1 || {
    tail -n 30 "$dir/configure.log" >&2
    exit 1
}
emmake make -j4 >"$dir/make.log" 2>&1 || {
    tail -n 30 "$dir/make.log" >&2
    exit 1
}
emmake make install >>"$dir/make.log" 2>&1
echo "libsodium for the page is in $dir"
