// The photo in view's answer, drawn from the store: the converter's
// messages, the machine's picture at the frame and scale chosen, Download,
// Share and Run. It draws when the photo in view changes or its answer
// comes.
import { superseded } from '../../base/jobs.mjs';
import { program_name } from '../../preparation/rules/recipe.mjs';

const $ = (id) => document.getElementById(id);

// The frame and scale the preview is drawn at. "To fit" (the first choice,
// so that a phone shows the whole picture) is drawn at the smallest scale
// whose pixels are no fewer than the screen's across the box, and shown as
// wide as the box; 1x to 4x are shown at their own pixels.
export function preview_choice() {
  const frame = document.querySelector('input[name="frame"]:checked').value;
  const chosen = $('scale').value;
  if (chosen !== 'fit') return { frame, scale: Number(chosen), fit: false };
  const across = ($('preview-box').clientWidth || 640) * (window.devicePixelRatio || 1);
  return { frame, scale: Math.min(4, Math.max(1, Math.ceil(across / 320))), fit: true };
}

// The picture drawn; what it shows ({ frame, scale, drawn_scale }).
function draw_preview({ width, height, pixels }, choice) {
  const canvas = $('preview');
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
  // At a scale, as many CSS pixels high as it has; its width the screen's shape's.
  canvas.style.height = choice.fit ? '' : `${height}px`;
  $('preview-box').classList.toggle('fit', choice.fit);
  return { frame: choice.frame, scale: choice.fit ? 'fit' : choice.scale, drawn_scale: choice.scale };
}

function show_notes(notes) {
  $('notes').replaceChildren(...notes.map(({ kind, text }) => {
    const p = document.createElement('p');
    p.className = kind;
    p.textContent = text;
    return p;
  }));
}

function offer_program(program, name, share) {
  const download = $('download');
  if (download.href.startsWith('blob:')) URL.revokeObjectURL(download.href);
  download.href = program ? URL.createObjectURL(new Blob([program], { type: 'application/octet-stream' })) : '#';
  download.download = program ? name : '';
  download.hidden = !program;
  share.offer(program, download.download);
  $('run').hidden = !program;
  $('converted').hidden = !program;
}

// `store` holds the page's state; `preparation` the preparation's side,
// which shows the prepared photo and says what it did; `share` the program's
// Share button; `jobs` the worker's (jobs.mjs).
export function make_result_view(store, { preparation, share, jobs }) {
  // The photo in view brought in: its earlier answer's parts hidden until
  // its own comes.
  function converting(photo) {
    const appearing = $('result').hidden;
    $('result').hidden = false;
    // The first photo brings the pictures, Download and Run into the
    // window: below the list, they would start beyond it.
    if (appearing) $('result').scrollIntoView({ block: 'start' });
    offer_program(null, '', share);
    preparation.prepared(null);
    $('log').textContent = '';
    show_notes([{ kind: 'info', text: 'Converting…' }]);
    $('photo-name').textContent = photo.file.name;
  }

  function answered(photo) {
    const { result } = photo;
    $('log').textContent = result.stderr.replaceAll('\r', '') + `(exit status ${result.status})`;
    // A photo the browser cannot draw has only the converter's words; "As
    // it is" says why beside it.
    const notes = result.prepared ? [{ kind: 'info', text: preparation.summary() }, ...result.notes] : result.notes;
    show_notes(notes);
    const ok = photo.state === 'converted';
    preparation.prepared(result.prepared && ok ? { pixels: result.pixels, jpeg: result.jpeg, picture: result.picture.pixels } : null);
    offer_program(ok ? result.stdout : null, program_name(photo.file.name), share);
    if (!ok) return;
    const preview = draw_preview(result.preview, result.choice);
    store.dispatch({ type: 'previewed', id: photo.id, preview, at: performance.now() });
  }

  // The last photo gone: its picture's pixels and its downloads given back.
  function emptied() {
    const canvas = $('preview');
    canvas.width = canvas.height = 0;
    offer_program(null, '', share);
    preparation.prepared(null);
    $('result').hidden = true;
  }

  store.subscribe((state, before) => {
    const photo = state.photos.find((p) => p.id === state.current);
    const was = before.photos.find((p) => p.id === before.current);
    if (!photo) {
      if (was) emptied();
    } else if (state.current !== before.current || state.view.chosen_at !== before.view.chosen_at) {
      converting(photo);
    } else if (photo.result !== was?.result && photo.result) {
      answered(photo);
    }
  });

  // Another frame or scale: the program's picture drawn again.
  async function redraw() {
    const photo = store.get().photos.find((p) => p.id === store.get().current);
    const program = photo?.state === 'converted' ? photo.result.stdout : null;
    if (!program) return;
    const choice = preview_choice();
    let drawn;
    try {
      // The worker draws the photo's latest program.
      drawn = await jobs.render(photo.id, choice);
    } catch (error) {
      console.warn(error);
      return;
    }
    if (drawn === superseded) return;
    const now = store.get().photos.find((p) => p.id === store.get().current);
    if (now?.result?.stdout !== program) return;
    store.dispatch({ type: 'redrawn', id: now.id, preview: draw_preview(drawn, choice) });
  }
  for (const input of document.querySelectorAll('input[name="frame"]')) input.addEventListener('change', redraw);
  $('scale').addEventListener('change', redraw);
}
