// The preparation's side of the page: the "As it is" choice, the crop box
// over the photo, the tone controls, the before-and-after wipe, the recipe
// line and the prepared photo's download, all held to one set of settings
// that also lives in the address's fragment. The page hands every change on
// to the worker and the results back here.
import { describe as describe_crop } from '../shared/crop_geometry.mjs';
import { make_cropper } from './cropper.mjs';
import { prepared_name, recipe } from '../shared/recipe.mjs';
import { crop_fits, default_crop, neutral_tone, read_fragment, write_fragment } from '../shared/settings.mjs';
import { make_tone_controls } from './tone.mjs';
import { make_wipe } from './wipe.mjs';

const $ = (id) => document.getElementById(id);

// `on_change(settings)` hears of every change the user makes:
// { crop, tone, as_is }. The page's elements are found by their ids.
export function make_preparation(on_change) {
  // The address's settings: its crop waits for the first photo it fits.
  const start = read_fragment(location.hash);
  let waiting_crop = start.crop;
  let settings = { crop: null, tone: start.tone, as_is: start.as_is };
  let photo = null;  // { name, width, height } once the worker has drawn it
  let photo_name = 'photo.jpg';

  const as_is = $('as-is');
  as_is.checked = settings.as_is;
  const cropper = make_cropper($('photo-frame'), $('crop-status'), (crop) => change({ crop }));
  const tone = make_tone_controls($('tone'), (next) => change({ tone: next }));
  tone.set(settings.tone);
  const wipe = make_wipe($('wipe'));
  as_is.addEventListener('change', () => change({ as_is: as_is.checked }));
  $('recipe-copy').addEventListener('click', copy_recipe);
  // An address edited or followed within the page: its settings apply to
  // the photo shown (its crop where it fits), or wait for the next one.
  window.addEventListener('hashchange', () => {
    const next = read_fragment(location.hash);
    tone.set(next.tone);
    as_is.checked = next.as_is;
    let crop = settings.crop;
    if (photo) {
      crop = next.crop && crop_fits(next.crop, photo.width, photo.height) ? next.crop : default_crop(photo.width, photo.height);
      cropper.set_crop(crop);
    } else {
      waiting_crop = next.crop;
    }
    change({ crop, tone: next.tone, as_is: next.as_is });
  });

  function change(part) {
    settings = { ...settings, ...part };
    show_settings();
    on_change(current());
  }

  function current() {
    return { crop: settings.crop && { ...settings.crop }, tone: { ...settings.tone }, as_is: settings.as_is };
  }

  function show_settings() {
    const off = settings.as_is;
    tone.set_disabled(off);
    cropper.set_hidden(off || !photo);
    $('prepare').classList.toggle('as-is', off);
    $('crop-status').textContent = off || !settings.crop ? 'no crop: the photo as it is' : describe_crop(settings.crop);
    $('recipe').textContent = photo || off ? recipe(settings, photo || { name: photo_name }) : '';
    $('recipe-copy').hidden = !(photo || off);
    // Replaced, not pushed: the back button leaves the page, as before.
    const fragment = write_fragment(settings, photo && default_crop(photo.width, photo.height));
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
      $('recipe-copied').textContent = 'Selected: copy it with Ctrl+C.';
    }
  }

  let download_url = null;

  return {
    current,
    // A photo, drawn by the worker at `width` by `height` upright, and its
    // own crop if it has one. The address's crop applies to the first photo
    // without one that it fits; every other photo starts with its own
    // default crop.
    opened(name, width, height, own_crop = null) {
      photo_name = name;
      photo = { name, width, height };
      let crop = own_crop && crop_fits(own_crop, width, height) ? own_crop : null;
      if (!crop) {
        crop = waiting_crop && crop_fits(waiting_crop, width, height) ? waiting_crop : default_crop(width, height);
        waiting_crop = null;
      }
      settings = { ...settings, crop };
      cropper.set_photo(photo, crop);
      show_settings();
      return current();
    },
    // A photo `name` not drawn (yet): nothing to crop, show or download. Its
    // own tone and "As it is" apply, if it has them (`own`: a photo shown
    // before, or converted while another was shown); else those shown stay.
    closed(name, own = null) {
      photo_name = name;
      photo = null;
      settings = { ...settings, crop: null };
      if (own) {
        settings = { ...settings, tone: { ...own.tone }, as_is: own.as_is };
        tone.set(settings.tone);
        as_is.checked = settings.as_is;
      }
      show_settings();
      $('download-prepared').hidden = true;
      $('wipe-section').hidden = true;
    },
    // What the preparation did, in words.
    summary() {
      const { crop, tone: t } = settings;
      const toned = Object.entries(t).filter(([name, value]) => value !== neutral_tone()[name]);
      const tone_words = toned.length ? `, toned (${toned.map(([name, value]) => `${name} ${value}`).join(', ')})` : '';
      return `Prepared: the photo, ${photo.width} by ${photo.height} pixels upright, is cut to ` +
        `${crop.width} by ${crop.height} at ${crop.x},${crop.y} and brought to the screen's 320 by 200` +
        `${tone_words}; the converter gets that JPEG and fills the screen with it.`;
    },
    // What the converter got: `pixels` (320 by 200 RGBA) and `jpeg`, or
    // null for the photo as it is.
    prepared(result) {
      if (download_url) URL.revokeObjectURL(download_url);
      download_url = null;
      const link = $('download-prepared');
      link.hidden = !result;
      $('wipe-section').hidden = !result;
      if (!result) return;
      download_url = URL.createObjectURL(new Blob([result.jpeg], { type: 'image/jpeg' }));
      link.href = download_url;
      link.download = prepared_name(photo?.name || 'photo.jpg');
      wipe.show(result.pixels, result.picture);
    },
  };
}
