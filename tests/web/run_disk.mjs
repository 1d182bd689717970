// Runs the page's disk writer (the WebAssembly module through its bridge) in
// node on the programs the inputs name:
//   node run_disk.mjs SITE INPUTS.json OUTDIR
// INPUTS is {disks: [{disk_name, id, programs: [{name, file}]}], photos: [file
// name], names: [name]}. For disk N it writes OUTDIR/disk-N.d64 and
// disk-N.txt: "ok" or "STATUS PROGRAM MESSAGE" on the first line, then the
// listing's lines, the programs and the blocks free; photos.txt holds the name
// of each photo, names.txt what check_name says of each name, a line each.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [site, inputs_file, out] = process.argv.slice(2);
const { load_disk_writer, DiskError } = await import(pathToFileURL(path.join(site, 'disk', 'worker', 'disk.mjs')));
const writer = await load_disk_writer(fs.readFileSync(path.join(site, 'disk', 'worker', 'tilecast_disk.wasm')));
const inputs = JSON.parse(fs.readFileSync(inputs_file, 'utf8'));
fs.mkdirSync(out, { recursive: true });

inputs.disks.forEach((disk, n) => {
  const programs = disk.programs.map((p) => ({ name: p.name, bytes: new Uint8Array(fs.readFileSync(p.file)) }));
  let report;
  try {
    const image = writer.make_disk(programs, disk.disk_name, disk.id);
    fs.writeFileSync(path.join(out, `disk-${n}.d64`), image);
    const listing = writer.listing(image);
    report = ['ok', ...listing.lines, `${listing.programs} programs`, `${listing.blocks_free} blocks free`];
  } catch (error) {
    if (!(error instanceof DiskError)) throw error;
    report = [`${error.status} ${error.program ?? '-'} ${error.message}`];
  }
  fs.writeFileSync(path.join(out, `disk-${n}.txt`), report.join('\n') + '\n');
});
fs.writeFileSync(path.join(out, 'photos.txt'), inputs.photos.map((p) => writer.name_from_photo(p) + '\n').join(''));
fs.writeFileSync(path.join(out, 'names.txt'), inputs.names.map((n) => writer.check_name(n) + '\n').join(''));
