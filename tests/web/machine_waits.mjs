// The page's emulated machine stepped by hand and waited on, for every page
// driver: frames stepped in the page until a state (a test on the machine's
// RAM, its screen or the page's read-only view) comes, keys typed and held
// until the machine has taken them, and a state that never comes ended
// within a bound of real time with the machine's screen and the page's
// status saved.
//   import { machine_waits } from './machine_waits.mjs';
//   const machine = machine_waits(page, OUTDIR);
//   await machine.until('READY', (view) => view.state === 'ready');
//   const { done } = await machine.step_until((view) => view.state === 'ready', null, { frames: 50 });
//   await machine.type_key('Return', () => page.keyboard.down('Enter'), () => page.keyboard.up('Enter'));
// A view is { ram, lines, state, page, status }: the machine's 64 KB, its
// screen's 25 lines (machine/rules/c64_screen.mjs), what the machine is at
// (machine_state), window.tilecast_view.state() and the status's text.
import fs from 'node:fs';
import path from 'node:path';

// How long in real time a driver waits for any one state of the machine
// before it calls the state lost: on a busy machine of two cores a state
// that comes takes seconds, the picture's load half a minute at most.
export const kStateWaitMs = 3 * 60 * 1000;
// And in the machine's time: ten minutes of it, which no state of the
// page's programs takes.
export const kStateFrames = 50 * 600;
// A key the machine has not taken within a second of its time is lost.
export const kKeyFrames = 50;
// Each round trip steps frames in the page for about this long, letting the
// page's own timers run every few frames, then reports back.
const kRoundMs = 250;
const kYieldFrames = 5;

// Runs in the page: steps `machine` until `test(view, arg)` holds, at most
// `frames` frames or `ms` milliseconds; { done, frames (stepped), keyboard
// (the view's, at the end) }.
async function step_round(test, arg, frames, ms, yield_frames) {
  const { machine_state, screen_lines } = await import('./machine/rules/c64_screen.mjs');
  const machine = window.tilecast_view.machine;
  if (!machine) return { done: false, frames: 0, gone: true };
  // What changes once the machine has taken a key typed at BASIC's prompt:
  // a character in its keyboard buffer ($C6 counts those from $0277), the
  // cursor's column ($D3) or row ($D6), or the screen's text (the cursor's
  // blink reverses a character: bit 7 is left out).
  const keyboard = (ram) => {
    let screen = '';
    for (let i = 0x400; i < 0x400 + 1000; i++) screen += String.fromCharCode(ram[i] & 0x7f);
    return { buffered: ram[0xc6], column: ram[0xd3], row: ram[0xd6], screen };
  };
  const view = () => {
    const ram = machine.ram();
    return {
      ram,
      get page() { return window.tilecast_view.state(); },
      get lines() { return screen_lines(ram); },
      get state() { return machine_state(ram); },
      get status() { return document.getElementById('machine-state').textContent; },
      get keyboard() { return keyboard(ram); },
    };
  };
  const started = performance.now();
  let stepped = 0;
  for (;;) {
    const now = view();
    if (test(now, arg)) return { done: true, frames: stepped, keyboard: now.keyboard };
    if (stepped >= frames || performance.now() - started >= ms) {
      return { done: false, frames: stepped, keyboard: now.keyboard };
    }
    machine.step(1);
    stepped += 1;
    // The page's own timers (its status, the Type buttons' typing) run.
    if (stepped % yield_frames === 0) await new Promise((resolve) => setTimeout(resolve, 0));
  }
}

export function machine_waits(page, out_dir) {
  const run_round = (test, arg, frames, ms) => page.evaluate(
    `(${step_round})(${test}, ${JSON.stringify(arg ?? null)}, ${frames}, ${ms}, ${kYieldFrames})`);

  const file_name = (state) => state.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');

  // Saves the machine's screen and the page's status as OUT_DIR/lost/NAME.*
  // and gives the error that ends the run.
  async function lost(state, waited) {
    const dir = path.join(out_dir, 'lost');
    fs.mkdirSync(dir, { recursive: true });
    const name = file_name(state);
    const seen = await page.evaluate(async () => {
      const { machine_state, screen_lines } = await import('./machine/rules/c64_screen.mjs');
      const machine = window.tilecast_view.machine;
      let png = '';
      const ram = machine?.ram();
      if (machine) for (const byte of machine.screenshot()) png += String.fromCharCode(byte);
      return {
        png: btoa(png),
        status: document.getElementById('machine-state').textContent,
        state: ram ? machine_state(ram) : 'no machine',
        lines: ram ? screen_lines(ram).filter(Boolean).join(' / ') : '',
      };
    }).catch((error) => ({ png: '', status: `(the page did not answer: ${error.message})`, state: '?', lines: '' }));
    if (seen.png) fs.writeFileSync(path.join(dir, `${name}.png`), Buffer.from(seen.png, 'base64'));
    fs.writeFileSync(path.join(dir, `${name}.txt`),
      `waited for: ${state}\n${waited}\nstatus: ${seen.status}\nmachine at: ${seen.state}\nscreen: ${seen.lines}\n`);
    return new Error(`the machine never came to ${state} (${waited}); it is at ${seen.state}, its screen ` +
      `"${seen.lines}", the page's status "${seen.status}"; saved in ${path.join(dir, name)}.png and .txt`);
  }

  // Steps the machine until `test(view, arg)` holds (a function the page
  // runs, so it uses nothing but its arguments), within `frames` of the
  // machine's frames and `ms` of real time: { done, stepped, why } (why it
  // ended without the state).
  async function step_until(test, arg, { frames = kStateFrames, ms = kStateWaitMs } = {}) {
    const started = Date.now();
    let stepped = 0;
    for (;;) {
      const left = ms - (Date.now() - started);
      const round = await run_round(test, arg, frames - stepped, Math.max(0, Math.min(kRoundMs, left)));
      stepped += round.frames;
      if (round.done) return { done: true, stepped };
      if (round.gone || stepped >= frames || Date.now() - started >= ms) {
        return { done: false, stepped, why: round.gone ? 'the machine was closed'
          : `${stepped} frames stepped in ${((Date.now() - started) / 1000).toFixed(1)} s; bounds ` +
            `${frames} frames, ${ms / 1000} s` };
      }
    }
  }

  // As step_until, for a state that must come: resolves to the frames
  // stepped, or fails naming the state, its screen and status saved.
  async function until(state, test, arg, bounds = {}) {
    const { done, stepped, why } = await step_until(test, arg, bounds);
    if (!done) throw await lost(state, why);
    return stepped;
  }

  // Waits in real time, without stepping, until `test(arg)` holds in the
  // page (what the page shows of a state the machine is at: its status
  // looks at the machine's screen on its own timer).
  async function until_page(state, test, arg, { ms = kStateWaitMs } = {}) {
    const started = Date.now();
    try {
      await page.waitForFunction(test, arg ?? null, { timeout: ms });
    } catch (error) {
      if (!/Timeout/.test(error.message)) throw error;
      throw await lost(state, `${((Date.now() - started) / 1000).toFixed(1)} s waited in the page; bound ${ms / 1000} s`);
    }
  }

  // Presses a key at BASIC's prompt (`down()` and `up()` send its events)
  // and holds it until the machine has taken it, then lets it go and steps
  // until its keyboard scan sees no key down ($CB is 64) and neither Shift,
  // C= nor CTRL ($028D is 0).
  async function type_key(name, down, up) {
    const { keyboard: before } = await run_round(() => true, null, 0, 0);
    await down();
    await until(`${name} taken by the machine`, ({ keyboard }, before) => keyboard.buffered > 0 ||
      keyboard.column !== before.column || keyboard.row !== before.row || keyboard.screen !== before.screen,
    before, { frames: kKeyFrames });
    await up();
    await until_idle(name);
  }

  // Until the machine's keyboard scan sees no key and no modifier down.
  const until_idle = (name) => until(`${name} let go on the machine`,
    (view) => view.ram[0xcb] === 64 && view.ram[0x28d] === 0, null, { frames: kKeyFrames });

  // Steps `count` frames.
  const step = (count) => page.evaluate((n) => window.tilecast_view.machine.step(n), count);

  // The screen's lines that hold text, one after another ("READY. / LOAD").
  const screen = () => page.evaluate(async () => {
    const { screen_lines } = await import('./machine/rules/c64_screen.mjs');
    return screen_lines(window.tilecast_view.machine.ram()).filter(Boolean).join(' / ');
  });

  return { until, step_until, until_page, type_key, until_idle, step, screen };
}
