// Runs the WebAssembly converter in node as the shell runs the native one:
//   node run_converter.mjs SITE [ARG...] < photo.jpg > photo.prg
// SITE is the built page (build-web/site). Status, standard output and
// standard error are the converter's.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [site, ...args] = process.argv.slice(2);
const { load_converter } = await import(pathToFileURL(path.join(site, 'converter.mjs')));
const converter = await load_converter(fs.readFileSync(path.join(site, 'tilecast.wasm')));
const result = await converter.convert(new Uint8Array(fs.readFileSync(0)), args);
process.stderr.write(result.stderr);
fs.writeSync(1, result.stdout);
process.exitCode = result.status;
