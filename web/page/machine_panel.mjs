// The page's emulated machine (emulator.mjs): started by the first Run,
// given each later program or disk, paused while closed; where keys go
// while it runs; "Press a key"; and, for a disk, buttons that type LOAD and
// RUN for each of its pictures (c64_keys.mjs).
import { type_text, load_lines } from './c64_keys.mjs';
import { shown_name } from '../shared/disk_plan.mjs';
import { start_c64 } from './emulator.mjs';

const $ = (id) => document.getElementById(id);

// "Press a key" holds the space bar for a few of the machine's frames, so
// that its keyboard scan sees it.
const kPressFrames = 3;
// From the key that ends a picture to BASIC's READY.
const kSettleFrames = 25;

// `page` is the page's state for anyone who asks (page.mjs): its `machine`
// (the running machine, or null) and `pressing` ("Press a key" holds its key
// down) are kept here, and `machine_content`, what runs: { kind: 'program' }
// or { kind: 'disk', names }.
export function make_machine_panel(page) {
  // The one machine (a promise of it), started by the first Run and kept.
  let c64 = null;
  let opener = null;  // the button that ran what runs, for focus after Close
  let typing = 0;     // counts the lines typed; a newer one stops an older

  // Runs `content` ({ kind: 'program' | 'disk', bytes, names }) once the
  // machine is there, unless `still_wanted()` says otherwise by then (the
  // photo changed meanwhile). `from` is the button pressed.
  async function run(content, from, still_wanted = () => true) {
    const section = $('machine');
    section.hidden = false;
    show_disk_help(content);
    section.scrollIntoView({ block: 'start' });
    $('canvas').focus({ preventScroll: true });
    opener = from;
    const first = !c64;
    if (first) {
      $('machine-state').textContent = 'Loading the emulator…';
      c64 = start_c64(content.bytes, $('canvas'));
    }
    let machine;
    try {
      machine = await c64;
    } catch (error) {
      c64 = null;  // the next Run tries again
      $('machine-state').textContent = `The emulator could not start: ${error.message}`;
      return;
    }
    if (!first) machine.load(content.bytes);
    if (section.hidden || !still_wanted()) {
      // Closed, or another photo taken, while the emulator loaded.
      machine.pause();
      return;
    }
    page.machine = machine;
    page.machine_content = content.kind === 'disk' ? { kind: 'disk', names: content.names } : { kind: 'program' };
    $('machine-state').textContent = content.kind === 'disk'
      ? `Running: the disk is in drive 8, and its first picture, ${shown_name(content.names[0])}, loads and runs. ` +
        'Press a key (on its screen, or the button) to end the picture.'
      : 'Running. Press a key (on its screen, or the button) to end the picture.';
  }

  function show_disk_help(content) {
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

  // A key to end the picture first (on READY it is only a space on an empty
  // line), then the two lines.
  async function type_load(name) {
    const machine = page.machine;
    if (!machine) return;
    const mine = ++typing;
    const wanted = () => page.machine === machine && typing === mine;
    $('machine-state').textContent = `Typing LOAD "${shown_name(name)}",8 and RUN…`;
    if (!(await type_text(machine, $('canvas'), ' ', wanted))) return;
    const from = machine.frames();
    await new Promise((resolve) => {
      const timer = setInterval(() => {
        if (!wanted() || machine.frames() - from >= kSettleFrames) {
          clearInterval(timer);
          resolve();
        }
      }, 10);
    });
    if (await type_text(machine, $('canvas'), load_lines(name), wanted)) {
      $('machine-state').textContent = `Typed LOAD "${shown_name(name)}",8 and RUN: the picture loads and runs.`;
    }
  }

  // `refocus`: Close was pressed, and focus goes back to the button that ran it.
  function close(refocus = false) {
    if (page.machine) release_keys();
    typing += 1;
    page.machine?.pause();
    page.machine = null;
    page.machine_content = null;
    $('machine').hidden = true;
    if (refocus) opener?.focus();
  }

  // Keys reach the machine from its screen, where the core listens; a key
  // typed while nothing on the page has focus is passed on to it too. Keys
  // typed into the page's own controls stay theirs. Tab always stays the
  // page's, to move on from the machine's screen.
  const held = new Map();  // the keys the machine has seen go down and not up, by code

  function is_unfocused() {
    const active = document.activeElement;
    return !active || active === document.body || active === document.documentElement;
  }

  function keys_to_machine(event) {
    if (!page.machine) return;
    if (event.key === 'Tab') {
      event.stopImmediatePropagation();
      return;
    }
    if (!event.isTrusted) return;
    const on_screen = $('screen').contains(event.target);
    if (event.type === 'keydown') {
      if (!on_screen && !is_unfocused()) return;
      held.set(event.code, { key: event.key, code: event.code, keyCode: event.keyCode, which: event.which });
    } else {
      // A key the machine has seen going down always comes up there.
      if (!held.delete(event.code)) return;
    }
    if (!on_screen) $('canvas').dispatchEvent(new KeyboardEvent(event.type, event));
  }
  window.addEventListener('keydown', keys_to_machine, true);
  window.addEventListener('keyup', keys_to_machine, true);

  // "Press a key", for screens without a keyboard.
  let press_timer;

  function key_event(type) {
    return new KeyboardEvent(type, { key: ' ', code: 'Space', keyCode: 32, which: 32, bubbles: true, cancelable: true });
  }

  function release_key() {
    clearInterval(press_timer);
    if (page.pressing) $('canvas').dispatchEvent(key_event('keyup'));
    page.pressing = false;
  }

  // Closed with a key down, the machine would find it still down on the next Run.
  function release_keys() {
    release_key();
    for (const key of held.values()) {
      $('canvas').dispatchEvent(new KeyboardEvent('keyup', { ...key, bubbles: true, cancelable: true }));
    }
    held.clear();
  }

  function press_key() {
    if (!page.machine || page.pressing) return;
    const machine = page.machine;
    const from = machine.frames();
    page.pressing = true;
    $('canvas').dispatchEvent(key_event('keydown'));
    press_timer = setInterval(() => {
      if (machine.frames() - from >= kPressFrames) release_key();
    }, 10);
  }

  $('close').addEventListener('click', () => close(true));
  $('press-key').addEventListener('click', press_key);

  return { run, close };
}
