// The bridge to the page's JPEG encoder: libjpeg-turbo compiled to
// WebAssembly (src/web/encode_exports.cpp), so that the same pixels give the
// same JPEG in every browser: 4:4:4, quality 95, a JFIF header and nothing else.
import create_tilecast_encode from './tilecast_encode.mjs';
import { compile_wasm, instantiate_from } from '../../base/wasm_module.mjs';

// `source` is tilecast_encode.wasm's URL, or its bytes (in node). One
// instance serves every photo: the encoder keeps nothing between calls but
// its last answer.
export async function load_encoder(source = new URL('tilecast_encode.wasm', import.meta.url)) {
  const module = await compile_wasm(source);
  const encoder = await new Promise((resolve, reject) => {
    create_tilecast_encode({ instantiateWasm: instantiate_from(module, reject) }).then(resolve, reject);
  });
  return {
    // The JPEG of `pixels`: `width` by `height`, 4 bytes a pixel (RGBA, as
    // ImageData holds them; alpha is dropped) or 3 (RGB).
    encode: (pixels, width, height) => encode(encoder, pixels, width, height),
  };
}

function encode(encoder, pixels, width, height) {
  const count = width * height;
  const channels = pixels.length / count;
  if (!Number.isInteger(width) || !Number.isInteger(height) || count < 1 || (channels !== 3 && channels !== 4)) {
    throw new Error(`no picture of ${width} by ${height} in ${pixels.length} bytes`);
  }
  const at = encoder._malloc(count * 3);
  try {
    const rgb = encoder.HEAPU8.subarray(at, at + count * 3);
    if (channels === 3) {
      rgb.set(pixels);
    } else {
      for (let i = 0, j = 0; j < rgb.length; i += 4, j += 3) {
        rgb[j] = pixels[i];
        rgb[j + 1] = pixels[i + 1];
        rgb[j + 2] = pixels[i + 2];
      }
    }
    const jpeg = encoder._tilecast_encode_jpeg(at, width, height);
    if (jpeg === 0) throw new Error('the JPEG encoder failed');
    // HEAPU8 may have been replaced as memory grew.
    return encoder.HEAPU8.slice(jpeg, jpeg + encoder._tilecast_encoded_size());
  } finally {
    encoder._free(at);
  }
}
