#!/usr/bin/env python3
"""Lays out the page's static files: every file but the page itself, its
manifest and its service worker is named by its contents (page.3f2a9c01d4.js),
the page and the manifest name them so, and the service worker caches that
one version's files under a name of their own.

    stamp_site.py SOURCE_DIR STAGE_DIR SITE_DIR

SOURCE_DIR holds the hand-written files, STAGE_DIR the compiled game
(spaceduel.js, spaceduel.wasm). Files of an earlier build are removed from
SITE_DIR; nothing else there is touched."""

import hashlib
import json
import pathlib
import re
import sys

# The files named by their contents, and where each comes from.
NAMED = [("page.js", "source"), ("page.css", "source"), ("spaceduel.js", "stage"), ("spaceduel.wasm", "stage")]
# Files found beside them in the source folder, also named by their contents.
ICON_GLOB = "icon-*.png"
# Files that keep their names: a browser asks for them by name.
FIXED = ["index.html", "manifest.webmanifest", "service_worker.js"]


def named(name, data):
    stem, dot, ext = name.rpartition(".")
    return f"{stem}.{hashlib.sha256(data).hexdigest()[:10]}.{ext}"


def icon(name, hashed):
    """The manifest's entry for icon-SIZE.png."""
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
    inputs += [(p.name, p) for p in sorted(source.glob(ICON_GLOB))]
    names = {}
    contents = {}
    for name, path in inputs:
        data = path.read_bytes()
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
        text = text.replace("@ICONS@", json.dumps([icon(n, names[n]) for n in sorted(names) if n.startswith("icon-")]))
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
