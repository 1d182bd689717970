// The preparation's settings: the crop (in the upright photo's pixels) and
// the tone, their ranges, and their place in the page's address:
//   #screen=ntsc&photo=beach.jpg&size=4000x3000&bytes=2817133&crop=1200x1000+40+300&brightness=10&contrast=-5&saturation=120&gamma=1.2
// Only what differs from the default is written; "as it is" is `as-is`. The
// machine's screen (screen_shape.mjs) is the page's, not a photo's.
// The crop and tone name the photo they were made on: its file's name, its
// upright size and its file's size (the size left out for a photo not
// drawn). An address without a photo (written by hand) holds for any.

import { highest_of, kDefaultScreen, kScreenNames, of_shape, widest_of } from './screen_shape.mjs';

// Each tone setting with the meaning ImageMagick gives the same number:
// -brightness-contrast BxC, -modulate 100,S, -gamma G.
export const kTone = {
  brightness: { label: 'Brightness', min: -100, max: 100, step: 1, neutral: 0 },
  contrast: { label: 'Contrast', min: -100, max: 100, step: 1, neutral: 0 },
  saturation: { label: 'Saturation', min: 0, max: 200, step: 1, neutral: 100, unit: '%' },
  // The slider covers the gammas a photo wants; the box takes all of the
  // recipe's.
  gamma: { label: 'Gamma', min: 0.1, max: 10, slider_max: 4, step: 0.01, neutral: 1 },
};

export const kToneNames = Object.keys(kTone);

export function neutral_tone() {
  return Object.fromEntries(kToneNames.map((name) => [name, kTone[name].neutral]));
}

export function is_neutral(tone) {
  return kToneNames.every((name) => tone[name] === kTone[name].neutral);
}

// `value` within the setting's range, as typed: the slider's steps are for
// the hand, and a typed 1.155 is what prepare.sh takes too. Six decimals
// are kept, so that 0.1 + 0.2 is written 0.3 and no number is written in
// the exponent form (1e-7) that prepare.sh refuses; null if it is no number.
export function tone_value(name, value) {
  const { min, max } = kTone[name];
  const number = typeof value === 'number' ? value : Number(String(value).trim());
  if (String(value).trim() === '' || !Number.isFinite(number)) return null;
  // + 0 turns the -0 of a small negative number into 0.
  return Number(Math.min(max, Math.max(min, number)).toFixed(6)) + 0;
}

// The largest part of a `width` by `height` photo of `screen`'s shape,
// rounded down: the middle of a wide one; from a tall one, a third of the
// cut above and two thirds below, where a portrait has room.
export function default_crop(width, height, screen = kDefaultScreen) {
  const w = widest_of({ width, height }, screen);
  const h = highest_of({ width, height }, screen);
  return { x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 3), width: w, height: h };
}

export function same_crop(a, b) {
  return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}

// True if `crop` is whole pixels inside a `width` by `height` photo and of
// `screen`'s shape, as examples/prepare.sh requires. No crop (null) fits none.
export function crop_fits(crop, width, height, screen = kDefaultScreen) {
  if (!crop) return false;
  const whole = [crop.x, crop.y, crop.width, crop.height].every(Number.isInteger);
  return whole && crop.x >= 0 && crop.y >= 0 && crop.width >= 1 && crop.height >= 1 &&
    crop.x + crop.width <= width && crop.y + crop.height <= height &&
    of_shape(crop.width, crop.height, screen);
}

// ImageMagick's geometry, WxH+X+Y.
export function crop_geometry(crop) {
  return `${crop.width}x${crop.height}+${crop.x}+${crop.y}`;
}

export function parse_geometry(text) {
  const m = /^(\d{1,6})x(\d{1,6})\+(\d{1,6})\+(\d{1,6})$/.exec(text);
  return m ? { width: Number(m[1]), height: Number(m[2]), x: Number(m[3]), y: Number(m[4]) } : null;
}

// The photo an address's settings were made on, as the page knows a file:
// { name, bytes, width, height } (width and height null if not drawn).
// True if `photo` is the one `made_on` names.
export function made_on_photo(made_on, photo) {
  if (made_on.name !== photo.name || made_on.bytes !== photo.bytes) return false;
  if (made_on.width == null || photo.width == null) return true;
  return made_on.width === photo.width && made_on.height === photo.height;
}

// What an address's fragment says: { crop, tone, as_is, screen, photo },
// crop null where it gives none, photo null where it names none (or names it
// without its name or file size); a setting it gives wrongly is left at its
// default.
export function read_fragment(hash) {
  const settings = { crop: null, tone: neutral_tone(), as_is: false, screen: kDefaultScreen, photo: null };
  const photo = { name: null, bytes: null, width: null, height: null };
  for (const part of hash.replace(/^#/, '').split('&')) {
    const at = part.indexOf('=');
    const key = at < 0 ? part : part.slice(0, at);
    let value = at < 0 ? '' : part.slice(at + 1);
    try {
      value = decodeURIComponent(value);
    } catch {
      continue;
    }
    if (key === 'crop') {
      settings.crop = parse_geometry(value);
    } else if (key === 'photo') {
      photo.name = value;
    } else if (key === 'bytes' && /^\d{1,15}$/.test(value)) {
      photo.bytes = Number(value);
    } else if (key === 'size' && /^\d{1,6}x\d{1,6}$/.test(value)) {
      [photo.width, photo.height] = value.split('x').map(Number);
    } else if (key === 'screen' && kScreenNames.includes(value)) {
      settings.screen = value;
    } else if (key === 'as-is') {
      settings.as_is = true;
    } else if (kToneNames.includes(key)) {
      const number = tone_value(key, value);
      if (number !== null) settings.tone[key] = number;
    }
  }
  if (photo.name !== null && photo.name !== '' && photo.bytes !== null) settings.photo = photo;
  return settings;
}

// The fragment for `settings`; `default_crop_of_photo` is left out. A crop
// or tone written names `photo` ({ name, bytes, width, height }), if given;
// the screen comes first, for any photo.
export function write_fragment({ crop, tone, as_is, screen = kDefaultScreen }, default_crop_of_photo = null,
  photo = null) {
  const parts = [];
  if (crop && !(default_crop_of_photo && same_crop(crop, default_crop_of_photo))) {
    parts.push(`crop=${crop_geometry(crop)}`);
  }
  for (const name of kToneNames) {
    if (tone[name] !== kTone[name].neutral) parts.push(`${name}=${tone[name]}`);
  }
  if (parts.length && photo) {
    const size = photo.width == null ? [] : [`size=${photo.width}x${photo.height}`];
    parts.unshift(`photo=${encodeURIComponent(photo.name)}`, ...size, `bytes=${photo.bytes}`);
  }
  if (as_is) parts.unshift('as-is');
  if (screen !== kDefaultScreen) parts.unshift(`screen=${screen}`);
  return parts.length ? `#${parts.join('&')}` : '';
}
