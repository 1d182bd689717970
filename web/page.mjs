// The page's wiring: a photo in, the converter run on it, the preview, the
// download and the emulated machine.
import { load_converter } from './converter.mjs';
import { explain } from './explain.mjs';
import { start_c64 } from './emulator.mjs';
import { load_viewer } from './preview.mjs';

const $ = (id) => document.getElementById(id);
const tools = Promise.all([load_converter(), load_viewer()]);

// What the page is doing, for anyone who asks (the tests do): 'idle',
// 'converting', 'converted' or 'refused'; the time from a photo's arrival to
// its preview; the running machine.
const page = { state: 'idle', preview_ms: null, machine: null, program: null };
window.tilecast_page = page;

function set_state(state) {
  page.state = state;
}

// photo.jpg becomes photo.prg.
function program_name(photo_name) {
  const base = photo_name.replace(/\.(jpe?g|jfif|jpe)$/i, '');
  return (base || 'photo') + '.prg';
}

async function draw_preview() {
  if (!page.program) return;
  const frame = document.querySelector('input[name="frame"]:checked').value;
  const scale = Number($('scale').value);
  const [, viewer] = await tools;
  const image = viewer.render(page.program, frame, scale);
  const canvas = $('preview');
  canvas.width = image.width;
  canvas.height = image.height;
  canvas.getContext('2d').putImageData(image, 0, 0);
}

function show_notes(notes) {
  $('notes').replaceChildren(...notes.map(({ kind, text }) => {
    const p = document.createElement('p');
    p.className = kind;
    p.textContent = text;
    return p;
  }));
}

let photo_url;

async function take(file, arrived = performance.now()) {
  if (!file) return;
  close_machine();
  set_state('converting');
  $('result').hidden = false;
  $('download').hidden = true;
  $('run').hidden = true;
  $('converted').hidden = true;
  show_notes([{ kind: 'info', text: 'Converting…' }]);
  if (photo_url) URL.revokeObjectURL(photo_url);
  photo_url = URL.createObjectURL(file);
  $('photo').src = photo_url;
  $('photo-name').textContent = file.name;

  const [converter, viewer] = await tools;
  const photo = new Uint8Array(await file.arrayBuffer());
  let result;
  try {
    result = await converter.convert(photo, ['-v']);
  } catch (error) {
    result = { status: -1, stdout: new Uint8Array(0), stderr: '' };
    console.warn(error);
  }
  $('log').textContent = result.stderr.replaceAll('\r', '') + `(exit status ${result.status})`;
  show_notes(explain(result.stderr, result.status));
  if (result.status !== 0 || viewer.check(result.stdout) !== '') {
    page.program = null;
    set_state('refused');
    return;
  }
  page.program = result.stdout;
  await draw_preview();
  page.preview_ms = performance.now() - arrived;
  $('converted').hidden = false;
  const download = $('download');
  if (download.href.startsWith('blob:')) URL.revokeObjectURL(download.href);
  download.href = URL.createObjectURL(new Blob([page.program], { type: 'application/octet-stream' }));
  download.download = program_name(file.name);
  download.hidden = false;
  $('run').hidden = false;
  set_state('converted');
}

// The emulated machine.
async function run_machine() {
  if (!page.program) return;
  close_machine();
  $('machine').hidden = false;
  $('machine-state').textContent = 'Loading the emulator…';
  const canvas = $('canvas');
  canvas.scrollIntoView({ block: 'nearest' });
  try {
    page.machine = await start_c64(page.program, canvas);
    $('machine-state').textContent = 'Running. Press any key to end the picture.';
    canvas.focus();
  } catch (error) {
    $('machine-state').textContent = `The emulator could not start: ${error.message}`;
  }
}

function close_machine() {
  if (!page.machine) {
    $('machine').hidden = true;
    return;
  }
  page.machine.stop();
  page.machine = null;
  // A fresh canvas for the next machine: the old one keeps the core's context.
  const old = $('canvas');
  old.replaceWith(old.cloneNode(false));
  $('machine').hidden = true;
}

$('photo-input').addEventListener('change', (event) => take(event.target.files[0]));
for (const input of document.querySelectorAll('input[name="frame"]')) {
  input.addEventListener('change', draw_preview);
}
$('scale').addEventListener('change', draw_preview);
$('run').addEventListener('click', run_machine);
$('close').addEventListener('click', close_machine);

// While the machine runs, the whole page is its keyboard, as the machine's
// own would be: a key typed anywhere reaches it. Tab is the page's, to move
// on from the machine's screen, which otherwise keeps every key; Enter and
// Space on the page's own controls work them.
function keys_to_machine(event) {
  if (!page.machine) return;
  if (event.key === 'Tab') {
    event.stopImmediatePropagation();
    return;
  }
  const canvas = $('canvas');
  if (event.target === canvas || !event.isTrusted) return;
  const control = event.target.closest?.('button, a, input, select, summary');
  if (control && (event.key === 'Enter' || event.key === ' ')) return;
  canvas.dispatchEvent(new KeyboardEvent(event.type, event));
}
window.addEventListener('keydown', keys_to_machine, true);
window.addEventListener('keyup', keys_to_machine, true);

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
