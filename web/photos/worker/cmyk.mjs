// A JPEG made for printing (CMYK or YCCK), decoded in the worker through
// its own colour profile: the browser draws its inks through none and shows
// it washed out, black as dark grey. The decoder (src/web/cmyk_exports.cpp:
// libjpeg-turbo and lcms2) is a module of its own, fetched and compiled the
// first time such a photo comes and kept for the page's life; the standard
// CMYK profile, for a photo without one, only when one comes.
import { exif_orientation } from '../rules/exif.mjs';
import { compile_wasm, instantiate_from } from '../../base/wasm_module.mjs';

// The answers of tilecast_cmyk_open.
const kOpened = 0;
const kNeedsProfile = 1;

// Rows handed over at a time: the module holds only these beside the JPEG.
const kRows = 64;

// The number of components in the JPEG's frame header, read from the file's
// segments up to it (those before it, such as an ICC profile or an Exif
// block, can be long): 4 for CMYK or YCCK; 0 where there is no JPEG frame.
export async function jpeg_components(blob) {
  let chunk = new Uint8Array(0);
  let chunk_at = 0;
  // The bytes from `at` to `at + count`, fewer at the file's end.
  const bytes = async (at, count) => {
    if (at < chunk_at || at + count > chunk_at + chunk.length) {
      chunk_at = at;
      chunk = new Uint8Array(await blob.slice(at, at + Math.max(count, 65536)).arrayBuffer());
    }
    return chunk.subarray(at - chunk_at, at - chunk_at + count);
  };
  const start = await bytes(0, 2);
  if (start.length < 2 || start[0] !== 0xFF || start[1] !== 0xD8) return 0;
  for (let at = 2; at + 4 <= blob.size;) {
    const head = await bytes(at, 4);
    if (head[0] !== 0xFF) return 0;
    const marker = head[1];
    // Fill bytes before a marker.
    if (marker === 0xFF) {
      at += 1;
      continue;
    }
    // Start of frame, of any process but the differential ones' tables
    // (DHT C4, JPG C8, DAC CC): its component count follows the size.
    if (marker >= 0xC0 && marker <= 0xCF && marker !== 0xC4 && marker !== 0xC8 && marker !== 0xCC) {
      const frame = await bytes(at + 4, 6);
      return frame.length === 6 ? frame[5] : 0;
    }
    if (marker === 0xDA || marker === 0xD9) return 0;
    const length = (head[2] << 8) | head[3];
    if (length < 2) return 0;
    at += 2 + length;
  }
  return 0;
}

export async function is_cmyk_jpeg(blob) {
  return (await jpeg_components(blob)) === 4;
}

// Compiled and instantiated once, the first time it is needed; a failure
// (the file could not be fetched) is tried again with the next photo.
let decoder = null;

function load_decoder() {
  decoder ??= (async () => {
    const [{ default: create_tilecast_cmyk }, module] = await Promise.all([
      import('./tilecast_cmyk.mjs'), compile_wasm(new URL('tilecast_cmyk.wasm', import.meta.url)),
    ]);
    return new Promise((resolve, reject) => {
      create_tilecast_cmyk({ instantiateWasm: instantiate_from(module, reject) }).then(resolve, reject);
    });
  })();
  decoder.catch(() => { decoder = null; });
  return decoder;
}

// Ghostscript's default CMYK, which examples/prepare.sh takes for a CMYK
// photo without a profile.
let fallback = null;

function load_fallback() {
  fallback ??= fetch(new URL('default_cmyk.icc', import.meta.url)).then((response) => {
    if (!response.ok) throw new Error(`the standard CMYK profile could not be fetched (${response.status})`);
    return response.arrayBuffer();
  }).then((buffer) => new Uint8Array(buffer));
  fallback.catch(() => { fallback = null; });
  return fallback;
}

// Copies `bytes` into the module's memory; the address, to be freed.
function copy_in(cmyk, bytes) {
  const at = cmyk._malloc(Math.max(1, bytes.length));
  if (at === 0) throw new Error('the CMYK decoder has no memory for the photo');
  cmyk.HEAPU8.set(bytes, at);
  return at;
}

// The stored picture's sRGB pixels, as ImageData, from the JPEG `bytes`.
async function decode_pixels(cmyk, bytes) {
  const jpeg = copy_in(cmyk, bytes);
  let profile = 0;
  try {
    let status = cmyk._tilecast_cmyk_open(jpeg, bytes.length, 0, 0);
    if (status === kNeedsProfile) {
      const icc = await load_fallback();
      profile = copy_in(cmyk, icc);
      status = cmyk._tilecast_cmyk_open(jpeg, bytes.length, profile, icc.length);
    }
    if (status !== kOpened) throw new Error(cmyk.UTF8ToString(cmyk._tilecast_cmyk_message()));
    const width = cmyk._tilecast_cmyk_width();
    const height = cmyk._tilecast_cmyk_height();
    const pixels = new Uint8ClampedArray(width * height * 4);
    for (let y = 0; y < height;) {
      const rows = cmyk._tilecast_cmyk_rows(kRows);
      const count = cmyk._tilecast_cmyk_row_count();
      if (rows === 0 || count === 0) throw new Error(cmyk.UTF8ToString(cmyk._tilecast_cmyk_message()));
      // HEAPU8 may have been replaced as memory grew.
      pixels.set(cmyk.HEAPU8.subarray(rows, rows + count * width * 4), y * width * 4);
      y += count;
    }
    return new ImageData(pixels, width, height);
  } finally {
    cmyk._tilecast_cmyk_close();
    cmyk._free(jpeg);
    if (profile) cmyk._free(profile);
  }
}

// The turn or mirror of each EXIF orientation as a canvas transform of the
// stored picture, `w` by `h`, into the upright one: [a, b, c, d, e, f].
function upright_transform(orientation, w, h) {
  return {
    2: [-1, 0, 0, 1, w, 0], 3: [-1, 0, 0, -1, w, h], 4: [1, 0, 0, -1, 0, h],
    5: [0, 1, 1, 0, 0, 0], 6: [0, 1, -1, 0, h, 0], 7: [0, -1, -1, 0, h, w], 8: [0, -1, 1, 0, 0, w],
  }[orientation];
}

// The photo in `blob`, a CMYK or YCCK JPEG, as an ImageBitmap in sRGB,
// upright by its EXIF orientation, as decode_photo gives any other photo.
// Rejects with the library's message for a JPEG it cannot decode.
export async function decode_cmyk(blob) {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const stored = await createImageBitmap(await decode_pixels(await load_decoder(), bytes),
    { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
  const transform = upright_transform(exif_orientation(bytes), stored.width, stored.height);
  if (!transform) return stored;
  const turned = transform[0] === 0;
  const canvas = new OffscreenCanvas(turned ? stored.height : stored.width, turned ? stored.width : stored.height);
  const context = canvas.getContext('2d');
  context.setTransform(...transform);
  context.drawImage(stored, 0, 0);
  stored.close();
  return canvas.transferToImageBitmap();
}
