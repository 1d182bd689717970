// The disk of the page's pictures, made in the worker: the photos' names
// (the recipe's, for a photo the user has not named), the disk's plan
// (disk/rules/disk_plan.mjs), the .d64 image of those on it and its directory
// as LOAD "$",8 lists it. The page sends the list as it stands after every
// change and draws the answer.
import { DiskError, load_disk_writer } from './disk.mjs';
import { photo_program_name, plan_disk } from '../rules/disk_plan.mjs';

let writer;  // a promise of the disk writer, compiled at the first disk

// `photos` are [{ name (null for the recipe's), named (when it was given:
// disk_plan.mjs), file_name, state, program (its bytes, or null) }] in the
// list's order; `disk_name` the one typed; `names_given` counts the names
// given so far. The answer: each photo's `names`, `named` and `plans` ({
// on_disk, problem }), `names_given` with those given here, and `disk`: {
// image (null if refused or empty), problem ('' or why), listing ({ lines,
// programs, blocks_free }, or null), names }.
export async function make_disk_of(photos, disk_name, names_given) {
  writer ??= load_disk_writer();
  const disk = await writer;
  let given = names_given;
  const names = photos.map((p) => p.name ?? photo_program_name(p.file_name, disk.name_from_photo));
  const named = photos.map((p) => (p.name === null ? ++given : p.named));
  // A photo being converted again keeps its place with the program it had.
  const plans = plan_disk(photos.map((p, i) => ({
    name: names[i], file_name: p.file_name, named: named[i],
    state: (p.state === 'waiting' || p.state === 'converting') && p.program ? 'converted' : p.state,
  })), { check_name: disk.check_name, most: disk.programs_most });
  const programs = photos.flatMap((p, i) => (plans[i].on_disk ? [{ name: names[i], bytes: p.program }] : []));
  return {
    names, named, plans, names_given: given, programs_most: disk.programs_most,
    disk: image_of(disk, programs, disk_name),
  };
}

function image_of(disk, programs, disk_name) {
  try {
    const image = disk.make_disk(programs, disk_name);
    return { image, problem: '', listing: disk.listing(image), names: programs.map((p) => p.name) };
  } catch (error) {
    if (!(error instanceof DiskError)) throw error;
    const problem = error.program === null ? error.message : `${programs[error.program].name}: ${error.message}`;
    return { image: null, problem, listing: null, names: [] };
  }
}
