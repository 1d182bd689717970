// The Commodore 64's keys for the characters of a LOAD line. The emulator
// core maps a PC keyboard by position: each PC key is the C64 key in its
// place, so the C64's quote is Shift+2, its colon the key right of L and
// its minus the PC's = key. A key typed on the machine's screen is mapped
// here by the character it makes instead, whatever the PC's layout, and so
// are the lines the page types for the user.

// For each character: the PC key (KeyboardEvent.code) in the C64 key's
// place, and whether the C64's Shift goes with it.
const kKeys = new Map([
  [' ', ['Space', false]], ['\n', ['Enter', false]],
  ['!', ['Digit1', true]], ['"', ['Digit2', true]], ['#', ['Digit3', true]], ['$', ['Digit4', true]],
  ['%', ['Digit5', true]], ['&', ['Digit6', true]], ["'", ['Digit7', true]], ['(', ['Digit8', true]],
  [')', ['Digit9', true]],
  ['+', ['Minus', false]], ['-', ['Equal', false]], ['@', ['BracketLeft', false]], ['*', ['BracketRight', false]],
  [':', ['Semicolon', false]], [';', ['Quote', false]], ['=', ['Backslash', false]],
  [',', ['Comma', false]], ['.', ['Period', false]], ['/', ['Slash', false]],
  ['[', ['Semicolon', true]], [']', ['Quote', true]], ['<', ['Comma', true]], ['>', ['Period', true]],
  ['?', ['Slash', true]],
]);
for (let c = 0; c < 26; c++) {
  const letter = String.fromCharCode(97 + c);
  kKeys.set(letter, [`Key${letter.toUpperCase()}`, false]);
}
for (let d = 0; d <= 9; d++) kKeys.set(String(d), [`Digit${d}`, false]);

// The C64 key stroke ({ code, shift }) that types `character`, or null if
// the machine has no key for it. Letters of either case are the machine's
// unshifted letters, which it shows as capitals.
export function stroke_for(character) {
  const key = kKeys.get(character.length === 1 ? character.toLowerCase() : character);
  return key ? { code: key[0], shift: key[1] } : null;
}

// The strokes that type `text`: [{ code, shift }]; throws for a character
// the machine has no key for.
export function key_strokes(text) {
  return [...text].map((c) => {
    const stroke = stroke_for(c);
    if (!stroke) throw new Error(`no key types ${JSON.stringify(c)}`);
    return stroke;
  });
}

// What a PC key pressed on the machine's screen does (`event` has the
// KeyboardEvent's key, ctrlKey, altKey and metaKey): { stroke } to type the
// character it makes, { swallow: true } for a character the machine has no
// key for, or { position: true } for a key without a character (Return,
// the arrows, Escape as RUN/STOP, the function keys, Shift) or a Ctrl or
// Meta combination, which keep their places.
export function key_action({ key, ctrlKey = false, altKey = false, metaKey = false }) {
  // AltGr comes as Ctrl with Alt on some systems: its character counts.
  if (metaKey || (ctrlKey && !altKey)) return { position: true };
  if ([...key].length !== 1) return { position: true };
  const stroke = stroke_for(key);
  return stroke ? { stroke } : { swallow: true };
}

// The line that loads `name` from drive 8, and the one that runs it.
export function load_lines(name) {
  return `load"${name}",8\nrun\n`;
}

// The keys without a character, which keep their places: for the page to
// list beside the machine's screen. RUN/STOP with RESTORE is the machine's
// way back to READY from a program that ignores its keyboard.
export const kPlacedKeys = [
  ['RUN/STOP', 'Esc'], ['RESTORE', 'Page Up'], ['RETURN', 'Enter'], ['INST/DEL', 'Backspace'],
  ['CRSR', 'the arrow keys'], ['F1, F3, F5, F7', 'F1, F3, F5, F7'],
];

// The same keys as buttons, for a screen without a keyboard: each the PC
// key in its place (KeyboardEvent.code), its label as the machine's key
// cap says it, and a name for the cursor keys' arrows.
export const kButtonKeys = [
  { label: 'RUN/STOP', code: 'Escape' }, { label: 'RESTORE', code: 'PageUp' },
  { label: 'RETURN', code: 'Enter' }, { label: 'INST/DEL', code: 'Backspace' },
  { label: '←', name: 'Cursor left', code: 'ArrowLeft' }, { label: '↑', name: 'Cursor up', code: 'ArrowUp' },
  { label: '↓', name: 'Cursor down', code: 'ArrowDown' }, { label: '→', name: 'Cursor right', code: 'ArrowRight' },
  { label: 'F1', code: 'F1' }, { label: 'F3', code: 'F3' }, { label: 'F5', code: 'F5' }, { label: 'F7', code: 'F7' },
];

const kDelete = { code: 'Backspace', shift: false };

// The strokes that bring the machine's line from what a text field held,
// `before`, to what it holds now, `after`. A phone's keyboard sends no key
// codes for its characters, only the text they make, and may rewrite what
// it has put there (a word it completes or corrects): the characters after
// the two texts part are deleted by INST/DEL, the new ones typed. A
// character the machine has no key for was never typed, so it is neither
// typed nor deleted.
export function field_strokes(before, after) {
  const was = [...before];
  const now = [...after];
  let same = 0;
  while (same < was.length && same < now.length && was[same] === now[same]) same += 1;
  const strokes = [];
  for (const c of was.slice(same)) if (stroke_for(c)) strokes.push(kDelete);
  for (const c of now.slice(same)) {
    const stroke = stroke_for(c);
    if (stroke) strokes.push(stroke);
  }
  return strokes;
}
