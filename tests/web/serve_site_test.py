#!/usr/bin/env python3
"""web/serve_site.py as a browser meets it: each file with its type,
compressed for a browser that takes gzip and whole for one that does not,
the files named by their contents kept for a year and the rest checked each
time, and nothing outside the folder.

    serve_site_test.py SITE_DIR
"""

import functools
import gzip
import http.server
import os
import pathlib
import sys
import threading
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "web"))
import serve_site  # noqa: E402

SITE = None


class ServeSite(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        handler = functools.partial(serve_site.SiteHandler, directory=SITE)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        cls.origin = f"http://127.0.0.1:{cls.server.server_address[1]}"
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def get(self, name, gzipped=True):
        request = urllib.request.Request(self.origin + "/" + name)
        if gzipped:
            request.add_header("Accept-Encoding", "gzip, deflate, br")
        with urllib.request.urlopen(request) as answer:
            return answer.headers, answer.read()

    def named(self, ending):
        return next(n for n in sorted(os.listdir(SITE)) if n.startswith("spaceduel.") and n.endswith(ending))

    def test_each_file_has_its_type_and_cache_rule(self):
        cases = [
            (self.named(".wasm"), "application/wasm", "immutable"),
            (self.named(".js"), "text/javascript", "immutable"),
            ("index.html", "text/html", "no-cache"),
            ("manifest.webmanifest", "application/manifest+json", "no-cache"),
            ("service_worker.js", "text/javascript", "no-cache"),
        ]
        for name, kind, cache in cases:
            with self.subTest(name=name):
                headers, _ = self.get(name)
                self.assertTrue(headers["Content-Type"].startswith(kind), headers["Content-Type"])
                self.assertIn(cache, headers["Cache-Control"])

    def test_compressed_only_for_a_browser_that_takes_it(self):
        name = self.named(".wasm")
        whole = (pathlib.Path(SITE) / name).read_bytes()
        headers, body = self.get(name)
        self.assertEqual(headers["Content-Encoding"], "gzip")
        self.assertLess(len(body), len(whole) // 2)
        self.assertEqual(gzip.decompress(body), whole)
        headers, body = self.get(name, gzipped=False)
        self.assertIsNone(headers["Content-Encoding"])
        self.assertEqual(body, whole)

    def test_the_folder_is_its_page_and_nothing_outside_is_served(self):
        _, page = self.get("")
        self.assertIn(b"<title>spaceduel</title>", gzip.decompress(page))
        for name in ["../" * 4 + "etc/passwd", "no-such-file.js"]:
            with self.subTest(name=name), self.assertRaises(urllib.error.HTTPError) as refused:
                self.get(name)
            self.assertEqual(refused.exception.code, 404)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: serve_site_test.py SITE_DIR", file=sys.stderr)
        sys.exit(2)
    SITE = sys.argv.pop(1)
    unittest.main(verbosity=1)
