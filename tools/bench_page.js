// The page's cost and its pads in Debian's headless Chromium: the duel's
// ticks a second and the CPU of the page's renderer process, quiet, with
// both players holding keys, and quiet with a pad shown to the page; and
// how many of twenty short taps of a pad on the selection screen reach the
// game; and how soon the page paints its first picture. Given a room
// server and the window's headless duel, also the page in a room duel
// against the window: as the host, which sends the room's watchers their
// stream, and as the guest, which sends none; and a page watching it. Run
// by tools/bench_page.sh.
//   node bench_page.js SITE_DIR [SPACEDUEL_SERVER SPACEDUEL_NET_SIDE]
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { serve, launch, openPage, sleep, waitFor, playToDuel, duelFigures } =
    require(path.join(__dirname, "..", "tests", "web", "page_driver.js"));

// CPU seconds of the browser's renderer processes so far (children of its
// zygote, so found by their ancestry).
function rendererSeconds(browserPid) {
  const tick = 100;  // USER_HZ on Linux
  const parents = new Map(), cpu = new Map(), renderers = [];
  for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(pid), Number(fields[1]));
      cpu.set(Number(pid), (Number(fields[11]) + Number(fields[12])) / tick);
      if (fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer")) renderers.push(Number(pid));
    } catch (e) {
      continue;
    }
  }
  let total = 0;
  for (const pid of renderers) {
    for (let p = parents.get(pid); p !== undefined && p > 1; p = parents.get(p)) {
      if (p === browserPid) {
        total += cpu.get(pid);
        break;
      }
    }
  }
  return total;
}

async function figures(page, browserPid, ms) {
  const cpu0 = rendererSeconds(browserPid);
  const wall0 = Date.now();
  const f = await duelFigures(page, ms);
  f.cpu = (rendererSeconds(browserPid) - cpu0) / ((Date.now() - wall0) / 1000);
  return f;
}

const keyReads = (page) => page.evaluate(() => {
  try {
    return (SpaceduelPage.recordingText().match(/^# ms /gm) || []).length;
  } catch (e) {
    return 0;
  }
});

// Milliseconds from the page's start to its first picture: in a fresh
// profile each time (nothing cached, no service worker), and reloaded in one
// that has the page already (from its cache); the median of five each.
async function firstPaints(browser, url) {
  const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const cold = [], warm = [];
  for (let i = 0; i < 5; i++) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(url);
    await waitFor(page, () => SpaceduelPage.firstFrameAt !== null, 20000);
    cold.push(await page.evaluate(() => SpaceduelPage.firstFrameAt));
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await waitFor(page, () => SpaceduelPage.firstFrameAt !== null, 20000);
    warm.push(await page.evaluate(() => SpaceduelPage.firstFrameAt));
    await context.close();
  }
  console.log(`first picture: ${median(cold).toFixed(0)} ms on a first visit, ${median(warm).toFixed(0)} ms ` +
              `from the page's cache (medians of 5)`);
}

// A room server on ports of its own, and the ports it says it took.
function startRooms(program) {
  const rooms = spawn(program, ["--bind", "127.0.0.1", "--port", "0", "--ws-port", "0"],
                      { stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the room server said no ports: " + log)), 10000);
    rooms.stderr.on("data", (d) => {
      log += d;
      const m = /UDP port (\d+) and WebSocket port (\d+)/.exec(log);
      if (m) {
        clearTimeout(timer);
        resolve({ process: rooms, udp: Number(m[1]), ws: Number(m[2]), log: () => log });
      }
    });
  });
}

// The window's side of a room duel: its ship taken and Done at once (with
// player 1's keys where it hosts, else player 2's), then quiet until the
// page's Ctrl-Q ends the match.
function startWindowSide(netSide, rooms, hosting, extra) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "bench-page-room-"));
  const keys = hosting ? ["# ms 1500", "0 Enter", "# ms 2500", "0 Up", "# ms 2000", "0 Esc", ""]
                       : ["# ms 1000", "0 Space", "# ms 1500", "0 w", ""];
  fs.writeFileSync(path.join(dir, "keys"), keys.join("\n"));
  const side = spawn(netSide, ["--server", "127.0.0.1:" + rooms.udp, "--ws-port", String(rooms.ws),
                               "--keys", path.join(dir, "keys"), "--stream", path.join(dir, "stream"),
                               "--connect-timeout", "60000", ...extra],
                     { stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  side.stderr.on("data", (d) => { log += d; });
  return { process: side, log: () => log, dir: dir };
}

// The page in a room duel against the window, hosting or joining, its CPU
// in the duel once the browser has compiled its hot code again; with a page
// watching the room beside it, the watcher's too.
async function roomDuel(browser, watchBrowser, base, rooms, netSide, pageHosts) {
  const serverWord = "server=" + encodeURIComponent("ws://127.0.0.1:" + rooms.ws + "/");
  const page = await openPage(browser);
  let side = null;
  let room = null;
  if (pageHosts) {
    await page.goto(base + "?room=new&" + serverWord);
    if (!(await waitFor(page, () => SpaceduelPage.invitation !== undefined, 30000))) throw new Error("no room made");
    const invitation = await page.evaluate(() => SpaceduelPage.invitation);
    room = invitation.room;
    side = startWindowSide(netSide, rooms, false, ["--room", room, "--code", invitation.duel]);
  } else {
    side = startWindowSide(netSide, rooms, true, ["--code", "K7Q-4MZ"]);
    for (const end = Date.now() + 10000; Date.now() < end && !room; await sleep(50))
      room = (/the room is ([A-Z2-9]{6})/.exec(side.log()) || [])[1];
    if (!room) throw new Error("the window made no room");
    await page.goto(base + "?room=" + room + "&" + serverWord + "#K7Q-4MZ");
  }
  if (!(await waitFor(page, () => SpaceduelPage.recordingText() !== null, 30000)))
    throw new Error("no duel met: " + side.log());
  await sleep(500);
  // The page's player takes a ship and walks to Done as the window's does,
  // a couple of seconds a step.
  for (const key of pageHosts ? ["Enter", "ArrowUp", "Escape"] : ["Space", "KeyW"]) {
    await page.keyboard.down(key);
    await sleep(120);
    await page.keyboard.up(key);
    await sleep(2500);
  }
  if (!(await waitFor(page, () => SpaceduelPage.polls > 30000, 20000))) throw new Error("the duel does not run");
  const watcher = await openPage(watchBrowser);
  await watcher.goto(base + "?watch=" + room + "&" + serverWord);
  await sleep(12000);
  const pid = browser.process().pid;
  const f = await figures(page, pid, 10000);
  const w = await figures(watcher, watchBrowser.process().pid, 10000);
  await page.keyboard.press("F10");
  await Promise.race([new Promise((r) => side.process.on("exit", r)), sleep(20000)]);
  const marks = ((await page.evaluate(() => SpaceduelPage.recordingText())) || "").match(/^# polls /gm) || [];
  console.log(`page in a room duel as the ${pageHosts ? "host, sending the watchers' stream" : "guest"}: ` +
              `${f.ticks.toFixed(2)} ticks a second, renderer CPU ${(100 * f.cpu).toFixed(1)}% of a core, ` +
              `the page's thread busy ${(100 * f.busy).toFixed(1)}% (${marks.length} poll marks recorded)`);
  console.log(`  a page watching that room: ${w.ticks.toFixed(2)} ticks a second, renderer CPU ` +
              `${(100 * w.cpu).toFixed(1)}% of a core`);
  await watcher.close();
  await page.close();
  side.process.kill("SIGTERM");
  fs.rmSync(side.dir, { recursive: true, force: true });
}

async function roomDuels(site, serverProgram, netSide) {
  const rooms = await startRooms(serverProgram);
  const browser = await launch();
  const watchBrowser = await launch();
  try {
    const base = "http://127.0.0.1:" + site.address().port + "/site/";
    await roomDuel(browser, watchBrowser, base, rooms, netSide, true);
    await roomDuel(browser, watchBrowser, base, rooms, netSide, false);
  } finally {
    await browser.close();
    await watchBrowser.close();
    rooms.process.kill("SIGTERM");
  }
}

async function main() {
  const server = await serve(process.argv[2]);
  const browser = await launch();
  try {
    await firstPaints(browser, "http://127.0.0.1:" + server.address().port + "/site/index.html?play=two");
    const page = await openPage(browser);
    // One pad of the standard layout, the driver's: window.benchPad. As a
    // browser does, the page is shown it once it is pressed, and told so.
    await page.evaluateOnNewDocument(() => {
      window.benchPad = { id: "bench pad", index: 0, connected: true, mapping: "standard", axes: [0, 0, 0, 0],
                          buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
      window.showBenchPad = () => {
        window.benchPadShown = true;
        window.dispatchEvent(new Event("gamepadconnected"));
      };
      navigator.getGamepads = () => (window.benchPadShown ? [window.benchPad] : []);
    });
    await page.goto("http://127.0.0.1:" + server.address().port + "/site/index.html?play=two");
    await waitFor(page, () => SpaceduelPage.framesPainted > 0, 20000);
    await sleep(1000);
    await page.keyboard.press("Enter");  // to the selection screen
    await sleep(500);
    await page.evaluate(() => window.showBenchPad());
    await sleep(200);
    // Taps of 50 ms, right and left on the d-pad by turns, 400 ms apart.
    const before = await keyReads(page);
    for (let i = 0; i < 20; i++) {
      const button = i % 2 === 0 ? 15 : 14;
      await page.evaluate((b) => { window.benchPad.buttons[b] = { pressed: true, value: 1 }; }, button);
      await sleep(50);
      await page.evaluate((b) => { window.benchPad.buttons[b] = { pressed: false, value: 0 }; }, button);
      await sleep(400);
    }
    const taps = (await keyReads(page)) - before;
    console.log(`pad taps of 50 ms on the selection screen: ${taps} of 20 reached the game`);

    await page.reload();
    await waitFor(page, () => SpaceduelPage.framesPainted > 0, 20000);
    await sleep(1000);
    if (!(await playToDuel(page))) throw new Error("the duel does not run");
    // The browser compiles the game's hot code again in its first seconds:
    // the figures are of the duel once that is done.
    await sleep(10000);
    const pid = browser.process().pid;
    const say = (what, f) => console.log(`page, ${what}: ${f.ticks.toFixed(2)} ticks a second, ` +
        `renderer CPU ${(100 * f.cpu).toFixed(1)}% of a core, the page's thread busy ${(100 * f.busy).toFixed(1)}%`);
    // A quiet duel costs little, so the machine's other work shows: three
    // runs, their median and range.
    const quiet = [];
    for (let i = 0; i < 3; i++) quiet.push(await figures(page, pid, 10000));
    quiet.sort((a, b) => a.cpu - b.cpu);
    say(`quiet duel (median of 3; CPU ${(100 * quiet[0].cpu).toFixed(1)}-${(100 * quiet[2].cpu).toFixed(1)}%)`,
        quiet[1]);
    await page.keyboard.down("ArrowLeft");
    await page.keyboard.down("KeyD");
    say("both players holding a key", await figures(page, pid, 10000));
    await page.keyboard.up("ArrowLeft");
    await page.keyboard.up("KeyD");
    await page.evaluate(() => window.showBenchPad());
    say("quiet duel, a pad shown", await figures(page, pid, 10000));

    // What any page that wakes 30 times a second costs here: the floor
    // under the quiet duel's figure.
    await page.goto("about:blank");
    await page.evaluate(() => { const tick = () => setTimeout(tick, 1000 / 30); tick(); });
    await sleep(2000);
    const floor0 = rendererSeconds(pid), wall0 = Date.now();
    await sleep(10000);
    const floor = (rendererSeconds(pid) - floor0) / ((Date.now() - wall0) / 1000);
    console.log(`a blank page woken 30 times a second: renderer CPU ${(100 * floor).toFixed(1)}% of a core`);
  } finally {
    await browser.close();
  }
  try {
    if (process.argv[4]) await roomDuels(server, process.argv[3], process.argv[4]);
  } finally {
    server.close();
  }
}

main().catch((e) => {
  console.error("bench_page: " + (e && e.stack ? e.stack : e));
  process.exit(1);
});
