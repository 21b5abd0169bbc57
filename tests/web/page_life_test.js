// The page as a web page lives: a mode from its address (the computer),
// runs after runs without a reload, the recording kept through back and
// forward and through a reload after its end, the browser's own keys and
// Tab left to it, a blur pausing, offline after one visit, and a line in
// words for each way it cannot run or runs less well. The recordings of the
// computer's duel and of the run through back and forward are written, with
// the page's last picture, for build.sh to replay natively.
//   node page_life_test.js SITE_DIR OUT_PREFIX
// NODE_PATH must reach puppeteer-core; CHROMIUM may name the browser.
"use strict";

const fs = require("fs");
const path = require("path");
const { check, finish, serve, launch, openPage, sleep, waitFor, canvasRgb, playToDuel } = require(path.join(__dirname, "page_driver.js"));

const [siteDir, outPrefix] = process.argv.slice(2);
if (!outPrefix) {
  console.error("usage: page_life_test.js SITE_DIR OUT_PREFIX");
  process.exit(2);
}

const status = (page) => page.evaluate(() => [document.getElementById("status").textContent,
                                              document.getElementById("status").className]);
const started = (page) => waitFor(page, () => SpaceduelPage.framesPainted > 0, 20000);
const keyReads = (text) => (text.match(/^# ms /gm) || []).length;

async function ctrlQ(page) {
  await page.keyboard.down("ControlLeft");
  await page.keyboard.press("KeyQ");
  await page.keyboard.up("ControlLeft");
  return waitFor(page, () => SpaceduelPage.over, 5000);
}

// The run's recording and last picture, for build.sh.
async function writeRun(page, name) {
  fs.writeFileSync(`${outPrefix}-${name}.keys`, await page.evaluate(() => SpaceduelPage.recordingText()));
  fs.writeFileSync(`${outPrefix}-${name}.rgb`, await canvasRgb(page));
}

async function computerDuel(browser, origin) {
  const page = await openPage(browser);
  await page.goto(origin + "/site/index.html?computer=both&level=hard");
  await started(page);
  const duel = await waitFor(page, () => SpaceduelPage.polls > 150000, 30000);
  check(duel, "the computer in both seats plays to the duel by itself (?computer=both&level=hard)");
  await page.keyboard.press("F10");
  check(await waitFor(page, () => SpaceduelPage.over, 5000), "F10 ends the computer's duel");
  await sleep(300);
  await writeRun(page, "computer");
  check((await page.$eval("#touch-left", (e) => e.children.length)) === 0, "no touch controls for seats the computer has");
  await page.close();

  // One player against the computer: its seat's keys play themselves.
  const single = await openPage(browser);
  await single.goto(origin + "/site/index.html?computer=2");
  await started(single);
  check((await single.evaluate(() => SpaceduelPage.touchPlayers)).join() === "1", "with ?computer=2 the touch controls are player 1's");
  await single.keyboard.press("Enter");
  check(await waitFor(single, () => /^\d+ Space$/m.test(SpaceduelPage.recordingText() || ""), 10000),
        "with ?computer=2 the computer confirms player 2's ship, and the recording holds its press");
  await single.goto(origin + "/site/index.html?computer=3");
  await waitFor(single, () => SpaceduelPage.over, 10000);
  const [said, kind] = await status(single);
  check(/computer= wants 1, 2 or both/.test(said) && kind === "error", `an address the game cannot take is one line in red (${said})`);
  await single.goto(origin + "/site/index.html?play=two&colour=red");
  await started(single);
  const [warned, warnKind] = await status(single);
  check(/"colour"|'colour'/.test(warned) && warnKind === "warning" && !(await single.evaluate(() => SpaceduelPage.over)),
        `a word of the address the game does not know is a warning, and the game runs (${warned})`);
  await single.close();
}

// A bare address opens on the title menu; its choice is a run of its own,
// played as the address naming it would play it.
async function titleMenu(browser, origin) {
  const page = await openPage(browser);
  await page.goto(origin + "/site/index.html");
  await started(page);
  await sleep(300);
  const [said] = await status(page);
  check(/title menu/.test(said) && (await page.evaluate(() => SpaceduelPage.polls)) === 0,
        `a bare address shows the title menu, and no run counts polls (${said})`);
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  check(await waitFor(page, () => SpaceduelPage.runs === 2 && /computer=2/.test(document.getElementById("status").textContent), 10000),
        "one player against the computer, chosen with the keys, starts a run of its own");
  check((await page.evaluate(() => SpaceduelPage.touchPlayers)).join() === "1", "the computer takes player 2's seat from the menu");
  check(await playToDuel(page), "the computer's duel chosen on the menu plays");
  const text = await page.evaluate(() => SpaceduelPage.recordingText()) || "";
  check(/^\d+ Space$/m.test(text), "the run chosen on the menu is recorded, the computer's press in it");
  await page.close();
}

async function runsAndKeys(browser, origin) {
  const page = await openPage(browser);
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.evaluateOnNewDocument(() => {
    window.keysSeen = [];  // after the page's own handlers: whether each key was kept from the browser
    window.addEventListener("keydown", (e) => window.keysSeen.push([e.code, e.ctrlKey, e.defaultPrevented]));
    window.testPads = [];  // the browser's game controllers are the test's
    navigator.getGamepads = () => window.testPads;
  });
  await page.goto(origin + "/site/index.html?play=two");
  await started(page);
  await page.click("#save");
  check(/nothing recorded yet/.test((await status(page))[0]), "Save before any key says there is nothing to save");
  await page.focus("#screen");

  // The browser's keys reach it; the game's do not.
  for (const code of ["KeyF", "KeyR", "Equal"]) {
    await page.keyboard.down("ControlLeft");
    await page.keyboard.press(code);
    await page.keyboard.up("ControlLeft");
  }
  await page.keyboard.press("ArrowUp");
  const seen = await page.evaluate(() => window.keysSeen);
  const passed = (code, ctrl) => seen.filter(([c, k]) => c === code && k === ctrl).map(([, , prevented]) => prevented);
  check(["KeyF", "KeyR", "Equal"].every((c) => passed(c, true).length === 1 && !passed(c, true)[0]) && passed("ArrowUp", false)[0] === true,
        "Ctrl+F, Ctrl+R and Ctrl+= reach the browser; the arrows are the game's");
  check(!/Ctrl-F|Ctrl-R/.test(await page.evaluate(() => SpaceduelPage.recordingText())), "the browser's keys are not read by the game");

  // Tab reaches the page's buttons, and their keys are theirs.
  await page.keyboard.press("Tab");
  const focused = await page.evaluate(() => [document.activeElement.id, document.activeElement.closest("#bar") !== null]);
  check(focused[1], `Tab reaches the page's buttons (${focused[0]})`);
  await page.click("#screen");

  // Another window pauses the run, as the window's does.
  await playToDuel(page);
  await page.evaluate(() => {
    const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
    window.testPads[0] = { id: "test pad", index: 0, connected: true, mapping: "standard", buttons, axes: [0, 0, 0, 0] };
    window.dispatchEvent(new Event("gamepadconnected"));
  });
  await sleep(300);
  await page.evaluate(() => window.dispatchEvent(new Event("blur")));
  await sleep(300);
  const [pausedAt, sign] = await page.evaluate(() => [SpaceduelPage.polls, document.getElementById("signs").textContent]);
  await sleep(500);
  check(sign.includes("PAUSED") && (await page.evaluate(() => SpaceduelPage.polls)) === pausedAt, `leaving the page pauses the duel (${sign})`);
  await page.keyboard.press("KeyB");

  // The run ends; the page offers another without a reload.
  check(await ctrlQ(page), "Ctrl-Q ends the run");
  const first = await page.evaluate(() => SpaceduelPage.recordingText());
  const saved = [];
  for (let i = 0; i < 2; i++) {
    await page.click("#save");
    saved.push((await status(page))[0]);
  }
  check(/^saved as \S+\.keys$/.test(saved[0]) && saved[0] !== saved[1], `each save has a name of its own (${saved.join("; ")})`);
  check(await page.evaluate(() => !document.getElementById("again").hidden), "the page offers to play again");
  const navigations = await page.evaluate(() => performance.getEntriesByType("navigation").length);
  const framesBefore = await page.evaluate(() => SpaceduelPage.framesPainted);
  await page.click("#again");
  await waitFor(page, (n) => SpaceduelPage.framesPainted > n && !SpaceduelPage.over, 10000, framesBefore);
  const again = await page.evaluate(() => [SpaceduelPage.runs, SpaceduelPage.over, location.href, SpaceduelPage.recordingText()]);
  check(again[0] === 2 && again[1] === false && keyReads(again[3]) === 0, "Play again starts a new run, recorded afresh");
  // A pad the page saw in the first run plays in the second: its d-pad
  // walks the selection screen.
  await page.keyboard.press("Enter");
  await sleep(300);
  const readBefore = keyReads(await page.evaluate(() => SpaceduelPage.recordingText()));
  await page.evaluate(async () => {
    window.testPads[0].buttons[15] = { pressed: true, value: 1 };
    await new Promise((r) => setTimeout(r, 100));
    window.testPads[0].buttons[15] = { pressed: false, value: 0 };
  });
  await sleep(300);
  check(keyReads(await page.evaluate(() => SpaceduelPage.recordingText())) === readBefore + 1,
        "a pad the page knew already plays in the next run");
  await page.keyboard.press("ArrowLeft");  // back to the first class, as playToDuel has it
  await sleep(200);
  check(await playToDuel(page), "the second run plays to the duel");
  check(await ctrlQ(page), "the second run ends as the first");
  check(await page.evaluate(() => performance.getEntriesByType("navigation").length) === navigations &&
        await page.evaluate((text) => SpaceduelPage.keptRuns().some((r) => r.text === text), first),
        "the first run was kept, and no reload was made");

  // A reload after a normal end keeps that run whole and nothing breaks.
  const second = await page.evaluate(() => SpaceduelPage.recordingText());
  await page.reload();
  await started(page);
  const kept = await page.evaluate(() => SpaceduelPage.keptRuns());
  check(kept.some((r) => r.text === second) && (second.match(/^# end polls/gm) || []).length === 1 &&
        (await status(page))[1] !== "error",
        "a reload after a normal end keeps the run as it ended, and the page starts clean");
  check(kept.filter((r) => r.text === second).length === 1 && new Set(kept.map((r) => r.key)).size === kept.length,
        "each run is kept under a key of its own");
  check(errors.length === 0, "no errors in the page " + JSON.stringify(errors));

  // Storage that is full, with no older run to make room: one warning.
  await page.evaluate(() => {
    for (const run of SpaceduelPage.keptRuns()) localStorage.removeItem(run.key);
    let n = 0;
    for (const size of [1 << 20, 1 << 14, 1 << 8, 4]) {
      try { for (;;) localStorage.setItem("filler-" + n++, "x".repeat(size)); } catch (err) { /* full at this size */ }
    }
    window.fillers = n;
  });
  await playToDuel(page);
  await ctrlQ(page);
  const [full, fullKind] = await status(page);
  check(/storage is full/.test(full) && fullKind === "warning", `full storage is one warning (${full})`);
  await page.evaluate(() => { for (let i = 0; i < window.fillers; i++) localStorage.removeItem("filler-" + i); });
  await page.close();
}

async function backAndForward(browser, origin) {
  const page = await openPage(browser);
  await page.goto(origin + "/site/index.html?play=two");
  await started(page);
  await page.evaluate(() => { window.marker = "the same page"; });
  await playToDuel(page);
  for (const key of ["ArrowLeft", "PageUp"]) await page.keyboard.press(key);
  const before = keyReads(await page.evaluate(() => SpaceduelPage.recordingText()));
  await page.goto(origin + "/site/elsewhere.html");
  await page.goBack();
  const restored = await page.evaluate(() => window.marker === "the same page" && !SpaceduelPage.over);
  check(restored, "back brings the page and its run back as they were");
  if (!restored) return page.close();
  for (const key of ["KeyB", "ArrowRight", "PageUp", "KeyD"]) {
    await page.keyboard.press(key);
    await sleep(100);
  }
  await sleep(300);
  check(await ctrlQ(page), "the run ends after back and forward");
  await sleep(300);
  const text = await page.evaluate(() => SpaceduelPage.recordingText());
  check(keyReads(text) >= before + 3 && /^# end polls \d+$/m.test(text),
        `the recording goes on after back and forward (${before} key reads before, ${keyReads(text)} at the end)`);
  await writeRun(page, "back");
  await page.close();
}

async function offline(browser, siteDir) {
  const server = await serve(siteDir);
  const origin = "http://127.0.0.1:" + server.address().port;
  const page = await openPage(browser);
  await page.goto(origin + "/site/index.html?play=two");
  await started(page);
  check(await waitFor(page, () => navigator.serviceWorker.controller !== null, 10000), "the page's service worker takes it over");
  const icons = await page.evaluate(async () => {
    const manifest = await (await fetch(document.querySelector("link[rel=manifest]").href)).json();
    const loaded = await Promise.all(manifest.icons.map(async (icon) => {
      const picture = new Image();
      picture.src = new URL(icon.src, location.href);
      await picture.decode();
      const side = `${picture.naturalWidth}x${picture.naturalHeight}`;
      return icon.sizes === "any" || side === icon.sizes ? icon.type + " " + icon.sizes : "wrong " + side;
    }));
    return [manifest.name, manifest.start_url, loaded];
  });
  check(icons[0] === "spaceduel" && icons[2].join() === "image/png 192x192,image/png 512x512,image/svg+xml any",
        `the manifest names the game and its icons, each of its size (${JSON.stringify(icons)})`);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await new Promise((resolve) => server.close(resolve) || server.closeAllConnections());
  await page.reload();
  check(await started(page) && !(await page.evaluate(() => SpaceduelPage.over)),
        "with its server gone the page starts again from its cache");
  await page.close();
}

async function linesForFaults(browser, siteDir, origin) {
  const page = await openPage(browser);

  // A server that does not know wasm: one warning, the game still runs.
  const generic = await serve(siteDir, { types: { ".wasm": "application/octet-stream" } });
  await page.goto("http://127.0.0.1:" + generic.address().port + "/site/index.html?play=two");
  const runs = await started(page);
  const [type, typeKind] = await status(page);
  check(runs && /not application\/wasm/.test(type) && typeKind === "warning",
        `a wrong wasm type is a warning and the game runs (${type})`);
  generic.close();

  // A security policy that forbids compiling: one line in red.
  const strict = await serve(siteDir, { headers: { "Content-Security-Policy": "script-src 'self'" } });
  await page.goto("http://127.0.0.1:" + strict.address().port + "/site/index.html?play=two");
  await waitFor(page, () => document.getElementById("status").className === "error", 10000);
  const [policy, policyKind] = await status(page);
  check(/'wasm-unsafe-eval'/.test(policy) && policyKind === "error", `a blocked compile is one line in red (${policy})`);
  strict.close();

  // The page opened as a file.
  await page.goto("file://" + path.resolve(siteDir, "index.html"));
  await waitFor(page, () => document.getElementById("status").textContent !== "", 5000);
  const [file, fileKind] = await status(page);
  check(/web server/.test(file) && fileKind === "error", `the page opened as a file says so in red (${file})`);

  // No audio in this browser: one warning, the game plays on.
  await page.evaluateOnNewDocument(() => {
    window.AudioContext = function () { throw new Error("no audio device"); };
  });
  await page.goto(origin + "/site/index.html?play=two");
  await started(page);
  await page.keyboard.press("Enter");
  await sleep(200);
  const [audio, audioKind] = await status(page);
  check(/no sound/.test(audio) && audioKind === "warning" && !(await page.evaluate(() => SpaceduelPage.over)),
        `no audio is a warning and the game plays on (${audio})`);
  await page.close();
}

async function main() {
  const server = await serve(siteDir);
  const origin = "http://127.0.0.1:" + server.address().port;
  const browser = await launch();
  try {
    await computerDuel(browser, origin);
    await titleMenu(browser, origin);
    await runsAndKeys(browser, origin);
    await backAndForward(browser, origin);
    await offline(browser, siteDir);
    await linesForFaults(browser, siteDir, origin);
  } finally {
    await browser.close();
    server.close();
  }
  finish("page life test");
}

main().catch((e) => {
  console.error("page life test: " + (e && e.stack ? e.stack : e));
  process.exit(1);
});
