// The page's figures in Debian's headless Chromium: the duel's ticks a
// second and how busy the page's thread is, in a quiet duel and in one with
// both players holding keys. Run by tools/bench_web.sh.
//   node bench_web.js SITE_DIR
"use strict";

const path = require("path");
const { serve, launch, openPage, sleep, playToDuel, duelFigures } =
    require(path.join(__dirname, "..", "tests", "web", "page_driver.js"));

async function main() {
  const server = await serve(process.argv[2]);
  const browser = await launch();
  try {
    const page = await openPage(browser);
    await page.goto("http://127.0.0.1:" + server.address().port + "/site/index.html");
    await sleep(1500);
    if (!(await playToDuel(page))) throw new Error("the duel does not run");
    const say = (what, f) =>
      console.log(`${what}: ${f.ticks.toFixed(2)} ticks a second, the page's thread busy ${(100 * f.busy).toFixed(1)}%`);
    say("quiet duel", await duelFigures(page, 10000));
    // Both ships turn for the whole stretch: their keys repeat on the
    // game's own typematic.
    await page.keyboard.down("ArrowLeft");
    await page.keyboard.down("KeyD");
    say("both players holding a key", await duelFigures(page, 10000));
    await page.keyboard.up("ArrowLeft");
    await page.keyboard.up("KeyD");
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error("bench_web: " + (e && e.stack ? e.stack : e));
  process.exit(1);
});
