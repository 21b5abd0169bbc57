// Driving the browser build's page in Debian's headless Chromium: a server
// for the page's folder, the browser, a player's first steps, and the
// tests' checks. Shared by the browser tests and tools/bench_page.js.
// NODE_PATH must reach puppeteer-core; CHROMIUM may name the browser.
"use strict";

const { execFileSync } = require("child_process");
const crypto = require("crypto");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

// The page is served from a folder of its own, /site/, beside nothing, as a
// static host serves it. `options.types` puts other types on some endings
// (a server that does not know wasm), `options.headers` adds headers to
// every answer (a security policy).
const types = {
  ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm",
  ".png": "image/png", ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json",
};
function serve(siteDir, options = {}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    let file = url.pathname.startsWith("/site/") ? path.join(siteDir, path.normalize(url.pathname.slice(6))) : null;
    if (file && url.pathname.endsWith("/")) file = path.join(file, "index.html");
    if (!file || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    const ending = path.extname(file);
    const type = (options.types || {})[ending] || types[ending] || "application/octet-stream";
    res.writeHead(200, Object.assign({ "Content-Type": type }, options.headers || {}));
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// A room server's deployment on the loopback (tests/net/tls_proxy.sh at
// `script`): nginx in front of the WebSocket port `wsPort` at /rooms and
// serving `siteDir` at /site/, over https under a CA made for the run. The
// browser, launched with `browserWords`, trusts the proxy's key alone, as
// it would a real CA's certificate; `windowSeats` counts the upgrades the
// proxy passed on for the game's windows (each logged once it has ended).
function startTlsProxy(script, wsPort, siteDir) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tls-proxy-"));
  const port = execFileSync("bash", [script, dir, String(wsPort), siteDir], { encoding: "utf8" }).trim();
  const key = new crypto.X509Certificate(fs.readFileSync(path.join(dir, "proxy.pem"))).publicKey;
  const pin = crypto.createHash("sha256").update(key.export({ type: "spki", format: "der" })).digest("base64");
  const seats = (agent) => fs.readFileSync(path.join(dir, "access.log"), "utf8").split("\n")
    .filter((line) => line.includes('"GET /rooms HTTP/1.1" 101 "' + agent)).length;
  return {
    port,
    base: "https://localhost:" + port + "/site/",
    webSocket: "wss://localhost:" + port + "/rooms",
    ca: path.join(dir, "ca.pem"),
    strangerCa: path.join(dir, "stranger-ca.pem"),
    browserWords: ["--ignore-certificate-errors-spki-list=" + pin],
    windowSeats: () => seats('spaceduel"'),
    pageSeats: () => seats("Mozilla"),
    close: () => {
      process.kill(Number(fs.readFileSync(path.join(dir, "nginx.pid"), "utf8")), "SIGTERM");
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Sound plays without a gesture and is muted; the window has room for the
// picture at twice its size. `args`: the browser's own, on top.
function launch(args = []) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--autoplay-policy=no-user-gesture-required", "--mute-audio", "--window-size=1400,1100",
           ...args],
  });
}

async function openPage(browser, viewport = { width: 1400, height: 1100 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  return page;
}

// Each check says one line, "ok" or "FAIL" and what it checked; a test
// ends with finish(), which exits with the count of those that failed.
let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures++;
}
function finish(test) {
  console.log(failures === 0 ? `${test} passed` : `${test}: ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// True once `test` holds here in node, false after `ms`.
async function until(test, ms) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(50)) if (test()) return true;
  return test();
}

// A key held for a moment, as a player presses it.
async function press(page, key, ms = 120) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
  await sleep(150);
}

// True once `test` holds in the page, false after `ms`.
async function waitFor(page, test, ms, ...args) {
  try {
    await page.waitForFunction(test, { timeout: ms, polling: 50 }, ...args);
    return true;
  } catch (e) {
    return false;
  }
}

// The canvas as 640 x 480 RGB bytes.
async function canvasRgb(page) {
  const b64 = await page.evaluate(() => {
    const data = document.getElementById("screen").getContext("2d").getImageData(0, 0, 640, 480).data;
    const rgb = new Uint8Array(640 * 480 * 3);
    for (let i = 0, j = 0; i < data.length; i += 4) {
      rgb[j++] = data[i];
      rgb[j++] = data[i + 1];
      rgb[j++] = data[i + 2];
    }
    let s = "";
    for (let i = 0; i < rgb.length; i += 0x8000) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return Buffer.from(b64, "base64");
}

// Both players take the first class, walk to Done and start the duel;
// false when the duel does not run.
async function playToDuel(page) {
  for (const key of ["Enter", "Space", "ArrowUp", "KeyW", "Escape"]) {
    await page.keyboard.press(key);
    await sleep(150);
  }
  return waitFor(page, () => SpaceduelPage.polls > 30000, 10000);
}

// The duel's ticks a second and the share of time the page's thread was
// busy, over `ms`.
async function duelFigures(page, ms) {
  const before = await page.evaluate(() => [SpaceduelPage.polls, performance.now()]);
  const busyBefore = (await page.metrics()).TaskDuration;
  await sleep(ms);
  const after = await page.evaluate(() => [SpaceduelPage.polls, performance.now()]);
  const busyAfter = (await page.metrics()).TaskDuration;
  const seconds = (after[1] - before[1]) / 1000;
  return { ticks: (after[0] - before[0]) / 3000 / seconds, busy: (busyAfter - busyBefore) / seconds };
}

module.exports = { check, finish, serve, startTlsProxy, launch, openPage, sleep, until, press, waitFor, canvasRgb, playToDuel,
                   duelFigures };
