// The photo beside its picture: drawn from a bitmap the worker makes at the
// size the page shows it (a 24-megapixel photo decoded whole is 96 MB; shown
// 600 pixels wide, 1 MB), once the worker has decoded it; until then, or if
// the browser cannot draw it, a plain box in its place.
import { superseded } from '../../base/jobs.mjs';

const $ = (id) => document.getElementById(id);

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
export function release_photo() {
  const canvas = $('photo');
  canvas.hidden = true;
  canvas.width = canvas.height = 0;
}

// The file box names the photo the page shows, however it came (several
// chosen at once, it keeps them while the first is shown).
export function show_in_file_box(file) {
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

function placeholder(text) {
  $('photo-placeholder').textContent = text;
  $('photo-placeholder').hidden = false;
}

// Shows `photo`, in view; resolves to its size ({ width, height }), null if
// the browser cannot draw it, or undefined if another photo came into view
// meanwhile. The store learns both.
export async function show_photo(store, jobs, photo) {
  const { id, file } = photo;
  release_photo();
  placeholder('Opening the photo…');
  show_in_file_box(file);
  const missing = (text) => {
    placeholder(text);
    store.dispatch({ type: 'photo_sized', id, size: false });
    store.dispatch({ type: 'photo_view', id, photo: 'missing' });
    return null;
  };
  if (file.size === 0) return missing('An empty file: nothing to show.');
  let answer = null;
  try {
    answer = await jobs.show_photo(id, photo_box());
    if (answer === superseded) return undefined;
  } catch {
    answer = null;
  }
  if (store.get().current !== id) {
    answer?.view.close();
    return undefined;
  }
  if (!answer) return missing('The browser cannot show this file as a picture.');
  const canvas = $('photo');
  canvas.width = answer.view.width;
  canvas.height = answer.view.height;
  canvas.style.width = `${answer.css_width}px`;
  // The bitmap's pixels become the canvas's, without a copy.
  canvas.getContext('bitmaprenderer').transferFromImageBitmap(answer.view);
  canvas.hidden = false;
  $('photo-placeholder').hidden = true;
  const size = { width: answer.width, height: answer.height };
  store.dispatch({ type: 'photo_sized', id, size });
  store.dispatch({ type: 'photo_view', id, photo: 'shown' });
  return size;
}
