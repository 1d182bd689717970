// The page's wiring: photos in (one or several), each prepared and
// converted in the page's worker, the list of them, the photo in view with
// its preview and downloads, the disk of their pictures and the emulated
// machine.
import { make_disk_panel } from '../disk/page/disk_panel.mjs';
import { exif_orientation } from '../photos/rules/exif.mjs';
import { cannot_draw, explain } from '../conversion/rules/explain.mjs';
import { make_machine_panel } from '../machine/page/machine_panel.mjs';
import { make_photo_list } from '../photos/page/photo_list.mjs';
import { kKindBytes, picture_kind, readable_as_it_is } from '../photos/rules/photo_kind.mjs';
import { make_preparation } from '../preparation/page/prepare_controls.mjs';
import { program_name } from '../preparation/rules/recipe.mjs';
import { default_crop } from '../preparation/rules/settings.mjs';
import { share_button } from '../app/page/share_out.mjs';
import { shared_files } from '../app/page/shared_in.mjs';
import { start_site_worker } from '../app/page/site_worker.mjs';
import { stale, worker_bridge } from './worker_client.mjs';

const $ = (id) => document.getElementById(id);
const worker = worker_bridge(new URL('./worker.mjs', import.meta.url));
worker.warm();

// What the page is doing, for anyone who asks (the tests do), about the
// photo in view: state 'idle', 'converting', 'converted' or 'refused'; photo
// 'none', 'opening', 'shown' (the browser can draw it) or 'missing' (it
// cannot); chosen_at and previewed_at, the times (performance.now()) of the
// photo's arrival and of its preview drawn, and preview_ms between them; the
// frame and scale the preview shows ({ frame, scale: 'fit' or 1 to 4,
// drawn_scale }); the running machine, what it runs and
// whether "Press a key" holds its key down. prepared is the JPEG the
// converter got (null for the photo as it is); change counts the changes of
// the preparation's settings, shown_change is the one whose picture is
// shown, and follow_ms lists, for each picture shown after a change, the
// time from that change to it. photos is the list, each { id, file_name,
// name, state, on_disk, problem }, and disk what the disk holds: { names,
// blocks_free } (null while there is none); disk_drawn is { version,
// disk_name } of the disk drawn last (made for the disk's name typed),
// and disk_asked the version of the latest disk asked for. site is the
// service worker's (site_worker.mjs): { worker, update }.
const page = {
  state: 'idle', photo: 'none', chosen_at: null, previewed_at: null, preview_ms: null,
  preview: null, machine: null, machine_content: null, pressing: false, program: null,
  prepared: null, change: 0, shown_change: 0, follow_ms: [], photos: [], disk: null, disk_drawn: null, disk_asked: 0,
};
window.tilecast_page = page;
const preparation = make_preparation(settings_changed, address_for_photo);
const machine = make_machine_panel(page);

// The photos, in the order given: each { id, file, kind (picture_kind's,
// by its first bytes, and orientation, its Exif orientation, once kind_read
// has read them), name (its program's on the disk, lower case; null until
// the disk writer has named it), named (when it was given its name: of two
// photos of one name, the first keeps it),
// settings ({ crop, tone, as_is }), size (its upright size once drawn, false
// if the browser cannot draw it, null before), state ('waiting',
// 'converting', 'converted' or 'refused'), request (counts its
// conversions; only the latest one's answer counts), program, picture (both
// frames mixed, 320 by 200, for the list), notes, plan, place }.
const photos = [];
let next_id = 1;
let current = null;  // the photo in view
let shown_count = 0; // counts the photos brought into view; a late answer for an earlier one is dropped
let names_given = 0; // counts the names given, by the page or typed: photo.named

const list = make_photo_list($('photo-list'), $('photos-status'), {
  pick: (id) => {
    const photo = photos.find((p) => p.id === id);
    if (photo && photo !== current) show(photo);
  },
  rename: (id, name) => {
    const photo = photos.find((p) => p.id === id);
    if (!photo) return;
    photo.name = name;
    photo.named = ++names_given;
    refresh_disk();
  },
  remove: (id) => remove_photo(id),
});
const disk_panel = make_disk_panel({ on_run: run_disk, on_change: refresh_disk });
const program_share = share_button($('share'));

// The frame and scale the preview is drawn at. "To fit" (the first choice,
// so that a phone shows the whole picture) is drawn at the smallest scale
// whose pixels are no fewer than the screen's across the box, and shown as
// wide as the box; 1x to 4x are shown at their own pixels.
function preview_choice() {
  const frame = document.querySelector('input[name="frame"]:checked').value;
  const chosen = $('scale').value;
  if (chosen !== 'fit') return { frame, scale: Number(chosen), fit: false };
  const across = ($('preview-box').clientWidth || 640) * (window.devicePixelRatio || 1);
  return { frame, scale: Math.min(4, Math.max(1, Math.ceil(across / 320))), fit: true };
}

function draw_preview({ width, height, pixels }, choice) {
  const canvas = $('preview');
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
  // At a scale, as many CSS pixels high as it has; its width the screen's shape's.
  canvas.style.height = choice.fit ? '' : `${height}px`;
  $('preview-box').classList.toggle('fit', choice.fit);
  page.preview = { frame: choice.frame, scale: choice.fit ? 'fit' : choice.scale, drawn_scale: choice.scale };
}

async function redraw_preview() {
  if (!page.program) return;
  const program = page.program;
  const choice = preview_choice();
  try {
    // Ahead of other photos' conversions: the user waits for this one.
    const preview = await worker.run({ kind: 'render', program, ...choice }, { ahead: true });
    if (page.program === program) draw_preview(preview, choice);
  } catch (error) {
    if (!stale(error)) console.warn(error);
  }
}

function show_notes(notes) {
  $('notes').replaceChildren(...notes.map(({ kind, text }) => {
    const p = document.createElement('p');
    p.className = kind;
    p.textContent = text;
    return p;
  }));
}

// The file box names the photo the page shows, however it came (several
// chosen at once, it keeps them while the first is shown).
function show_in_file_box(file) {
  const box = $('photo-input');
  if (box.files?.[0] === file) return;
  try {
    const chosen = new DataTransfer();
    chosen.items.add(file);
    box.files = chosen.files;
  } catch {
    box.value = '';
  }
}

// The photo beside its picture: drawn from a bitmap the worker makes at the
// size the page shows it (a 24-megapixel photo decoded whole is 96 MB; shown
// 600 pixels wide, 1 MB), once the worker has decoded it; until then, or if
// the browser cannot draw it, a plain box in its place. Resolves to the
// photo's size (photo.size), null if the browser cannot draw it, or
// undefined if another photo came into view meanwhile.
async function show_photo(photo, taken) {
  const placeholder = $('photo-placeholder');
  release_photo();
  placeholder.textContent = 'Opening the photo…';
  placeholder.hidden = false;
  page.photo = 'opening';
  if (photo.file.size === 0) {
    placeholder.textContent = 'An empty file: nothing to show.';
    page.photo = 'missing';
    photo.size = false;
    return null;
  }
  let answer = null;
  try {
    // A queue of its own, in which the latest photo brought into view wins,
    // so that a change of the settings meanwhile does not drop it.
    answer = await worker.run({ kind: 'open', key: photo.id, file: photo.file, shown: taken, box: photo_box() },
      { queue: 'view', let_finish: true, ahead: true });
  } catch (error) {
    if (stale(error)) return undefined;
  }
  if (taken !== shown_count) {
    answer?.view.close();
    return undefined;
  }
  if (!answer) {
    photo.size = false;
    placeholder.textContent = 'The browser cannot show this file as a picture.';
    page.photo = 'missing';
    return null;
  }
  photo.size = { width: answer.width, height: answer.height };
  const canvas = $('photo');
  canvas.width = answer.view.width;
  canvas.height = answer.view.height;
  canvas.style.width = `${answer.css_width}px`;
  // The bitmap's pixels become the canvas's, without a copy.
  canvas.getContext('bitmaprenderer').transferFromImageBitmap(answer.view);
  canvas.hidden = false;
  placeholder.hidden = true;
  page.photo = 'shown';
  return photo.size;
}

// The room the photo has beside its picture, in CSS pixels: its column's
// width and the height the style sheet allows it (400).
function photo_box() {
  const height = parseFloat(getComputedStyle($('photo')).maxHeight);
  return {
    width: Math.max(1, $('chosen').clientWidth || 640),
    height: Number.isFinite(height) ? height : 400,
    ratio: window.devicePixelRatio || 1,
  };
}

// The photo's pixels given back: nothing is shown in its place.
function release_photo() {
  const canvas = $('photo');
  canvas.hidden = true;
  canvas.width = canvas.height = 0;
}

// What a file's first bytes say: its kind (picture_kind's, null if it
// cannot be read) and its Exif orientation. The segments before a photo's
// picture data are within its first 256 KB (Exif allows 64 KB, and a
// camera's thumbnail sits in it); the kind needs kKindBytes of them.
async function read_head(file) {
  try {
    const head = new Uint8Array(await file.slice(0, Math.max(kKindBytes, 256 * 1024)).arrayBuffer());
    return { kind: picture_kind(head), orientation: exif_orientation(head) };
  } catch {
    return { kind: null, orientation: 1 };
  }
}

// What the worker's decode and the file say of a drawn photo, as the
// address names the photo its settings were made on.
const drawn = (photo) => ({ name: photo.file.name, bytes: photo.file.size, ...photo.size });

// Files chosen, dropped or pasted: each joins the list; the first comes
// into view and the others are converted in turn meanwhile. Each file's
// kind is read meanwhile (kind_read): "As it is" passes on to a JPEG only,
// and any other picture is prepared.
function take(files, arrived = performance.now()) {
  const added = [...files].filter(Boolean).map((file) => {
    const { tone, as_is } = preparation.current();
    const photo = {
      id: next_id++, file, kind: null, orientation: 1, name: null, named: null,
      settings: { crop: null, tone, as_is }, size: null,
      state: 'waiting', request: 0, program: null, picture: null, notes: [], plan: null, place: null,
    };
    photo.kind_read = read_head(file).then(({ kind, orientation }) => Object.assign(photo, { kind, orientation }));
    return photo;
  });
  if (added.length === 0) return;
  photos.push(...added);
  $('photos').hidden = false;
  for (const photo of added) list.add(photo);
  show(added[0], arrived);
  backlog.push(...added.slice(1));
  convert_backlog();
  refresh_disk();
}

// Brings `photo` into view, with its own settings, and converts it there.
async function show(photo, arrived = performance.now()) {
  const taken = ++shown_count;
  current = photo;
  // Not waiting any more: the backlog leaves it to the view.
  if (photo.state === 'waiting') photo.state = 'converting';
  update_photo(photo);
  machine.close();
  page.state = 'converting';
  page.program = page.preview = page.prepared = null;
  page.chosen_at = arrived;
  page.previewed_at = page.preview_ms = null;
  // The first photo brings the pictures, Download and Run into the window:
  // below the list, they would start beyond it.
  const appearing = $('result').hidden;
  $('result').hidden = false;
  if (appearing) $('result').scrollIntoView({ block: 'start' });
  $('download').hidden = true;
  program_share.offer(null);
  $('run').hidden = true;
  $('converted').hidden = true;
  $('log').textContent = '';
  show_notes([{ kind: 'info', text: 'Converting…' }]);
  $('photo-name').textContent = photo.file.name;
  list.set_current(photo.id);
  show_in_file_box(photo.file);
  const opened = show_photo(photo, taken);
  opened.then((size) => {
    if (size === null && taken === shown_count) mark_undrawable(photo, taken);
  });
  await photo.kind_read;
  if (taken !== shown_count) {
    if (photo.request === 0) convert_later(photo);
    return;
  }
  preparation.closed({ name: photo.file.name, bytes: photo.file.size, orientation: photo.orientation },
    photo.settings, photo.kind);
  if (photo.size === false || page.photo === 'missing') preparation.undrawable();

  let settings = preparation.current();
  if (!settings.as_is) {
    const size = await opened;
    if (size === undefined || taken !== shown_count) {
      if (photo.request === 0) convert_later(photo);
      return;
    }
    if (size) {
      photo.settings = preparation.claim(drawn(photo), photo.settings);
      settings = preparation.opened(drawn(photo), photo.settings);
    } else {
      preparation.undrawable();
    }
  }
  photo.settings = settings;
  await convert(photo, settings, { arrived, ahead: true });
}

// The photo in view is one the browser cannot draw: no crop, no tone and
// no command line; "As it is" for a JPEG.
async function mark_undrawable(photo, taken) {
  await photo.kind_read;
  if (taken === shown_count) preparation.undrawable();
}

// An address whose settings were made on a photo in the list, not the one
// in view: that photo comes into view, and takes them.
function address_for_photo(made_on) {
  const photo = photos.find((p) => p.file.name === made_on.name && p.file.size === made_on.bytes);
  if (!photo) return;
  if (photo.size) photo.settings = preparation.claim(drawn(photo), photo.settings);
  show(photo);
}

// `photo` decoded in the worker; its size, or null if the browser cannot
// draw it, or undefined if a newer job for it came meanwhile.
async function open_photo(photo, ahead = false) {
  if (photo.size !== null) return photo.size || null;
  try {
    const size = await worker.run({ kind: 'open', key: photo.id, file: photo.file, shown: shown_of(photo) },
      { queue: queue_of(photo), let_finish: true, ahead });
    photo.size = size;
    return size;
  } catch (error) {
    if (stale(error)) return undefined;
    photo.size = false;
    return null;
  }
}

// For the worker, which keeps the photo in view decoded and lets others
// go: the count of photos brought into view if `photo` is in view, else null.
const shown_of = (photo) => (photo === current ? shown_count : null);

// Each photo's jobs have a queue of their own: the latest of them wins, and
// other photos' jobs are left to finish.
const queue_of = (photo) => `photo-${photo.id}`;

// When each change of the settings not yet shown was made.
let changed_at = new Map();

// A change of the crop, the tone or "As it is" of the photo in view: its
// picture follows at once. The machine, if it runs, showed the earlier
// picture: it closes.
async function settings_changed(settings) {
  const photo = current;
  if (!photo) return;
  machine.close();
  const change = ++page.change;
  changed_at.set(change, performance.now());
  photo.settings = settings;
  // Prepared, the photo needs its crop. One that came in "As it is" (from
  // the address, or kept from the photo before) was never given one, though
  // its size may be known by now.
  if (!settings.as_is && !settings.crop) {
    const size = await open_photo(photo, true);
    if (size === undefined || change !== page.change) return;
    if (photo !== current) {
      convert_later(photo);
      return;
    }
    if (size) {
      settings = photo.settings = preparation.opened(drawn(photo), preparation.claim(drawn(photo), photo.settings));
    } else {
      preparation.undrawable();
    }
  }
  await convert(photo, settings, { change, ahead: true });
}

// The photos waiting for their conversion out of view, taken in turn.
const backlog = [];
let backlog_running = false;

// A photo that left the view before its conversion began.
function convert_later(photo) {
  if (photo === current || !photos.includes(photo)) return;
  photo.state = 'waiting';
  update_photo(photo);
  backlog.push(photo);
  convert_backlog();
}

async function convert_backlog() {
  if (backlog_running) return;
  backlog_running = true;
  while (backlog.length) {
    const photo = backlog.shift();
    if (photos.includes(photo) && photo.state === 'waiting') await convert_unseen(photo);
  }
  backlog_running = false;
}

// A photo not in view, prepared with its settings (those it came with, at
// first) and, if it has none yet, its own default crop.
async function convert_unseen(photo) {
  photo.state = 'converting';
  update_photo(photo);
  await photo.kind_read;
  if (photo === current || !photos.includes(photo)) return;
  if (!readable_as_it_is(photo.kind)) photo.settings = { ...photo.settings, as_is: false };
  let settings = photo.settings;
  if (!settings.as_is) {
    const size = await open_photo(photo);
    if (size === undefined || photo === current || !photos.includes(photo)) return;
    if (size) {
      settings = preparation.claim(drawn(photo), settings);
      const { screen } = preparation.current();
      settings = photo.settings = {
        ...settings, screen, crop: settings.crop ?? default_crop(size.width, size.height, screen),
      };
    }
  }
  await convert(photo, settings, { change: null });
}

// `photo` to the converter: prepared by `settings`, or as it is (also when
// the browser cannot draw it: the converter then says what is wrong with
// it). `arrived` is the photo's arrival when it came into view new;
// `change` the settings' change that asked for it (null for a photo not in
// view); `ahead`, for the photo in view, goes before the others' jobs.
async function convert(photo, settings, { arrived = null, change = page.change, ahead = false } = {}) {
  const request = ++photo.request;
  const { file } = photo;
  const prepared = !settings.as_is && photo.size;
  const choice = preview_choice();
  photo.state = 'converting';
  update_photo(photo);
  let result;
  try {
    if (prepared) {
      result = await worker.run(
        {
          kind: 'prepare', key: photo.id, file, shown: shown_of(photo), crop: settings.crop, tone: settings.tone,
          screen: settings.screen, ...choice,
        },
        { queue: queue_of(photo), let_finish: true, ahead });
    } else {
      // The file itself goes over: the worker reads its bytes, and the main
      // thread never holds them.
      result = await worker.run({ kind: 'convert', photo: file, args: ['-v'], ...choice },
        { queue: queue_of(photo), ahead });
    }
  } catch (error) {
    if (stale(error) || request !== photo.request) return;
    console.warn(error);
    result = { status: -1, stdout: new Uint8Array(0), stderr: '', problem: String(error.message) };
  }
  if (request !== photo.request || !photos.includes(photo)) return;
  if (result.failure) console.warn(result.failure);
  const ok = result.status === 0 && result.problem === '';
  // A picture other than a JPEG that the browser cannot draw: the converter
  // could not read it either, and the page says what works instead.
  const notes = !prepared && !settings.as_is && !readable_as_it_is(photo.kind)
    ? [cannot_draw(photo.kind)]
    : explain(result.report, result.status, { prepared: Boolean(prepared) });
  photo.state = ok ? 'converted' : 'refused';
  photo.program = ok ? result.stdout : null;
  photo.picture = ok ? result.picture : null;
  photo.notes = notes;
  update_photo(photo);
  refresh_disk();
  if (photo !== current || (change !== null && change !== page.change)) return;
  show_result(photo, result, { settings, prepared, notes, ok, choice, arrived, change });
}

// The photo in view's answer: the messages, the preview and the downloads.
function show_result(photo, result, { settings, prepared, notes, ok, choice, arrived, change }) {
  $('log').textContent = result.stderr.replaceAll('\r', '') + `(exit status ${result.status})`;
  // A photo the browser cannot draw has only the converter's words; "As
  // it is" says why beside it.
  const shown_notes = [...notes];
  if (prepared) shown_notes.unshift({ kind: 'info', text: preparation.summary() });
  show_notes(shown_notes);
  page.prepared = prepared && ok ? result.jpeg : null;
  preparation.prepared(page.prepared && { pixels: result.pixels, jpeg: result.jpeg, picture: result.picture.pixels });
  if (change !== null) page.shown_change = change;
  if (!ok) {
    page.program = null;
    $('converted').hidden = true;
    $('download').hidden = true;
    program_share.offer(null);
    $('run').hidden = true;
    page.state = 'refused';
    return;
  }
  page.program = result.stdout;
  draw_preview(result.preview, choice);
  $('converted').hidden = false;
  page.previewed_at = performance.now();
  if (arrived !== null) page.preview_ms = page.previewed_at - arrived;
  if (change !== null && changed_at.has(change)) page.follow_ms.push(page.previewed_at - changed_at.get(change));
  if (change !== null) changed_at = new Map([...changed_at].filter(([n]) => n > change));
  const download = $('download');
  if (download.href.startsWith('blob:')) URL.revokeObjectURL(download.href);
  download.href = URL.createObjectURL(new Blob([page.program], { type: 'application/octet-stream' }));
  download.download = program_name(photo.file.name);
  download.hidden = false;
  program_share.offer(page.program, download.download);
  $('run').hidden = false;
  page.state = 'converted';
}

// The last photo gone: its picture's pixels and its downloads given back.
function release_preview() {
  const canvas = $('preview');
  canvas.width = canvas.height = 0;
  const download = $('download');
  if (download.href.startsWith('blob:')) URL.revokeObjectURL(download.href);
  download.href = '#';
  program_share.offer(null);
  preparation.prepared(null);
}

function remove_photo(id) {
  const at = photos.findIndex((p) => p.id === id);
  if (at < 0) return;
  const [photo] = photos.splice(at, 1);
  photo.request += 1;  // an answer still to come is dropped
  // Its decoded pixels in the worker go, and so does what the page held of
  // it. Its jobs still waiting go first: one run after the forget would
  // decode it and keep it. The forget is the last job of its photo's own
  // queue, where no other photo's forget drops it.
  worker.drop((job) => job.key === photo.id);
  worker.run({ kind: 'forget', key: photo.id }, { queue: queue_of(photo), let_finish: true, ahead: true })
    .catch(() => {});
  photo.program = photo.picture = null;
  list.remove(id);
  publish_photos();
  // The file box forgets it, so that choosing the same file again is a
  // change, and brings it back.
  const box = $('photo-input');
  if ([...(box.files ?? [])].includes(photo.file)) box.value = '';
  const next = photos[at] ?? photos[at - 1];
  if (photo === current) {
    if (next) {
      show(next);
    } else {
      current = null;
      shown_count += 1;
      machine.close();
      preparation.closed({ name: 'photo.jpg' });
      release_photo();
      release_preview();
      $('result').hidden = true;
      $('photos').hidden = true;
      page.state = 'idle';
      page.program = page.prepared = null;
    }
  }
  if (next) list.focus(next.id);
  else $('photo-input').focus();
  refresh_disk();
}

function update_photo(photo) {
  list.update(photo);
  publish_photos();
}

// The list as the page's state tells it (page.photos), and its summary.
function publish_photos() {
  list.summarize(photos);
  page.photos = photos.map((p) => ({
    id: p.id, file_name: p.file.name, name: p.name, state: p.state,
    on_disk: Boolean(p.plan?.on_disk), problem: p.plan?.problem?.text ?? null,
  }));
}

// The disk of the pictures, made again in the worker after every change of
// a photo, a name or the disk's name; only the latest answer is drawn.
let disk_version = 0;
async function refresh_disk() {
  const version = ++disk_version;
  page.disk_asked = version;
  if (photos.length === 0) {
    disk_panel.hide();
    page.disk = null;
    page.disk_drawn = { version, disk_name: disk_panel.name() };
    return;
  }
  const listed = photos.map((p) => ({
    name: p.name, named: p.named, file_name: p.file.name, state: p.state, program: p.program,
  }));
  const disk_name = disk_panel.name();
  let made;
  try {
    // Short, and ahead of the conversions waiting: the disk follows a name at once.
    made = await worker.run({ kind: 'disk', photos: listed, disk_name, names_given },
      { let_finish: true, ahead: true });
  } catch (error) {
    if (!stale(error)) console.warn('the disk could not be made:', error);
    return;
  }
  if (version !== disk_version) return;
  let place = 0;
  names_given = Math.max(names_given, made.names_given);
  photos.forEach((photo, i) => {
    if (photo.name === null) {
      photo.name = made.names[i];
      photo.named = made.named[i];
    }
    photo.plan = made.plans[i];
    photo.place = made.plans[i].on_disk ? ++place : null;
    update_photo(photo);
  });
  const waiting = photos.filter((p) => p.state === 'waiting' || p.state === 'converting').length;
  const left_off = photos.filter((p) => p.state === 'converted' && !p.plan.on_disk).length;
  const shown = disk_panel.show(made.disk, { most: made.programs_most, waiting, left_off });
  page.disk = shown && { names: shown.names, blocks_free: made.disk.listing.blocks_free };
  page.disk_drawn = { version, disk_name };
}

function run_disk(image, names, button) {
  machine.run({ kind: 'disk', bytes: image, names }, button);
}

$('photo-input').addEventListener('change', (event) => take(event.target.files));
for (const input of document.querySelectorAll('input[name="frame"]')) {
  input.addEventListener('change', redraw_preview);
}
$('scale').addEventListener('change', redraw_preview);
$('run').addEventListener('click', () => {
  const program = page.program;
  if (program) machine.run({ kind: 'program', bytes: program }, $('run'), () => page.program === program);
});

// Drop anywhere on the page.
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) document.body.classList.remove('dragging');
});
document.addEventListener('drop', (event) => {
  const arrived = performance.now();
  event.preventDefault();
  document.body.classList.remove('dragging');
  take(event.dataTransfer.files, arrived);
});
document.addEventListener('paste', (event) => {
  const files = [...event.clipboardData.files];
  if (files.length) {
    event.preventDefault();
    take(files);
  }
});

start_site_worker(page);
// Photos shared to the installed page come in as if chosen, several at once too.
shared_files().then((files) => take(files), (error) => console.warn('the shared photos could not be read:', error));
