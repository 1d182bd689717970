// The bridge to the converter: the command line's own conversion call,
// compiled to WebAssembly, in one instance for the page's life. A conversion
// answers what the command line would (its exit status, standard output's
// bytes, standard error's text) and the report the messages are made of,
// whose fields the page reads.
import create_tilecast from './tilecast.mjs';
import { compile_wasm, instantiate_from } from '../../base/wasm_module.mjs';

// Compiles and instantiates tilecast.wasm once; `source` is its URL, or its
// bytes (in node).
export async function load_converter(source = new URL('tilecast.wasm', import.meta.url)) {
  const module = await compile_wasm(source);
  const instantiate = () => new Promise((resolve, reject) => {
    create_tilecast({ instantiateWasm: instantiate_from(module, reject) }).then(resolve, reject);
  });
  let tilecast = await instantiate();
  return {
    convert: async (photo, args) => {
      try {
        return convert(tilecast, photo, args);
      } catch (error) {
        // An instance that stopped (the runtime's own abort) serves no
        // further photo: the next one gets a fresh instance of the same
        // compiled module.
        tilecast = await instantiate();
        throw error;
      }
    },
  };
}

const kProgramFileSize = 22337;
const encoder = new TextEncoder();

// The switches as the command line reads them: 0 none, 1 verbose, 2 quiet,
// -1 refused.
function switches(tilecast, args) {
  const strings = ['tilecast', ...args].map((arg) => {
    const bytes = encoder.encode(`${arg}\0`);
    const at = tilecast._malloc(bytes.length);
    tilecast.HEAPU8.set(bytes, at);
    return at;
  });
  const argv = tilecast._malloc(4 * strings.length);
  try {
    strings.forEach((at, i) => tilecast.HEAPU32.set([at], argv / 4 + i));
    return tilecast._tilecast_switches(strings.length, argv);
  } finally {
    tilecast._free(argv);
    for (const at of strings) tilecast._free(at);
  }
}

// `tilecast ARGS < photo`: { status (0 to 255), stdout, stderr, report },
// the report null for a refused command line, which reads no photo.
function convert(tilecast, photo, args = []) {
  const chosen = switches(tilecast, args);
  if (chosen < 0) {
    return { status: 1, stdout: new Uint8Array(0), stderr: tilecast.UTF8ToString(tilecast._tilecast_usage()), report: null };
  }
  const at = tilecast._malloc(Math.max(photo.length, 1));
  let status;
  try {
    tilecast.HEAPU8.set(photo, at);
    status = tilecast._tilecast_convert(at, photo.length);
  } finally {
    tilecast._free(at);
  }
  const program = tilecast._tilecast_program();
  return {
    status,
    stdout: status === 0 ? tilecast.HEAPU8.slice(program, program + kProgramFileSize) : new Uint8Array(0),
    stderr: tilecast.UTF8ToString(tilecast._tilecast_messages(chosen === 1 ? 1 : 0, chosen === 2 ? 1 : 0)),
    report: JSON.parse(tilecast.UTF8ToString(tilecast._tilecast_report())),
  };
}
