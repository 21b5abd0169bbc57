#!/usr/bin/env python3
"""Lays out the page's static files: every file but the page itself, its
manifest and its service worker is named by its contents (page.3f2a9c01d4.js),
the page and the manifest name them so, and the service worker caches that
one version's files under a name of their own.

    stamp_site.py SOURCE_DIR STAGE_DIR SITE_DIR

SOURCE_DIR holds the hand-written files, STAGE_DIR the compiled game
(spaceduel.js, spaceduel.wasm) and its icons (icon.svg, and icon-SIZE.rgba,
written here as PNG files). Files of an earlier build are removed from
SITE_DIR; nothing else there is touched."""

import hashlib
import json
import pathlib
import re
import struct
import sys
import zlib

# The files named by their contents, and where each comes from.
NAMED = [("page.js", "source"), ("page.css", "source"), ("spaceduel.js", "stage"), ("spaceduel.wasm", "stage"),
         ("icon.svg", "stage")]
# The icons' pixels: square, RGBA, row by row.
ICON_GLOB = "icon-*.rgba"


def png(rgba):
    """A square RGBA picture as a PNG file."""
    side = int((len(rgba) // 4) ** 0.5)
    if side * side * 4 != len(rgba):
        raise ValueError("an icon that is not square")
    rows = b"".join(b"\0" + rgba[y * side * 4:(y + 1) * side * 4] for y in range(side))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    head = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
# Files that keep their names: a browser asks for them by name.
FIXED = ["index.html", "manifest.webmanifest", "service_worker.js"]


def named(name, data):
    stem, dot, ext = name.rpartition(".")
    return f"{stem}.{hashlib.sha256(data).hexdigest()[:10]}.{ext}"


def icon(name, hashed):
    """The manifest's entry for icon-SIZE.png or icon.svg."""
    if name.endswith(".svg"):
        return {"src": hashed, "sizes": "any", "type": "image/svg+xml"}
    side = re.search(r"(\d+)", name).group(1)
    return {"src": hashed, "sizes": f"{side}x{side}", "type": "image/png"}


def earlier_build(path, stems):
    """A file of an earlier build: a fixed name, or a stem with a hash."""
    if path.name in FIXED:
        return True
    match = re.fullmatch(r"(.+)\.[0-9a-f]{10}\.([a-z]+)", path.name)
    return bool(match) and f"{match.group(1)}.{match.group(2)}" in stems


def main(argv):
    if len(argv) != 4:
        print("usage: stamp_site.py SOURCE_DIR STAGE_DIR SITE_DIR", file=sys.stderr)
        return 2
    source, stage, site = (pathlib.Path(a) for a in argv[1:])
    inputs = [(name, (source if where == "source" else stage) / name) for name, where in NAMED]
    inputs += [(p.stem + ".png", p) for p in sorted(stage.glob(ICON_GLOB))]
    names = {}
    contents = {}
    for name, path in inputs:
        data = path.read_bytes()
        if path.suffix == ".rgba":
            data = png(data)
        names[name] = named(name, data)
        contents[names[name]] = data

    site.mkdir(parents=True, exist_ok=True)
    stems = {name for name, _ in inputs}
    for old in site.iterdir():
        if old.is_file() and earlier_build(old, stems) and old.name not in contents:
            old.unlink()

    version = hashlib.sha256("".join(sorted(names.values())).encode()).hexdigest()[:10]

    def fill(text):
        text = text.replace("@VERSION@", version)
        text = text.replace("@FILES@", json.dumps(["./", "index.html", "manifest.webmanifest"] + sorted(contents)))
        text = text.replace("@ICONS@", json.dumps([icon(n, names[n]) for n in sorted(names) if n.startswith("icon")]))
        for name, hashed in names.items():
            text = text.replace("@" + name + "@", hashed)
        return text

    for hashed, data in contents.items():
        target = site / hashed
        if not target.exists() or target.read_bytes() != data:
            target.write_bytes(data)
    for name in FIXED:
        (site / name).write_text(fill((source / name).read_text()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
