// The emulated machine's frames paced by the page. The core's main loop
// asks for an animation frame after every video frame; the pacer holds
// those requests and releases one for each machine frame: one a refresh,
// or one every second refresh, where the display's rate allows
// (../rules/frame_pace.mjs), and otherwise one per PAL frame time, the two
// latest shown mixed (frame_mix.mjs). Paused, frames are released only by
// step(). What the page does paced by the machine's frames (keys held for
// a few of them) runs from on_frame hooks, called between two frames, so
// that it keeps its count of frames however fast they come.
import { kPalFrameRate, make_pace_judge } from '../rules/frame_pace.mjs';
import { frame_mix } from './frame_mix.mjs';

const kFrameMs = 1000 / kPalFrameRate;
// The refreshes the read-only record keeps: ten seconds of a 60 Hz display.
const kRecorded = 600;
// While the machine starts, before anything is on its screen for anyone
// to see, it runs as fast as the page can give it time: frames are
// released in each animation frame while the next is expected to end
// within this long (a task under 50 ms leaves the page answering).
const kHurryMs = 40;
// And asks whether it has started every so often: the question reads the
// machine's memory, which costs a snapshot until its place is known.
const kHurryAskMs = 100;

// The pacer's state: what it holds of the core and the display.
function new_pacer(canvas) {
  const judge = make_pace_judge();
  return {
    browser_frame: window.requestAnimationFrame.bind(window),
    judge,
    mix: frame_mix(canvas),
    hooks: new Set(),
    heard: new Set(),
    held: [],  // the core's requests for an animation frame, until released
    paused: false,
    running: true,
    owed: 0,
    phase: 0,
    last: undefined,
    frames: 0,
    hurry: null,  // `done()`, while the machine starts
    hurry_asked: 0,
    way: judge.now(),
    mixed: false,
    work: 0,  // the main thread's time in machine frames, this animation frame
    mixing: 0,  // and in mixing them
    owed_hurry: 0,
    record: [],
  };
}

// Runs one machine frame; the main thread's time it took.
function release(p) {
  for (const hook of [...p.hooks]) hook(p.frames);
  p.frames += 1;
  const ready = p.held;
  p.held = [];
  const from = performance.now();
  for (const callback of ready) callback(from);
  const took = performance.now() - from;
  p.work += took;
  if (p.mixed && ready.length) {
    p.mix.drawn();
    p.mixing += performance.now() - from - took;
  }
  return took;
}

function show_mixed(p, on) {
  if (on === p.mixed) return;
  p.mixed = on;
  if (!on) p.mix.hide();
}

function told(p, next) {
  const { way } = p;
  const changed = next.mode !== way.mode || next.every !== way.every || next.reason !== way.reason;
  p.way = next;
  if (changed) for (const hear of [...p.heard]) hear({ ...p.way });
}

// Frames for as long as kHurryMs allows in this animation frame, and at
// least those the machine's own time owes (a slow device's animation
// frames are long), until `done()` says the machine has started.
function hurry_on(p, interval) {
  const from = performance.now();
  if (from - p.hurry_asked >= kHurryAskMs) {
    p.hurry_asked = from;
    if (p.hurry()) {
      p.hurry = null;
      return 0;
    }
  }
  p.owed_hurry = Math.min(p.owed_hurry + interval, 3 * kFrameMs);
  let released = 0;
  let longest = 0;
  for (;;) {
    const owed = p.owed_hurry >= kFrameMs;
    if (!owed && performance.now() - from + longest > kHurryMs) break;
    if (owed) p.owed_hurry -= kFrameMs;
    longest = Math.max(longest, release(p));
    released += 1;
  }
  return released;
}

// The frames one animation frame releases, paced or in the machine's own time.
function release_due(p, refreshes, interval) {
  if (p.way.mode === 'paced') {
    // A frame every `every` refreshes; one missed makes the judge mix.
    p.phase += refreshes;
    if (p.phase < p.way.every) return 0;
    p.phase = 0;
    p.judge.work(release(p));
    return 1;
  }
  // The machine's own time, the frames mixed (also while the display's
  // rate is measured, a quarter of a second); after a stall (a hidden
  // tab) it goes on rather than racing to catch up.
  show_mixed(p, true);
  p.owed = Math.min(p.owed + interval, 3 * kFrameMs);
  let released = 0;
  while (p.owed >= kFrameMs) {
    p.owed -= kFrameMs;
    p.judge.work(release(p));
    released += 1;
  }
  return released;
}

function tick(p, now) {
  if (!p.running) return;
  p.browser_frame((next) => tick(p, next));
  const interval = p.last === undefined ? null : now - p.last;
  p.last = now;
  if (p.paused || interval === null) return;
  const hurrying = p.hurry !== null;
  const { refreshes, ...next } = p.judge.tick(interval, !hurrying);
  told(p, next);
  p.work = 0;
  p.mixing = 0;
  const released = hurrying ? hurry_on(p, interval) : release_due(p, refreshes, interval);
  if (p.way.mode === 'paced') show_mixed(p, false);
  else if (released) {
    const from = performance.now();
    p.mix.show();
    p.mixing += performance.now() - from;
  }
  p.judge.spent(p.mixing);
  p.record.push({
    at: now, refreshes, frames: released, work_ms: p.work, mix_ms: p.mixing, mixed: p.mixed, hurried: hurrying,
  });
  if (p.record.length > kRecorded) p.record.splice(0, p.record.length - kRecorded);
}

export function frame_pacer(canvas) {
  const p = new_pacer(canvas);
  window.requestAnimationFrame = (callback) => { p.held.push(callback); return 0; };
  p.browser_frame((now) => tick(p, now));
  return pacer_controls(p);
}

function pacer_controls(p) {
  return {
    // Video frames the machine has run.
    frames: () => p.frames,
    // `hook(frames)` before every frame from now on, until the returned
    // function is called: key events it sends reach the next frame.
    on_frame(hook) {
      p.hooks.add(hook);
      return () => p.hooks.delete(hook);
    },
    // `hear(way)` whenever the way frames are shown changes: { mode:
    // 'measuring' | 'paced' | 'mixed', every, hz, reason } (frame_pace.mjs).
    on_pace(hear) {
      p.heard.add(hear);
      hear({ ...p.way });
      return () => p.heard.delete(hear);
    },
    // The way frames are shown ({ mode, every, hz, reason }, and `mixed`,
    // whether the screen shows the mix).
    pace: () => ({ ...p.way, mixed: p.mixed }),
    // The read-only record: for each of the latest animation frames its
    // time, the refreshes since the one before, the machine frames run in
    // it and the main thread's time they took and their mix took, whether
    // the screen showed the mix and whether the machine was hurried
    // through its start.
    pace_record: () => p.record.map((r) => ({ ...r })),
    // Runs the machine as fast as the page allows until `done()` holds.
    hurry(done) { p.hurry = done; },
    pause() { p.paused = true; },
    resume() {
      p.paused = false;
      p.owed = 0;
      p.last = undefined;
    },
    step(count) {
      for (let i = 0; i < count; i++) release(p);
      if (p.mixed) p.mix.show();
    },
    stop() {
      p.running = false;
      p.held = [];
      p.hooks.clear();
      p.heard.clear();
      p.mix.overlay.remove();
      window.requestAnimationFrame = p.browser_frame;
    },
  };
}
