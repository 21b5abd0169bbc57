// Page against page through a room server: a spaceduel-server on the
// loopback, one page makes a room and shows its link, a second page opens
// that link, and the two play a scripted duel relayed by the server, each
// player on their own page. Both pages must record the same run to the
// byte and end on the same picture; a bad server address and a room that
// is not there are refused in one line. A host's page closed in the
// middle of a later duel leaves its seat at once: its friend is told, and
// its watcher sees the stream to the run's end. With "cut", the friend's page
// reaches the server through a proxy of the test's own, which in the
// middle of the duel cuts its connection for some seconds and lets none
// through meanwhile, and later passes nothing on for some seconds, as a
// line gone silent: the page comes back into its seat each time, and the
// duel goes on to the same end.
//
//   node room_duel_test.js SITE_DIR SPACEDUEL_SERVER OUT [cut]
//
// OUT.keys and OUT.rgb are the run and its last picture, for the replay
// tool to play to the same end.
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const net = require("net");
const { serve, launch, openPage, sleep, press, waitFor, canvasRgb } = require("./page_driver.js");

const [siteDir, serverProgram, out, mode] = process.argv.slice(2);
const cutting = mode === "cut";

let failures = 0;
function check(ok, what) {
  if (ok) return console.log("ok: " + what);
  failures++;
  console.log("FAIL: " + what);
}

// The server on ports of its own, and the WebSocket port it says it took.
function startServer() {
  const server = spawn(serverProgram, ["--bind", "127.0.0.1", "--port", "0", "--ws-port", "0"],
                       { stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the server said no ports: " + log)), 10000);
    server.stderr.on("data", (d) => {
      log += d;
      const m = /WebSocket port (\d+)/.exec(log);
      if (m) {
        clearTimeout(timer);
        resolve({ process: server, ws: Number(m[1]), log: () => log });
      }
    });
  });
}

// A TCP proxy to the server's WebSocket port that can cut every connection
// through it and take no new one for a while, as a line that drops does, or
// pass nothing on for a while, as one that goes silent.
function startProxy(port) {
  const pairs = new Set();
  let refusingUntil = 0;
  let silentUntil = 0;
  const proxy = net.createServer((page) => {
    if (Date.now() < refusingUntil) return page.destroy();
    const server = net.connect(port, "127.0.0.1");
    const pair = { page, server };
    pairs.add(pair);
    const end = () => {
      pairs.delete(pair);
      page.destroy();
      server.destroy();
    };
    page.on("error", end).on("close", end);
    server.on("error", end).on("close", end);
    page.on("data", (d) => Date.now() >= silentUntil && server.write(d));
    server.on("data", (d) => Date.now() >= silentUntil && page.write(d));
  });
  return new Promise((resolve) => {
    proxy.listen(0, "127.0.0.1", () => resolve({
      port: proxy.address().port,
      cut: (ms) => {
        refusingUntil = Date.now() + ms;
        for (const { page, server } of [...pairs]) {
          page.destroy();
          server.destroy();
        }
      },
      silence: (ms) => { silentUntil = Date.now() + ms; },
      close: () => proxy.close(),
    }));
  });
}

// How many lines of the server's log are like `pattern`.
const lines = (server, pattern) => (server.log().match(new RegExp(pattern, "g")) || []).length;

// Whether the server's log has more than `before` lines like `pattern` within `ms`.
async function logged(server, pattern, before, ms) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) if (lines(server, pattern) > before) return true;
  return lines(server, pattern) > before;
}

// The page's run has its recording: the duel is on, both pages met.
const recording = () => SpaceduelPage.recordingText() !== null;

async function refusals(browser, base, serverWord) {
  const stray = await openPage(browser);
  await stray.goto(base + "?room=ABCDEF&" + serverWord + "#K7Q-4MZ");
  check(await waitFor(stray, () => /no such room/.test(document.getElementById("status").textContent), 15000),
        "a room that is not there is told in one line");
  await press(stray, "Escape");
  check(await waitFor(stray, () => SpaceduelPage.over, 5000), "and Esc ends the run");
  await stray.goto(base + "?room=new&server=http%3A%2F%2Fexample");
  check(await waitFor(stray, () => SpaceduelPage.over && SpaceduelPage.refused, 15000),
        "a server's address that is no WebSocket's is refused");
  await stray.close();
}

// The host's page closed in the middle of a duel: its seat leaves the room
// at once, with a goodbye, so its friend hears of it now rather than when
// the server gives up on a seat it no longer hears.
async function hostGoesAway(browser, friendsBrowser, watchBrowser, base, serverWord, server) {
  const host = await openPage(browser);
  await host.goto(base + "?room=new&" + serverWord);
  check(await waitFor(host, () => SpaceduelPage.invitation !== undefined, 30000), "a second host's page makes a room");
  const invitation = await host.evaluate(() => SpaceduelPage.invitation);
  const guest = await openPage(friendsBrowser);
  const [path, fragment] = invitation.link.split("#");
  await guest.goto(path + "&" + serverWord + "#" + fragment);
  check(await waitFor(host, recording, 30000) && await waitFor(guest, recording, 30000), "and its friend meets it");
  const watcher = await openPage(watchBrowser);
  await watcher.goto(base + "?watch=" + invitation.room + "&" + serverWord);
  check(await waitFor(watcher, () => /watching room/.test(document.getElementById("status").textContent), 15000),
        "a watcher watches the room");
  await press(host, "Enter");
  await press(guest, "Space");
  await sleep(500);
  const closed = Date.now();
  await host.close();
  const hasLeft = () => /has left/.test(document.getElementById("status").textContent);
  const friendTold = await waitFor(guest, hasLeft, 20000);
  const friendMs = Date.now() - closed;
  check(friendTold && friendMs < 5000, "the host's page closed mid-duel, its friend is told at once (in " + friendMs + " ms)");
  check(lines(server, "room " + invitation.room + ": the host left") === 1 &&
        lines(server, "room " + invitation.room + ": the host was not heard") === 0,
        "the server heard the host's seat leave, not go silent");
  // The stream's last line, the run's end, reached the room before the
  // goodbye: the watcher plays to it and says the duel is over, rather than
  // that the host has left.
  const watcherEnded = await waitFor(watcher, () => /the duel is over|has left/.test(document.getElementById("status").textContent), 30000);
  const watcherMs = Date.now() - closed;
  const watcherSaid = await watcher.evaluate(() => document.getElementById("status").textContent);
  check(watcherEnded && /the duel is over/.test(watcherSaid) && watcherMs < 15000,
        "and its watcher sees the duel to its end (in " + watcherMs + " ms: " + watcherSaid + ")");
  await guest.close();
  await watcher.close();
}

async function main() {
  const server = await startServer();
  const site = await serve(siteDir);
  const base = "http://127.0.0.1:" + site.address().port + "/site/";
  const serverWord = "server=" + encodeURIComponent("ws://127.0.0.1:" + server.ws + "/");
  const proxy = await startProxy(server.ws);
  const friendsServerWord = cutting ? "server=" + encodeURIComponent("ws://127.0.0.1:" + proxy.port + "/") : serverWord;
  // Each page in a browser of its own, as two players' are: a tab behind
  // another is hidden, and a hidden page pauses.
  const browser = await launch();
  const friendsBrowser = await launch();
  try {
    // A room that is not there, and an address that is no server's.
    if (!cutting) await refusals(browser, base, serverWord);


    // The host's page keeps the server as its setting and makes the room
    // from the title menu's "play a friend".
    const host = await openPage(browser);
    await host.goto(base + "?" + serverWord);
    await waitFor(host, () => SpaceduelPage.events !== undefined, 10000);
    await sleep(1000);
    for (const key of ["ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter", "Enter"]) await press(host, key);
    check(await waitFor(host, () => SpaceduelPage.invitation !== undefined, 30000),
          "the host's page makes a room from the title menu");
    const invitation = await host.evaluate(() => SpaceduelPage.invitation);
    check(/^[A-Z2-9]{6}$/.test(invitation.room) && /\?room=[A-Z2-9]{6}#/.test(invitation.link),
          "its link names the room in the query and the duel's code after #: " + invitation.link);
    check(!server.log().includes(invitation.duel.replace("-", "")) && !server.log().includes(invitation.duel),
          "the server never heard the duel's code");

    const guest = await openPage(friendsBrowser);
    const [path, fragment] = invitation.link.split("#");
    await guest.goto(path + "&" + friendsServerWord + "#" + fragment);
    check(await waitFor(host, recording, 30000) && await waitFor(guest, recording, 30000),
          "the friend's page opens the link and both pages meet");
    await sleep(500);

    // Each player on their own page: a ship each, straight to Done, the
    // controls screen gone on, some flying and firing, and the host's
    // Ctrl-Q (F10) ends the match on both.
    await press(host, "Enter");
    await press(guest, "Space");
    await sleep(500);
    await press(host, "ArrowUp");
    await press(guest, "KeyW");
    await sleep(800);
    await press(host, "Escape");
    await sleep(1500);
    if (cutting) {
      // The friend's line drops for 6 s, while the host plays on.
      proxy.cut(6000);
      await press(host, "ArrowUp", 600);
      await sleep(6000);
      check(/dropped ws \S+: (closed|the connection failed)/.test(server.log()),
            "the server saw the friend's connection go");
      check(await logged(server, /the guest is back from ws /, 0, 10000),
            "the friend's page comes back into its seat after its line dropped");
      check(!/the guest was not heard for too long|the guest left/.test(server.log()),
            "and the server kept the seat meanwhile");
    }
    await press(host, "ArrowUp", 600);
    await press(guest, "KeyW", 600);
    if (cutting) {
      // Later its line passes nothing for 6 s: the page hears no answer to
      // its stays, and takes a new connection once the line is back.
      const before = lines(server, /the guest is back from ws /);
      proxy.silence(6000);
      await press(host, "PageUp");
      await sleep(6000);
      check(await logged(server, /the guest is back from ws /, before, 10000),
            "the friend's page comes back into its seat after its line went silent");
    }
    await press(host, "PageUp");
    await press(guest, "KeyE");
    await press(guest, "KeyA", 400);
    await sleep(1000);
    await press(host, "F10");
    check(await waitFor(host, () => SpaceduelPage.over, 20000) && await waitFor(guest, () => SpaceduelPage.over, 20000),
          "the host's Ctrl-Q ends the match on both pages");
    await sleep(500);
    const hostKeys = await host.evaluate(() => SpaceduelPage.recordingText());
    const guestKeys = await guest.evaluate(() => SpaceduelPage.recordingText());
    check(hostKeys !== null && hostKeys === guestKeys, "both pages recorded the same run, byte for byte");
    check(hostKeys !== null && (hostKeys.match(/^\d+ /gm) || []).length >= 8,
          "the run holds the players' keys of the duel");
    const hostPicture = await canvasRgb(host);
    const guestPicture = await canvasRgb(guest);
    check(hostPicture.equals(guestPicture), "both pages end on the same picture");
    if (hostKeys !== null) fs.writeFileSync(out + ".keys", hostKeys);
    fs.writeFileSync(out + ".rgb", hostPicture);
    check(/room [A-Z2-9]{6} joined by ws /.test(server.log()), "the server logged the room's guest");
    if (!cutting) {
      await host.close();
      await guest.close();
      const watchBrowser = await launch();
      try {
        await hostGoesAway(browser, friendsBrowser, watchBrowser, base, serverWord, server);
      } finally {
        await watchBrowser.close();
      }
    }
  } finally {
    await browser.close();
    await friendsBrowser.close();
    proxy.close();
    site.close();
    server.process.kill("SIGTERM");
  }
  const name = cutting ? "page against page, a line cut" : "page against page";
  console.log(name + ": " + (failures === 0 ? "all passed" : failures + " failed"));
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((err) => {
  console.log("FAIL: " + err.message);
  process.exit(1);
});
