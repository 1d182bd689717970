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

export function frame_pacer(canvas) {
  const browser_frame = window.requestAnimationFrame.bind(window);
  const judge = make_pace_judge();
  const mix = frame_mix(canvas);
  const hooks = new Set();
  const heard = new Set();
  let held = [];
  let paused = false;
  let running = true;
  let owed = 0;
  let phase = 0;
  let last;
  let frames = 0;
  let hurry = null;  // `done()`, while the machine starts
  let hurry_asked = 0;
  let way = judge.now();
  let mixed = false;
  let work = 0;  // the main thread's time in machine frames, this animation frame
  let mixing = 0;  // and in mixing them
  let owed_hurry = 0;
  const record = [];

  // Runs one machine frame; the main thread's time it took.
  const release = () => {
    for (const hook of [...hooks]) hook(frames);
    frames += 1;
    const ready = held;
    held = [];
    const from = performance.now();
    for (const callback of ready) callback(from);
    const took = performance.now() - from;
    work += took;
    if (mixed && ready.length) {
      mix.drawn();
      mixing += performance.now() - from - took;
    }
    return took;
  };

  const show_mixed = (on) => {
    if (on === mixed) return;
    mixed = on;
    if (!on) mix.hide();
  };

  const told = (next) => {
    const changed = next.mode !== way.mode || next.every !== way.every || next.reason !== way.reason;
    way = next;
    if (changed) for (const hear of [...heard]) hear({ ...way });
  };

  // Frames for as long as kHurryMs allows in this animation frame, and at
  // least those the machine's own time owes (a slow device's animation
  // frames are long), until `done()` says the machine has started.
  const hurry_on = (interval) => {
    const from = performance.now();
    if (from - hurry_asked >= kHurryAskMs) {
      hurry_asked = from;
      if (hurry()) {
        hurry = null;
        return 0;
      }
    }
    owed_hurry = Math.min(owed_hurry + interval, 3 * kFrameMs);
    let released = 0;
    let longest = 0;
    for (;;) {
      const owed = owed_hurry >= kFrameMs;
      if (!owed && performance.now() - from + longest > kHurryMs) break;
      if (owed) owed_hurry -= kFrameMs;
      longest = Math.max(longest, release());
      released += 1;
    }
    return released;
  };

  const tick = (now) => {
    if (!running) return;
    browser_frame(tick);
    const interval = last === undefined ? null : now - last;
    last = now;
    if (paused || interval === null) return;
    const hurrying = hurry !== null;
    const { refreshes, ...next } = judge.tick(interval, !hurrying);
    told(next);
    let released = 0;
    work = 0;
    mixing = 0;
    if (hurrying) {
      released = hurry_on(interval);
    } else if (way.mode === 'paced') {
      // A frame every `every` refreshes; one missed makes the judge mix.
      phase += refreshes;
      if (phase >= way.every) {
        phase = 0;
        judge.work(release());
        released = 1;
      }
    } else {
      // The machine's own time, the frames mixed (also while the display's
      // rate is measured, a quarter of a second); after a stall (a
      // hidden tab) it goes on rather than racing to catch up.
      show_mixed(true);
      owed = Math.min(owed + interval, 3 * kFrameMs);
      while (owed >= kFrameMs) {
        owed -= kFrameMs;
        judge.work(release());
        released += 1;
      }
    }
    if (way.mode === 'paced') show_mixed(false);
    else if (released) {
      const from = performance.now();
      mix.show();
      mixing += performance.now() - from;
    }
    judge.spent(mixing);
    record.push({ at: now, refreshes, frames: released, work_ms: work, mix_ms: mixing, mixed, hurried: hurrying });
    if (record.length > kRecorded) record.splice(0, record.length - kRecorded);
  };

  window.requestAnimationFrame = (callback) => { held.push(callback); return 0; };
  browser_frame(tick);
  return {
    // Video frames the machine has run.
    frames: () => frames,
    // `hook(frames)` before every frame from now on, until the returned
    // function is called: key events it sends reach the next frame.
    on_frame(hook) {
      hooks.add(hook);
      return () => hooks.delete(hook);
    },
    // `hear(way)` whenever the way frames are shown changes: { mode:
    // 'measuring' | 'paced' | 'mixed', every, hz, reason } (frame_pace.mjs).
    on_pace(hear) {
      heard.add(hear);
      hear({ ...way });
      return () => heard.delete(hear);
    },
    // The way frames are shown ({ mode, every, hz, reason }, and `mixed`,
    // whether the screen shows the mix).
    pace: () => ({ ...way, mixed }),
    // The read-only record: for each of the latest animation frames its
    // time, the refreshes since the one before, the machine frames run in
    // it and the main thread's time they took and their mix took, whether
    // the screen showed the mix and whether the machine was hurried
    // through its start.
    pace_record: () => record.map((r) => ({ ...r })),
    // Runs the machine as fast as the page allows until `done()` holds.
    hurry(done) { hurry = done; },
    pause() { paused = true; },
    resume() {
      paused = false;
      owed = 0;
      last = undefined;
    },
    step(count) {
      for (let i = 0; i < count; i++) release();
      if (mixed) mix.show();
    },
    stop() {
      running = false;
      held = [];
      hooks.clear();
      heard.clear();
      mix.overlay.remove();
      window.requestAnimationFrame = browser_frame;
    },
  };
}
