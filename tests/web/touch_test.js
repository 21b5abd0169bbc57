// The page on a phone, played by touch alone (puppeteer's touchscreen), in
// portrait and in landscape: the whole picture on screen and no control over
// it, the bar folded into one button, two players' sets on one screen, a
// round played to the duel, a held pad held as a key is, several fingers at
// once, and the run ended from the folded bar. Each size's recording and
// screenshot are written for build.sh to replay and keep.
//   node touch_test.js SITE_DIR OUT_PREFIX
// NODE_PATH must reach puppeteer-core; CHROMIUM may name the browser.
"use strict";

const fs = require("fs");
const path = require("path");
const { check, finish, serve, launch, openPage, sleep, waitFor } = require(path.join(__dirname, "page_driver.js"));

const [siteDir, outPrefix] = process.argv.slice(2);
if (!outPrefix) {
  console.error("usage: touch_test.js SITE_DIR OUT_PREFIX");
  process.exit(2);
}

const box = (page, selector) => page.$eval(selector, (e) => {
  const r = e.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, shown: r.width > 0 && r.height > 0 };
});
const centre = (b) => [(b.left + b.right) / 2, (b.top + b.bottom) / 2];
const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

async function tap(page, selector) {
  const [x, y] = centre(await box(page, selector));
  await page.touchscreen.tap(x, y);
  await sleep(200);
}

// A finger held on the pad of `player` toward `where` (dx, dy of its half
// width), for `ms`.
async function holdPad(page, player, dx, dy, ms) {
  const pad = await box(page, `.touch-pad[aria-label^="player ${player}"]`);
  const [x, y] = centre(pad);
  const finger = await page.touchscreen.touchStart(x + dx * (pad.right - pad.left) / 2, y + dy * (pad.bottom - pad.top) / 2);
  await sleep(ms);
  await finger.end();
  await sleep(150);
}

const keyLines = (text, name) => (text.match(new RegExp("^\\d+ " + name + "$", "gm")) || []).length;

async function playOnPhone(browser, origin, width, height) {
  const size = `${width} x ${height}`;
  const page = await openPage(browser, { width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(origin + "/site/index.html?play=two");
  await waitFor(page, () => SpaceduelPage.framesPainted > 0, 20000);
  await sleep(300);

  const picture = await box(page, "#screen");
  check(picture.left >= 0 && picture.top >= 0 && picture.right <= width + 0.5 && picture.bottom <= height + 0.5,
        `${size}: the whole picture is on screen (${JSON.stringify(picture)})`);
  const fills = Math.max((picture.right - picture.left) / width, (picture.bottom - picture.top) / height);
  check(fills > 0.75, `${size}: the picture fills its side of the screen (${fills.toFixed(2)})`);
  const controls = await page.$$eval(".touch-pad, .touch-button", (all) => all.map((e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  }));
  check(controls.length > 0 && controls.every((c) => !overlaps(c, picture) && c.right <= width + 0.5 && c.bottom <= height + 0.5),
        `${size}: the touch controls are on screen and none is over the picture`);
  const [menu, tools] = [await box(page, "#menu"), await box(page, "#quit")];
  check(menu.shown && !tools.shown, `${size}: the bar is folded into one button`);

  // Two players on this screen, from the folded bar.
  await tap(page, "#menu");
  await tap(page, "#two-touch");
  check((await page.evaluate(() => SpaceduelPage.touchPlayers)).join() === "1,2", `${size}: both players get a set of controls`);

  // The selection (each player's OK), the shop (each cursor up to Done),
  // the controls screen (Esc): the duel.
  await tap(page, '[aria-label="player 1: confirm the ship"]');
  await tap(page, '[aria-label="player 2: confirm the ship"]');
  await holdPad(page, 1, 0, -0.8, 100);
  await holdPad(page, 2, 0, -0.8, 100);
  await tap(page, '[aria-label="player 1: Esc: on from the screen"]');
  const duel = await waitFor(page, () => SpaceduelPage.polls > 30000, 10000);
  check(duel, `${size}: touch plays a round to the duel`);
  if (duel) {
    // Thrust held for a second repeats as a held key does.
    const before = keyLines(await page.evaluate(() => SpaceduelPage.recordingText()), "Up");
    await holdPad(page, 1, 0, -0.8, 1000);
    const held = keyLines(await page.evaluate(() => SpaceduelPage.recordingText()), "Up") - before;
    check(held >= 5, `${size}: a held pad repeats as a held key does (${held} thrusts in a second)`);

    // Two fingers at once: player 1 turns while player 2 fires.
    const pad = await box(page, '.touch-pad[aria-label^="player 1"]');
    const [px, py] = centre(pad);
    const turning = await page.touchscreen.touchStart(px + 0.8 * (pad.right - pad.left) / 2, py);
    const [fx, fy] = centre(await box(page, '[aria-label="player 2: right weapon"]'));
    const firing = await page.touchscreen.touchStart(fx, fy);
    await sleep(400);
    await firing.end();
    await turning.end();
    await sleep(200);
    const text = await page.evaluate(() => SpaceduelPage.recordingText());
    check(keyLines(text, "Right") > 0 && keyLines(text, "e") > 0, `${size}: two fingers press two players' keys at once`);

    await page.screenshot({ path: `${outPrefix}-${width}x${height}.screenshot.png` });
    await tap(page, "#menu");
    await tap(page, "#quit");
    check(await waitFor(page, () => SpaceduelPage.over, 5000), `${size}: the folded bar's button ends the run`);
    fs.writeFileSync(`${outPrefix}-${width}x${height}.keys`, await page.evaluate(() => SpaceduelPage.recordingText()));
  }
  check(errors.length === 0, `${size}: no errors in the page ${JSON.stringify(errors)}`);
  await page.close();
}

async function main() {
  const server = await serve(siteDir);
  const origin = "http://127.0.0.1:" + server.address().port;
  const browser = await launch();
  try {
    await playOnPhone(browser, origin, 400, 800);
    await playOnPhone(browser, origin, 844, 390);
  } finally {
    await browser.close();
    server.close();
  }
  finish("touch test");
}

main().catch((e) => {
  console.error("touch test: " + (e && e.stack ? e.stack : e));
  process.exit(1);
});
