// The keys of the page's emulated machine. A key typed on its screen that
// makes a character reaches the machine as the C64 key for that character
// (machine/rules/c64_keys.mjs), whatever the PC's layout and its Shift; keys
// without one (Return, the arrows, Escape as RUN/STOP, the function keys)
// and Ctrl combinations keep their places, as the core maps them. The page
// also types for the user (type_strokes), paced by the machine's frames.
import { key_action } from '../rules/c64_keys.mjs';

const kModifiers = new Set(['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight',
  'MetaLeft', 'MetaRight']);

// The machine's keyboard scan runs fifty times a second: a key is held for
// a few frames so that it sees it, and Shift goes down a frame before the
// key it shifts.
const kHoldFrames = 3;
const kGapFrames = 2;

const key_event = (type, { code, shift = false }) => new KeyboardEvent(type, {
  code, key: code, shiftKey: shift, bubbles: true, cancelable: true,
});

// The core takes a change of Shift (or another modifier) a frame after it
// comes: a key goes down no sooner than a frame after such a change, and
// comes up no sooner than the keyboard scan has seen it.
const kShiftFrames = 1;
const kSeenFrames = 2;

// What goes to the machine (`machine()` gives it), in order: each step {
// frames, at, action, modifier } runs `frames` of the machine's frames
// after the one before and not before frame `at` (a number, or a function
// giving it), and a key never in the frame of a change of the modifiers.
// While steps wait, they are looked at between every two of the machine's
// frames (its on_frame hook) and on a timer: a key is held for the frames
// it should be, not for as many as pass before a timer comes round (a
// cursor key or the space bar held a third of a second repeats).
function frame_steps(machine) {
  const steps = [];
  let last_frame = -Infinity;
  let modifier_frame = -Infinity;  // the frame of the last change of a modifier the machine got
  let timer = null;
  let pumping = false;  // a step's own event comes back through the page's listener
  let followed = null;  // the machine whose frames pump, while steps wait
  let unfollow = () => {};
  const now = () => machine()?.frames() ?? Infinity;
  function follow(next) {
    if (next === followed) return;
    unfollow();
    followed = next;
    unfollow = next?.on_frame ? next.on_frame(() => pump()) : () => {};
  }
  function pump() {
    if (pumping) return;
    pumping = true;
    while (steps.length) {
      const [next] = steps;
      const frame = now();
      const at = typeof next.at === 'function' ? next.at() : next.at;
      if (frame < Math.max(last_frame + next.frames, at) || (!next.modifier && frame === modifier_frame)) break;
      steps.shift();
      next.action();
      last_frame = frame;
      if (next.modifier) modifier_frame = frame;
    }
    pumping = false;
    clearInterval(timer);
    timer = steps.length ? setInterval(pump, 5) : null;
    follow(steps.length ? machine() : null);
  }
  return {
    now,
    pump,
    later(frames, action, modifier = false, at = -Infinity) {
      steps.push({ frames, action, modifier, at });
      pump();
    },
    empty: () => steps.length === 0,
    modifier_frame: () => modifier_frame,
    modifier_changed() { modifier_frame = now(); },
    // Everything waiting goes at once (the machine is closing).
    flush() {
      while (steps.length) steps.shift().action();
      clearInterval(timer);
      follow(null);
    },
  };
}

// An event the page keeps from the core: a copy goes to it in turn, or
// nothing does.
function keep(event) {
  event.preventDefault();
  event.stopImmediatePropagation();
}

function init_of(event) {
  return { key: event.key, code: event.code, keyCode: event.keyCode, which: event.which, shiftKey: event.shiftKey };
}

const kShift = { code: 'ShiftLeft', key: 'Shift' };

function is_unfocused() {
  const active = document.activeElement;
  return !active || active === document.body || active === document.documentElement;
}

// A key event of a keyboard that sends text rather than keys: Android's
// own sends code 229 and no key for every character, a system composing a
// character sends its steps.
const is_composing = (event) => event.isComposing || event.keyCode === 229 ||
  event.key === 'Unidentified' || event.key === 'Process';

// The modifiers the machine has down, sent through `send(type, init)`. The
// core counts each modifier's presses and releases, so it must never get a
// release it had no press for (an unmatched Shift release turns the
// cursor-left key right).
function machine_modifiers(send) {
  const machine_down = new Set();
  const shifted = () => machine_down.has('ShiftLeft') || machine_down.has('ShiftRight');
  const send_modifier = (type, init) => {
    if ((type === 'keydown') === machine_down.has(init.code)) return;
    if (type === 'keydown') machine_down.add(init.code);
    else machine_down.delete(init.code);
    // The core reads the Shift flag of every key event too: it says what
    // the machine has down after this one.
    send(type, { ...init, shiftKey: shifted() });
  };
  return { machine_down, shifted, send_modifier };
}

// What the router keeps of the keys, for `canvas` while `machine()` gives
// the machine: the keys held and what the machine got for each, the
// modifiers held and passed on, whether they are lifted while a character
// is typed, how many characters are held, and the frames' queue.
function key_state(canvas, machine) {
  const send = (type, init) => canvas.dispatchEvent(new KeyboardEvent(type, { ...init, bubbles: true, cancelable: true }));
  const queue = frame_steps(machine);
  return {
    held: new Map(),       // physical code -> what the machine got: { kind, init | stroke }
    modifiers: new Map(),  // modifier keys held and passed on, by code
    lifted: false,         // the modifiers are up on the machine while a character is typed
    strokes: 0,            // characters held down
    send, ...machine_modifiers(send), queue, later: queue.later, pump: queue.pump, now: queue.now,
  };
}

// A key in its place: the event itself if nothing waits before it, the
// core has had a frame since the modifiers changed and, for a key coming
// up, its keyboard scan has seen it down; else a copy in turn. `entry` is
// the key's in `held`, whose `down_frame` is kept.
function pass(k, event, on_screen, entry) {
  const { machine_down, shifted, send, send_modifier, queue, later, pump, now } = k;
  const modifier = kModifiers.has(event.code);
  const going_down = event.type === 'keydown';
  const at = going_down ? -Infinity : () => entry.down_frame + kSeenFrames;
  const sent = () => {
    if (modifier) queue.modifier_changed();
    if (going_down) entry.down_frame = now();
  };
  pump();
  const in_turn = queue.empty() && (modifier || now() !== queue.modifier_frame()) && (going_down || now() >= at());
  if (on_screen && in_turn && (!modifier || going_down !== machine_down.has(event.code))) {
    if (modifier) {
      if (going_down) machine_down.add(event.code);
      else machine_down.delete(event.code);
    }
    sent();
    return;
  }
  keep(event);
  const init = init_of(event);
  later(0, () => {
    if (modifier) send_modifier(event.type, init);
    else send(event.type, { ...init, shiftKey: shifted() });
    sent();
  }, modifier, at);
}

function key_down(k, event, on_screen) {
  const { held, modifiers, send, send_modifier, later, now } = k;
  if (held.has(event.code)) {
    // The machine repeats a held key itself.
    keep(event);
    return;
  }
  const action = key_action(event);
  if (action.position) {
    const entry = { kind: 'position', init: init_of(event) };
    held.set(event.code, entry);
    if (kModifiers.has(event.code)) {
      modifiers.set(event.code, init_of(event));
      // Pressed while a character is held: it goes down once none is.
      if (k.lifted) return keep(event);
    }
    return pass(k, event, on_screen, entry);
  }
  keep(event);
  if (action.swallow) {
    held.set(event.code, { kind: 'none' });
    return;
  }
  // The character alone: the modifiers that made it are lifted, and the
  // C64's Shift goes with the key if its character needs it.
  const { stroke } = action;
  const lifting = !k.lifted ? [...modifiers.values()] : [];
  const change = lifting.length > 0 || stroke.shift;
  k.lifted = true;
  k.strokes += 1;
  const entry = { kind: 'stroke', stroke };
  held.set(event.code, entry);
  if (change) {
    later(0, () => {
      for (const init of lifting) send_modifier('keyup', init);
      if (stroke.shift) send_modifier('keydown', { ...kShift, shiftKey: true });
    }, true);
  }
  later(0, () => {
    send('keydown', { code: stroke.code, key: stroke.code, shiftKey: stroke.shift });
    entry.down_frame = now();
  });
}

function key_up(k, event, on_screen) {
  const { held, modifiers, send, send_modifier, later } = k;
  const was = held.get(event.code);
  // A key the machine has seen going down always comes up there.
  if (!was) return;
  held.delete(event.code);
  if (was.kind === 'position') {
    if (kModifiers.has(event.code)) modifiers.delete(event.code);
    return pass(k, event, on_screen, was);
  }
  keep(event);
  if (was.kind !== 'stroke') return;
  const { stroke } = was;
  k.strokes -= 1;
  const restore = k.strokes === 0;
  if (restore) k.lifted = false;
  later(0, () => send('keyup', { code: stroke.code, key: stroke.code, shiftKey: stroke.shift }), false,
    () => was.down_frame + kSeenFrames);
  later(kShiftFrames, () => {
    if (stroke.shift) send_modifier('keyup', kShift);
    // The modifiers still held go down again once no character is.
    if (restore) for (const init of modifiers.values()) send_modifier('keydown', init);
  }, true);
}

// Routes the page's keys to the machine on `canvas` (inside `screen`)
// while `machine()` gives it. Keys typed into the page's own controls stay
// theirs, and Tab always stays the page's, to move on from the machine's
// screen; a key typed while nothing has focus goes to the machine too.
export function route_keys(canvas, screen, machine) {
  const k = key_state(canvas, machine);
  const { held, modifiers, send, machine_down, send_modifier, queue, later, pump } = k;

  function route(event) {
    if (!machine()) return;
    if (event.key === 'Tab') {
      event.stopImmediatePropagation();
      return;
    }
    if (!event.isTrusted) return;
    pump();
    const on_screen = screen.contains(event.target);
    // A phone's keyboard, or a system's composing of a character: what it
    // types comes as the text field's input (machine_touch.mjs), and its
    // keys, without a code, are the core's to ignore.
    if (on_screen && is_composing(event)) {
      event.stopImmediatePropagation();
      return;
    }
    if (event.type === 'keydown') {
      if (on_screen || is_unfocused()) key_down(k, event, on_screen);
    } else {
      key_up(k, event, on_screen);
    }
  }
  window.addEventListener('keydown', route, true);
  window.addEventListener('keyup', route, true);

  // The keys pressed for a finger (the phone's keyboard's characters, the
  // buttons of the keys without one), down on the machine.
  const pressed = new Set();
  const press_key = (type, code, shift = false) => {
    if (type === 'keydown') pressed.add(code);
    else if (!pressed.delete(code)) return;
    send(type, { code, key: code, shiftKey: shift });
  };

  return {
    // The keys pressed for a finger go in turn with the keyboard's, each
    // held for the frames the machine's keyboard scan needs, and none goes
    // down in the frame another came up: a character's stroke ({ code,
    // shift }, rules/c64_keys.mjs) down and up, with the C64's Shift if it
    // needs it.
    strike({ code, shift }) {
      if (shift) later(0, () => send_modifier('keydown', { ...kShift, shiftKey: true }), true);
      later(0, () => press_key('keydown', code, shift));
      later(kHoldFrames, () => press_key('keyup', code, shift));
      if (shift) later(kShiftFrames, () => send_modifier('keyup', kShift), true);
      later(kGapFrames, () => {});
    },
    // A key held while a finger is on its button (RUN/STOP held for RESTORE).
    hold(code) {
      later(kGapFrames, () => press_key('keydown', code));
    },
    let_go(code) {
      later(kHoldFrames, () => press_key('keyup', code));
      later(kGapFrames, () => {});
    },
    // Every key the machine has down comes up: closed with a key down, it
    // would find it still down on the next Run.
    release_all() {
      queue.flush();
      for (const code of [...pressed]) press_key('keyup', code);
      for (const [code, was] of held) {
        if (was.kind === 'position' && !kModifiers.has(code)) send('keyup', was.init);
        if (was.kind === 'stroke') send('keyup', { code: was.stroke.code, key: was.stroke.code });
      }
      for (const code of [...machine_down]) send_modifier('keyup', { code, key: code.replace(/(Left|Right)$/, '') });
      held.clear();
      modifiers.clear();
      k.lifted = false;
      k.strokes = 0;
    },
  };
}

// Types `strokes` ([{ code, shift }], machine/rules/c64_keys.mjs) on `machine`
// (emulator.mjs) by key events on `target` (the core's canvas), paced by
// the machine's frames: looked at between every two of them, and on a
// timer for `still_wanted()` while none comes. Resolves to true when done,
// or early to false (all keys up) once `still_wanted()` is false.
export function type_strokes(machine, target, strokes, still_wanted = () => true) {
  const steps = [];
  for (const { code, shift } of strokes) {
    if (shift) steps.push(['keydown', 'ShiftLeft', true, 1]);
    steps.push(['keydown', code, shift, kHoldFrames], ['keyup', code, shift, shift ? 1 : kGapFrames]);
    if (shift) steps.push(['keyup', 'ShiftLeft', false, kGapFrames]);
  }
  return new Promise((resolve) => {
    const down = new Set();
    let at = 0;
    let wait_until = machine.frames();
    let timer = null;
    let unfollow = () => {};
    const end = (typed) => {
      clearInterval(timer);
      unfollow();
      resolve(typed);
    };
    const look = (frame = machine.frames()) => {
      if (!still_wanted()) {
        for (const code of down) target.dispatchEvent(key_event('keyup', { code }));
        down.clear();
        end(false);
        return;
      }
      while (at < steps.length && frame >= wait_until) {
        const [type, code, shift, frames] = steps[at++];
        target.dispatchEvent(key_event(type, { code, shift }));
        if (type === 'keydown') down.add(code);
        else down.delete(code);
        wait_until = frame + frames;
      }
      if (at === steps.length && frame >= wait_until) end(true);
    };
    timer = setInterval(look, 10);
    unfollow = machine.on_frame ? machine.on_frame(look) : () => {};
  });
}

