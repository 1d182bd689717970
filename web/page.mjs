// The page's wiring: a photo in, the converter run on it in the page's
// worker, the preview, the download and the emulated machine.
import { explain } from './explain.mjs';
import { start_c64 } from './emulator.mjs';
import { make_preparation } from './prepare_controls.mjs';
import { program_name } from './recipe.mjs';
import { stale, worker_bridge } from './worker_bridge.mjs';

const $ = (id) => document.getElementById(id);
const worker = worker_bridge(new URL('worker.mjs', import.meta.url));
worker.warm();

// What the page is doing, for anyone who asks (the tests do): state 'idle',
// 'converting', 'converted' or 'refused'; photo 'none', 'opening', 'shown'
// (the browser can draw it) or 'missing' (it cannot); chosen_at and
// previewed_at, the times (performance.now()) of the photo's arrival and of
// its preview drawn, and preview_ms between them; the frame and scale the
// preview shows; the running machine, and whether "Press a key" holds its
// key down. prepared is the JPEG the converter got (null for the photo as
// it is); change counts the changes of the preparation's settings,
// shown_change is the one whose picture is shown, and follow_ms lists, for
// each picture shown after a change, the time from that change to it.
const page = {
  state: 'idle', photo: 'none', chosen_at: null, previewed_at: null, preview_ms: null,
  preview: null, machine: null, pressing: false, program: null,
  prepared: null, change: 0, shown_change: 0, follow_ms: [],
};
window.tilecast_page = page;
const preparation = make_preparation(settings_changed);

// The page's one emulated machine (a promise of it), started by the first
// Run and kept: see emulator.mjs.
let c64 = null;

function preview_choice() {
  return {
    frame: document.querySelector('input[name="frame"]:checked').value,
    scale: Number($('scale').value),
  };
}

function draw_preview({ width, height, pixels }, choice) {
  const canvas = $('preview');
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
  page.preview = choice;
}

async function redraw_preview() {
  if (!page.program) return;
  const program = page.program;
  const choice = preview_choice();
  try {
    const preview = await worker.run({ kind: 'render', program, ...choice });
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

// The file box names the photo the page shows, however it came.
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

let photo_url;
let current = 0;  // counts the photos taken; a late answer for an earlier one is dropped

// The photo beside its picture, shown once the browser has read it as a
// picture; until then, or if it cannot, a plain box in its place. (Its load
// event rather than decode(): that would hold the whole photo decoded, 96 MB
// for 24 megapixels, where the page draws it at a tenth of that.)
async function show_photo(file, taken) {
  const img = $('photo');
  const placeholder = $('photo-placeholder');
  img.hidden = true;
  img.removeAttribute('src');
  if (photo_url) URL.revokeObjectURL(photo_url);
  photo_url = undefined;
  placeholder.textContent = 'Opening the photo…';
  placeholder.hidden = false;
  page.photo = 'opening';
  if (file.size === 0) {
    placeholder.textContent = 'An empty file: nothing to show.';
    page.photo = 'missing';
    return;
  }
  photo_url = URL.createObjectURL(file);
  img.src = photo_url;
  try {
    await new Promise((resolve, reject) => {
      img.onload = resolve;
      img.onerror = reject;
    });
    if (taken !== current) return;
    img.hidden = false;
    placeholder.hidden = true;
    page.photo = 'shown';
  } catch {
    if (taken !== current) return;
    img.removeAttribute('src');
    placeholder.textContent = 'The browser cannot show this file as a picture.';
    page.photo = 'missing';
  }
}

async function take(file, arrived = performance.now()) {
  if (!file) return;
  const taken = ++current;
  close_machine();
  page.state = 'converting';
  page.program = page.preview = page.prepared = null;
  page.chosen_at = arrived;
  page.previewed_at = page.preview_ms = null;
  chosen = { file, taken, size: null };
  $('result').hidden = false;
  $('download').hidden = true;
  $('run').hidden = true;
  $('converted').hidden = true;
  $('log').textContent = '';
  show_notes([{ kind: 'info', text: 'Converting…' }]);
  $('photo-name').textContent = file.name;
  show_in_file_box(file);
  show_photo(file, taken);
  preparation.closed(file.name);

  let settings = preparation.current();
  if (!settings.as_is) {
    const size = await open_photo();
    if (taken !== current) return;
    if (size) settings = preparation.opened(file.name, size.width, size.height);
  }
  await convert(settings, arrived);
}

// The photo the page shows: its file, its number among the photos taken,
// and its upright size once the worker has drawn it (false if it cannot).
let chosen = null;

// The chosen photo, decoded in the worker; its size, or null if the
// browser cannot draw it (or another photo came meanwhile).
async function open_photo() {
  const { file, taken } = chosen;
  if (chosen.size !== null) return chosen.size || null;
  try {
    const size = await worker.run({ kind: 'open', key: taken, file }, { let_finish: true });
    if (taken === current) chosen.size = size;
    return size;
  } catch (error) {
    if (stale(error) || taken !== current) return null;
    chosen.size = false;
    return null;
  }
}

// When each change of the settings not yet shown was made.
let changed_at = new Map();

// A change of the crop, the tone or "As it is": the picture follows at once.
// The machine, if it runs, showed the earlier picture: it closes.
async function settings_changed(settings) {
  if (!chosen) return;
  if (page.machine) close_machine();
  const change = ++page.change;
  changed_at.set(change, performance.now());
  if (!settings.as_is && chosen.size === null) {
    const size = await open_photo();
    if (change !== page.change) return;
    if (size) settings = preparation.opened(chosen.file.name, size.width, size.height);
  }
  await convert(settings, null, change);
}

// The chosen photo to the converter: prepared by `settings`, or as it is
// (also when the browser cannot draw it: the converter then says what is
// wrong with it). `arrived` is the photo's arrival for a new photo;
// `change` the settings' change that asked for it.
async function convert(settings, arrived, change = page.change) {
  const { file, taken } = chosen;
  const prepared = !settings.as_is && chosen.size;
  const choice = preview_choice();
  let result;
  try {
    if (prepared) {
      result = await worker.run(
        { kind: 'prepare', key: taken, file, crop: settings.crop, tone: settings.tone, ...choice },
        { let_finish: true });
    } else {
      // The file itself goes over: the worker reads its bytes, and the main
      // thread never holds them.
      result = await worker.run({ kind: 'convert', photo: file, args: ['-v'], ...choice }, { queue: 'prepare' });
    }
  } catch (error) {
    if (stale(error) || taken !== current) return;
    console.warn(error);
    result = { status: -1, stdout: new Uint8Array(0), stderr: '', problem: String(error.message) };
  }
  if (taken !== current || change !== page.change) return;
  if (result.failure) console.warn(result.failure);
  $('log').textContent = result.stderr.replaceAll('\r', '') + `(exit status ${result.status})`;
  const notes = explain(result.stderr, result.status, { prepared: Boolean(prepared) });
  if (prepared) notes.unshift({ kind: 'info', text: preparation.summary() });
  else if (!settings.as_is) {
    notes.unshift({ kind: 'info', text: 'The browser cannot draw this file, so it goes to the converter as it is.' });
  }
  show_notes(notes);
  const ok = result.status === 0 && result.problem === '';
  page.prepared = prepared && ok ? result.jpeg : null;
  preparation.prepared(page.prepared && { pixels: result.pixels, jpeg: result.jpeg, picture: result.picture.pixels });
  if (!ok) {
    page.program = null;
    $('converted').hidden = true;
    $('download').hidden = true;
    $('run').hidden = true;
    page.state = 'refused';
    return;
  }
  page.program = result.stdout;
  draw_preview(result.preview, choice);
  $('converted').hidden = false;
  page.previewed_at = performance.now();
  if (arrived !== null) page.preview_ms = page.previewed_at - arrived;
  if (changed_at.has(change)) page.follow_ms.push(page.previewed_at - changed_at.get(change));
  changed_at = new Map([...changed_at].filter(([n]) => n > change));
  page.shown_change = change;
  const download = $('download');
  if (download.href.startsWith('blob:')) URL.revokeObjectURL(download.href);
  download.href = URL.createObjectURL(new Blob([page.program], { type: 'application/octet-stream' }));
  download.download = program_name(file.name);
  download.hidden = false;
  $('run').hidden = false;
  page.state = 'converted';
}

// The emulated machine: started by the first Run, given each later program,
// paused while closed.
async function run_machine() {
  if (!page.program) return;
  const program = page.program;
  const section = $('machine');
  section.hidden = false;
  section.scrollIntoView({ block: 'start' });
  $('canvas').focus({ preventScroll: true });
  const first = !c64;
  if (first) {
    $('machine-state').textContent = 'Loading the emulator…';
    c64 = start_c64(program, $('canvas'));
  }
  let machine;
  try {
    machine = await c64;
  } catch (error) {
    c64 = null;  // the next Run tries again
    $('machine-state').textContent = `The emulator could not start: ${error.message}`;
    return;
  }
  if (!first) machine.load(program);
  if (section.hidden || page.program !== program) {
    // Closed, or another photo taken, while the emulator loaded.
    machine.pause();
    return;
  }
  page.machine = machine;
  $('machine-state').textContent = 'Running. Press a key (on its screen, or the button) to end the picture.';
}

// `refocus`: Close was pressed, and focus goes back to the Run button.
function close_machine(refocus = false) {
  if (page.machine) release_keys();
  page.machine?.pause();
  page.machine = null;
  $('machine').hidden = true;
  if (refocus) $('run').focus();
}

// Keys reach the machine from its screen, where the core listens; a key
// typed while nothing on the page has focus is passed on to it too. Keys
// typed into the page's own controls stay theirs. Tab always stays the
// page's, to move on from the machine's screen.
const held = new Map();  // the keys the machine has seen go down and not up, by code

function is_unfocused() {
  const active = document.activeElement;
  return !active || active === document.body || active === document.documentElement;
}

function keys_to_machine(event) {
  if (!page.machine) return;
  if (event.key === 'Tab') {
    event.stopImmediatePropagation();
    return;
  }
  if (!event.isTrusted) return;
  const on_screen = $('screen').contains(event.target);
  if (event.type === 'keydown') {
    if (!on_screen && !is_unfocused()) return;
    held.set(event.code, { key: event.key, code: event.code, keyCode: event.keyCode, which: event.which });
  } else {
    // A key the machine has seen going down always comes up there.
    if (!held.delete(event.code)) return;
  }
  if (!on_screen) $('canvas').dispatchEvent(new KeyboardEvent(event.type, event));
}
window.addEventListener('keydown', keys_to_machine, true);
window.addEventListener('keyup', keys_to_machine, true);

// "Press a key", for screens without a keyboard: the space bar, held for a
// few of the machine's frames, so that its keyboard scan sees it.
const kPressFrames = 3;
let press_timer;

function key_event(type) {
  return new KeyboardEvent(type, { key: ' ', code: 'Space', keyCode: 32, which: 32, bubbles: true, cancelable: true });
}

function release_key() {
  clearInterval(press_timer);
  if (page.pressing) $('canvas').dispatchEvent(key_event('keyup'));
  page.pressing = false;
}

// Closed with a key down, the machine would find it still down on the next Run.
function release_keys() {
  release_key();
  for (const key of held.values()) {
    $('canvas').dispatchEvent(new KeyboardEvent('keyup', { ...key, bubbles: true, cancelable: true }));
  }
  held.clear();
}

function press_key() {
  if (!page.machine || page.pressing) return;
  const machine = page.machine;
  const from = machine.frames();
  page.pressing = true;
  $('canvas').dispatchEvent(key_event('keydown'));
  press_timer = setInterval(() => {
    if (machine.frames() - from >= kPressFrames) release_key();
  }, 10);
}

$('photo-input').addEventListener('change', (event) => take(event.target.files[0]));
for (const input of document.querySelectorAll('input[name="frame"]')) {
  input.addEventListener('change', redraw_preview);
}
$('scale').addEventListener('change', redraw_preview);
$('run').addEventListener('click', run_machine);
$('close').addEventListener('click', () => close_machine(true));
$('press-key').addEventListener('click', press_key);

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
  take(event.dataTransfer.files[0], arrived);
});
document.addEventListener('paste', (event) => {
  const file = [...event.clipboardData.files][0];
  if (file) {
    event.preventDefault();
    take(file);
  }
});
