// The photo's preparation, in the worker: decoded once, upright as the
// browser shows it; then, for every change of the settings, cropped and
// brought to the screen's 320 by 200 by the browser's high-quality resize
// (averaging when it shrinks, smooth when it enlarges), toned as ImageMagick
// tones, and encoded by libjpeg-turbo. The steps and numbers are those of
// examples/prepare.sh.
import { apply_tone } from '../shared/tone.mjs';

export const kScreenWidth = 320;
export const kScreenHeight = 200;

// The photo, decoded with its EXIF orientation applied; its width and
// height are the upright photo's. Its samples are taken as stored, without
// its colour profile or gamma, as ImageMagick and the converter take them,
// so that the same numbers give the recipe's look. Throws if the browser
// cannot draw it.
export function decode_photo(blob) {
  return createImageBitmap(blob, { imageOrientation: 'from-image', colorSpaceConversion: 'none' });
}

// The part `crop` of `photo` (an ImageBitmap), brought to 320 by 200: RGBA
// as ImageData holds them. A canvas drawing with high-quality smoothing
// averages when it shrinks (Chromium keeps mipmaps of the photo for the
// next change); createImageBitmap's own resize, even at 'high', picks from
// the photo and aliases fine detail.
export function shrink(photo, crop) {
  const canvas = new OffscreenCanvas(kScreenWidth, kScreenHeight);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  context.drawImage(photo, crop.x, crop.y, crop.width, crop.height, 0, 0, kScreenWidth, kScreenHeight);
  return context.getImageData(0, 0, kScreenWidth, kScreenHeight).data;
}

// The prepared photo: the 320 by 200 RGBA samples that were encoded, and
// the JPEG that goes to the converter.
export function prepare(photo, { crop, tone }, encoder) {
  const pixels = apply_tone(shrink(photo, crop), tone);
  return { pixels, jpeg: encoder.encode(pixels, kScreenWidth, kScreenHeight) };
}
