// The tone controls: for brightness, contrast, saturation and gamma a slider
// with a typed number beside it, both labelled, and one Reset for all. Every
// move of a slider is a change at once; a number typed applies when the box
// is left or on Enter, so that what is half typed (or half undone by the
// box's own Ctrl+Z: 40 back to 4) never reaches the picture.
import { kTone, kToneNames, neutral_tone, tone_value } from '../rules/settings.mjs';

// Builds the controls into `container` (emptied). `on_change(tone)` hears of
// every change made by the user; set() changes nothing it would hear of.
export function make_tone_controls(container, on_change) {
  let tone = neutral_tone();
  const rows = {};
  const fieldset = document.createElement('fieldset');
  fieldset.className = 'tone';
  const legend = document.createElement('legend');
  legend.textContent = 'Tone';
  fieldset.append(legend);

  for (const name of kToneNames) {
    const { label, min, max, slider_max, step, unit } = kTone[name];
    const row = document.createElement('div');
    row.className = 'tone-row';
    const caption = document.createElement('label');
    caption.id = `tone-${name}-label`;
    caption.htmlFor = `tone-${name}`;
    caption.textContent = unit ? `${label} (${unit})` : label;
    const slider = document.createElement('input');
    const number = document.createElement('input');
    slider.type = 'range';
    number.type = 'number';
    slider.id = `tone-${name}`;
    number.id = `tone-${name}-number`;
    number.setAttribute('aria-labelledby', caption.id);
    for (const input of [slider, number]) {
      Object.assign(input, { min: String(min), max: String(max), step: String(step) });
    }
    slider.max = String(slider_max ?? max);
    slider.addEventListener('input', () => take(name, slider.value, number));
    // Once the user leaves the box (or presses Enter), its number applies,
    // and it shows the number that does.
    const apply = () => {
      take(name, number.value, slider);
      number.value = String(tone[name]);
    };
    number.addEventListener('change', apply);
    number.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') apply();
    });
    row.append(caption, slider, number);
    fieldset.append(row);
    rows[name] = { slider, number };
  }

  const reset = document.createElement('button');
  reset.type = 'button';
  reset.className = 'secondary';
  reset.textContent = 'Reset the tone';
  reset.addEventListener('click', () => {
    set(neutral_tone());
    on_change({ ...tone });
  });
  fieldset.append(reset);
  container.replaceChildren(fieldset);

  // A value typed or slid, shown in `other` too; an unfinished number
  // ("-", "1.") changes nothing until it is one.
  function take(name, text, other) {
    const value = tone_value(name, text);
    if (value === null || value === tone[name]) return;
    tone = { ...tone, [name]: value };
    other.value = String(value);
    on_change({ ...tone });
  }

  function set(next) {
    tone = { ...next };
    for (const name of kToneNames) {
      rows[name].slider.value = String(tone[name]);
      rows[name].number.value = String(tone[name]);
    }
  }

  set(tone);
  return {
    set,
    get: () => ({ ...tone }),
    set_disabled: (disabled) => { fieldset.disabled = disabled; },
  };
}
