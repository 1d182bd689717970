// Typing on the emulated machine's keyboard for the user, so that a touch
// screen can LOAD a picture too. The core maps the keyboard by position:
// each key of a PC keyboard is the C64 key in its place, so the quote is
// Shift+2 and the colon is the key right of L, as on the machine.

// The keys for each character LOAD's line and a name can hold: the key's
// code (KeyboardEvent.code) and whether Shift is held with it.
const kKeys = new Map([
  [' ', ['Space', false]], ['\n', ['Enter', false]],
  ['!', ['Digit1', true]], ['"', ['Digit2', true]], ['$', ['Digit4', true]], ['%', ['Digit5', true]],
  ["'", ['Digit7', true]], ['(', ['Digit8', true]], [')', ['Digit9', true]],
  ['+', ['Minus', false]], ['-', ['Equal', false]], ['.', ['Period', false]], ['/', ['Slash', false]],
  [',', ['Comma', false]], [':', ['Semicolon', false]], [';', ['Quote', false]],
  ['<', ['Comma', true]], ['>', ['Period', true]], ['[', ['Semicolon', true]], [']', ['Quote', true]],
]);
for (let c = 0; c < 26; c++) {
  const letter = String.fromCharCode(97 + c);
  kKeys.set(letter, [`Key${letter.toUpperCase()}`, false]);
}
for (let d = 0; d <= 9; d++) kKeys.set(String(d), [`Digit${d}`, false]);

// The strokes that type `text` (lower case, as the machine's capitals):
// [{ code, shift }]; throws for a character the table has no key for.
export function key_strokes(text) {
  return [...text].map((c) => {
    const key = kKeys.get(c);
    if (!key) throw new Error(`no key types ${JSON.stringify(c)}`);
    return { code: key[0], shift: key[1] };
  });
}

// The line that loads `name` from drive 8, and the one that runs it.
export function load_lines(name) {
  return `load"${name}",8\nrun\n`;
}

// The machine's keyboard scan runs sixty times a second: a key is held for
// a few frames so that it sees it, and Shift goes down a frame before the
// key it shifts.
const kHoldFrames = 3;
const kGapFrames = 2;

// Types `text` on `machine` (emulator.mjs) by key events on `target` (the
// core's canvas), paced by the machine's frames. Resolves when done, or
// early (all keys up) once `still_wanted()` is false.
export function type_text(machine, target, text, still_wanted = () => true) {
  const steps = [];
  for (const { code, shift } of key_strokes(text)) {
    if (shift) steps.push(['keydown', 'ShiftLeft', true, 1]);
    steps.push(['keydown', code, shift, kHoldFrames], ['keyup', code, shift, shift ? 1 : kGapFrames]);
    if (shift) steps.push(['keyup', 'ShiftLeft', false, kGapFrames]);
  }
  const send = (type, code, shift) => target.dispatchEvent(new KeyboardEvent(type, {
    code, key: code, shiftKey: shift, bubbles: true, cancelable: true,
  }));
  return new Promise((resolve) => {
    const down = new Set();
    let at = 0;
    let wait_until = machine.frames();
    const timer = setInterval(() => {
      if (!still_wanted()) {
        for (const code of down) send('keyup', code, false);
        clearInterval(timer);
        resolve(false);
        return;
      }
      while (at < steps.length && machine.frames() >= wait_until) {
        const [type, code, shift, frames] = steps[at++];
        send(type, code, shift);
        if (type === 'keydown') down.add(code);
        else down.delete(code);
        wait_until = machine.frames() + frames;
      }
      if (at === steps.length && machine.frames() >= wait_until) {
        clearInterval(timer);
        resolve(true);
      }
    }, 10);
  });
}
