// The page's title menu remembers as the window's settings file does: the
// way last played, the computer's level and seat, the volume and the
// flashing across a reload; a kept value the game cannot read is one line
// in the console and its default, and the page still works. Its keys
// screen puts a player's action on a new key, which then plays it (in the
// shop and in the duel), refuses a key another action has, and keeps what
// stands. The run played with the new key is written for build.sh to
// replay natively.
//   node page_menu_test.js SITE_DIR OUT_PREFIX
// NODE_PATH must reach puppeteer-core; CHROMIUM may name the browser.
"use strict";

const fs = require("fs");
const path = require("path");
const { check, finish, serve, launch, sleep, waitFor } = require(path.join(__dirname, "page_driver.js"));

const [siteDir, outPrefix] = process.argv.slice(2);
if (!outPrefix) {
  console.error("usage: page_menu_test.js SITE_DIR OUT_PREFIX");
  process.exit(2);
}

const kMenuItem = "spaceduel-menu";
const kMemoryLine = "spaceduel: the menu's choices the page kept: ";

const status = (page) => page.evaluate(() => [document.getElementById("status").textContent,
                                              document.getElementById("status").className]);
const kept = (page) => page.evaluate((item) => localStorage.getItem(item), kMenuItem);
const menuShown = (page) => waitFor(page, () => SpaceduelPage.framesPainted > 0 &&
                                      /title menu/.test(document.getElementById("status").textContent), 20000);
const playing = (page, words) => waitFor(page, (w) => SpaceduelPage.runs >= 2 &&
                                           document.getElementById("status").textContent.startsWith("playing: " + w),
                                         10000, words);

// Keys as a player presses them, one after another.
async function press(page, ...codes) {
  for (const code of codes) {
    await page.keyboard.press(code);
    await sleep(80);
  }
}

// A page of its own: storage, console lines and faults of its own.
async function freshPage(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1400, height: 1100 });
  const seen = { memoryLines: [], errors: [] };
  page.on("console", (m) => { if (m.text().startsWith(kMemoryLine)) seen.memoryLines.push(m.text()); });
  page.on("pageerror", (e) => seen.errors.push(String(e)));
  return { context, page, seen };
}

// The menu's lines in the page, top to bottom: two players, the computer,
// its level, its seat, play a friend, watch, keys, sound, flashing, quit.
async function rememberedAcrossAReload(browser, origin) {
  const { context, page, seen } = await freshPage(browser);
  await page.goto(origin + "/site/index.html");
  check(await menuShown(page), "a bare address shows the title menu");
  await press(page, "ArrowDown", "ArrowDown", "ArrowRight",  // the level: hard
              "ArrowDown", "ArrowRight",                      // the seat: player 1
              "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowLeft", "ArrowLeft", "ArrowLeft",  // volume 70
              "ArrowDown", "ArrowRight",                      // reduced flashing on
              "ArrowUp", "ArrowUp", "ArrowUp", "ArrowUp", "ArrowUp", "ArrowUp", "ArrowUp", "Enter");
  check(await playing(page, "computer=1 level=hard"), `the computer chosen with its level and seat plays (${(await status(page))[0]})`);
  const memory = await kept(page);
  check(memory === "menu.mode=computer\nmenu.level=hard\nmenu.computer_seat=1\nsound.volume=70\n" +
                   "display.reduced_flashing=true\n", `the browser's storage keeps the menu's choices (${JSON.stringify(memory)})`);
  check(await page.evaluate(() => SpaceduelPage.loudness) === 0.7, "the run sounds at the volume chosen");

  await page.goto(origin + "/site/index.html");
  check(await menuShown(page), "after a reload the title menu shows again");
  check(await page.evaluate(() => SpaceduelPage.loudness) === 0.7, "the volume is kept across the reload");
  await press(page, "Enter");
  check(await playing(page, "computer=1 level=hard"),
        `after a reload the menu opens on the way last played, its level and seat kept (${(await status(page))[0]})`);
  check(seen.memoryLines.length === 0 && seen.errors.length === 0,
        "what the menu kept reads back without a line " + JSON.stringify(seen.memoryLines.concat(seen.errors)));
  await context.close();
}

// A stored value that is not what the game wrote: one line in the console
// for each choice it cannot read, which keeps its default, and the page
// plays on.
async function corruptMemory(browser, origin) {
  const { context, page, seen } = await freshPage(browser);
  await page.goto(origin + "/site/index.html");
  await menuShown(page);
  const cases = [
    { what: "a volume that is no number", text: "menu.mode=computer\nsound.volume=loud\n", said: /sound\.volume/,
      words: "computer=2 level=normal", loudness: 1 },
    { what: "another page's value", text: '{"theme":"dark"}', said: /none of it is the game's/, words: "play=two",
      loudness: 1 },
  ];
  for (const c of cases) {
    seen.memoryLines.length = 0;
    await page.evaluate((item, text) => localStorage.setItem(item, text), kMenuItem, c.text);
    await page.goto(origin + "/site/index.html");
    const shown = await menuShown(page);
    await sleep(200);
    const lines = seen.memoryLines.slice();
    check(shown && lines.length === 1 && c.said.test(lines[0]) && (await status(page))[1] !== "error",
          `${c.what}: one line in the console, and the menu shows (${JSON.stringify(lines)})`);
    await press(page, "Enter");
    check(await playing(page, c.words) && await page.evaluate(() => SpaceduelPage.loudness) === c.loudness,
          `${c.what}: what could be read stands, the rest is its default (${(await status(page))[0]})`);
  }
  check(seen.errors.length === 0, "no errors in the page " + JSON.stringify(seen.errors));
  await context.close();
}

const ups = (text) => (text.match(/^\d+ Up$/gm) || []).length;
const recording = (page) => page.evaluate(() => SpaceduelPage.recordingText() || "");

async function hold(page, code, ms) {
  await page.keyboard.down(code);
  await sleep(ms);
  await page.keyboard.up(code);
  await sleep(200);
}

// Player 1's thrust put on J on the keys screen and kept; the brake refused
// a key player 2 has, then put on M. J then thrusts (and moves the shop's
// cursor up) while Up plays nothing.
async function keysScreen(browser, origin) {
  const { context, page, seen } = await freshPage(browser);
  await page.goto(origin + "/site/index.html");
  await menuShown(page);
  await press(page, "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter");  // keys
  await press(page, "ArrowDown", "ArrowDown", "Enter", "KeyJ");  // player 1's thrust
  check(await waitFor(page, (item) => localStorage.getItem(item) === "menu.mode=two_players\nmenu.level=normal\n" +
                        "menu.computer_seat=2\nsound.volume=100\ndisplay.reduced_flashing=false\nkeys.player1.thrust=j\n",
                      3000, kMenuItem),
        `a new key on the keys screen is kept at once (${JSON.stringify(await kept(page))})`);
  await press(page, "ArrowDown", "Enter", "KeyW");  // player 1's brake on player 2's thrust
  await sleep(200);
  check(!/brake/.test(await kept(page)), `a key another action has is refused (${JSON.stringify(await kept(page))})`);
  await press(page, "Enter", "KeyM");  // and on a key nobody has
  check(await waitFor(page, (item) => /\nkeys\.player1\.thrust=j\nkeys\.player1\.brake=m\n$/.test(localStorage.getItem(item)),
                      3000, kMenuItem),
        `after the refusal the action takes a free key (${JSON.stringify(await kept(page))})`);
  // Back on the menu, player 2's thrust climbs to "two players": player
  // 1's Up is nobody's now.
  await press(page, "Escape", "KeyW", "KeyW", "KeyW", "KeyW", "KeyW", "KeyW", "Enter");
  check(await playing(page, "play=two"), `the two players' run starts from the menu (${(await status(page))[0]})`);
  check(/your own keys play/.test((await status(page))[0]), `the page says the players' own keys play (${(await status(page))[0]})`);

  // J moves player 1's shop cursor to Done, as Up did.
  await press(page, "Enter", "Space", "KeyJ", "KeyW", "Escape");
  check(await waitFor(page, () => SpaceduelPage.polls > 30000, 10000), "the new key walks the shop to the duel");
  const before = ups(await recording(page));
  await hold(page, "ArrowUp", 300);
  const afterUp = ups(await recording(page));
  await hold(page, "KeyJ", 300);
  const afterJ = ups(await recording(page));
  check(afterUp === before && afterJ > afterUp, `in the duel J thrusts and Up plays nothing (${before}, ${afterUp}, ${afterJ})`);

  await page.keyboard.down("ControlLeft");
  await page.keyboard.press("KeyQ");
  await page.keyboard.up("ControlLeft");
  check(await waitFor(page, () => SpaceduelPage.over, 5000), "Ctrl-Q ends the run");
  await sleep(300);
  fs.writeFileSync(`${outPrefix}-menu-keys.keys`, await recording(page));

  // The keys last to the next page's runs.
  await page.goto(origin + "/site/index.html?play=two");
  await waitFor(page, () => SpaceduelPage.framesPainted > 0, 20000);
  await press(page, "Enter", "Space", "KeyJ", "KeyW", "Escape");
  check(await waitFor(page, () => SpaceduelPage.polls > 30000, 10000), "after a reload the kept key plays still");
  check(seen.memoryLines.length === 0 && seen.errors.length === 0,
        "no line about the kept choices and no errors " + JSON.stringify(seen.memoryLines.concat(seen.errors)));
  await context.close();
}

async function main() {
  const server = await serve(siteDir);
  const origin = "http://127.0.0.1:" + server.address().port;
  const browser = await launch();
  try {
    await rememberedAcrossAReload(browser, origin);
    await corruptMemory(browser, origin);
    await keysScreen(browser, origin);
  } finally {
    await browser.close();
    server.close();
  }
  finish("page menu test");
}

main().catch((e) => {
  console.error("page menu test: " + (e && e.stack ? e.stack : e));
  process.exit(1);
});
