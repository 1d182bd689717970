// The bridge to the converter: the command-line tilecast compiled to
// WebAssembly. Every conversion runs the program's own main in a fresh
// instance, with the photo on standard input, so that the bytes, messages and
// exit status are those of the native program, failures included.
import create_tilecast from './tilecast.mjs';
import { compile_wasm, instantiate_from } from './wasm_module.mjs';

// Compiles tilecast.wasm once; `source` is its URL, or its bytes (in node).
export async function load_converter(source = new URL('tilecast.wasm', import.meta.url)) {
  const module = await compile_wasm(source);
  return { convert: (photo, args) => run_converter(module, photo, args) };
}

const decoder = new TextDecoder();

// Runs `tilecast ARGS < photo`. Resolves to the exit status as a shell sees
// it (0 to 255), standard output's bytes and standard error's text.
function run_converter(module, photo, args = []) {
  return new Promise((resolve, reject) => {
    const stdout = [];
    const stderr = [];
    let at = 0;
    create_tilecast({
      arguments: args,
      instantiateWasm: instantiate_from(module, reject),
      // Standard input ends (null) after the photo's last byte.
      stdin: () => (at < photo.length ? photo[at++] : null),
      stdout: (byte) => { if (byte !== null) stdout.push(byte); },
      stderr: (byte) => { if (byte !== null) stderr.push(byte); },
      // The runtime's own complaints (there should be none) join standard error.
      printErr: (line) => stderr.push(...new TextEncoder().encode(line + '\n')),
      onExit: (status) => resolve({
        status: status & 0xFF,
        stdout: Uint8Array.from(stdout),
        stderr: decoder.decode(Uint8Array.from(stderr)),
      }),
      onAbort: (what) => reject(new Error(`the converter stopped: ${what}`)),
    }).catch(reject);
  });
}
