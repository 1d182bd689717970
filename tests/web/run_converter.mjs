// Runs the WebAssembly converter in node, as the shell runs the native one:
//   node run_converter.mjs SITE [ARG...] < photo.jpg > photo.prg
// or once for every file of a directory, in one process:
//   node run_converter.mjs SITE --each INDIR OUTDIR [ARG...]
// which writes OUTDIR/NAME.out, NAME.err and NAME.status. SITE is the built
// page (build-web/site); the converter is the page's own bridge.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [site, ...args] = process.argv.slice(2);
const { load_converter } = await import(pathToFileURL(path.join(site, 'conversion', 'worker', 'converter.mjs')));
const converter = await load_converter(fs.readFileSync(path.join(site, 'conversion', 'worker', 'tilecast.wasm')));

if (args[0] === '--each') {
  const [, inDir, outDir, ...switches] = args;
  fs.mkdirSync(outDir, { recursive: true });
  for (const name of fs.readdirSync(inDir)) {
    const result = await converter.convert(new Uint8Array(fs.readFileSync(path.join(inDir, name))), switches);
    fs.writeFileSync(path.join(outDir, `${name}.out`), result.stdout);
    fs.writeFileSync(path.join(outDir, `${name}.err`), result.stderr);
    fs.writeFileSync(path.join(outDir, `${name}.status`), `${result.status}\n`);
  }
} else {
  const result = await converter.convert(new Uint8Array(fs.readFileSync(0)), args);
  process.stderr.write(result.stderr);
  fs.writeSync(1, result.stdout);
  process.exitCode = result.status;
}
