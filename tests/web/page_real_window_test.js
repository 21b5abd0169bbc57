// A page against a real game window through a room server deployed as the
// README has it: the server's WebSocket port on the loopback behind nginx
// (tests/net/tls_proxy.sh), which terminates TLS at /rooms and serves the
// page over https, under a CA made for the run. The page makes the room
// with its own default server, wss://HOST/rooms; spaceduel, in its window
// on a virtual display and played by xdotool, joins by the invitation and
// finds the WebSocket and the CA in its settings file, as a player would
// keep them. The two must record the same run to the byte, the window's
// recording must replay to the picture the page ended on, and the proxy's
// log must show the window's seat there. A window whose settings trust
// another CA shows one line saying the certificate is refused, and Esc
// ends it with the status of a duel that could not connect.
//
//   node page_real_window_test.js SITE_DIR SPACEDUEL_SERVER SPACEDUEL SPACEDUEL_REPLAY TLS_PROXY
"use strict";

const { spawn, execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { check, finish, startTlsProxy, launch, openPage, sleep, until, press, waitFor, canvasRgb } = require("./page_driver.js");

const [siteDir, serverProgram, game, replay, tlsProxy] = process.argv.slice(2);

// Output that comes in while `test` waits for it.
function collect(stream) {
  const seen = { text: "" };
  stream.on("data", (d) => { seen.text += d; });
  return seen;
}

// The server as deployed: its WebSocket port on the loopback for the proxy,
// whose forwarded addresses it believes.
async function startServer() {
  const server = spawn(serverProgram, ["--bind", "127.0.0.1", "--port", "0", "--ws-port", "0",
                                       "--ws-bind", "127.0.0.1", "--ws-proxy", "127.0.0.1"],
                       { stdio: ["ignore", "ignore", "pipe"] });
  const log = collect(server.stderr);
  const said = () => /UDP port (\d+) and WebSocket port (\d+)/.exec(log.text);
  if (!(await until(() => said() !== null, 10000))) throw new Error("the server said no ports: " + log.text);
  return { process: server, udp: Number(said()[1]), ws: Number(said()[2]), log: () => log.text };
}

// A virtual display of its own for the window.
async function startDisplay() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                     { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const told = collect(xvfb.stdio[3]);
  if (!(await until(() => /\d+\n/.test(told.text), 10000))) throw new Error("Xvfb did not start");
  return { process: xvfb, display: ":" + told.text.trim() };
}

// The game in its window, player 2 of the page's room, with `settings` as
// its settings file; its window found and focused.
async function startWindow(display, invitation, settings) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "page-real-window-"));
  fs.mkdirSync(path.join(dir, "config", "spaceduel"), { recursive: true });
  fs.writeFileSync(path.join(dir, "config", "spaceduel", "settings.ini"), settings);
  const record = path.join(dir, "window.keys");
  const env = Object.assign({}, process.env, {
    DISPLAY: display, HOME: dir, XDG_CONFIG_HOME: path.join(dir, "config"), XDG_STATE_HOME: path.join(dir, "state"),
    SDL_AUDIODRIVER: "dummy", ASAN_OPTIONS: "detect_leaks=0",
  });
  const window = spawn(game, ["--join", invitation, "--scale", "1", "--record", record],
                       { env, stdio: ["ignore", "ignore", "pipe"] });
  const log = collect(window.stderr);
  const ended = new Promise((resolve) => window.on("exit", (code, signal) => resolve(signal || code)));
  const id = execFileSync("xdotool", ["search", "--sync", "--all", "--pid", String(window.pid), "--name", "^spaceduel$"],
                          { env, encoding: "utf8", timeout: 30000 }).split("\n")[0];
  const xdotool = (...args) => execFileSync("xdotool", args, { env });
  xdotool("windowfocus", "--sync", id);
  return {
    dir, record, ended, log: () => log.text, process: window,
    // A key held for a moment, as a player presses it.
    press: async (key, ms = 120) => {
      xdotool("keydown", key);
      await sleep(ms);
      xdotool("keyup", key);
      await sleep(150);
    },
  };
}

// The page has made a room from the title menu's "play a friend": its
// invitation, to the server the window's settings name.
async function pageWithRoom(browser, base, server) {
  const host = await openPage(browser);
  await host.goto(base);
  await waitFor(host, () => SpaceduelPage.events !== undefined, 10000);
  await sleep(1000);
  for (const key of ["ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter", "Enter"]) await press(host, key);
  check(await waitFor(host, () => SpaceduelPage.invitation !== undefined, 30000), "the page makes a room");
  const { room, duel } = await host.evaluate(() => SpaceduelPage.invitation);
  return { host, invitation: "127.0.0.1:" + server.udp + "/" + room + "/" + duel };
}

const settingsFor = (server, webSocket, ca) =>
  ["[network]", "server = 127.0.0.1:" + server.udp, "web_socket = " + webSocket, "web_socket_ca = " + ca, ""].join("\n");

// The page hosts, the window joins and plays; the page ends the match.
async function aDuel(browser, base, server, display, proxy) {
  const { host, invitation } = await pageWithRoom(browser, base, server);
  const window = await startWindow(display, invitation, settingsFor(server, proxy.webSocket, proxy.ca));
  check(await waitFor(host, () => SpaceduelPage.recordingText() !== null, 30000),
        "the window joins the page's room and they meet");
  // The page's player chooses, the window's too, both go to the duel and
  // play a little; then the page ends the match.
  await sleep(500);
  await press(host, "Enter");
  await window.press("space");
  await sleep(1500);
  await window.press("w");
  await press(host, "ArrowUp");
  await sleep(2000);
  await press(host, "Escape");
  await sleep(1500);
  await press(host, "ArrowUp", 600);
  await window.press("w", 400);
  await press(host, "PageUp");
  await window.press("e");
  await press(host, "ArrowLeft", 300);
  await window.press("a", 300);
  await sleep(2500);
  await press(host, "F10");
  const status = await Promise.race([window.ended, sleep(30000).then(() => "still running")]);
  check(status === 0, "the window ended the duel as played (" + status + ")");
  check(await waitFor(host, () => SpaceduelPage.over, 20000), "the page's run is over");
  await sleep(500);
  const pageKeys = await host.evaluate(() => SpaceduelPage.recordingText());
  const windowKeys = fs.existsSync(window.record) ? fs.readFileSync(window.record, "utf8") : null;
  check(pageKeys !== null && pageKeys === windowKeys, "page and window recorded the same run, byte for byte");
  check(pageKeys !== null && (pageKeys.match(/^\d+ /gm) || []).length >= 8, "the run holds both players' keys");
  // The window has closed with its match: its recording, replayed, gives
  // the picture it ended on.
  let windowPicture = Buffer.alloc(0);
  if (windowKeys !== null) {
    const png = path.join(window.dir, "end.png");
    execFileSync(replay, [window.record, "--screen", png]);
    windowPicture = execFileSync("convert", [png, "rgb:-"]);
  }
  check((await canvasRgb(host)).equals(windowPicture), "page and window end on the same picture");
  check(window.log().includes("WebSocket at " + proxy.webSocket), "the window says where it meets the page");
  check(proxy.windowSeats() === 1, "the window's seat went through the TLS proxy");
  check(/room [A-Z2-9]{6}: the guest is back from ws /.test(server.log()),
        "the window's seat moved to the server's WebSocket");
  if (status !== 0) console.log(window.log());
  fs.rmSync(window.dir, { recursive: true, force: true });
  await host.close();
}

// The window's settings trust a CA that signed nothing of the proxy's.
async function aRefusal(browser, base, server, display, proxy) {
  const { host, invitation } = await pageWithRoom(browser, base, server);
  const window = await startWindow(display, invitation, settingsFor(server, proxy.webSocket, proxy.strangerCa));
  const refusal = () => window.log().split("\n").filter((line) => /certificate/.test(line));
  check(await until(() => refusal().length > 0, 20000), "the window says the certificate is refused");
  await sleep(500);
  check(refusal().length === 1 && refusal()[0].includes("its certificate is refused (unable to get local issuer"),
        "one line says why: " + JSON.stringify(refusal()));
  await window.press("Escape");
  const status = await Promise.race([window.ended, sleep(10000).then(() => "still running")]);
  check(status === 3, "Esc ends the window as a duel that could not connect (" + status + ")");
  if (status === "still running") window.process.kill("SIGKILL");
  fs.rmSync(window.dir, { recursive: true, force: true });
  await host.close();
}

async function main() {
  const server = await startServer();
  const proxy = startTlsProxy(tlsProxy, server.ws, siteDir);
  const x = await startDisplay();
  const browser = await launch(proxy.browserWords);
  try {
    await aDuel(browser, proxy.base, server, x.display, proxy);
    await aRefusal(browser, proxy.base, server, x.display, proxy);
  } finally {
    await browser.close();
    x.process.kill("SIGTERM");
    proxy.close();
    server.process.kill("SIGTERM");
  }
  finish("page against a real window behind a TLS proxy");
}

main().catch((err) => {
  console.log("FAIL " + err.message);
  process.exit(1);
});
