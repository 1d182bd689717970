// The machine's screen under a pointer and a finger. A click or tap on it
// gives it the keys: the core's own handling of the mouse keeps the browser
// from focusing the canvas, so the page does. On a touch screen a text
// field lies over the machine's screen, so that a tap raises the phone's
// own keyboard; what it types arrives as the field's input, without key
// codes, and goes to the machine character by character, mapped as a PC
// key's character is (rules/c64_keys.mjs). Buttons give the keys that
// make no character.
import { field_strokes, kButtonKeys } from '../rules/c64_keys.mjs';

// Shown (the page's CSS shows the field and the buttons on touch screens).
const shown = (element) => element.getClientRects().length > 0;

// `screen` holds the core's `canvas` and the text `field`; the key buttons
// go into `buttons`; `machine()` gives the running machine, or null; `keys`
// presses keys on it in turn with the keyboard's (machine_keys.mjs's
// route_keys).
export function make_machine_touch({ screen, canvas, field, buttons, machine, keys }) {
  let typed = '';  // what the field held at its last input, told to the machine

  // The keys to the machine's screen, whichever part of it was pressed: the
  // field where the phone's keyboard types, the canvas where a PC's does.
  screen.addEventListener('pointerdown', () => {
    const target = shown(field) ? field : canvas;
    if (document.activeElement !== target) target.focus({ preventScroll: true });
  }, true);

  function clear() {
    field.value = '';
    typed = '';
  }
  // Enter with a key code reaches the machine as its key (machine_keys.mjs):
  // the field makes no line break of it too.
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') event.preventDefault();
  });
  field.addEventListener('beforeinput', (event) => {
    if (!machine()) return;
    // A line break a keyboard sends without a key code: RETURN.
    if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      event.preventDefault();
      keys.strike({ code: 'Enter', shift: false });
    }
  });
  field.addEventListener('input', (event) => {
    if (!machine()) return clear();
    for (const stroke of field_strokes(typed, field.value)) keys.strike(stroke);
    typed = field.value;
    // While the keyboard composes a word, what it shows stays for it to
    // change; once it is done, the field is empty again.
    if (!event.isComposing) clear();
  });
  // A system may send the composition's last input after its end.
  field.addEventListener('compositionend', () => setTimeout(clear));
  field.addEventListener('blur', clear);

  buttons.replaceChildren(...kButtonKeys.map(({ label, name, code }) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'machine-key';
    button.textContent = label;
    if (name) button.setAttribute('aria-label', name);
    // Held while the finger (or the mouse's button) is on it, so that
    // RUN/STOP can be held with RESTORE; pressed so, it leaves the focus
    // where it was, with the phone's keyboard up.
    let pointer = null;
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      if (!machine() || pointer !== null) return;
      pointer = event.pointerId;
      button.setPointerCapture?.(event.pointerId);
      keys.hold(code);
    });
    const lift = (event) => {
      if (event.pointerId !== pointer) return;
      pointer = null;
      keys.let_go(code);
    };
    button.addEventListener('pointerup', lift);
    button.addEventListener('pointercancel', lift);
    button.addEventListener('mousedown', (event) => event.preventDefault());
    // Pressed from the keyboard (Enter or Space on the button): a stroke.
    button.addEventListener('click', (event) => {
      if (event.detail === 0 && machine()) keys.strike({ code, shift: false });
    });
    return button;
  }));

  return {
    // Closed: the field forgets what it held.
    clear,
  };
}
