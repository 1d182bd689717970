// The preparation's side of the page: the "As it is" choice, the machine's
// screen whose shape the crop keeps, the crop box over the photo, the tone
// controls, the before-and-after wipe, the recipe
// line and the prepared photo's download, all drawn from the settings of
// the photo in view in the page's store. The page hands every change on to
// the worker and the results back here.
import { make_address } from '../../base/address.mjs';
import { kind_name, readable_as_it_is } from '../../photos/rules/photo_kind.mjs';
import { describe as describe_crop, reshaped } from '../rules/crop_geometry.mjs';
import { kInstalled, prepared_name, recipe, recipe_parts } from '../rules/recipe.mjs';
import { kScreens, ratio_words, shown_ratio } from '../rules/screen_shape.mjs';
import { crop_fits, default_crop, kToneNames, neutral_tone, same_crop } from '../rules/settings.mjs';
import { waiting_words } from '../rules/waiting.mjs';
import { make_cropper } from './cropper.mjs';
import { make_tone_controls } from './tone_controls.mjs';
import { make_wipe } from './wipe.mjs';

const $ = (id) => document.getElementById(id);

// What "As it is" says beside it: why it is the only way for a JPEG the
// browser cannot draw; why it is not offered for another picture (said
// once the page has drawn it: a picture the browser cannot draw the page
// cannot prepare either, and its message says what works); and, for a
// photo stored turned, that the converter takes it so.
function as_is_words({ offered, drawn, kind, undrawn, orientation }) {
  if (!offered) {
    return drawn ? `This is a ${kind_name(kind)} picture, not a JPEG, and the converter reads JPEG only: ` +
      'the page prepares it.' : '';
  }
  if (undrawn) {
    return 'The browser cannot draw this photo, so it cannot be cropped or toned here: the converter gets ' +
      'the file as it is.';
  }
  if (orientation !== 1) {
    return 'This photo is stored turned or mirrored, with a note that says how to show it upright, as this ' +
      'page shows it. As it is, the converter takes the photo as stored, without turning it upright.';
  }
  return '';
}

// The command line that gives the same, or none (`settings` null): the
// prepared photo's line runs ImageMagick (in examples/prepare.sh); the photo
// as it is goes to tilecast alone. Each as typed in a clone of the
// repository, and with the Debian package installed.
function show_recipe(settings, photo) {
  show_line($('recipe'), settings ? recipe(settings, photo) : '');
  show_line($('recipe-installed'), settings ? recipe(settings, photo, kInstalled) : '');
  $('recipe-line').hidden = !settings;
  $('recipe-words').textContent = settings?.as_is
    ? "The same on the command line, in a clone of tilecast's repository after make:"
    : "The same look on the command line (any POSIX shell, with ImageMagick), in a clone of tilecast's repository after make:";
}

// A recipe `line` into `code`, in parts that a narrow window wraps between
// (recipe_parts); its text stays the line, as copied.
function show_line(code, line) {
  if (code.textContent === line) return;
  const spans = recipe_parts(line).map((part) => {
    const span = document.createElement('span');
    span.className = 'word';
    span.textContent = part;
    return span;
  });
  code.replaceChildren(...spans.flatMap((span, i) => (i ? [' ', span] : [span])));
}

// The address's settings that wait for their photo (the store's
// address.waiting), said by the file box.
function show_waiting(waiting) {
  const words = waiting_words(waiting);
  const note = $('address-waits');
  if (note.textContent !== words) note.textContent = words;
  note.hidden = words === '';
}

async function copy_recipe() {
  const text = $('recipe').textContent;
  try {
    await navigator.clipboard.writeText(text);
    $('recipe-copied').textContent = 'Copied.';
  } catch {
    // No clipboard here (an insecure page, or refused): select it instead.
    getSelection().selectAllChildren($('recipe'));
    $('recipe-copied').textContent = matchMedia('(pointer: coarse), (hover: none)').matches
      ? 'Selected: copy it from the menu.' : 'Selected: copy it with Ctrl+C.';
  }
}

// What the preparation of `photo` ({ width, height }) with `settings` did,
// in words.
function summary_of(photo, { crop, tone, screen }) {
  const toned = Object.entries(tone).filter(([name, value]) => value !== neutral_tone()[name]);
  const tone_words = toned.length ? `, toned (${toned.map(([name, value]) => `${name} ${value}`).join(', ')})` : '';
  return `Prepared: the photo, ${photo.width} by ${photo.height} pixels upright, is cut to ` +
    `${crop.width} by ${crop.height} at ${crop.x},${crop.y} (the shape a ${kScreens[screen].label} screen ` +
    `shows, ${ratio_words(screen)}) and brought to the machine's 320 by 200` +
    `${tone_words}; the converter gets that JPEG and fills the screen with it.`;
}

// `crop` where it fits the upright `photo` ({ width, height }) and the
// shape of `screen`, else the photo's default crop.
function fitting_crop(crop, photo, screen) {
  return crop && crop_fits(crop, photo.width, photo.height, screen)
    ? crop : default_crop(photo.width, photo.height, screen);
}

// The pictures of the machine (the preview, the wipe) in the shape `screen`
// shows them.
function show_shape(screen) {
  document.documentElement.style.setProperty('--shown-ratio', String(shown_ratio(screen)));
}

// The prepared photo's download and the wipe, for what the converter got
// (`result`: { pixels, picture, jpeg }, or null for the photo as it is):
// the new download's object URL, `old_url`'s given back.
function show_prepared(result, name, old_url, wipe) {
  if (old_url) URL.revokeObjectURL(old_url);
  const link = $('download-prepared');
  link.hidden = !result;
  $('wipe-section').hidden = !result;
  if (!result) return null;
  const url = URL.createObjectURL(new Blob([result.jpeg], { type: 'image/jpeg' }));
  link.href = url;
  link.download = prepared_name(name);
  wipe.show(result.pixels, result.picture);
  return url;
}

// The preparation's controls, showing `settings` ({ crop, tone, as_is }),
// each change handed to `change` as the part of the settings it makes.
function make_controls(settings, change) {
  const as_is = $('as-is');
  as_is.checked = settings.as_is;
  const screen = $('screen-choice');
  screen.value = settings.screen;
  screen.addEventListener('change', () => change({ screen: screen.value }));
  const cropper = make_cropper($('photo-frame'), $('crop-status'), (crop) => change({ crop }));
  const tone = make_tone_controls($('tone'), (next) => change({ tone: next }));
  tone.set(settings.tone);
  const wipe = make_wipe($('wipe'));
  as_is.addEventListener('change', () => change({ as_is: as_is.checked }));
  $('recipe-copy').addEventListener('click', copy_recipe);
  return { as_is, screen, cropper, tone, wipe };
}


// What the preparation shows, from the store: the photo in view (null for
// none), its settings (the chosen ones without a photo), and what is known
// of it: `drawn` ({ name, bytes, width, height } once decoded, else null),
// `undrawn` (the browser cannot draw it), its kind and orientation.
function in_view(state) {
  const photo = state.photos.find((p) => p.id === state.current) ?? null;
  return {
    photo,
    settings: photo ? photo.asked : { ...state.chosen, crop: null },
    drawn: photo?.size ? { name: photo.file.name, bytes: photo.file.size, ...photo.size } : null,
    undrawn: photo?.size === false,
    kind: photo?.kind ?? null,
    orientation: photo?.orientation ?? 1,
    file: photo ? { name: photo.file.name, bytes: photo.file.size } : { name: 'photo.jpg', bytes: null },
  };
}

// The crop box over the photo in view: given the photo once it is decoded
// and has its crop, then each crop asked for; `shown` is what it was given
// last ({ key, screen }), and the new one is returned.
function draw_cropper(cropper, { photo, settings, drawn }, shown) {
  const key = drawn && settings.crop ? `${photo.id} ${drawn.width}x${drawn.height}` : null;
  if (shown.screen !== settings.screen) cropper.set_screen(settings.screen);
  if (key !== null && key !== shown.key) cropper.set_photo(drawn, settings.crop);
  else if (key !== null && !same_crop(cropper.get() ?? {}, settings.crop)) cropper.set_crop(settings.crop);
  return { key, screen: settings.screen };
}

// The controls drawn from the store's state.
function draw_controls(controls, view) {
  const { settings, drawn, undrawn, kind, orientation, file } = view;
  const offered = readable_as_it_is(kind);
  const off = settings.as_is || undrawn;
  const { as_is, screen, cropper, tone } = controls;
  tone.set_disabled(off);
  const shown_tone = tone.get();
  if (Object.keys(settings.tone).some((name) => shown_tone[name] !== settings.tone[name])) tone.set(settings.tone);
  screen.value = settings.screen;
  show_shape(settings.screen);
  controls.cropper_photo = draw_cropper(cropper, view, controls.cropper_photo);
  cropper.set_hidden(off || controls.cropper_photo.key === null);
  $('prepare').classList.toggle('as-is', off);
  $('prepare').classList.toggle('undrawn', undrawn);
  as_is.checked = off;
  as_is.disabled = !offered || undrawn;
  // A file the browser cannot draw that is no JPEG has not even this.
  $('as-is-choice').hidden = undrawn && kind !== 'jpeg';
  const words = as_is_words({ offered, drawn: drawn !== null, kind, undrawn, orientation });
  $('as-is-why').hidden = words === '';
  if ($('as-is-why').textContent !== words) $('as-is-why').textContent = words;
  $('crop-status').textContent = off || !settings.crop ? 'no crop: the photo as it is' : describe_crop(settings.crop);
  show_recipe(!undrawn && ((drawn && settings.crop) || settings.as_is) ? settings : null, drawn || file);
}

// `settings` with the part a control changed (`part`), for the photo in
// view (`view`, from in_view): a new screen's shape takes the crop with it
// (the default one stays the default, another keeps its width and middle);
// "As it is" only for a JPEG.
function changed_settings({ settings, drawn, kind }, part) {
  let next = { ...settings, ...part };
  if (part.screen !== undefined && part.screen !== settings.screen && drawn && settings.crop && !part.crop) {
    const was_default = same_crop(settings.crop, default_crop(drawn.width, drawn.height, settings.screen));
    next.crop = was_default ? default_crop(drawn.width, drawn.height, part.screen) : reshaped(settings.crop, drawn, part.screen);
  }
  if (!readable_as_it_is(kind)) next = { ...next, as_is: false };
  return next;
}

// What a change of `part` from `settings` changed, for Undo: 'crop',
// 'tone brightness', 'screen', ... (changes of one kind in a row are one step).
function change_kind(part, settings) {
  return Object.keys(part).map((key) => (key !== 'tone' ? key
    : `tone ${kToneNames.filter((name) => part.tone[name] !== settings.tone[name]).join(' ')}`)).join(', ');
}

// Undo, Redo and Default crop, and where the photo's tone came from.
function draw_history({ photo, settings, drawn }) {
  const history = photo?.history;
  $('undo').disabled = !history?.past.length;
  $('redo').disabled = !history?.future.length;
  const whole = drawn && default_crop(drawn.width, drawn.height, settings.screen);
  $('crop-reset').disabled = !whole || settings.as_is || !settings.crop || same_crop(settings.crop, whole);
  const toned = kToneNames.filter((name) => settings.tone[name] !== neutral_tone()[name]);
  const from_address = photo?.tone_from === 'address' && toned.length > 0;
  $('tone-origin').hidden = !from_address;
  if (from_address) {
    $('tone-origin-words').textContent = `This photo took its tone from the page's address ` +
      `(${toned.map((name) => `${name} ${settings.tone[name]}`).join(', ')}), not the default tone.`;
  }
}

// Ctrl+Z undoes (Cmd+Z on a Mac), Ctrl+Shift+Z and Ctrl+Y redo, anywhere
// but in a field that takes text (there they undo the typing) and on the
// machine's screen (there the keys are the machine's).
function history_keys(on_step) {
  const texts = 'input:not([type]), input[type="text"], input[type="number"], input[type="search"], textarea, [contenteditable]';
  document.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || event.defaultPrevented) return;
    const key = event.key.toLowerCase();
    if (key !== 'z' && key !== 'y') return;
    if (event.target.closest?.(`${texts}, #screen`)) return;
    if (on_step(key === 'y' || event.shiftKey ? 'redo' : 'undo')) event.preventDefault();
  });
}

// The preparation's side of the page, drawn from `store`. `on_change(settings)`
// hears of every change the user makes to the photo in view's settings ({
// crop, tone, as_is, screen }); `on_address(photo)` of an address, edited or
// followed within the page, whose settings were made on another photo than
// the one shown (photo is { name, bytes, width, height }, see settings.mjs).
// `on_step('undo' | 'redo')` takes a step of the photo in view's history
// (false if there is none). The page's elements are found by their ids.
export function make_preparation(store, on_change, on_address = () => {}, on_step = () => false) {
  const change = (part) => {
    const view = in_view(store.get());
    const next = changed_settings(view, part);
    store.dispatch({ type: 'chosen', settings: next });
    store.dispatch({ type: 'address', part: { holding: false } });
    if (store.get().current !== null) on_change(next, change_kind(part, view.settings));
  };
  // An address edited or followed within the page: its settings apply to
  // the photo shown (its crop where it fits).
  const address = make_address(store, {
    on_other_photo: on_address,
    on_followed: (next, drawn) => change({
      crop: drawn ? fitting_crop(next.crop, drawn, next.screen) : in_view(store.get()).settings.crop,
      tone: next.tone, as_is: next.as_is, screen: next.screen,
    }),
  });
  const { start } = address;
  store.dispatch({
    type: 'chosen', settings: { tone: start.photo ? neutral_tone() : start.tone, as_is: start.as_is, screen: start.screen },
  });
  const controls = make_controls(in_view(store.get()).settings, change);
  controls.cropper_photo = { key: null, screen: null };
  const draw = (state) => {
    draw_controls(controls, in_view(state));
    draw_history(in_view(state));
  };
  draw(store.get());
  // Only a change of the photo in view or of the settings chosen is drawn:
  // the machine's and the disk's changes leave the controls as they are.
  const photo_of = (state) => state.photos.find((p) => p.id === state.current);
  store.subscribe((state, before) => {
    if (photo_of(state) !== photo_of(before) || state.chosen !== before.chosen) draw(state);
  });
  $('undo').addEventListener('click', () => on_step('undo'));
  $('redo').addEventListener('click', () => on_step('redo'));
  history_keys(on_step);
  $('crop-reset').addEventListener('click', () => {
    const { drawn, settings } = in_view(store.get());
    if (drawn) change({ crop: default_crop(drawn.width, drawn.height, settings.screen) });
  });
  $('tone-origin-reset').addEventListener('click', () => change({ tone: neutral_tone() }));
  show_waiting(store.get().address.waiting);
  store.subscribe((state) => show_waiting(state.address.waiting));
  let download_url = null;

  return {
    // The settings the controls hold for the photos to come: { crop (null),
    // tone, as_is, screen }.
    current: () => ({ ...store.get().chosen, crop: null }),
    // A photo's settings (`own`) once it is decoded (`drawn`: { name, bytes,
    // width, height }, upright): the address's, where they are this photo's
    // (they leave the address's waiting then), else its own.
    claim: (drawn, own) => address.claim(drawn, own, store.get().chosen.screen),
    // The settings of a photo brought into view, its kind `photo_kind`
    // read (`own` its own): its tone and "As it is" (for a JPEG only) on
    // the screen chosen; its crop once it is decoded (opened).
    closed: (own, photo_kind) => ({
      crop: null, tone: { ...own.tone }, as_is: own.as_is && readable_as_it_is(photo_kind),
      screen: store.get().chosen.screen,
    }),
    // The settings of a photo decoded (`drawn`, upright) with its own
    // (`own`): its crop if it has one that fits, else its default crop.
    opened: (drawn, own) => ({ ...own, crop: fitting_crop(own.crop, drawn, store.get().chosen.screen), screen: store.get().chosen.screen }),
    // What the preparation did, in words.
    summary() {
      const { drawn, settings } = in_view(store.get());
      return summary_of(drawn, settings);
    },
    // What the converter got: `pixels` (320 by 200 RGBA) and `jpeg`, or
    // null for the photo as it is.
    prepared(result) {
      const { drawn, file } = in_view(store.get());
      download_url = show_prepared(result, drawn?.name || file.name, download_url, controls.wipe);
    },
  };
}
