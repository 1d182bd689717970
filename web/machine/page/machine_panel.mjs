// The page's emulated machine (emulator.mjs): started by the first Run,
// given each later program or disk, paused while closed; its status, read
// from the machine's screen; where keys go while it runs
// (machine_keys.mjs); "Press a key"; and, for a disk, buttons that type
// LOAD and RUN for each of its pictures.
import { key_strokes, kPlacedKeys, load_lines } from '../rules/c64_keys.mjs';
import { machine_state, searched_name } from '../rules/c64_screen.mjs';
import { told_state } from '../rules/machine_status.mjs';
import { pace_words } from '../rules/frame_pace.mjs';
import { shown_name } from '../../disk/rules/disk_plan.mjs';
import { start_c64 } from './emulator.mjs';
import { kScreens } from '../../preparation/rules/screen_shape.mjs';
import { route_keys, type_strokes } from './machine_keys.mjs';
import { make_machine_touch } from './machine_touch.mjs';

const $ = (id) => document.getElementById(id);

// "Press a key" holds the space bar for a few of the machine's frames, so
// that its keyboard scan sees it.
const kPressFrames = 3;
// The machine's time a Type button waits for it to come back to READY
// (from a picture, a tape's wait, a load) before it gives up.
const kReadyFrames = 50 * 20;
// How often the status looks at the machine's screen.
const kWatchMs = 200;
const kSpace = { code: 'Space', shift: false };
const kRunStop = { code: 'Escape', shift: false };
// Shift+Return: a fresh line, without running the one the cursor is on.
const kNewLine = { code: 'Enter', shift: true };

// The page's words are those of a touch screen (its RUN/STOP button) where
// the page's CSS shows the machine's keys as buttons.
const kTouchScreen = '(pointer: coarse), (hover: none)';
const on_touch = () => window.matchMedia(kTouchScreen).matches;
const run_stop_words = () => (on_touch() ? 'tap RUN/STOP below its screen' : 'press Escape on its screen for RUN/STOP');

const running_words = (content) => (content.kind === 'disk'
  ? `Running: the disk is in drive 8, and its first picture, ${shown_name(content.names[0])}, loads and runs.`
  : 'Running: the program loads and runs.');

// The status's words for what it tells of the machine (machine_status.mjs),
// for a program or a disk of `names`, `name` the one a LOAD searches for;
// null keeps the words there are.
function state_words(state, content, name) {
  const disk = content.kind === 'disk';
  switch (state) {
    case 'starting': return running_words(content);
    case 'picture': return on_touch()
      ? 'The picture is up. Tap RUN/STOP below its screen, or “Press a key”, to end it.'
      : 'The picture is up. Press a key (on its screen, or the button) to end it.';
    case 'ready': return disk
      ? 'The machine is at READY: type LOAD "NAME",8 and RUN for a picture, or use a button below.'
      : 'The machine is at READY: type RUN to show the picture again.';
    case 'tape': return `The machine waits at PRESS PLAY ON TAPE (a LOAD without ,8): ${run_stop_words()}.`;
    case 'not_found': return disk
      ? `FILE NOT FOUND: the disk holds ${content.names.map(shown_name).join(', ')}.`
      : 'FILE NOT FOUND: no disk is in drive 8; the program itself runs with RUN.';
    case 'loading': return name ? `Loading ${name}…` : 'Loading…';
    default: return null;
  }
}

// The words while the machine starts: `step` and `detail` as start_c64
// tells them.
function start_words(step, detail) {
  if (step === 'fetching') {
    const mb = (bytes) => (bytes / 1048576).toFixed(1);
    if (detail.total) return `Loading the emulator: ${mb(detail.loaded)} of ${mb(detail.total)} MB…`;
    // Sent compressed, the core's size is not known before it has all come.
    return detail.loaded ? `Loading the emulator: ${mb(detail.loaded)} MB…` : 'Loading the emulator…';
  }
  if (step === 'compiling') return 'Compiling the emulator…';
  if (step === 'starting') return 'Starting the machine…';
  return null;
}

// The keys that keep their places, listed beside the screen.
function list_placed_keys() {
  $('machine-keys').replaceChildren(...kPlacedKeys.map(([c64, pc]) => {
    const item = document.createElement('li');
    const key = document.createElement('kbd');
    key.textContent = pc;
    item.append(`${c64}: `, key);
    return item;
  }));
}

// "Press a key", for screens without a keyboard: the space bar held for a
// few of the machine's frames. `page.pressing` says it is held.
function make_press_key(page) {
  let timer;
  const space_event = (type) => new KeyboardEvent(type, {
    key: ' ', code: 'Space', keyCode: 32, which: 32, bubbles: true, cancelable: true,
  });
  let unfollow = () => {};
  function release() {
    clearInterval(timer);
    unfollow();
    unfollow = () => {};
    if (page.pressing) $('canvas').dispatchEvent(space_event('keyup'));
    page.pressing = false;
  }
  // Looked at between every two of the machine's frames, however fast they
  // come, and on a timer: held much longer, the space bar repeats.
  function press() {
    if (!page.machine || page.pressing) return;
    const machine = page.machine;
    const from = machine.frames();
    page.pressing = true;
    $('canvas').dispatchEvent(space_event('keydown'));
    const look = (frame = machine.frames()) => {
      if (frame - from >= kPressFrames) release();
    };
    timer = setInterval(look, 10);
    unfollow = machine.on_frame?.(look) ?? (() => {});
  }
  return { press, release };
}

// Until the machine's screen shows one of `states`, within kReadyFrames
// of its time; false if it does not, or `wanted()` turns false. The screen
// is read between every two of the machine's frames, and on a timer while
// none comes: a state is not missed, nor the limit reached, when frames
// come faster than the timer.
function until_state(machine, states, wanted) {
  const from = machine.frames();
  return new Promise((resolve) => {
    let unfollow = () => {};
    const look = (frame = machine.frames()) => {
      const seen = machine_state(machine.memory());
      const done = states.includes(seen) || !wanted() || frame - from > kReadyFrames;
      if (!done) return;
      clearInterval(timer);
      unfollow();
      resolve(states.includes(seen) && wanted());
    };
    const timer = setInterval(look, 10);
    unfollow = machine.on_frame?.(look) ?? (() => {});
  });
}

// The machine back at READY on a fresh line: a key ends a picture,
// RUN/STOP a tape's wait; a load is waited for.
async function back_to_ready(machine, wanted) {
  const seen = machine_state(machine.memory());
  if (seen === 'picture') await type_strokes(machine, $('canvas'), [kSpace], wanted);
  if (seen === 'tape') await type_strokes(machine, $('canvas'), [kRunStop], wanted);
  if (!(await until_state(machine, ['ready', 'not_found'], wanted))) return false;
  return type_strokes(machine, $('canvas'), [kNewLine], wanted);
}

// How the machine's frames meet the display's refreshes, in words.
function show_pace(page, way) {
  page.machine_pace = way;
  const words = pace_words(way);
  $('machine-pace').hidden = words === null;
  if (words !== null) $('machine-pace').textContent = words;
}

// The one machine, started by the first Run and kept: `the_machine(content)`
// gives it (started, or the one there is, given `content`), or null if it
// cannot start; the next Run tries again. Its start's steps go to
// page.machine_steps and the status.
function make_starter(page, status) {
  let c64 = null;  // a promise of the machine
  function on_step(step, detail) {
    if (page.machine_steps.at(-1) !== step) page.machine_steps = [...page.machine_steps, step];
    status(start_words(step, detail));
  }

  async function the_machine(content) {
    const first = !c64;
    if (first) {
      page.machine_steps = [];
      c64 = start_c64(content.bytes, $('canvas'), { on_step });
    }
    try {
      const machine = await c64;
      if (first) machine.on_pace((way) => show_pace(page, way));
      if (!first) machine.load(content.bytes);
      return machine;
    } catch (error) {
      c64 = null;  // the next Run tries again
      status(`The emulator could not start: ${error.message}`);
      return null;
    }
  }

  return the_machine;
}

// The status following the machine's screen while `page.machine` runs,
// unless `typing_now()` (a Type button types: the status says so meanwhile).
function make_screen_watch(page, status, typing_now) {
  let watch = null;
  let unwatch = () => {};
  let told = null;  // what the status last told of the machine's screen

  // The status follows what the machine's screen shows, on a timer; whether
  // the picture has been up since the content ran is looked at between every
  // two of the machine's frames, however fast they come, from the first
  // frame after its reset.
  function start(machine, content) {
    clearInterval(watch);
    unwatch();
    const from = machine.frames();
    let pictured = false;
    const look_for_picture = (frame) => {
      if (frame <= from) return;
      const ram = machine.memory();
      if (!ram || machine_state(ram) !== 'picture') return;
      pictured = true;
      unwatch();
    };
    unwatch = machine.on_frame?.(look_for_picture) ?? (() => {});
    told = null;
    watch = setInterval(() => {
      if (page.machine !== machine) {
        unwatch();
        return clearInterval(watch);
      }
      const ram = machine.memory();
      const seen = machine_state(ram);
      const tell = told_state(seen, pictured);
      const name = tell === 'loading' ? searched_name(ram) : '';
      if (page.machine_seen !== seen) page.machine_seen = seen;
      if (`${tell} ${name}` === told) return;
      told = `${tell} ${name}`;
      if (!typing_now()) status(state_words(tell, content, name));
    }, kWatchMs);
  }

  return {
    start,
    // The status says what comes next, whatever it told before.
    retell() { told = null; },
    stop() {
      clearInterval(watch);
      unwatch();
    },
  };
}

// For a disk, its help and a button for each of its pictures that types
// LOAD and RUN (`type_load(name)`); for a program, its own help.
function show_disk_help(content, type_load) {
  const disk = content.kind === 'disk';
  $('disk-help').hidden = !disk;
  $('program-help').hidden = disk;
  if (!disk) return;
  $('disk-programs').replaceChildren(...content.names.map((name) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'secondary';
    button.textContent = `Type LOAD "${shown_name(name)}",8 and RUN`;
    button.addEventListener('click', () => type_load(name));
    item.append(button);
    return item;
  }));
}

// The Type buttons' typing on `page.machine`: type_load(name) types LOAD
// and RUN for the disk's program `name`; a newer line stops an older one,
// and so does stop() (the machine closes).
function make_typing(page, status, watcher) {
  let typing = 0;     // counts the lines typed; a newer one stops an older
  let typing_now = false;  // a Type button types: the status says so meanwhile

  async function type_load(name) {
    const machine = page.machine;
    if (!machine) return;
    const mine = ++typing;
    const wanted = () => page.machine === machine && typing === mine;
    typing_now = true;
    status(`Typing LOAD "${shown_name(name)}",8 and RUN…`);
    const typed = (await back_to_ready(machine, wanted)) &&
      (await type_strokes(machine, $('canvas'), key_strokes(load_lines(name)), wanted));
    if (typing !== mine) return;
    typing_now = false;
    page.machine_seen = null;  // the status says what comes next
    watcher().retell();
    if (typed) {
      page.typed += 1;
      status(`Typed LOAD "${shown_name(name)}",8 and RUN.`);
    } else if (wanted()) {
      status(`The machine did not come back to READY; ${run_stop_words()}, then try again.`);
    }
  }

  return {
    type_load,
    now: () => typing_now,
    stop() {
      typing += 1;
      typing_now = false;
    },
  };
}

// `page` is the panel's hold on the page's state (machine_port.mjs): its `machine`
// (the running machine, or null), `pressing` ("Press a key" holds its key
// down), `machine_content`, what runs ({ kind: 'program' } or { kind:
// 'disk', names }), `machine_seen`, what its screen shows (c64_screen.mjs),
// `machine_steps`, the steps of its start seen, and `typed`, how many
// Type buttons have finished typing.
export function make_machine_panel(page) {
  // The emulated machine is a PAL one: its 384 by 272 pixels, the picture
  // and its border, shown with PAL's narrow pixels.
  document.documentElement.style.setProperty('--machine-ratio', String((384 * kScreens.pal.pixel_aspect) / 272));
  let opener = null;  // the button that ran what runs, for focus after Close
  page.machine_seen = null;
  page.machine_steps = [];
  page.typed = 0;
  const keys = route_keys($('canvas'), $('screen'), () => page.machine);
  const touch = make_machine_touch({ screen: $('screen'), canvas: $('canvas'), field: $('machine-typing'),
    buttons: $('machine-buttons'), machine: () => page.machine, keys });
  const press = make_press_key(page);
  const status = (text) => {
    if (text !== null && $('machine-state').textContent !== text) $('machine-state').textContent = text;
  };
  list_placed_keys();
  const the_machine = make_starter(page, status);
  let typing = null;
  const watcher = make_screen_watch(page, status, () => typing.now());
  typing = make_typing(page, status, () => watcher);

  // Runs `content` ({ kind: 'program' | 'disk', bytes, names }) once the
  // machine is there, unless `still_wanted()` says otherwise by then (the
  // photo changed meanwhile). `from` is the button pressed.
  async function run(content, from, still_wanted = () => true) {
    const section = $('machine');
    section.hidden = false;
    show_disk_help(content, typing.type_load);
    section.scrollIntoView({ block: 'start' });
    $('canvas').focus({ preventScroll: true });
    opener = from;
    const machine = await the_machine(content);
    if (!machine) return;
    if (section.hidden || !still_wanted()) {
      // Closed, or another photo taken, while the emulator loaded.
      machine.pause();
      return;
    }
    page.machine = machine;
    page.machine_content = content.kind === 'disk' ? { kind: 'disk', names: content.names } : { kind: 'program' };
    page.machine_seen = null;
    status(running_words(content));
    watcher.start(machine, page.machine_content);
  }

  // `refocus`: Close was pressed, and focus goes back to the button that ran it.
  function close(refocus = false) {
    if (page.machine) {
      press.release();
      keys.release_all();
      touch.clear();
    }
    typing.stop();
    watcher.stop();
    page.machine?.pause();
    page.machine = null;
    page.machine_content = null;
    page.machine_seen = null;
    $('machine').hidden = true;
    if (refocus) opener?.focus();
  }

  $('close').addEventListener('click', () => close(true));
  $('press-key').addEventListener('click', press.press);

  return { run, close };
}
