// The browser build in Debian's headless Chromium, driven as a player would:
// the first screen against the replay tool's, a round played with real key
// presses to the duel, a shot heard, Ctrl-Q (and the page's substitute for
// it) ending the run, the recording taken out of the page, a pad's short
// taps on a blocking screen, and no request outside the page's own folder.
//   node browser_test.js SITE_DIR FIRST_SCREEN_RGB RECORDING_OUT
// NODE_PATH must reach puppeteer-core; CHROMIUM may name the browser.
// tools/bench_web.sh and tools/bench_page.sh print the page's figures.
"use strict";

const fs = require("fs");
const path = require("path");
const { check, finish, serve, launch, openPage, sleep, waitFor: waitInPage, canvasRgb, playToDuel: toDuel, duelFigures } =
    require(path.join(__dirname, "page_driver.js"));

const [siteDir, firstScreenFile, recordingOut] = process.argv.slice(2);
if (!recordingOut) {
  console.error("usage: browser_test.js SITE_DIR FIRST_SCREEN_RGB RECORDING_OUT");
  process.exit(2);
}

async function waitFor(page, test, ms, what, ...args) {
  const held = await waitInPage(page, test, ms, ...args);
  if (!held) check(false, what + " (timed out)");
  return held;
}

async function playToDuel(page) {
  const running = await toDuel(page);
  if (!running) check(false, "the duel runs");
  return running;
}

async function main() {
  const server = await serve(siteDir);
  const origin = "http://127.0.0.1:" + server.address().port;
  const browser = await launch();
  const outside = [];
  try {
    const page = await openPage(browser);
    page.on("request", (r) => {
      const url = r.url();
      if (!url.startsWith(origin + "/site/") && !url.startsWith("data:") && !url.startsWith("blob:")) outside.push(url);
    });
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    // The browser's game controllers are the test's: window.testPads.
    await page.evaluateOnNewDocument(() => {
      window.testPads = [];
      navigator.getGamepads = () => window.testPads;
    });

    // The first screen, once the game waits for its first key.
    await page.goto(origin + "/site/index.html?play=two");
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

    // A round to the duel, at the window's pace.
    if (await playToDuel(page)) {
      const { ticks } = await duelFigures(page, 3000);
      check(Math.abs(ticks - 30) < 0.6, `the duel keeps 30 ticks a second (${ticks.toFixed(2)})`);

      // Player 1 fires the right weapon: the tone changes are put on the audio clock.
      const tones = await page.evaluate(() => SpaceduelPage.toneChanges);
      await page.keyboard.press("PageUp");
      await waitFor(page, (n) => SpaceduelPage.toneChanges > n, 3000, "the shot is scheduled on the audio clock", tones);
      const heard = await page.evaluate(() => SpaceduelPage.toneLog.slice(-4));
      check(heard.some(([, hz]) => hz > 18), `the shot sounds (${JSON.stringify(heard.map(([, hz]) => hz))})`);
      // After two seconds of silence the speaker rests; the next shot still sounds.
      check(await waitFor(page, () => SpaceduelPage.speakerResting(), 4000, "the speaker rests"),
            "a silent speaker rests");
      const rested = await page.evaluate(() => SpaceduelPage.toneChanges);
      await page.keyboard.press("PageUp");
      check(await waitFor(page, (n) => SpaceduelPage.toneChanges > n, 3000, "a shot after the rest sounds", rested) &&
            !(await page.evaluate(() => SpaceduelPage.speakerResting())), "a shot wakes the resting speaker");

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
      const recording = await page.evaluate(() => SpaceduelPage.recordingText());
      fs.writeFileSync(recordingOut, recording);
      check(/^# end polls \d+$/m.test(recording), "the recording is whole");

      // The recording watched in the page: it plays to the end the run had.
      await page.evaluate((text) => sessionStorage.setItem("spaceduel-watch", text), recording);
      await page.reload();
      // The run of the page that went away is kept for saving.
      check(await page.evaluate((text) => SpaceduelPage.keptRuns().some((run) => run.text === text) &&
                                          !document.getElementById("save-last").hidden, recording),
            "the last run's recording outlives its page");
      // Tab held runs it 8 times as fast.
      await waitFor(page, () => SpaceduelPage.framesPainted > 0, 20000, "the watching starts");
      await page.keyboard.down("Tab");
      const watchStart = Date.now();
      await waitFor(page, () => SpaceduelPage.over, 60000, "the watched recording ends");
      const watched = Date.now() - watchStart;
      await page.keyboard.up("Tab");
      check(await page.evaluate(() => SpaceduelPage.over && SpaceduelPage.watching), "the recording is watched to its end");
      const played = Math.max(...Array.from(recording.matchAll(/^# ms (\d+)$/gm), (m) => Number(m[1])));
      check(watched < played / 4 + 1500, `Tab held watches it fast (${watched} ms for ${played} ms of play)`);
      await sleep(300);
      fs.writeFileSync(recordingOut + ".rgb", await canvasRgb(page));
    }

    // The page's own way to Ctrl-Q: the button.
    await page.goto(origin + "/site/index.html?play=two");
    await waitFor(page, () => SpaceduelPage.framesPainted > 0, 20000, "the page starts again");
    await sleep(300);
    if (await playToDuel(page)) {
      // A pad of the standard layout plays player 1: its right shoulder fires.
      await page.evaluate(() => {
        const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
        window.testPads[0] = { id: "test pad", index: 0, connected: true, mapping: "standard", buttons, axes: [0, 0, 0, 0] };
        window.dispatchEvent(new Event("gamepadconnected"));  // as a browser tells of a pad first pressed
      });
      await sleep(200);
      const tones = await page.evaluate(() => SpaceduelPage.toneChanges);
      await page.evaluate(() => { window.testPads[0].buttons[5] = { pressed: true, value: 1 }; });
      await sleep(200);
      await page.evaluate(() => { window.testPads[0].buttons[5] = { pressed: false, value: 0 }; });
      check(await waitFor(page, (n) => SpaceduelPage.toneChanges > n, 3000, "the pad's shot sounds", tones),
            "a game controller plays player 1: its right shoulder fires");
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

    // A recording that does not quit ends the watching with its last key;
    // Esc ends it sooner.
    await page.evaluate(() => sessionStorage.setItem("spaceduel-watch", "0 Enter\n"));
    await page.reload();
    check(await waitFor(page, () => SpaceduelPage.over, 10000, "the watching ends"), "a recording's end ends the watching");
    await page.evaluate(() => sessionStorage.setItem("spaceduel-watch", "# ms 60000\n0 Enter\n"));
    await page.reload();
    await waitFor(page, () => SpaceduelPage.framesPainted > 0, 20000, "the watching starts");
    await page.keyboard.press("Escape");
    check(await waitFor(page, () => SpaceduelPage.over, 3000, "Esc ends the watching"), "Esc ends the watching");

    // Short taps of a pad on the selection screen, where the game sleeps in
    // a blocking read: every one wakes it and is read.
    await page.reload();
    await waitFor(page, () => SpaceduelPage.framesPainted > 0, 20000, "a new run starts");
    await sleep(500);
    await page.keyboard.press("Enter");
    await sleep(500);
    await page.evaluate(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
      window.testPads[0] = { id: "test pad", index: 0, connected: true, mapping: "standard", buttons, axes: [0, 0, 0, 0] };
      window.dispatchEvent(new Event("gamepadconnected"));  // as a browser tells of a pad first pressed
    });
    await sleep(200);
    const keyReads = () => page.evaluate(() => (SpaceduelPage.recordingText().match(/^# ms /gm) || []).length);
    const readBefore = await keyReads();
    for (let i = 0; i < 10; i++) {
      const button = i % 2 === 0 ? 15 : 14;  // the d-pad's right, then its left
      await page.evaluate((b) => { window.testPads[0].buttons[b] = { pressed: true, value: 1 }; }, button);
      await sleep(50);
      await page.evaluate((b) => { window.testPads[0].buttons[b] = { pressed: false, value: 0 }; }, button);
      await sleep(250);
    }
    const tapsRead = (await keyReads()) - readBefore;
    check(tapsRead === 10, `every 50 ms tap of a pad on the selection screen is read (${tapsRead} of 10)`);

    check(errors.length === 0, "no errors in the page " + JSON.stringify(errors));
  } finally {
    await browser.close();
    server.close();
  }
  check(outside.length === 0, "no request outside the page's folder " + JSON.stringify(outside));
  finish("browser test");
}

main().catch((e) => {
  console.error("browser test: " + (e && e.stack ? e.stack : e));
  process.exit(1);
});
