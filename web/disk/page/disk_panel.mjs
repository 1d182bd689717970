// The disk of the page's pictures: its name, how many of its seven places
// are used and how many blocks are free, its directory as LOAD "$",8 lists
// it, "Download disk (.d64)" and "Run the disk on a C64". The image and its
// directory are made in the worker (disk/worker/disk_job.mjs); this side draws
// them.
import { disk_file_name } from '../rules/disk_plan.mjs';
import { hold_lower_case } from './name_field.mjs';
import { share_button } from '../../app/page/share_out.mjs';

const $ = (id) => document.getElementById(id);

// A status's text, changed only when it changes, so that a screen reader
// hears of it once.
function set_text(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

// The summary's words: places used and blocks free, photos still being
// converted and those left off.
function summary(listing, { most, waiting, left_off }) {
  const words = [];
  if (listing) {
    words.push(`${listing.programs} of the ${most} places on the disk ${listing.programs === 1 ? 'is' : 'are'} used; ` +
      `${listing.blocks_free} blocks are free.`);
  }
  if (waiting) words.push(`${waiting} ${waiting === 1 ? 'photo is' : 'photos are'} still being converted.`);
  if (left_off) {
    words.push(`${left_off} converted ${left_off === 1 ? 'photo is' : 'photos are'} left off: ` +
      `see ${left_off === 1 ? 'its' : 'their'} messages above.`);
  }
  return words.join(' ');
}

// `on_run(image, names, button)` runs a disk on the machine; `on_change()`
// hears of a change of the disk's name.
export function make_disk_panel({ on_run, on_change }) {
  let url = null;
  let shown = null;  // { image, names } of the disk offered, or null
  const share = share_button($('share-disk'));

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
    share.offer(image, link.download);
  }

  return {
    // The disk's name as typed.
    name: () => name.value,
    // The worker's disk (disk_job.mjs's `disk`) and `most`, the places a
    // disk has; `waiting` photos are still being converted, `left_off`
    // converted but not on it. Returns { image, names } of the disk
    // offered, or null.
    show({ image, problem, listing, names }, { most, waiting, left_off }) {
      $('disk').hidden = false;
      set_text($('disk-name-problem'), problem);
      name.setAttribute('aria-invalid', String(problem !== '' && image === null));
      set_text($('disk-summary'), summary(listing, { most, waiting, left_off }));
      $('disk-listing').replaceChildren(...(listing ? listing.lines : []).map((line, i) => {
        const row = document.createElement('span');
        row.textContent = line;
        // The machine shows the first line, the disk's name and ID, reversed.
        if (i === 0) row.className = 'reversed';
        return row;
      }));
      $('disk-listing-figure').hidden = !listing;
      const usable = listing && listing.programs > 0 ? image : null;
      shown = usable && { image: usable, names };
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
