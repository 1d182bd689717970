// The photo's preparation, in the worker: decoded once, upright as the
// browser shows it; then, for every change of the settings, cropped and
// brought to the screen's 320 by 200 by the browser's high-quality resize
// (averaging when it shrinks, smooth when it enlarges), toned as ImageMagick
// tones, and encoded by libjpeg-turbo. The steps and numbers are those of
// examples/prepare.sh, the photo taken into sRGB first as there.
import { apply_tone } from '../rules/tone.mjs';
import { decode_cmyk, is_cmyk_jpeg } from '../../photos/worker/cmyk.mjs';

export const kScreenWidth = 320;
export const kScreenHeight = 200;

// The photo, decoded with its EXIF orientation applied; its width and
// height are the upright photo's. The browser's own colour management
// brings it into sRGB through its colour profile (Display P3, Adobe RGB, a
// camera's), as the browser shows it; a photo without one is sRGB already.
// The converter takes its JPEG's numbers as sRGB, and the tone then acts on
// what the eye saw. Alpha stays apart from the colour, so that the shrink
// can lay the photo on black. A JPEG made for printing (CMYK, YCCK) comes
// through its own profile instead (cmyk.mjs). Throws if the browser cannot
// draw it.
export async function decode_photo(blob) {
  if (await is_cmyk_jpeg(blob)) return decode_cmyk(blob);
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

// The photo as the page shows it beside its picture, made here so that the
// page never holds the full photo: within `box` ({ width, height } in CSS
// pixels, `ratio` device pixels to one), at most one device pixel for each
// of the photo's and never larger than the photo's own pixels as CSS
// pixels, as an image element would show it, on black. `view` is an ImageBitmap of
// those pixels (shrunk averaging, as for the screen), `css_width` the CSS
// width it is shown at.
export function view_of(photo, { width, height, ratio = 1 }) {
  const css = Math.min(1, width / photo.width, height / photo.height);
  const scale = Math.min(1, css * Math.max(1, ratio));
  const w = Math.max(1, Math.round(photo.width * scale));
  const h = Math.max(1, Math.round(photo.height * scale));
  const canvas = new OffscreenCanvas(w, h);
  const context = canvas.getContext('2d');
  // On black, as the machine gets it (shrink): a transparent part shown on
  // the page's own background would not be what the picture shows.
  context.fillStyle = '#000';
  context.fillRect(0, 0, w, h);
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  context.drawImage(photo, 0, 0, w, h);
  return { view: canvas.transferToImageBitmap(), css_width: photo.width * css };
}

// The prepared photo: the 320 by 200 RGBA samples that were encoded, and
// the JPEG that goes to the converter.
export function prepare(photo, { crop, tone }, encoder) {
  const pixels = apply_tone(shrink(photo, crop), tone);
  return { pixels, jpeg: encoder.encode(pixels, kScreenWidth, kScreenHeight) };
}
