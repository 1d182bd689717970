// The bridge to the disk writer, compiled to WebAssembly: a 1541 disk image
// (.d64) of up to seven pictures' programs, byte for byte the one the native
// writer (and the README's recipe with cc1541) makes of them, the names the
// recipe gives photos, and the directory as LOAD "$",8 lists it.
import create_tilecast_disk from './tilecast_disk.mjs';
import { compile_wasm, instantiate_from } from '../../base/wasm_module.mjs';

// A refusal: `status` is its fixed name ('too_many_programs', 'disk_full',
// 'duplicate_name', 'name_character', ...), `program` the index of the
// program refused (null for the disk's name or ID), `message` the reason.
export class DiskError extends Error {
  constructor(status, message, program) {
    super(message);
    this.name = 'DiskError';
    this.status = status;
    this.program = program;
  }
}

const encoder = new TextEncoder();

// Compiles tilecast_disk.wasm once; `source` is its URL, or its bytes (in node).
export async function load_disk_writer(source = new URL('tilecast_disk.wasm', import.meta.url)) {
  const module = await compile_wasm(source);
  const disk = await new Promise((resolve, reject) => {
    create_tilecast_disk({ instantiateWasm: instantiate_from(module, reject) }).then(resolve, reject);
  });
  const image_size = disk._tilecast_disk_image_size();
  const refusal = (status, program) => new DiskError(
    disk.UTF8ToString(disk._tilecast_disk_status_name(status)),
    disk.UTF8ToString(disk._tilecast_disk_status_text(status)),
    program);
  const image_bytes = () => disk.HEAPU8.slice(disk._tilecast_disk_image(), disk._tilecast_disk_image() + image_size);

  return {
    // The most programs a disk takes: seven pictures of 88 blocks, of 664.
    programs_most: disk._tilecast_disk_programs_most(),

    // The disk of `programs` ([{name, bytes}], in this order; names in lower
    // case, up to 16 characters) as a Uint8Array of 174848 bytes; throws a
    // DiskError for the first thing refused.
    make_disk(programs, disk_name = 'pictures', id = '00') {
      const status = with_copies(disk, [disk_name, id], ([name, identity]) =>
        disk._tilecast_disk_format(name.at, name.size, identity.at, identity.size));
      if (status !== 0) throw refusal(status, null);
      programs.forEach((program, i) => {
        const added = with_copies(disk, [program.name, program.bytes], ([name, bytes]) =>
          disk._tilecast_disk_add(name.at, name.size, bytes.at, bytes.size));
        if (added !== 0) throw refusal(added, i);
      });
      return image_bytes();
    },

    // The name the README's recipe gives a photo's program:
    // "Grace Hopper.jpg" becomes "grace-hopper" (only ".jpg" is taken off).
    name_from_photo: (file_name) => with_copies(disk, [file_name], ([name]) =>
      disk.UTF8ToString(disk._tilecast_disk_name_from_photo(name.at, name.size))),

    // Empty if `name` may be a program's name on the disk, else the reason.
    check_name: (name) => with_copies(disk, [name], ([text]) =>
      disk.UTF8ToString(disk._tilecast_disk_status_text(disk._tilecast_disk_check_name(text.at, text.size)))),

    // The directory of a disk from make_disk: `lines` as the C64 lists them
    // (the first, the disk's name and ID, shown reversed), `programs` on the
    // disk, `blocks_free`.
    listing(image) {
      if (image.length !== image_size) throw new Error(`a .d64 image is ${image_size} bytes`);
      disk.HEAPU8.set(image, disk._tilecast_disk_image());
      const text = disk.UTF8ToString(disk._tilecast_disk_listing());
      return {
        lines: text.split('\n').slice(0, -1),
        programs: disk._tilecast_disk_programs(),
        blocks_free: disk._tilecast_disk_blocks_free(),
      };
    },
  };
}

// Runs `use` on copies of `values` (strings as UTF-8, or bytes) in the
// module's memory, each as {at, size}.
function with_copies(disk, values, use) {
  const copies = values.map((value) => {
    const bytes = typeof value === 'string' ? encoder.encode(value) : value;
    const at = disk._malloc(Math.max(bytes.length, 1));
    disk.HEAPU8.set(bytes, at);
    return { at, size: bytes.length };
  });
  try {
    return use(copies);
  } finally {
    copies.forEach((copy) => disk._free(copy.at));
  }
}
