// The photo's preparation, in the worker: decoded once, upright as the
// browser shows it; then, for every change of the settings, cropped and
// brought to the screen's 320 by 200 by the browser's high-quality resize
// (averaging when it shrinks, smooth when it enlarges), toned as ImageMagick
// tones, and encoded by libjpeg-turbo. The steps and numbers are those of
// examples/prepare.sh, the photo taken into sRGB first as there.

export const kScreenWidth = 320;
export const kScreenHeight = 200;

// The photo, decoded with its EXIF orientation applied; its width and
// height are the upright photo's. The browser's own colour management
// brings it into sRGB through its colour profile (Display P3, Adobe RGB, a
// camera's), as the browser shows it; a photo without one is sRGB already.
// The converter takes its JPEG's numbers as sRGB, and the tone then acts on
// what the eye saw. Alpha stays apart from the colour, so that the shrink
// can lay the photo on black. Throws if the browser cannot draw it.
export function decode_photo(blob) {
  return createImageBitmap(blob, {
    imageOrientation: 'from-image', colorSpaceConversion: 'default', premultiplyAlpha: 'none',
  });
}

// The part `crop` of `photo` (an ImageBitmap), brought to 320 by 200 on
// black, the machine's screen around the picture, in sRGB: RGBA as
// ImageData holds them, all opaque. A canvas drawing with high-quality
// smoothing averages when it shrinks (Chromium keeps mipmaps of the photo
// for the next change); createImageBitmap's own resize, even at 'high',
// picks from the photo and aliases fine detail.
export function shrink(photo, crop) {
  const canvas = new OffscreenCanvas(kScreenWidth, kScreenHeight);
  const context = canvas.getContext('2d', { willReadFrequently: true, colorSpace: 'srgb' });
  context.fillStyle = '#000';
  context.fillRect(0, 0, kScreenWidth, kScreenHeight);
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  context.drawImage(photo, crop.x, crop.y, crop.width, crop.height, 0, 0, kScreenWidth, kScreenHeight);
  return context.getImageData(0, 0, kScreenWidth, kScreenHeight, { colorSpace: 'srgb' }).data;
}

// Tone, in place on RGBA samples, with ImageMagick 6's formulas and order:
// -brightness-contrast, then -modulate 100,S (saturation in HSL), then
// -gamma; each clamps to the range, as ImageMagick stores every step.
export function apply_tone(rgba, { brightness, contrast, saturation, gamma }) {
  // A straight line through the values scaled to 0..1: its slope from the
  // contrast, as an angle from 0 to 90 degrees, and its height from the
  // brightness, turning about the middle grey.
  const slope = Math.max(0, Math.tan((Math.PI * (contrast / 100 + 1)) / 4));
  const intercept = brightness / 100 + ((100 - brightness) / 200) * (1 - slope);
  const lines = brightness !== 0 || contrast !== 0;
  const modulate = saturation !== 100;
  const exponent = 1 / gamma;
  const curve = gamma !== 1;
  const clamp = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);
  const rgb = [0, 0, 0];
  for (let i = 0; i < rgba.length; i += 4) {
    let r = rgba[i] / 255;
    let g = rgba[i + 1] / 255;
    let b = rgba[i + 2] / 255;
    if (lines) {
      r = clamp(slope * r + intercept);
      g = clamp(slope * g + intercept);
      b = clamp(slope * b + intercept);
    }
    if (modulate) {
      scale_saturation(r, g, b, saturation / 100, rgb);
      r = clamp(rgb[0]);
      g = clamp(rgb[1]);
      b = clamp(rgb[2]);
    }
    if (curve) {
      r = r ** exponent;
      g = g ** exponent;
      b = b ** exponent;
    }
    rgba[i] = Math.round(r * 255);
    rgba[i + 1] = Math.round(g * 255);
    rgba[i + 2] = Math.round(b * 255);
  }
  return rgba;
}

// The colour r, g, b (0..1) with its HSL saturation times `factor`, into
// `out`: ImageMagick's conversions to and from HSL, hue and lightness kept.
function scale_saturation(r, g, b, factor, out) {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const c = max - min;
  const lightness = (max + min) / 2;
  if (c <= 0) {
    out[0] = out[1] = out[2] = lightness;
    return;
  }
  let hue;
  if (max === r) hue = (g - b) / c + (g < b ? 6 : 0);
  else if (max === g) hue = 2 + (b - r) / c;
  else hue = 4 + (r - g) / c;
  const saturation = (lightness <= 0.5 ? c / (2 * lightness) : c / (2 - 2 * lightness)) * factor;
  const chroma = (lightness <= 0.5 ? 2 * lightness : 2 - 2 * lightness) * saturation;
  const low = lightness - chroma / 2;
  const x = chroma * (1 - Math.abs((hue % 2) - 1));
  switch (Math.floor(hue) % 6) {
    case 0: out[0] = low + chroma; out[1] = low + x; out[2] = low; break;
    case 1: out[0] = low + x; out[1] = low + chroma; out[2] = low; break;
    case 2: out[0] = low; out[1] = low + chroma; out[2] = low + x; break;
    case 3: out[0] = low; out[1] = low + x; out[2] = low + chroma; break;
    case 4: out[0] = low + x; out[1] = low; out[2] = low + chroma; break;
    default: out[0] = low + chroma; out[1] = low; out[2] = low + x; break;
  }
}

// The prepared photo: the 320 by 200 RGBA samples that were encoded, and
// the JPEG that goes to the converter.
export function prepare(photo, { crop, tone }, encoder) {
  const pixels = apply_tone(shrink(photo, crop), tone);
  return { pixels, jpeg: encoder.encode(pixels, kScreenWidth, kScreenHeight) };
}
