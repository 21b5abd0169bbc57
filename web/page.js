// The page's side of the web platform (platform/web/page_calls.h): keys,
// the canvas, the speaker, the page's own buttons, and starting the game.
"use strict";

var SpaceduelPage = (() => {
  const canvas = document.getElementById("screen");
  const stage = document.getElementById("stage");
  const signs = document.getElementById("signs");
  const status = document.getElementById("status");
  // Desynchronized: a frame goes to the screen without a round through the
  // page's compositor, sooner and for a fraction of the cost (a busy duel
  // costs the page a third of what it did); each frame is painted in one go.
  const context = canvas.getContext("2d", { alpha: false, desynchronized: true });

  const page = {
    events: [],       // what happened, oldest first, for the game to take
    modifiers: 0,     // Shift 1, Ctrl 2, Alt 4, Num Lock 8, as last seen
    polls: 0,         // the run's poll count, as the game last said
    framesPainted: 0,
    toneChanges: 0,   // tone changes put on the audio clock
    toneLog: [],      // the latest of them: [page ms, hz]
    over: false,
  };

  // ---- the game's thread ------------------------------------------------

  let wake = null;  // ends the game's rest early
  function push(event) {
    if (page.over) return;  // nobody reads them any more
    page.events.push(event);
    if (wake) wake();
  }

  // A message to oneself comes back at once: a timer would be held to
  // several milliseconds.
  const channel = new MessageChannel();
  let yielded = null;
  channel.port1.onmessage = () => {
    const resume = yielded;
    yielded = null;
    if (resume) resume();
  };
  page.yieldNow = () => new Promise((resume) => {
    yielded = resume;
    channel.port2.postMessage(0);
  });
  // A rest ends at the next event; a pad sends none of its own, so a long
  // rest reads the pads on its way, often enough that the shortest press
  // is seen, once the page has seen a pad (the first comes as an event).
  const kPadLook = 40;
  page.rest = (ms) => new Promise((resume) => {
    if (page.events.length > 0) return resume();
    const end = performance.now() + ms;
    let timer = null;
    const done = () => {
      wake = null;
      clearTimeout(timer);
      resume();
    };
    const look = () => {
      page.pollPads();
      if (page.events.length > 0) return done();
      const left = end - performance.now();
      timer = left > kPadLook ? setTimeout(look, kPadLook) : setTimeout(done, Math.max(0, left));
    };
    timer = padSeen && ms > kPadLook ? setTimeout(look, kPadLook) : setTimeout(done, ms);
    wake = done;
  });
  page.sleep = (ms) => new Promise((resume) => setTimeout(resume, ms));

  // ---- the picture ------------------------------------------------------

  // The largest whole scale of 640 x 480 device pixels that fits, centred
  // on black.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    const scale = Math.max(1, Math.floor(Math.min(box.width * ratio / 640, box.height * ratio / 480)));
    canvas.style.width = (640 * scale / ratio) + "px";
    canvas.style.height = (480 * scale / ratio) + "px";
  }
  window.addEventListener("resize", fit);
  document.addEventListener("fullscreenchange", fit);

  // A frame given is painted at once, from one picture that each frame
  // brings up to date where it changed, and only there: the game gives no
  // more frames than the display shows, and a frame asked of the display
  // costs more than the few boxes a duel changes.
  const picture = new ImageData(640, 480);
  page.frame = (heap, rgba, boxes) => {
    for (let i = 0; i < boxes.length; i += 4) {
      const [x, y, w, h] = boxes.slice(i, i + 4);
      for (let row = y; row < y + h; row++) {
        const at = (row * 640 + x) * 4;
        picture.data.set(heap.subarray(rgba + at, rgba + at + w * 4), at);
      }
      context.putImageData(picture, 0, 0, x, y, w, h);
    }
    if (boxes.length > 0) page.framesPainted++;
  };

  page.signs = (paused, sound) => {
    const words = [];
    if (paused) words.push("PAUSED: press a key");
    if (sound === 1) words.push("sound on");
    if (sound === 2) words.push("sound off");
    signs.textContent = words.join(" \u00b7 ");
  };

  page.open = () => fit();

  // ---- the speaker --------------------------------------------------------

  // A square wave whose changes are put on the audio clock a fixed lead
  // after the page's time of the call, so sounds keep their spacing to the
  // sample; the loudness ramps over a millisecond, so nothing clicks.
  const kLead = 0.06;
  const kVolume = 0.12;
  const kRamp = 0.001;
  let audio = null, oscillator = null, gain = null;
  let offset = null, lastAt = 0, level = 0, hz = 0, silent = false;

  // Browsers start sound only after a gesture: the first key or click.
  function startAudio() {
    if (!audio) {
      try {
        audio = new AudioContext();
        oscillator = audio.createOscillator();
        oscillator.type = "square";
        gain = audio.createGain();
        gain.gain.value = 0;
        oscillator.connect(gain).connect(audio.destination);
        oscillator.start();
      } catch (e) {
        audio = null;
        return;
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
    if (!waking) waking = audio.resume().catch(() => {}).then(() => { waking = null; });
    return waking;
  }
  function restLater() {
    clearTimeout(restTimer);
    restTimer = null;
    if (page.watching || !audio || (hz > 0 && !silent)) return;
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
    const target = hz > 0 && !silent ? kVolume : 0;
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

  page.tone = (newHz, atMs) => {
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
  };

  // For the page's figures: whether the speaker is resting now.
  page.speakerResting = () => audio !== null && audio.state === "suspended";

  page.silence = (isSilent, atMs) => {
    silent = isSilent;
    restLater();
    if (audio && audio.state === "running") setLevel(audioTime(atMs));
  };

  // ---- keys -----------------------------------------------------------------

  // Left to the browser: reload and its developer tools.
  const browserKeys = new Set(["F5", "F12"]);

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
        (e.getModifierState && e.getModifierState("NumLock") ? 8 : 0);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else stage.requestFullscreen().catch(() => {});
  }

  window.addEventListener("keydown", (e) => {
    startAudio();
    page.modifiers = modifiers(e);
    if (browserKeys.has(e.code)) return;
    // Arrows, PgUp, PgDn and Space do not scroll, Alt does not open menus,
    // letters do not start a search.
    e.preventDefault();
    if (e.repeat) return;  // the game's own typematic repeats held keys
    if (e.code === "F11") return toggleFullscreen();  // inside the key's handler, as browsers require
    if (e.code === "F10") return push({ kind: 5 });
    const chars = Array.from(e.key);
    const label = chars.length === 1 ? chars[0].toLowerCase().codePointAt(0) : 0;
    push({ kind: 1, code: e.code, label: label, modifiers: page.modifiers });
  }, true);
  window.addEventListener("keyup", (e) => {
    page.modifiers = modifiers(e);
    if (browserKeys.has(e.code)) return;
    e.preventDefault();
    push({ kind: 2, code: e.code });
  }, true);
  window.addEventListener("blur", () => {
    page.modifiers = 0;
    push({ kind: 4 });
  });
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) push({ kind: 3 });
  });
  canvas.addEventListener("mousedown", startAudio);

  // ---- game controllers -----------------------------------------------------

  // Pads of the standard layout, by their place among the browser's pads:
  // what each button and stick axis last read, so the game hears of changes.
  // The game looks at every turn of its loop; the pads are read at most
  // this often, which no press is shorter than. A browser shows the page no
  // pad before one is pressed, and then says so (gamepadconnected): until
  // then the pads are read only now and then, for a browser that does not
  // say.
  const pads = [];
  const kPadReadEvery = 25;
  const kUnseenPadReadEvery = 1000;
  let padSeen = false;
  let padsReadAt = -Infinity;
  window.addEventListener("gamepadconnected", () => {
    padSeen = true;
    padsReadAt = -Infinity;  // the press that showed it is read at once
    if (wake) wake();
  });
  page.pollPads = () => {
    const at = performance.now();
    if (at - padsReadAt < (padSeen ? kPadReadEvery : kUnseenPadReadEvery)) return;
    padsReadAt = at;
    const now = navigator.getGamepads ? navigator.getGamepads() : [];
    for (let i = 0; i < Math.max(now.length, pads.length); i++) {
      const pad = now[i] && now[i].connected && now[i].mapping === "standard" ? now[i] : null;
      if (!pad) {
        if (pads[i]) page.events.push({ kind: 7, pad: i });
        pads[i] = null;
        continue;
      }
      if (!pads[i]) {
        padSeen = true;
        pads[i] = { buttons: [], axes: [] };
        page.events.push({ kind: 6, pad: i, code: pad.id + "/" + i });
      }
      const seen = pads[i];
      pad.buttons.forEach((button, n) => {
        if (seen.buttons[n] === button.value) return;
        seen.buttons[n] = button.value;
        page.events.push({ kind: 8, pad: i, input: n, value: button.value });
      });
      pad.axes.forEach((value, n) => {
        if (seen.axes[n] !== undefined && Math.abs(seen.axes[n] - value) < 0.01) return;
        seen.axes[n] = value;
        page.events.push({ kind: 9, pad: i, input: n, value: value });
      });
    }
  };

  // ---- the page's buttons ---------------------------------------------------

  function say(text) { status.textContent = text; }

  document.getElementById("quit").addEventListener("click", (e) => {
    e.currentTarget.blur();
    startAudio();
    push({ kind: 5 });
  });

  function twoDigits(n) { return String(n).padStart(2, "0"); }
  // Named by the time as the window names its recordings.
  function download(bytes, when) {
    const d = when;
    const name = d.getFullYear() + "-" + twoDigits(d.getMonth() + 1) + "-" + twoDigits(d.getDate()) + "_" +
        twoDigits(d.getHours()) + "-" + twoDigits(d.getMinutes()) + "-" + twoDigits(d.getSeconds()) + ".keys";
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  function recording() {
    try {
      return FS.readFile("/recording.keys");
    } catch (err) {
      return null;
    }
  }
  const started = new Date();
  document.getElementById("save").addEventListener("click", (e) => {
    e.currentTarget.blur();
    const bytes = recording();
    if (!bytes) return say("nothing recorded yet");
    download(bytes, started);
  });

  // The run of a page closed or reloaded is kept for the next start of the
  // page, which offers it for saving.
  const kLastRunItem = "spaceduel-last-run";
  const kLastRunTimeItem = "spaceduel-last-run-time";
  const lastRun = localStorage.getItem(kLastRunItem);
  const saveLast = document.getElementById("save-last");
  if (lastRun !== null) saveLast.hidden = false;
  saveLast.addEventListener("click", (e) => {
    e.currentTarget.blur();
    download(new TextEncoder().encode(lastRun), new Date(Number(localStorage.getItem(kLastRunTimeItem)) || Date.now()));
  });
  function keepLastRun() {
    const bytes = page.watching ? null : recording();
    if (!bytes) return;
    const text = new TextDecoder().decode(bytes);
    if (!text.includes("\n# ms ")) return;  // not a key read: nothing to keep
    try {
      localStorage.setItem(kLastRunItem, text);
      localStorage.setItem(kLastRunTimeItem, String(started.getTime()));
    } catch (err) {
      // Too big to keep: the run can still be saved while the page is open.
    }
  }

  // A recording to watch is kept for the page's next start, which plays it.
  const kWatchItem = "spaceduel-watch";
  document.getElementById("watch").addEventListener("change", async (e) => {
    const file = e.target.files[0];
    if (!file) return;
    try {
      sessionStorage.setItem(kWatchItem, await file.text());
    } catch (err) {
      return say("that recording is too big to watch here");
    }
    location.reload();
  });

  page.ended = () => {
    page.over = true;
    if (page.complaint) return;  // the game's own line says why it ended
    say(page.watching ? "the recording is over: reload to play" : "the game is over: save the recording, or reload to play again");
  };

  // The tab closing ends the game, as closing the window does: the recording
  // is finished first.
  window.addEventListener("pagehide", () => {
    if (Module._spaceduel_finish_recording) Module._spaceduel_finish_recording();
    keepLastRun();
  });

  page.start = () => {
    const watched = sessionStorage.getItem(kWatchItem);
    if (watched !== null) {
      sessionStorage.removeItem(kWatchItem);
      FS.writeFile("/watch.keys", watched);
      page.watching = true;
      say("watching a recording: Esc ends it");
      Module.callMain(["--watch", "/watch.keys"]);
    } else {
      Module.callMain([]);
    }
  };
  page.say = say;
  return page;
})();

var Module = {
  print: (text) => console.log(text),
  printErr: (text) => {
    console.warn(text);
    SpaceduelPage.say(text);
    SpaceduelPage.complaint = true;
  },
  onRuntimeInitialized: () => SpaceduelPage.start(),
  // The game's code could not be loaded or stopped on a fault.
  onAbort: (what) => SpaceduelPage.say("spaceduel cannot run here (" + what + "); serve the page from a web server"),
};
