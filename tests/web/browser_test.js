// The browser build in Debian's headless Chromium, driven as a player would:
// the first screen against the replay tool's, a round played with real key
// presses to the duel, a shot heard, Ctrl-Q (and the page's substitute for
// it) ending the run, the recording taken out of the page, and no request
// outside the page's own folder. Prints the duel's figures in the browser.
//   node browser_test.js SITE_DIR FIRST_SCREEN_RGB RECORDING_OUT
// NODE_PATH must reach puppeteer-core; CHROMIUM may name the browser.
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const puppeteer = require("puppeteer-core");

const [siteDir, firstScreenFile, recordingOut] = process.argv.slice(2);
if (!recordingOut) {
  console.error("usage: browser_test.js SITE_DIR FIRST_SCREEN_RGB RECORDING_OUT");
  process.exit(2);
}

let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures++;
}

// The page is served from a folder of its own, /site/, beside nothing.
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm" };
function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    const file = url.pathname.startsWith("/site/") ? path.join(siteDir, path.normalize(url.pathname.slice(6))) : null;
    if (!file || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(page, test, ms, what, ...args) {
  try {
    await page.waitForFunction(test, { timeout: ms, polling: 50 }, ...args);
    return true;
  } catch (e) {
    check(false, what + " (timed out)");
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

// Both players take the first class, walk to Done and start the duel.
async function playToDuel(page) {
  for (const key of ["Enter", "Space", "ArrowUp", "KeyW", "Escape"]) {
    await page.keyboard.press(key);
    await sleep(150);
  }
  return waitFor(page, () => SpaceduelPage.polls > 30000, 10000, "the duel runs");
}

async function main() {
  const server = await serve();
  const origin = "http://127.0.0.1:" + server.address().port;
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--autoplay-policy=no-user-gesture-required", "--mute-audio", "--window-size=1400,1100"],
  });
  const outside = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 1100 });
    page.on("request", (r) => {
      const url = r.url();
      if (!url.startsWith(origin + "/site/") && !url.startsWith("data:") && !url.startsWith("blob:")) outside.push(url);
    });
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));

    // The first screen, once the game waits for its first key.
    await page.goto(origin + "/site/index.html");
    await waitFor(page, () => SpaceduelPage.framesPainted > 0, 20000, "the first screen is painted");
    await sleep(500);
    const want = fs.readFileSync(firstScreenFile);
    const got = await canvasRgb(page);
    let differing = 0;
    for (let i = 0; i < want.length; i += 3) {
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) differing++;
    }
    check(got.length === want.length && differing === 0, `the first screen is the replay tool's (${differing} pixels differ)`);
    const size = await page.evaluate(() => [document.getElementById("screen").style.width, getComputedStyle(document.getElementById("screen")).imageRendering]);
    check(size[0] === "1280px" && size[1] === "pixelated", `the picture at the largest whole scale, unsmoothed (${size.join(", ")})`);
    const scrolled = await page.evaluate(() => [window.scrollX, window.scrollY]);

    // A round to the duel, and the duel's pace and cost in the browser.
    if (await playToDuel(page)) {
      const before = await page.evaluate(() => [SpaceduelPage.polls, performance.now()]);
      const cpuBefore = (await page.metrics()).TaskDuration;
      await sleep(5000);
      const after = await page.evaluate(() => [SpaceduelPage.polls, performance.now()]);
      const cpuAfter = (await page.metrics()).TaskDuration;
      const seconds = (after[1] - before[1]) / 1000;
      const ticks = (after[0] - before[0]) / 3000 / seconds;
      console.log(`figures: the duel ran ${ticks.toFixed(2)} ticks a second; the page's thread was busy ${(100 * (cpuAfter - cpuBefore) / seconds).toFixed(1)}% of the time`);
      check(Math.abs(ticks - 30) < 0.6, `the duel keeps 30 ticks a second (${ticks.toFixed(2)})`);

      // Player 1 fires the right weapon: the tone changes are put on the audio clock.
      const tones = await page.evaluate(() => SpaceduelPage.toneChanges);
      await page.keyboard.press("PageUp");
      await waitFor(page, (n) => SpaceduelPage.toneChanges > n, 3000, "the shot is scheduled on the audio clock", tones);
      const heard = await page.evaluate(() => SpaceduelPage.toneLog.slice(-4));
      check(heard.some(([, hz]) => hz > 18), `the shot sounds (${JSON.stringify(heard.map(([, hz]) => hz))})`);

      const keysDown = await page.evaluate(() => [window.scrollX, window.scrollY]);
      check(keysDown[0] === scrolled[0] && keysDown[1] === scrolled[1], "arrows, PgUp and Space do not scroll the page");

      // F9 stops the machine until the next key, which the game does not
      // see; so does hiding the tab.
      for (const [how, pause] of [["F9", () => page.keyboard.press("F9")],
                                  ["hiding the tab", () => page.evaluate(() => {
                                    Object.defineProperty(document, "hidden", { get: () => true, configurable: true });
                                    document.dispatchEvent(new Event("visibilitychange"));
                                    delete document.hidden;
                                  })]]) {
        await pause();
        await sleep(300);
        const [pausedAt, sign] = await page.evaluate(() => [SpaceduelPage.polls, document.getElementById("signs").textContent]);
        await sleep(700);
        const still = await page.evaluate(() => SpaceduelPage.polls);
        check(sign.includes("PAUSED") && still === pausedAt, `${how} pauses the duel (${sign})`);
        await page.keyboard.press("KeyB");
        await sleep(500);
        check(await page.evaluate((n) => SpaceduelPage.polls > n, still), `a key goes on after ${how}`);
      }

      // F11 from inside the page's key handler, as browsers require.
      await page.keyboard.press("F11");
      await sleep(300);
      check(await page.evaluate(() => document.fullscreenElement === document.getElementById("stage")), "F11 puts the picture in full screen");
      await page.keyboard.press("F11");
      await sleep(300);

      await page.keyboard.down("ControlLeft");
      await page.keyboard.press("KeyQ");
      await page.keyboard.up("ControlLeft");
      await waitFor(page, () => SpaceduelPage.over, 5000, "Ctrl-Q ends the run");
      check(await page.evaluate(() => SpaceduelPage.over), "Ctrl-Q ends the run");
      const recording = await page.evaluate(() => new TextDecoder().decode(FS.readFile("/recording.keys")));
      fs.writeFileSync(recordingOut, recording);
      check(/^# end polls \d+$/m.test(recording), "the recording is whole");

      // The recording watched in the page: it plays to the end the run had.
      await page.evaluate((text) => sessionStorage.setItem("spaceduel-watch", text), recording);
      await page.reload();
      // The run of the page that went away is kept for saving.
      check(await page.evaluate((text) => localStorage.getItem("spaceduel-last-run") === text &&
                                          !document.getElementById("save-last").hidden, recording),
            "the last run's recording outlives its page");
      await waitFor(page, () => SpaceduelPage.over, 60000, "the watched recording ends");
      check(await page.evaluate(() => SpaceduelPage.over && SpaceduelPage.watching), "the recording is watched to its end");
      await sleep(300);
      fs.writeFileSync(recordingOut + ".rgb", await canvasRgb(page));
    }

    // The page's own way to Ctrl-Q: the button.
    await page.goto(origin + "/site/index.html");
    await waitFor(page, () => SpaceduelPage.framesPainted > 0, 20000, "the page starts again");
    await sleep(300);
    if (await playToDuel(page)) {
      await page.click("#quit");
      await waitFor(page, () => SpaceduelPage.over, 5000, "the page's button ends the run");
      check(await page.evaluate(() => SpaceduelPage.over), "the page's button ends the run as Ctrl-Q");
    }

    // A file that is no recording is one line on the page, and nothing runs.
    await page.evaluate(() => sessionStorage.setItem("spaceduel-watch", "10 Up\n5 Down\n"));
    await page.reload();
    await waitFor(page, () => SpaceduelPage.over, 10000, "a bad recording is refused");
    const said = await page.evaluate(() => document.getElementById("status").textContent);
    check(/cannot be watched: line 2: /.test(said), `a bad recording is refused in one line (${said})`);

    check(errors.length === 0, "no errors in the page " + JSON.stringify(errors));
  } finally {
    await browser.close();
    server.close();
  }
  check(outside.length === 0, "no request outside the page's folder " + JSON.stringify(outside));
  console.log(failures === 0 ? "browser test passed" : `browser test: ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error("browser test: " + (e && e.stack ? e.stack : e));
  process.exit(1);
});
