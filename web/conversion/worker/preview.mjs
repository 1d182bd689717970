// The converted picture as tilecast-view draws it: the viewer's own decoder,
// compiled to WebAssembly, paints the canvas.
import create_tilecast_view from './tilecast_view.mjs';
import { compile_wasm, instantiate_from } from '../../base/wasm_module.mjs';

export const kFrames = { mix: 0, a: 1, b: 2 };

export async function load_viewer(source = new URL('tilecast_view.wasm', import.meta.url)) {
  const module = await compile_wasm(source);
  const viewer = await new Promise((resolve, reject) => {
    create_tilecast_view({ instantiateWasm: instantiate_from(module, reject) }).then(resolve, reject);
  });
  return {
    // Empty if `program` is a tilecast program, otherwise what is wrong.
    check: (program) => with_copy(viewer, program, (at) =>
      viewer.UTF8ToString(viewer._tilecast_check_program(at, program.length))),
    // ImageData of the picture: frame 'mix', 'a' or 'b', `scale` 1 to 8.
    render: (program, frame, scale) => with_copy(viewer, program, (at) => {
      // The decoder reads a whole program file.
      if (viewer.UTF8ToString(viewer._tilecast_check_program(at, program.length)) !== '') {
        throw new Error('not a tilecast program');
      }
      const rgb = viewer._tilecast_render_view(at, kFrames[frame], scale);
      const width = 320 * scale;
      const height = 200 * scale;
      const pixels = viewer.HEAPU8.subarray(rgb, rgb + width * height * 3);
      const rgba = new Uint8ClampedArray(width * height * 4);
      for (let i = 0, j = 0; i < pixels.length; i += 3, j += 4) {
        rgba[j] = pixels[i];
        rgba[j + 1] = pixels[i + 1];
        rgba[j + 2] = pixels[i + 2];
        rgba[j + 3] = 255;
      }
      return new ImageData(rgba, width, height);
    }),
    // The bytes of the viewer's memory, which grows to its largest use and
    // never shrinks: read, for the tests, to see that use leaves nothing.
    memory_bytes: () => viewer.HEAPU8.length,
  };
}

// Runs `use` on a copy of `bytes` in the module's memory.
function with_copy(viewer, bytes, use) {
  const at = viewer._malloc(Math.max(bytes.length, 1));
  try {
    viewer.HEAPU8.set(bytes, at);
    return use(at);
  } finally {
    viewer._free(at);
  }
}
