// Page against window through a room server: a spaceduel-server on the
// loopback, a page in headless Chromium in one seat and the window's own
// code in the other (spaceduel-net-side, the window's duel without a
// window, its keys from a key script). Once the server has met them the
// window's seat moves to a WebSocket of its own, since a page speaks no
// datagrams, and the duel is relayed. Both ways round (the page makes the
// room, the window joins it; the window makes it, the page joins) the two
// must record the same run to the byte and end on the same picture. The
// host's stream goes to the room's watchers whichever side hosts: watchers
// that join late (the window's, spaceduel-watch-side, and a page's, by the
// room's ?watch= link) catch up and end on the players' last picture. A
// room that is not there is refused to a watching page in one line.
//
//   node page_window_test.js SITE_DIR SPACEDUEL_SERVER SPACEDUEL_NET_SIDE SPACEDUEL_WATCH_SIDE OUT [TLS_PROXY]
//
// OUT-page-hosts and OUT-window-hosts .keys and .rgb are each run and its
// last picture, for the replay tool to play to the same end.
//
// With TLS_PROXY (tests/net/tls_proxy.sh) the server is deployed as the
// README has it: its WebSocket port on the loopback behind nginx, which
// terminates TLS at /rooms and serves the page over https, under a CA made
// for the run. The page takes its own default, wss://HOST/rooms; the
// window is given that address and the CA's file, and the proxy's log
// shows its seat there. A window that cannot trust the certificate (a CA
// that signed nothing of the proxy's, or an address the certificate does
// not name) ends the duel with one line saying so.
"use strict";

const { spawn, execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { check, finish, serve, startTlsProxy, launch, openPage, sleep, until, press, waitFor, canvasRgb } =
  require("./page_driver.js");

const [siteDir, serverProgram, netSide, watchSide, out, tlsProxy] = process.argv.slice(2);
const duelCode = "K7Q-4MZ";

// The server on ports of its own, and the ports it says it took.
function startServer(extra) {
  const server = spawn(serverProgram, ["--bind", "127.0.0.1", "--port", "0", "--ws-port", "0", ...extra],
                       { stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the server said no ports: " + log)), 10000);
    server.stderr.on("data", (d) => {
      log += d;
      const m = /UDP port (\d+) and WebSocket port (\d+)/.exec(log);
      if (m) {
        clearTimeout(timer);
        resolve({ process: server, udp: Number(m[1]), ws: Number(m[2]), log: () => log });
      }
    });
  });
}

// The page's address with these words after its '?', those that are any.
const pageLink = (place, ...words) => place.base + "?" + words.filter((w) => w).join("&");

// The window's side: its keys written as a key script, its run recorded as
// the window records a network duel, its last picture as PNG.
function startWindow(server, keys, name, extra) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "page-window-"));
  fs.writeFileSync(path.join(dir, "keys"), keys);
  const files = { dir, record: path.join(dir, "record.keys"), screen: path.join(dir, "screen.png") };
  const side = spawn(netSide, ["--server", "127.0.0.1:" + server.udp, "--ws-port", String(server.ws),
                               "--keys", path.join(dir, "keys"), "--stream", path.join(dir, "stream"),
                               "--record", files.record, "--screen", files.screen,
                               "--connect-timeout", "60000", ...extra],
                     { stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  side.stderr.on("data", (d) => { log += d; });
  files.log = () => log;
  files.ended = new Promise((resolve) => side.on("exit", (code) => resolve(code)));
  files.process = side;
  files.name = name;
  return files;
}

// The window's watcher of a room, headless: its last picture as PNG.
function startWindowWatcher(server, room) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "page-window-watch-"));
  const screen = path.join(dir, "screen.png");
  const watcher = spawn(watchSide, ["--server", "127.0.0.1", "--port", String(server.udp), "--room", room,
                                    "--screen", screen], { stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  watcher.stderr.on("data", (d) => { log += d; });
  const ended = new Promise((resolve) => watcher.on("exit", (code) => resolve(code)));
  return {
    name: "the window's watcher",
    picture: async () => {
      const status = await Promise.race([ended, sleep(30000).then(() => "still running")]);
      if (status !== 0) console.log(log);
      const rgb = status === 0 && fs.existsSync(screen) ? execFileSync("convert", [screen, "rgb:-"]) : null;
      fs.rmSync(dir, { recursive: true, force: true });
      return rgb;
    },
  };
}

// A page watching a room, in a browser of its own (a page behind another is
// hidden, and a hidden page pauses): by the link the host's page shows, or
// by the room's code typed on the title menu's "play a friend".
async function startPageWatcher(browser, place, room, byMenu) {
  const page = await openPage(browser);
  if (byMenu) {
    await page.goto(pageLink(place, place.serverWord));
    await waitFor(page, () => SpaceduelPage.events !== undefined, 10000);
    await sleep(1000);
    for (const key of ["ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter", "ArrowDown", "ArrowDown", "Enter"])
      await press(page, key);
    await page.keyboard.type(room.toLowerCase(), { delay: 30 });
    await press(page, "Enter");
  } else {
    await page.goto(pageLink(place, "watch=" + room, place.serverWord));
  }
  return {
    name: "the page's watcher",
    page: page,
    picture: async () => {
      const over = await waitFor(page, () => SpaceduelPage.over, 30000);
      const watched = await page.evaluate(() => SpaceduelPage.watching && !SpaceduelPage.refused &&
                                                SpaceduelPage.recordingText() === null);
      check(watched, "the page's watcher watched, recording nothing of its own");
      const rgb = over ? await canvasRgb(page) : null;
      await page.close();
      return rgb;
    },
  };
}

// The page's run has its recording: the duel is on, both seats met.
const recording = () => SpaceduelPage.recordingText() !== null;

// The page and the window played one duel: the same run, the same end,
// which each of the room's watchers ends on too.
async function compare(page, window, what, to, watchers) {
  const status = await Promise.race([window.ended, sleep(30000).then(() => "still running")]);
  check(status === 0, what + ": the window's side ended the duel as played (" + status + ")");
  check(await waitFor(page, () => SpaceduelPage.over, 20000), what + ": the page's run is over");
  await sleep(500);
  const pageKeys = await page.evaluate(() => SpaceduelPage.recordingText());
  const windowKeys = fs.existsSync(window.record) ? fs.readFileSync(window.record, "utf8") : null;
  check(pageKeys !== null && pageKeys === windowKeys, what + ": page and window recorded the same run, byte for byte");
  check(pageKeys !== null && (pageKeys.match(/^\d+ /gm) || []).length >= 8, what + ": the run holds both players' keys");
  check(/the path was relayed/.test(window.log()), what + ": the duel went through the server's relay");
  const pagePicture = await canvasRgb(page);
  let windowPicture = Buffer.alloc(0);
  if (fs.existsSync(window.screen)) windowPicture = execFileSync("convert", [window.screen, "rgb:-"]);
  check(pagePicture.equals(windowPicture), what + ": page and window end on the same picture");
  check(pageKeys !== null && /^# polls \d+$/m.test(pageKeys), what + ": the run marks its agreed polls for the watchers");
  for (const watcher of watchers) {
    const picture = await watcher.picture();
    check(picture !== null && picture.equals(pagePicture), what + ": " + watcher.name + " ends on the players' last picture");
  }
  if (pageKeys !== null) fs.writeFileSync(to + ".keys", pageKeys);
  fs.writeFileSync(to + ".rgb", pagePicture);
  if (status !== 0) console.log(window.log());
  fs.rmSync(window.dir, { recursive: true, force: true });
}

// A page that has made a room from the title menu's "play a friend", and
// the room's invitation.
async function pageWithRoom(browser, place) {
  const host = await openPage(browser);
  await host.goto(pageLink(place, place.serverWord));
  await waitFor(host, () => SpaceduelPage.events !== undefined, 10000);
  await sleep(1000);
  for (const key of ["ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter", "Enter"]) await press(host, key);
  check(await waitFor(host, () => SpaceduelPage.invitation !== undefined, 30000), "the page makes a room");
  return { host, invitation: await host.evaluate(() => SpaceduelPage.invitation) };
}

// The page makes the room; the window, player 2, joins it by its code.
async function pageHosts(browser, watchBrowser, place, server) {
  const { host, invitation } = await pageWithRoom(browser, place);
  // Player 2: a ship once the page's player has chosen, straight to Done,
  // then a second into the duel some thrust, a shot and a turn.
  const window = startWindow(server, ["# ms 1000", "0 Space", "# ms 1500", "0 w",
                                      "90001 w w w", "150001 e", "200001 a a a", ""].join("\n"),
                             "window", ["--room", invitation.room, "--code", invitation.duel, ...place.windowWords]);
  check(await waitFor(host, recording, 30000), "page hosts: the window joins the page's room and they meet");
  await sleep(500);
  await press(host, "Enter");
  await sleep(2000);
  await press(host, "ArrowUp");
  // The watchers come late, into the hangar.
  const watchers = [startWindowWatcher(server, invitation.room),
                    await startPageWatcher(watchBrowser, place, invitation.room)];
  await sleep(2000);
  await press(host, "Escape");
  await sleep(1500);
  await press(host, "ArrowUp", 600);
  await press(host, "PageUp");
  await press(host, "ArrowLeft", 300);
  await sleep(2500);
  await press(host, "F10");
  await compare(host, window, "page hosts", out + "-page-hosts", watchers);
  check(/room [A-Z2-9]{6}: the guest is back from ws /.test(server.log()),
        "page hosts: the window's seat moved to its WebSocket");
  place.seatsThrough("page hosts");
  await host.close();
}

// The window, player 1, makes the room; the page opens its link.
async function windowHosts(browser, watchBrowser, place, server) {
  const window = startWindow(server, ["# ms 1500", "0 Enter", "# ms 2500", "0 Up", "# ms 2000", "0 Esc",
                                      "90001 Up Up Up", "120001 PgUp", "200001 Left Left", "450001 Ctrl-Q", ""].join("\n"),
                             "window", ["--code", duelCode, ...place.windowWords]);
  check(await until(() => /the room is ([A-Z2-9]{6})/.test(window.log()), 10000),
        "the window makes a room");
  const room = /the room is ([A-Z2-9]{6})/.exec(window.log())[1];
  const guest = await openPage(browser);
  await guest.goto(pageLink(place, "room=" + room, place.serverWord) + "#" + duelCode);
  check(await waitFor(guest, recording, 30000), "window hosts: the page joins the window's room and they meet");
  await sleep(500);
  await press(guest, "Space");
  await sleep(2500);
  await press(guest, "KeyW");
  // A page watches the window's room from well into the duel, its code
  // typed on the menu.
  await sleep(2500);
  const watchers = [await startPageWatcher(watchBrowser, place, room, true)];
  await sleep(1500);
  await press(guest, "KeyW", 600);
  await press(guest, "KeyE");
  await press(guest, "KeyD", 300);
  await compare(guest, window, "window hosts", out + "-window-hosts", watchers);
  check(/room [A-Z2-9]{6}: the host is back from ws /.test(server.log()),
        "window hosts: the window's seat moved to its WebSocket");
  place.seatsThrough("window hosts");
  await guest.close();
}

// The window joins a page's room but cannot trust the proxy's certificate:
// when it would move its seat it ends with one line that says why, and
// neither crashes nor hangs.
async function refused(browser, place, server, what, windowWords, why) {
  const { host, invitation } = await pageWithRoom(browser, place);
  const window = startWindow(server, "# ms 1000\n0 Space\n", "window",
                             ["--room", invitation.room, "--code", invitation.duel, ...windowWords]);
  const status = await Promise.race([window.ended, sleep(30000).then(() => "still running")]);
  check(status === 3, what + ": the window ends as a duel that could not connect (" + status + ")");
  const lines = window.log().split("\n").filter((line) => /certificate/.test(line));
  check(lines.length === 1 && lines[0].includes("its certificate is refused (" + why + ")"),
        what + ": one line says the certificate is refused: " + JSON.stringify(lines));
  if (status === "still running") window.process.kill("SIGKILL");
  fs.rmSync(window.dir, { recursive: true, force: true });
  await host.close();
}

// The page on a plain server of its own, the server's WebSocket port
// reached as it is.
async function plainPlace(server) {
  const site = await serve(siteDir);
  return {
    base: "http://127.0.0.1:" + site.address().port + "/site/",
    serverWord: "server=" + encodeURIComponent("ws://127.0.0.1:" + server.ws + "/"),
    windowWords: [],
    browserWords: [],
    seatsThrough: () => {},
    close: () => site.close(),
  };
}

// The page and its server behind nginx, as deployed.
function proxiedPlace(server) {
  const proxy = startTlsProxy(tlsProxy, server.ws, siteDir);
  let windowSeats = 0;
  return Object.assign({}, proxy, {
    serverWord: "",
    windowWords: ["--web-socket", proxy.webSocket, "--web-socket-ca", proxy.ca],
    seatsThrough: (what) => {
      check(proxy.windowSeats() === windowSeats + 1, what + ": the window's seat went through the TLS proxy");
      check(proxy.pageSeats() >= 1, what + ": the page's seats went through the TLS proxy");
      windowSeats = proxy.windowSeats();
    },
  });
}

async function main() {
  const behindProxy = tlsProxy !== undefined;
  const server = await startServer(behindProxy ? ["--ws-bind", "127.0.0.1", "--ws-proxy", "127.0.0.1"] : []);
  const place = behindProxy ? proxiedPlace(server) : await plainPlace(server);
  const browser = await launch(place.browserWords);
  const watchBrowser = await launch(place.browserWords);
  try {
    // A room that is not there cannot be watched: one line, and the run refused.
    const stray = await openPage(watchBrowser);
    await stray.goto(pageLink(place, "watch=ABCDEF", place.serverWord));
    check(await waitFor(stray, () => SpaceduelPage.over && SpaceduelPage.refused &&
                                     /cannot watch room ABCDEF: .*no such room/.test(document.getElementById("status").textContent),
                        15000), "a room that is not there is refused to a watcher in one line");
    await stray.close();
    await pageHosts(browser, watchBrowser, place, server);
    await windowHosts(browser, watchBrowser, place, server);
    if (behindProxy) {
      await refused(browser, place, server, "a CA the window does not trust",
                    ["--web-socket", place.webSocket, "--web-socket-ca", place.strangerCa],
                    "unable to get local issuer certificate");
      await refused(browser, place, server, "an address the certificate does not name",
                    ["--web-socket", "wss://127.0.0.1:" + place.port + "/rooms", "--web-socket-ca", place.ca],
                    "IP address mismatch");
    }
    check(!server.log().includes(duelCode) && !server.log().includes(duelCode.replace("-", "")),
          "the server never heard the duel's code");
  } finally {
    await browser.close();
    await watchBrowser.close();
    place.close();
    server.process.kill("SIGTERM");
  }
  finish(behindProxy ? "page against window behind a TLS proxy" : "page against window");
}

main().catch((err) => {
  console.log("FAIL " + err.message);
  process.exit(1);
});
