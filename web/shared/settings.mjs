// The preparation's settings: the crop (in the upright photo's pixels) and
// the tone, their ranges, and their place in the page's address:
//   #crop=1200x750+40+300&brightness=10&contrast=-5&saturation=120&gamma=1.2
// Only what differs from the default is written; "as it is" is `as-is`.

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

// `value` within the setting's range, on its steps; null if it is no number.
export function tone_value(name, value) {
  const { min, max, step } = kTone[name];
  const number = typeof value === 'number' ? value : Number(String(value).trim());
  if (String(value).trim() === '' || !Number.isFinite(number)) return null;
  const stepped = Math.round(number / step) * step;
  // Rounded to the step's decimals, so that 0.1 + 0.2 is written 0.3.
  const decimals = Math.max(0, -Math.floor(Math.log10(step)));
  return Number(Math.min(max, Math.max(min, stepped)).toFixed(decimals));
}

// The largest 8:5 part of a `width` by `height` photo: the middle of a wide
// one; from a tall one, a third of the cut above and two thirds below, where
// a portrait has room.
export function default_crop(width, height) {
  if (width * 5 >= height * 8) {
    const w = Math.max(1, Math.floor((height * 8) / 5));
    return { x: Math.floor((width - w) / 2), y: 0, width: w, height };
  }
  const h = Math.max(1, Math.floor((width * 5) / 8));
  return { x: 0, y: Math.floor((height - h) / 3), width, height: h };
}

export function same_crop(a, b) {
  return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}

// True if `crop` is whole pixels inside a `width` by `height` photo and of
// the screen's shape: its height within a pixel of five eighths of its width,
// as examples/prepare.sh requires.
export function crop_fits(crop, width, height) {
  const whole = [crop.x, crop.y, crop.width, crop.height].every(Number.isInteger);
  return whole && crop.x >= 0 && crop.y >= 0 && crop.width >= 1 && crop.height >= 1 &&
    crop.x + crop.width <= width && crop.y + crop.height <= height &&
    Math.abs(8 * crop.height - 5 * crop.width) < 8;
}

// ImageMagick's geometry, WxH+X+Y.
export function crop_geometry(crop) {
  return `${crop.width}x${crop.height}+${crop.x}+${crop.y}`;
}

export function parse_geometry(text) {
  const m = /^(\d{1,6})x(\d{1,6})\+(\d{1,6})\+(\d{1,6})$/.exec(text);
  return m ? { width: Number(m[1]), height: Number(m[2]), x: Number(m[3]), y: Number(m[4]) } : null;
}

// What an address's fragment says: { crop, tone, as_is }, crop null where
// it gives none; a setting it gives wrongly is left at its default.
export function read_fragment(hash) {
  const settings = { crop: null, tone: neutral_tone(), as_is: false };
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
    } else if (key === 'as-is') {
      settings.as_is = true;
    } else if (kToneNames.includes(key)) {
      const number = tone_value(key, value);
      if (number !== null) settings.tone[key] = number;
    }
  }
  return settings;
}

// The fragment for `settings`; `default_crop_of_photo` is left out.
export function write_fragment({ crop, tone, as_is }, default_crop_of_photo = null) {
  const parts = [];
  if (as_is) parts.push('as-is');
  if (crop && !(default_crop_of_photo && same_crop(crop, default_crop_of_photo))) {
    parts.push(`crop=${crop_geometry(crop)}`);
  }
  for (const name of kToneNames) {
    if (tone[name] !== kTone[name].neutral) parts.push(`${name}=${tone[name]}`);
  }
  return parts.length ? `#${parts.join('&')}` : '';
}
