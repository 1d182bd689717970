// The disk of the page's pictures: its name, how many of its seven places
// are used and how many blocks are free, its directory as LOAD "$",8 lists
// it, "Download disk (.d64)" and "Run the disk on a C64". The image is made
// by the disk writer (disk.mjs), in this thread: a few copies of 22 KB.
import { DiskError } from '../worker/disk.mjs';
import { disk_file_name } from '../shared/disk_plan.mjs';
import { hold_lower_case } from './name_field.mjs';

const $ = (id) => document.getElementById(id);

// A status's text, changed only when it changes, so that a screen reader
// hears of it once.
function set_text(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

// `writer` is the loaded disk writer; `on_run(image, names, button)` runs a
// disk on the machine; `on_change()` hears of a change of the disk's name.
export function make_disk_panel(writer, { on_run, on_change }) {
  let url = null;
  let shown = null;  // { image, names } of the disk offered, or null

  const name = $('disk-name');
  hold_lower_case(name, () => on_change());
  $('run-disk').addEventListener('click', () => {
    if (shown) on_run(shown.image, shown.names, $('run-disk'));
  });

  function offer(image) {
    if (url) URL.revokeObjectURL(url);
    url = image && URL.createObjectURL(new Blob([image], { type: 'application/octet-stream' }));
    const link = $('download-disk');
    link.hidden = !image;
    $('run-disk').hidden = !image;
    if (image) {
      link.href = url;
      link.download = disk_file_name(name.value);
    } else {
      link.removeAttribute('href');
    }
  }

  return {
    // The disk of `programs` ([{ name, bytes }], in order); `waiting` photos
    // are still being converted, `left_off` converted but not on it.
    show(programs, { waiting, left_off }) {
      $('disk').hidden = false;
      let image = null;
      let problem = '';
      try {
        image = writer.make_disk(programs, name.value);
      } catch (error) {
        if (!(error instanceof DiskError)) throw error;
        problem = error.program === null ? error.message : `${programs[error.program].name}: ${error.message}`;
      }
      set_text($('disk-name-problem'), problem);
      name.setAttribute('aria-invalid', String(problem !== '' && image === null));
      const listing = image && writer.listing(image);
      const most = writer.programs_most;
      const words = [];
      if (listing) {
        words.push(`${listing.programs} of the ${most} places on the disk ${listing.programs === 1 ? 'is' : 'are'} used; ` +
          `${listing.blocks_free} blocks are free.`);
      }
      if (waiting) words.push(`${waiting} ${waiting === 1 ? 'photo is' : 'photos are'} still being converted.`);
      if (left_off) words.push(`${left_off} converted ${left_off === 1 ? 'photo is' : 'photos are'} left off: see ${left_off === 1 ? 'its' : 'their'} messages above.`);
      set_text($('disk-summary'), words.join(' '));
      $('disk-listing').replaceChildren(...(listing ? listing.lines : []).map((line, i) => {
        const row = document.createElement('span');
        row.textContent = line;
        // The machine shows the first line, the disk's name and ID, reversed.
        if (i === 0) row.className = 'reversed';
        return row;
      }));
      $('disk-listing-figure').hidden = !listing;
      const usable = listing && listing.programs > 0 ? image : null;
      shown = usable && { image: usable, names: programs.map((p) => p.name) };
      offer(usable);
      return shown;
    },
    hide() {
      $('disk').hidden = true;
      shown = null;
      offer(null);
    },
  };
}
