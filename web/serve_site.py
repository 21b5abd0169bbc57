#!/usr/bin/env python3
"""Serves the page's folder on this machine as a static host would: every
file with its type, compressed (gzip) for a browser that takes it, the files
named by their contents kept for a year, the rest checked again each time.

    serve_site.py SITE_DIR [PORT]       (PORT 8000 unless given; 127.0.0.1 only)
"""

import functools
import gzip
import http.server
import os
import re
import sys

TYPES = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json", ".js": "text/javascript",
         ".html": "text/html; charset=utf-8", ".css": "text/css", ".png": "image/png", ".svg": "image/svg+xml", ".keys": "text/plain"}
COMPRESSED = {".wasm", ".webmanifest", ".js", ".html", ".css", ".svg", ".keys"}
NAMED_BY_CONTENTS = re.compile(r"\.[0-9a-f]{10}\.[a-z]+$")


def cache_control(path):
    if NAMED_BY_CONTENTS.search(path):
        return "public, max-age=31536000, immutable"
    return "no-cache"


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    compressed = {}  # (path, mtime) -> gzip bytes, made once

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's own address
            path = os.path.join(path, "index.html")
        ending = os.path.splitext(path)[1]
        if not os.path.isfile(path):
            self.send_error(404, "no such file")
            return None
        with open(path, "rb") as f:
            body = f.read()
        gzipped = ending in COMPRESSED and "gzip" in self.headers.get("Accept-Encoding", "")
        if gzipped:
            key = (path, os.stat(path).st_mtime_ns)
            if key not in self.compressed:
                self.compressed[key] = gzip.compress(body, compresslevel=9, mtime=0)
            body = self.compressed[key]
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", cache_control(path))
        if ending in COMPRESSED:
            self.send_header("Vary", "Accept-Encoding")
        if gzipped:
            self.send_header("Content-Encoding", "gzip")
        self.end_headers()
        return _Body(body)


class _Body:
    """The answer's bytes, as SimpleHTTPRequestHandler copies a file."""

    def __init__(self, data):
        self.data = data

    def read(self, size=-1):
        data, self.data = self.data, b""
        return data

    def close(self):
        pass


def main(argv):
    if len(argv) not in (2, 3) or (len(argv) == 3 and not argv[2].isdigit()):
        print("usage: serve_site.py SITE_DIR [PORT]", file=sys.stderr)
        return 2
    site = argv[1]
    if not os.path.isfile(os.path.join(site, "index.html")):
        print(f"serve_site.py: {site} holds no page (build it with ./build.sh web)", file=sys.stderr)
        return 2
    port = int(argv[2]) if len(argv) == 3 else 8000
    handler = functools.partial(SiteHandler, directory=site)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as err:
        print(f"serve_site.py: port {port} cannot be had: {err.strerror}", file=sys.stderr)
        return 1
    print(f"spaceduel on http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops the server)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
