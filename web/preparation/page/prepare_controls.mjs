// The preparation's side of the page: the "As it is" choice, the machine's
// screen whose shape the crop keeps, the crop box over the photo, the tone
// controls, the before-and-after wipe, the recipe
// line and the prepared photo's download, all held to one set of settings
// that also lives in the address's fragment. The page hands every change on
// to the worker and the results back here.
import { describe as describe_crop } from '../rules/crop_geometry.mjs';
import { kScreens, ratio_words, shown_ratio } from '../rules/screen_shape.mjs';
import { make_cropper } from './cropper.mjs';
import { kind_name, readable_as_it_is } from '../../photos/rules/photo_kind.mjs';
import { kInstalled, prepared_name, recipe } from '../rules/recipe.mjs';
import {
  crop_fits, default_crop, made_on_photo, neutral_tone, read_fragment, same_crop, write_fragment,
} from '../rules/settings.mjs';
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
  $('recipe').textContent = settings ? recipe(settings, photo) : '';
  $('recipe-installed').textContent = settings ? recipe(settings, photo, kInstalled) : '';
  $('recipe-line').hidden = !settings;
  $('recipe-words').textContent = settings?.as_is
    ? "The same on the command line, in a clone of tilecast's repository after make:"
    : "The same look on the command line (any POSIX shell, with ImageMagick), in a clone of tilecast's repository after make:";
}

// The address follows the settings. Replaced, not pushed: the back button
// leaves the page, as before.
function show_address(fragment) {
  if (fragment !== location.hash && !(fragment === '' && location.hash === '')) {
    history.replaceState(null, '', fragment || `${location.pathname}${location.search}`);
  }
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

// The address's waiting settings (`waiting`, from read_fragment) for a
// photo just drawn (`drawn`: { name, bytes, width, height }) that has its
// own (`own`: { crop, tone, as_is }): { settings, taken }, taken true where
// the address's were this photo's. An address made on a photo gives it its
// crop (where it fits) and tone; one that names none gives its crop to the
// first photo without one that it fits.
function claim_waiting(waiting, drawn, own, screen) {
  if (waiting.photo) {
    if (!made_on_photo(waiting.photo, drawn)) return { settings: own, taken: false };
    const crop = waiting.crop && crop_fits(waiting.crop, drawn.width, drawn.height, screen) ? waiting.crop : null;
    return { settings: { ...own, crop, tone: { ...waiting.tone } }, taken: true };
  }
  if (own.crop || !crop_fits(waiting.crop, drawn.width, drawn.height, screen)) return { settings: own, taken: false };
  return { settings: { ...own, crop: waiting.crop }, taken: true };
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

// `on_change(settings)` hears of every change the user makes:
// { crop, tone, as_is }; `on_address(photo)` of an address, edited or
// followed within the page, whose settings were made on another photo than
// the one shown (photo is { name, bytes, width, height }, see settings.mjs).
// The page's elements are found by their ids.
export function make_preparation(on_change, on_address = () => {}) {
  // The address's settings wait for the photo they fit: the one they were
  // made on, or, for an address that names none, the tone is every new
  // photo's and the crop the first one's that it fits. Until that photo
  // comes, or the user changes a setting, the address keeps them.
  const start = read_fragment(location.hash);
  let waiting = start.photo || start.crop ? start : null;
  let holding = waiting !== null;
  let settings = {
    crop: null, tone: start.photo ? neutral_tone() : start.tone, as_is: start.as_is, screen: start.screen,
  };
  let file = { name: 'photo.jpg', bytes: null };  // the photo in view's file
  let photo = null;  // { name, bytes, width, height } once the worker has drawn it
  let undrawn = false;  // true for a photo the browser cannot draw
  let orientation = 1;  // the photo's Exif orientation
  // The converter reads JPEG only: "As it is" is for a JPEG, and any other
  // picture is prepared. The kind of the photo in view (picture_kind's).
  let kind = null;

  const { as_is, screen, cropper, tone, wipe } = make_controls(settings, change);
  cropper.set_screen(settings.screen);
  show_shape(settings.screen);
  // An address edited or followed within the page: its settings apply to
  // the photo shown (its crop where it fits), or, made on another photo,
  // wait for that one.
  window.addEventListener('hashchange', () => {
    const next = read_fragment(location.hash);
    if (next.photo && !(photo && made_on_photo(next.photo, photo))) {
      waiting = next;
      holding = true;
      on_address({ ...next.photo });
      return;
    }
    tone.set(next.tone);
    as_is.checked = next.as_is;
    screen.value = next.screen;
    cropper.set_screen(next.screen);
    let crop = settings.crop;
    if (photo) {
      crop = fitting_crop(next.crop, photo, next.screen);
      cropper.set_crop(crop);
    } else {
      waiting = next.crop ? next : null;
    }
    change({ crop, tone: next.tone, as_is: next.as_is, screen: next.screen });
  });

  function change(part) {
    if (part.screen !== undefined && part.screen !== settings.screen) {
      // The crop takes the new shape: the default one stays the default,
      // another keeps its width and middle.
      const was_default = photo && settings.crop &&
        same_crop(settings.crop, default_crop(photo.width, photo.height, settings.screen));
      const reshaped = cropper.set_screen(part.screen);
      if (photo && settings.crop && !part.crop) {
        part = { ...part, crop: was_default ? default_crop(photo.width, photo.height, part.screen) : reshaped };
        if (was_default) cropper.set_crop(part.crop);
      }
      show_shape(part.screen);
    }
    settings = { ...settings, ...part };
    holding = false;
    if (!readable_as_it_is(kind)) settings.as_is = false;
    show_settings();
    on_change(current());
  }

  function current() {
    return {
      crop: settings.crop && { ...settings.crop }, tone: { ...settings.tone }, as_is: settings.as_is,
      screen: settings.screen,
    };
  }

  function show_settings() {
    const offered = readable_as_it_is(kind);
    const off = settings.as_is || undrawn;
    tone.set_disabled(off);
    cropper.set_hidden(off || !photo);
    $('prepare').classList.toggle('as-is', off);
    $('prepare').classList.toggle('undrawn', undrawn);
    as_is.checked = off;
    as_is.disabled = !offered || undrawn;
    // A file the browser cannot draw that is no JPEG has not even this.
    $('as-is-choice').hidden = undrawn && kind !== 'jpeg';
    const words = as_is_words({ offered, drawn: photo !== null, kind, undrawn, orientation });
    $('as-is-why').hidden = words === '';
    if ($('as-is-why').textContent !== words) $('as-is-why').textContent = words;
    $('crop-status').textContent = off || !settings.crop ? 'no crop: the photo as it is' : describe_crop(settings.crop);
    show_recipe(!undrawn && (photo || settings.as_is) ? settings : null, photo || file);
    if (holding) return;
    const made_on = photo || (file.bytes === null ? null : { ...file, width: null, height: null });
    show_address(write_fragment(settings, photo && default_crop(photo.width, photo.height, settings.screen), made_on));
  }

  let download_url = null;

  return {
    current,
    // The settings a photo `file` ({ name, bytes, width, height }, drawn by
    // the worker) starts with, given its own (`own`, { crop, tone, as_is }):
    // the address's, where they are this photo's (then they leave the
    // address's waiting), else its own.
    claim(drawn, own) {
      if (!waiting) return own;
      const claimed = claim_waiting(waiting, drawn, own, settings.screen);
      if (claimed.taken) {
        waiting = null;
        holding = false;
      }
      return claimed.settings;
    },
    // A photo, drawn by the worker (`drawn`: { name, bytes, width, height },
    // upright), with its own crop and tone (`own`): its crop if it has one
    // that fits, else its default crop. "As it is" stays as closed() left it.
    opened(drawn, own) {
      file = { name: drawn.name, bytes: drawn.bytes };
      photo = { ...drawn };
      undrawn = false;
      const crop = fitting_crop(own.crop, drawn, settings.screen);
      settings = { ...settings, crop, tone: { ...own.tone } };
      tone.set(settings.tone);
      cropper.set_photo(photo, crop);
      show_settings();
      return current();
    },
    // A photo `shown` ({ name, bytes, orientation: its Exif orientation })
    // not drawn (yet): nothing to crop, show or download. Its own tone and
    // "As it is" apply, if it has them (`own`: a photo shown before, or
    // converted while another was shown); else those shown stay.
    // `photo_kind` is its kind; "As it is" is off for a picture that is not
    // a JPEG.
    closed(shown, own = null, photo_kind = null) {
      file = { name: shown.name, bytes: shown.bytes ?? null };
      photo = null;
      undrawn = false;
      orientation = shown.orientation ?? 1;
      kind = photo_kind;
      settings = { ...settings, crop: null };
      if (own) {
        settings = { ...settings, tone: { ...own.tone }, as_is: own.as_is };
        tone.set(settings.tone);
      }
      if (!readable_as_it_is(kind)) settings.as_is = false;
      show_settings();
      $('download-prepared').hidden = true;
      $('wipe-section').hidden = true;
    },
    // The photo in view cannot be drawn by the browser: only "As it is" is
    // left, for a JPEG, and nothing for another file.
    undrawable() {
      undrawn = true;
      photo = null;
      cropper.set_hidden(true);
      show_settings();
    },
    // What the preparation did, in words.
    summary() {
      return summary_of(photo, settings);
    },
    // What the converter got: `pixels` (320 by 200 RGBA) and `jpeg`, or
    // null for the photo as it is.
    prepared(result) {
      download_url = show_prepared(result, photo?.name || file.name, download_url, wipe);
    },
  };
}
