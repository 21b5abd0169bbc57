// The page's side of the web platform (platform/web/page_calls.h): keys and
// touch, the canvas, the speaker, the page's own buttons, and the runs. Each
// run is a new instance of the game, made from the one compiled module and
// given a run object of its own (Module.page) to talk to; a run that is over
// is left behind, and its instance with it.
"use strict";

var SpaceduelPage = (() => {
  const script = document.currentScript;
  const files = { game: script.dataset.game, wasm: script.dataset.wasm };
  const canvas = document.getElementById("screen");
  const stage = document.getElementById("stage");
  const signs = document.getElementById("signs");
  const status = document.getElementById("status");
  const bar = document.getElementById("bar");
  // Desynchronized: a frame goes to the screen without a round through the
  // page's compositor, sooner and for a fraction of the cost (a busy duel
  // costs the page a third of what it did); each frame is painted in one go.
  const context = canvas.getContext("2d", { alpha: false, desynchronized: true });

  const page = {
    framesPainted: 0,
    firstFrameAt: null,  // the page's time of its first picture
    toneChanges: 0,   // tone changes put on the audio clock
    toneLog: [],      // the latest of them: [page ms, hz]
    runs: 0,          // runs started in this page
    loudness: 1,      // the speaker's, from the menu's volume
  };
  let current = null;  // the run being played or watched
  let heldModifiers = 0;  // Shift 1, Ctrl 2, Alt 4, Num Lock 8, as last seen

  // ---- what the page says -----------------------------------------------

  // One line, in the colour of what it is: news, a warning (the game goes
  // on), or an error (it cannot).
  function say(text, kind) {
    status.textContent = text;
    status.className = kind || "news";
  }
  const warn = (text) => say(text, "warning");
  const fail = (text) => say(text, "error");

  // ---- a run --------------------------------------------------------------

  // The mode of the page's address: "?computer=2&level=hard", "?play=two"
  // and the like, as words the game takes ("computer=2"); the game says what
  // it cannot take. With no mode in them the game shows its title menu.
  function addressWords() {
    return Array.from(new URLSearchParams(location.search), ([name, value]) => name + "=" + value);
  }

  // A run watches a recording chosen (its text) or a friend's room (watch=CODE).
  function newRun(words, watchText) {
    const run = {
      words: words,
      watching: watchText !== null || words.some((w) => w.startsWith("watch=")),
      watchText: watchText,
      events: [],
      polls: 0,
      over: false,
      refused: false,
      complaint: false,
      started: new Date(),
      key: "spaceduel-run-" + Date.now().toString(36) + "-" + Math.random().toString(36).slice(2, 8),
      computer: { one: false, two: false },  // the seats the computer plays, as the game says
      instance: null,
      wake: null,
      yielded: null,
    };
    run.push = (event) => {
      if (run.over) return;  // nobody reads them any more
      run.events.push(event);
      if (run.wake) run.wake();
    };
    Object.defineProperty(run, "modifiers", { get: () => heldModifiers });

    // A message to oneself comes back at once: a timer would be held to
    // several milliseconds. A run that is over is never handed its thread
    // again, so its instance rests for good.
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const resume = run.yielded;
      run.yielded = null;
      if (resume && !run.over) resume();
    };
    const never = () => new Promise(() => {});
    run.yieldNow = () => run.over ? never() : new Promise((resume) => {
      run.yielded = resume;
      channel.port2.postMessage(0);
    });
    // A rest ends at the next event; a pad sends none of its own, so a long
    // rest reads the pads on its way, often enough that the shortest press
    // is seen, once the page has seen a pad (the first comes as an event).
    run.rest = (ms) => run.over ? never() : new Promise((resume) => {
      if (run.events.length > 0) return resume();
      const end = performance.now() + ms;
      let timer = null;
      const done = () => {
        run.wake = null;
        clearTimeout(timer);
        if (!run.over) resume();
      };
      const look = () => {
        run.pollPads();
        if (run.events.length > 0) return done();
        const left = end - performance.now();
        timer = left > kPadLook ? setTimeout(look, kPadLook) : setTimeout(done, Math.max(0, left));
      };
      timer = padSeen && ms > kPadLook ? setTimeout(look, kPadLook) : setTimeout(done, ms);
      run.wake = done;
    });
    run.sleep = (ms) => run.over ? never() : new Promise((resume) => setTimeout(() => { if (!run.over) resume(); }, ms));

    // What the game shows and sounds goes to the page while it is the run.
    const live = (f) => (...args) => { if (current === run) f(...args); };
    run.open = live(fit);
    run.frame = live(paint);
    run.signs = live(showSigns);
    run.tone = live(tone);
    run.silence = live(silence);
    run.pollPads = () => { if (current === run) pollPads(run); };
    run.roomInvitation = live(showInvitation);
    run.sayLine = live((text) => say(text));
    run.computerSeats = (one, two) => {
      run.computer = { one: one, two: two };
      if (current === run) showTouchFor(run);
    };
    // What the menu remembers, which every run plays with.
    run.memory = menuMemory;
    run.keepMemory = keepMemory;
    run.memoryProblem = memoryProblem;
    run.volume = live(setLoudness);
    run.ownKeys = live(() => {
      status.textContent += " \u00b7 your own keys play: the hangar shows the default keys";
    });
    // The title menu's choice: the run it names starts as the address
    // naming it would; "watch" is the page's file picker; none is leaving.
    run.menuChose = (text) => {
      run.over = true;
      if (current !== run) return;
      const mode = text.split("\n").filter((w) => w !== "");
      if (mode.length > 0 && mode[0] !== "watch") return startRun(newRun(mode, null));
      showSigns(false, 0);
      document.getElementById("again").hidden = false;
      releaseTouches();
      if (mode.length === 0) return say("the game is over: Play again to play");
      say("choose a recording to watch, or Play again for the menu");
      document.getElementById("watch").click();
    };
    run.ended = (refused) => {
      run.over = true;
      run.refused = refused;
      if (current !== run) return;
      showSigns(false, 0);
      document.getElementById("again").hidden = false;
      if (refused) {
        status.className = "error";  // the game's own line says why
      } else if (!run.complaint) {
        say(run.watchText !== null ? "the recording is over: Play again to play" :
            run.watching ? "the watched duel is over: Play again to play" :
                           "the game is over: save the recording, or play again");
      }
      keepRun(run);  // after the line above, so that a storage too full to keep it says so
      releaseTouches();
    };
    return run;
  }

  // What the title menu remembers (the way last played, the sound, the
  // flashing, the players' own keys), as the game writes it: the page keeps
  // the text and hands it to every run, which reads it. A line the game
  // cannot read of it goes to the console once.
  const kMenuItem = "spaceduel-menu";
  let memory = null;  // as kept in this page, whether or not storage keeps it
  function menuMemory() {
    if (memory !== null) return memory;
    try {
      return localStorage.getItem(kMenuItem) || "";
    } catch (err) {
      return "";  // no storage: the game's own defaults
    }
  }
  function keepMemory(text) {
    memory = text;
    try {
      localStorage.setItem(kMenuItem, text);
      return true;
    } catch (err) {
      warn("the browser gives the page no storage: the menu's choices last until the page closes");
      return false;
    }
  }
  const memoryProblems = new Set();
  function memoryProblem(line) {
    if (memoryProblems.has(line)) return;
    memoryProblems.add(line);
    console.warn(line);
  }

  // The run's recording as the game wrote it so far; null when none.
  function recordingOf(run) {
    if (!run || !run.instance || run.watching) return null;
    try {
      return run.instance.FS.readFile("/recording.keys");
    } catch (err) {
      return null;
    }
  }
  const hasKeys = (text) => text.includes("\n# ms ");

  // ---- a friend's room ------------------------------------------------------

  // The room server the page reaches: the address's server= (kept for the
  // runs after it), else the one kept, else the page's own host (over TLS
  // where the page is, behind a proxy at /rooms).
  const kServerItem = "spaceduel-server";
  function roomServer(given) {
    try {
      if (given) localStorage.setItem(kServerItem, given);
      else given = localStorage.getItem(kServerItem);
    } catch (err) {
      // no storage: the address's, or the default
    }
    if (given) return given;
    return location.protocol === "https:" ? "wss://" + location.host + "/rooms" :
                                            "ws://" + location.hostname + ":47476/";
  }
  // A duel in a room gets the server, and a link's duel code from its
  // fragment (#K7Q-4MZ), which the browser never sends to anyone; a room
  // watched gets the server alone. A server= alone is only kept, for the
  // rooms of the runs after.
  function withRoom(words) {
    const given = words.find((w) => w.startsWith("server="));
    const server = roomServer(given ? given.slice(7) : null);
    const room = words.filter((w) => !w.startsWith("server="));
    if (!words.some((w) => w.startsWith("room=") || w.startsWith("invitation=") || w.startsWith("watch="))) return room;
    room.push("server=" + server);
    const joining = words.some((w) => w.startsWith("room=") && w !== "room=new");
    if (joining && !words.some((w) => w.startsWith("duel=")) && location.hash.length > 1) {
      room.push("duel=" + decodeURIComponent(location.hash.slice(1)));
    }
    return room;
  }
  // The room is made: the friend's link, and the two codes to type instead;
  // and the link for anyone else, who may watch.
  function showInvitation(room, duel) {
    const link = location.origin + location.pathname + "?room=" + room + "#" + duel;
    const watch = location.origin + location.pathname + "?watch=" + room;
    page.invitation = { room: room, duel: duel, link: link, watch: watch };
    say("your friend joins at " + link + " (or types " + room + "/" + duel + "); others watch at " + watch);
  }

  // ---- loading the game -----------------------------------------------------

  // The compiled game, once; each run instantiates it.
  let compiled = null;
  async function compileGame() {
    if (location.protocol === "file:") {
      throw new Error("spaceduel cannot run from a file opened in the browser: serve its folder " +
                      "with a web server (./build.sh web serve)");
    }
    if (typeof WebAssembly !== "object") throw new Error("this browser cannot run WebAssembly, which spaceduel needs");
    const glue = new Promise((resolve, reject) => {
      const tag = document.createElement("script");
      tag.src = files.game;
      tag.onload = resolve;
      tag.onerror = () => reject(new Error("spaceduel's code (" + files.game + ") did not load: reload to try again"));
      document.body.appendChild(tag);
    });
    let response;
    try {
      response = await fetch(files.wasm);
    } catch (err) {
      throw new Error("spaceduel's code (" + files.wasm + ") did not load (" + err.message + "): reload to try again");
    }
    if (!response.ok) {
      throw new Error("spaceduel's code (" + files.wasm + ") did not load: the server answered " + response.status);
    }
    const type = (response.headers.get("Content-Type") || "").split(";")[0].trim();
    let module;
    try {
      if (type === "application/wasm" && WebAssembly.compileStreaming) {
        module = await WebAssembly.compileStreaming(response);
      } else {
        warn("the server sends " + files.wasm + " as " + (type || "no type") +
             ", not application/wasm: the game starts more slowly");
        module = await WebAssembly.compile(await response.arrayBuffer());
      }
    } catch (err) {
      if (/Content Security Policy|unsafe-eval/i.test(err.message)) {
        throw new Error("the page's security policy forbids WebAssembly: its script-src needs 'wasm-unsafe-eval'");
      }
      throw new Error("spaceduel's code cannot be compiled here (" + err.message + ")");
    }
    await glue;
    return module;
  }

  // A new instance of the game for `run`, started on the run's words.
  async function startRun(run) {
    if (current && !current.over) finishRun(current);
    current = run;
    page.runs++;
    // The pads the page knows are shown to the new run as newly come.
    pads.length = 0;
    padsReadAt = -Infinity;
    document.getElementById("again").hidden = true;
    showTouchFor(run);
    run.words = withRoom(run.words);
    const shown = run.words.filter((w) => !w.startsWith("duel="));
    if (!run.watching) say(shown.length > 0 ? "playing: " + shown.join(" ") : "the title menu: choose with the keys");
    else if (run.watchText === null) say("watching a friend's room: Esc ends it");
    else say("watching a recording: Esc ends it");
    try {
      compiled = compiled || compileGame();
      const module = await compiled;
      run.instance = await SpaceduelGame({
        page: run,
        instantiateWasm: (imports, receive) => {
          WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), (err) =>
              fail("spaceduel cannot start here (" + err.message + ")"));
          return {};
        },
        print: (text) => console.log(text),
        printErr: (text) => {
          console.warn(text);
          // The game's own lines; the rest is the runtime's talk.
          if (!text.startsWith("spaceduel: ") || current !== run) return;
          run.complaint = true;
          warn(text);
        },
        onAbort: (what) => {
          run.over = true;
          if (current === run) fail("spaceduel stopped on a fault (" + what + "): reload to start again");
        },
      });
    } catch (err) {
      run.over = true;
      compiled = null;
      return fail(err.message);
    }
    const args = run.words.slice();
    if (run.watchText !== null) {
      try {
        run.instance.FS.writeFile("/watch.keys", run.watchText);
      } catch (err) {
        run.over = true;
        return fail("the recording cannot be handed to the game (" + err.message + ")");
      }
      args.push("--watch", "/watch.keys");
    }
    run.instance.callMain(args);
  }

  // The run ends now, as closing the window ends it: its recording gets its
  // end, and is kept.
  function finishRun(run) {
    if (run.instance && !run.over) run.instance._spaceduel_finish_recording();
    run.over = true;
    keepRun(run);
  }

  // ---- the picture ------------------------------------------------------

  // The picture as large as fits: at a whole number of device pixels to
  // each of its pixels where two or more fit, smoothly scaled below that.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return;
    const fits = Math.min(box.width * ratio / 640, box.height * ratio / 480);
    const whole = Math.floor(fits);
    const scale = whole >= 2 ? whole : fits;
    canvas.style.width = (640 * scale / ratio) + "px";
    canvas.style.height = (480 * scale / ratio) + "px";
    canvas.classList.toggle("smooth", whole < 2);
  }
  window.addEventListener("resize", fit);
  document.addEventListener("fullscreenchange", fit);
  if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);

  // A frame given is painted at once, from one picture that each frame
  // brings up to date where it changed, and only there: the game gives no
  // more frames than the display shows, and a frame asked of the display
  // costs more than the few boxes a duel changes.
  const picture = new ImageData(640, 480);
  function paint(heap, rgba, boxes) {
    for (let i = 0; i < boxes.length; i += 4) {
      const [x, y, w, h] = boxes.slice(i, i + 4);
      for (let row = y; row < y + h; row++) {
        const at = (row * 640 + x) * 4;
        picture.data.set(heap.subarray(rgba + at, rgba + at + w * 4), at);
      }
      context.putImageData(picture, 0, 0, x, y, w, h);
    }
    if (boxes.length === 0) return;
    if (page.framesPainted++ === 0) page.firstFrameAt = performance.now();
  }

  function showSigns(paused, sound) {
    const words = [];
    if (paused) words.push("PAUSED: press a key");
    if (sound === 1) words.push("sound on");
    if (sound === 2) words.push("sound off");
    signs.textContent = words.join(" \u00b7 ");
  }

  // ---- the speaker --------------------------------------------------------

  // A square wave whose changes are put on the audio clock a fixed lead
  // after the page's time of the call, so sounds keep their spacing to the
  // sample; the loudness ramps over a millisecond, so nothing clicks.
  const kLead = 0.06;
  const kVolume = 0.12;  // at the menu's volume 100
  const kRamp = 0.001;
  let audio = null, oscillator = null, gain = null, noAudio = false;
  let offset = null, lastAt = 0, level = 0, hz = 0, silent = false;
  let loudness = 1;  // the menu's volume, 0 to 1

  // Browsers start sound only after a gesture: the first key, click or touch.
  function startAudio() {
    if (noAudio) return;
    if (!audio) {
      try {
        audio = new AudioContext();
        oscillator = audio.createOscillator();
        oscillator.type = "square";
        gain = audio.createGain();
        gain.gain.value = 0;
        oscillator.connect(gain).connect(audio.destination);
        oscillator.start();
      } catch (err) {
        audio = null;
        noAudio = true;
        return warn("no sound: this browser gives the page no audio (" + err.message + ")");
      }
    }
    if (audio.state === "suspended") wakeAudio();
    restLater();
  }

  // A running audio context wakes the audio threads every block, silent or
  // not, so after a long silence it rests (is suspended), and the next key
  // or pad press wakes it (the game's tones follow the players' keys), or
  // at the latest the next tone, which then sounds once it is awake. Not
  // while a recording plays: its tones come with no press to warn of them.
  const kRestAfterMs = 2000;
  let restTimer = null, waking = null;
  function wakeAudio() {
    if (!waking) {
      waking = audio.resume()
          .catch((err) => warn("no sound: the browser keeps the page's audio off (" + err.message + ")"))
          .then(() => { waking = null; });
    }
    return waking;
  }
  function restLater() {
    clearTimeout(restTimer);
    restTimer = null;
    if ((current && current.watching) || !audio || (hz > 0 && !silent)) return;
    restTimer = setTimeout(() => {
      restTimer = null;
      if (audio.state === "running" && (hz === 0 || silent)) audio.suspend().catch(() => {});
    }, kRestAfterMs);
  }

  // The audio clock's time for page time `atMs`; after a stall the mapping
  // starts afresh from now.
  function audioTime(atMs) {
    let at = offset === null ? -1 : atMs / 1000 + offset;
    if (at < audio.currentTime || at > audio.currentTime + 4 * kLead) {
      offset = audio.currentTime + kLead - performance.now() / 1000;
      at = atMs / 1000 + offset;
    }
    lastAt = Math.max(at, lastAt, audio.currentTime);
    return lastAt;
  }

  function setLevel(at) {
    const target = hz > 0 && !silent ? kVolume * loudness : 0;
    if (target === level) return;
    gain.gain.setValueAtTime(level, at);
    gain.gain.linearRampToValueAtTime(target, at + kRamp);
    level = target;
  }

  function sound(atMs) {
    const at = audioTime(atMs);
    if (hz > 0) oscillator.frequency.setValueAtTime(hz, at);
    setLevel(at);
    page.toneChanges++;
  }

  function tone(newHz, atMs) {
    page.toneLog.push([atMs, newHz]);
    if (page.toneLog.length > 500) page.toneLog.splice(0, 250);
    hz = newHz;
    restLater();
    if (!audio) return;
    // A resting context sounds the tone as it stands once awake: the game's
    // page time has gone on meanwhile, so the mapping starts afresh.
    if (audio.state !== "running") {
      if (audio.state === "suspended" && newHz > 0) wakeAudio().then(() => sound(performance.now()));
      return;
    }
    sound(atMs);
  }

  // For the page's figures: whether the speaker is resting now.
  page.speakerResting = () => audio !== null && audio.state === "suspended";

  // The run's volume, from what the menu remembers.
  function setLoudness(volume) {
    loudness = Math.min(Math.max(volume, 0), 100) / 100;
    page.loudness = loudness;
    if (audio && audio.state === "running") setLevel(audioTime(performance.now()));
  }

  function silence(isSilent, atMs) {
    silent = isSilent;
    restLater();
    if (audio && audio.state === "running") setLevel(audioTime(atMs));
  }

  // ---- keys -----------------------------------------------------------------

  // Left to the browser: reload and its developer tools; and every key with
  // Ctrl, Alt or Meta (zoom, find, back), but Ctrl-Q where the browser lets
  // the page have it.
  const browserKeys = new Set(["F5", "F12"]);
  function browsers(e) {
    if (browserKeys.has(e.code)) return true;
    if (e.ctrlKey && !e.altKey && !e.metaKey && e.code === "KeyQ") return false;
    return e.ctrlKey || e.altKey || e.metaKey;
  }
  // The bar's controls take their own keys (Tab, Enter, Space) while one
  // has the focus. Tab moves to them, but while a recording is watched,
  // where Tab held runs it fast (Shift-Tab still moves).
  const inBar = (target) => target instanceof Element && bar.contains(target);
  const tabbing = (e) => e.code === "Tab" && (e.shiftKey || !current || !current.watching);

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
        (e.getModifierState && e.getModifierState("NumLock") ? 8 : 0);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (!stage.requestFullscreen) {
      warn("this browser has no full screen for the page");
    } else {
      stage.requestFullscreen().catch((err) => warn("full screen is not allowed here (" + err.message + ")"));
    }
  }

  window.addEventListener("keydown", (e) => {
    startAudio();
    heldModifiers = modifiers(e);
    if (inBar(e.target) || browsers(e) || tabbing(e)) return;
    // Arrows, PgUp, PgDn and Space do not scroll, letters do not start a search.
    e.preventDefault();
    if (e.repeat || !current) return;  // the game's own typematic repeats held keys
    if (e.code === "F11") return toggleFullscreen();  // inside the key's handler, as browsers require
    if (e.code === "F10") return current.push({ kind: 5 });
    const chars = Array.from(e.key);
    const label = chars.length === 1 ? chars[0].toLowerCase().codePointAt(0) : 0;
    current.push({ kind: 1, code: e.code, label: label, modifiers: heldModifiers });
  }, true);
  window.addEventListener("keyup", (e) => {
    heldModifiers = modifiers(e);
    if (browserKeys.has(e.code)) return;
    if (!inBar(e.target) && !browsers(e) && !tabbing(e)) e.preventDefault();
    if (current) current.push({ kind: 2, code: e.code });  // a key let go anywhere is let go
  }, true);
  // Another window, or the tab hidden: the run pauses, as the window's does.
  window.addEventListener("blur", () => {
    heldModifiers = 0;
    releaseTouches();
    if (current) current.push({ kind: 4 });
  });
  document.addEventListener("visibilitychange", () => {
    if (document.hidden && current) current.push({ kind: 3 });
  });
  canvas.addEventListener("pointerdown", () => {
    startAudio();
    canvas.focus();
  });

  // ---- touch ----------------------------------------------------------------

  // On-screen controls for a player: a pad that turns and thrusts (a finger
  // on it holds the keys of where it is, and slides between them), and
  // buttons held as keys are. Each finger is its own: several press at once.
  // The actions go by the settings file's names; the game gives each its
  // player's key.
  const kButtons = [
    ["right_weapon", "Fire R", "right weapon"], ["left_weapon", "Fire L", "left weapon"],
    ["special1", "Sp 1", "special 1"], ["special2", "Sp 2", "special 2"],
    ["confirm", "OK", "confirm the ship"], ["escape", "Esc", "Esc: on from the screen"],
  ];
  const touchHeld = new Map();  // pointer id -> [player, actions held]

  function press(player, actions, down) {
    if (!current || current.over) return;
    for (const action of actions) current.push({ kind: down ? 10 : 11, code: action, pad: player });
  }
  function hold(id, player, actions) {
    const was = touchHeld.get(id) || [player, []];
    press(player, was[1].filter((a) => !actions.includes(a)), false);
    press(player, actions.filter((a) => !was[1].includes(a)), true);
    if (actions.length > 0) touchHeld.set(id, [player, actions]);
    else touchHeld.delete(id);
  }
  function releaseTouches() {
    for (const id of Array.from(touchHeld.keys())) hold(id, touchHeld.get(id)[0], []);
  }

  // Where on the pad a finger is: a turn, thrust or brake, or a turn and one
  // of those (its corners); nothing in its middle.
  function padActions(padBox, x, y) {
    const dx = (x - (padBox.left + padBox.width / 2)) / (padBox.width / 2);
    const dy = (y - (padBox.top + padBox.height / 2)) / (padBox.height / 2);
    const held = [];
    if (dx < -0.3) held.push("turn_left");
    if (dx > 0.3) held.push("turn_right");
    if (dy < -0.3) held.push("thrust");
    if (dy > 0.3) held.push("brake");
    return held;
  }

  function touchPad(player) {
    const pad = document.createElement("div");
    pad.className = "touch-pad";
    pad.setAttribute("role", "group");
    pad.setAttribute("aria-label", "player " + player + ": turn, thrust and brake");
    for (const [where, text] of [["up", "\u25b2"], ["left", "\u25c0"], ["right", "\u25b6"], ["down", "\u25bc"]]) {
      const mark = document.createElement("span");
      mark.className = "mark " + where;
      mark.textContent = text;
      pad.appendChild(mark);
    }
    const track = (e) => hold(e.pointerId, player, padActions(pad.getBoundingClientRect(), e.clientX, e.clientY));
    pad.addEventListener("pointerdown", (e) => {
      e.preventDefault();
      startAudio();
      pad.setPointerCapture(e.pointerId);
      track(e);
    });
    pad.addEventListener("pointermove", (e) => { if (touchHeld.has(e.pointerId)) track(e); });
    for (const end of ["pointerup", "pointercancel", "lostpointercapture"]) {
      pad.addEventListener(end, (e) => hold(e.pointerId, player, []));
    }
    return pad;
  }

  function touchButtons(player) {
    const group = document.createElement("div");
    group.className = "touch-buttons";
    group.setAttribute("role", "group");
    group.setAttribute("aria-label", "player " + player + "'s buttons");
    for (const [action, text, name] of kButtons) {
      const button = document.createElement("button");
      button.type = "button";
      button.tabIndex = -1;  // the keyboard has the keys themselves
      button.className = "touch-button " + action;
      button.textContent = text;
      button.setAttribute("aria-label", "player " + player + ": " + name);
      button.addEventListener("pointerdown", (e) => {
        e.preventDefault();
        startAudio();
        button.setPointerCapture(e.pointerId);
        hold(e.pointerId, player, [action]);
      });
      for (const end of ["pointerup", "pointercancel", "lostpointercapture"]) {
        button.addEventListener(end, (e) => hold(e.pointerId, player, []));
      }
      button.addEventListener("contextmenu", (e) => e.preventDefault());
      group.appendChild(button);
    }
    return group;
  }

  // One player: the pad on the left, the buttons on the right. Two on one
  // screen: each player's set on their side, as they sit at the keyboard
  // (player 2 on the letters, to the left).
  const left = document.getElementById("touch-left");
  const right = document.getElementById("touch-right");
  const twoTouch = document.getElementById("two-touch");
  let touchPlayers = [];
  function layTouch(players) {
    releaseTouches();
    touchPlayers = players;
    left.replaceChildren();
    right.replaceChildren();
    if (players.length === 1) {
      left.append(touchPad(players[0]));
      right.append(touchButtons(players[0]));
    } else if (players.length === 2) {
      left.append(touchPad(2), touchButtons(2));
      right.append(touchButtons(1), touchPad(1));
    }
    document.body.classList.toggle("two-sets", players.length === 2);
    requestAnimationFrame(fit);
  }
  // The players the computer leaves to people; with nobody at the
  // computer, player 1, or both on one screen when asked.
  function showTouchFor(run) {
    const computer = run.computer;
    twoTouch.hidden = run.watching || computer.one || computer.two || !touching;
    if (run.watching) return layTouch([]);
    const people = [1, 2].filter((p) => !(p === 1 ? computer.one : computer.two));
    const two = people.length === 2 && twoTouch.getAttribute("aria-pressed") === "true";
    layTouch(two ? people : people.slice(0, 1));
  }
  twoTouch.addEventListener("click", () => {
    twoTouch.setAttribute("aria-pressed", String(twoTouch.getAttribute("aria-pressed") !== "true"));
    if (current) showTouchFor(current);
  });

  // The controls show on a touch screen, and once any touch is seen.
  let touching = false;
  function touchSeen() {
    if (touching) return;
    touching = true;
    document.body.classList.add("touch");
    if (current) showTouchFor(current);
  }
  if (window.matchMedia && window.matchMedia("(pointer: coarse)").matches) touchSeen();
  window.addEventListener("touchstart", touchSeen, { passive: true });
  window.addEventListener("pointerdown", (e) => { if (e.pointerType === "touch") touchSeen(); }, true);

  // ---- game controllers -----------------------------------------------------

  // Pads of the standard layout, by their place among the browser's pads:
  // what each button and stick axis last read, so the game hears of changes.
  // The game looks at every turn of its loop; the pads are read at most
  // this often, which no press is shorter than. A browser shows the page no
  // pad before one is pressed, and then says so (gamepadconnected): until
  // then the pads are read only now and then, for a browser that does not
  // say.
  const pads = [];
  const kPadLook = 40;
  const kPadReadEvery = 25;
  const kUnseenPadReadEvery = 1000;
  let padSeen = false;
  let padsReadAt = -Infinity;
  window.addEventListener("gamepadconnected", () => {
    padSeen = true;
    padsReadAt = -Infinity;  // the press that showed it is read at once
    if (current && current.wake) current.wake();
  });
  function pollPads(run) {
    const at = performance.now();
    if (at - padsReadAt < (padSeen ? kPadReadEvery : kUnseenPadReadEvery)) return;
    padsReadAt = at;
    const now = navigator.getGamepads ? navigator.getGamepads() : [];
    for (let i = 0; i < Math.max(now.length, pads.length); i++) {
      const pad = now[i] && now[i].connected && now[i].mapping === "standard" ? now[i] : null;
      if (!pad) {
        if (pads[i]) run.events.push({ kind: 7, pad: i });
        pads[i] = null;
        continue;
      }
      if (!pads[i]) {
        padSeen = true;
        pads[i] = { buttons: [], axes: [] };
        run.events.push({ kind: 6, pad: i, code: pad.id + "/" + i });
      }
      const seen = pads[i];
      pad.buttons.forEach((button, n) => {
        if (seen.buttons[n] === button.value) return;
        seen.buttons[n] = button.value;
        run.events.push({ kind: 8, pad: i, input: n, value: button.value });
      });
      pad.axes.forEach((value, n) => {
        if (seen.axes[n] !== undefined && Math.abs(seen.axes[n] - value) < 0.01) return;
        seen.axes[n] = value;
        run.events.push({ kind: 9, pad: i, input: n, value: value });
      });
    }
  }

  // ---- the bar ----------------------------------------------------------

  // A click with the mouse gives the keys back to the game; a control
  // reached with Tab keeps the focus.
  function clicked(id, action) {
    document.getElementById(id).addEventListener("click", (e) => {
      if (e.detail > 0) canvas.focus();
      startAudio();
      action(e);
    });
  }
  // On a narrow screen the bar is one button that opens it.
  const menu = document.getElementById("menu");
  function openBar(open) {
    bar.classList.toggle("open", open);
    menu.setAttribute("aria-expanded", String(open));
  }
  menu.addEventListener("click", () => openBar(!bar.classList.contains("open")));
  bar.addEventListener("click", (e) => { if (e.target !== menu && e.target.closest("button")) openBar(false); });

  clicked("quit", () => { if (current) current.push({ kind: 5 }); });
  clicked("again", () => startRun(newRun(addressWords(), null)));

  function twoDigits(n) { return String(n).padStart(2, "0"); }
  // Named by the run's start as the window names its recordings; a name
  // already given in this page gets a number after it.
  const savedNames = new Set();
  function saveName(when) {
    const d = when;
    const base = d.getFullYear() + "-" + twoDigits(d.getMonth() + 1) + "-" + twoDigits(d.getDate()) + "_" +
        twoDigits(d.getHours()) + "-" + twoDigits(d.getMinutes()) + "-" + twoDigits(d.getSeconds());
    let name = base + ".keys";
    for (let n = 2; savedNames.has(name); n++) name = base + "_" + n + ".keys";
    savedNames.add(name);
    return name;
  }
  function download(bytes, when) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
    link.download = saveName(when);
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    return link.download;
  }
  clicked("save", () => {
    if (current && current.watching) return say("a watched recording is not recorded again");
    const bytes = recordingOf(current);
    if (!bytes) return warn("nothing is recorded in this run");
    if (!hasKeys(new TextDecoder().decode(bytes))) return say("nothing recorded yet: no key has been read");
    say("saved as " + download(bytes, current.started));
  });

  // ---- runs kept ----------------------------------------------------------

  // Each run is kept under a key of its own in the page's storage (so two
  // tabs never write over each other's), from its end or the page's going
  // away, for a later start of the page to offer for saving. The newest few
  // are kept.
  const kRunPrefix = "spaceduel-run-";
  const kRunsKept = 5;
  function keptRuns() {
    const runs = [];
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (!key.startsWith(kRunPrefix)) continue;
      try {
        const run = JSON.parse(localStorage.getItem(key));
        if (typeof run.text === "string") runs.push({ key: key, started: Number(run.started), text: run.text });
      } catch (err) {
        localStorage.removeItem(key);  // not one of ours
      }
    }
    return runs.sort((a, b) => b.started - a.started);
  }
  function keepRun(run) {
    const bytes = recordingOf(run);
    if (!bytes) return;
    const text = new TextDecoder().decode(bytes);
    if (!hasKeys(text)) return;  // not a key read: nothing to keep
    const item = JSON.stringify({ started: run.started.getTime(), text: text });
    try {
      for (const old of keptRuns().filter((r) => r.key !== run.key).slice(kRunsKept - 1)) {
        localStorage.removeItem(old.key);
      }
      for (;;) {
        try {
          localStorage.setItem(run.key, item);
          break;
        } catch (err) {
          // Full: the oldest other run makes room, while there is one.
          const others = keptRuns().filter((r) => r.key !== run.key);
          if (others.length === 0) throw err;
          localStorage.removeItem(others[others.length - 1].key);
        }
      }
      lastRuns = null;
      offerLastRun();
    } catch (err) {
      warn(err.name === "QuotaExceededError"
          ? "the browser's storage is full: this run is not kept once the page closes; save it now"
          : "the browser gives the page no storage: this run is not kept once the page closes; save it now");
    }
  }
  const saveLast = document.getElementById("save-last");
  let lastRuns = null;
  // The newest run kept that is not the one being played.
  function lastRun() {
    lastRuns = lastRuns || keptRuns();
    return lastRuns.find((r) => !current || r.key !== current.key) || null;
  }
  function offerLastRun() {
    try {
      saveLast.hidden = lastRun() === null;
    } catch (err) {
      saveLast.hidden = true;  // no storage in this browser
    }
  }
  clicked("save-last", () => {
    const run = lastRun();
    if (!run) return say("no earlier run is kept");
    say("saved as " + download(new TextEncoder().encode(run.text), new Date(run.started)));
  });

  // A recording to watch starts a run that watches it; the run being
  // played ends first, kept.
  const kWatchItem = "spaceduel-watch";
  document.getElementById("watch").addEventListener("change", async (e) => {
    const file = e.target.files[0];
    e.target.value = "";
    if (!file) return;
    let text;
    try {
      text = await file.text();
    } catch (err) {
      return fail("that recording cannot be read (" + err.message + ")");
    }
    canvas.focus();
    startRun(newRun([], text));
  });

  // The page put away for good (closed, another address) ends the run as
  // closing the window does: the recording is finished first. A page the
  // browser keeps to come back to keeps its run going: what is recorded so
  // far is kept meanwhile, and the run goes on when the page is back.
  window.addEventListener("pagehide", (e) => {
    if (!current) return;
    if (!e.persisted) finishRun(current);
    else keepRun(current);
  });
  window.addEventListener("pageshow", (e) => {
    if (e.persisted) {
      lastRuns = null;
      offerLastRun();
    }
  });

  // ---- the first run ------------------------------------------------------

  // The first run is the address's mode; with none in it, the title menu.
  // A run of any mode starts as
  // startRun(newRun(words, null)) with the words the address would give.
  function start() {
    if ("serviceWorker" in navigator && location.protocol !== "file:") {
      navigator.serviceWorker.register("service_worker.js").catch((err) =>
          console.warn("spaceduel: no offline use (" + err.message + ")"));
    }
    offerLastRun();
    let watched = null;
    try {
      watched = sessionStorage.getItem(kWatchItem);
      if (watched !== null) sessionStorage.removeItem(kWatchItem);
    } catch (err) {
      warn("the browser gives the page no storage: a run is not kept once the page closes");
    }
    canvas.focus();
    startRun(newRun(watched !== null ? [] : addressWords(), watched));
  }

  page.say = say;
  page.start = start;
  page.recordingText = () => {
    const bytes = recordingOf(current);
    return bytes ? new TextDecoder().decode(bytes) : null;
  };
  page.keptRuns = keptRuns;
  for (const name of ["polls", "over", "watching", "refused", "events"]) {
    Object.defineProperty(page, name, { get: () => (current ? current[name] : undefined) });
  }
  Object.defineProperty(page, "touchPlayers", { get: () => touchPlayers.slice() });
  return page;
})();

SpaceduelPage.start();
