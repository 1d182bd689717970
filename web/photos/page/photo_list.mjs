// The list of the page's photos: for each a small picture of what the
// machine will show, its file's name (a button that brings it into the
// view above), the name its program will have on the disk (shown in
// capitals, as on the machine; edited in place, in lower case), how far it
// is, its messages, and Remove.
import { shown_name } from '../../disk/rules/disk_plan.mjs';
import { hold_lower_case } from '../../disk/page/name_field.mjs';

const kWidth = 320;
const kHeight = 200;

// The words for a photo's state; `plan` is its place in the disk's plan
// (disk_plan.mjs), `place` its number on the disk.
function state_words(photo, plan, place) {
  if (photo.state === 'waiting') return 'Waiting to be converted.';
  if (photo.state === 'converting') return 'Converting…';
  if (photo.state === 'refused') return 'Not converted, so not on the disk.';
  if (plan?.on_disk) return `Converted; on the disk as program ${place}.`;
  return 'Converted, but not on the disk:';
}

// The elements of `photo`'s entry; `actions` as make_photo_list has them.
function make_entry(photo, actions) {
  const item = document.createElement('li');
  item.className = 'photo-entry';
  const pick = document.createElement('button');
  pick.type = 'button';
  pick.className = 'photo-pick';
  const thumb = document.createElement('span');
  thumb.className = 'thumb';
  thumb.textContent = '…';
  const file_name = document.createElement('span');
  file_name.className = 'photo-file';
  file_name.textContent = photo.file.name;
  pick.append(thumb, file_name);
  pick.addEventListener('click', () => actions.pick(photo.id));

  const name_label = document.createElement('label');
  name_label.className = 'photo-name-label';
  name_label.htmlFor = `photo-name-${photo.id}`;
  name_label.textContent = 'Name on the disk';
  const name = document.createElement('input');
  name.id = `photo-name-${photo.id}`;
  name.className = 'photo-name';
  name.autocomplete = 'off';
  hold_lower_case(name, (value) => actions.rename(photo.id, value));

  const state = document.createElement('p');
  state.className = 'photo-state';
  state.id = `photo-state-${photo.id}`;
  const messages = document.createElement('div');
  messages.className = 'photo-messages';
  messages.id = `photo-messages-${photo.id}`;
  name.setAttribute('aria-describedby', messages.id);
  pick.setAttribute('aria-describedby', `${state.id} ${messages.id}`);

  const remove = document.createElement('button');
  remove.type = 'button';
  remove.className = 'secondary photo-remove';
  remove.textContent = 'Remove';
  remove.setAttribute('aria-label', `Remove ${photo.file.name}`);
  remove.addEventListener('click', () => actions.remove(photo.id));

  const details = document.createElement('div');
  details.className = 'photo-details';
  details.append(name_label, name, state, messages);
  item.append(pick, details, remove);
  return { item, pick, thumb, name, state, messages, remove, picture: null };
}

// The small picture, at its own size (the list shows it at 128 by 80): the
// 320 by 200 picture is shrunk into it, and a canvas replaced gives its
// pixels back.
const kThumbWidth = 128;
const kThumbHeight = 80;

function release_thumb(parts) {
  const old = parts.thumb.querySelector('canvas');
  if (old) old.width = old.height = 0;
}

function show_thumb(parts, photo) {
  if (parts.picture === photo.picture && parts.state_shown === photo.state) return;
  parts.picture = photo.picture;
  parts.state_shown = photo.state;
  release_thumb(parts);
  if (!photo.picture) {
    parts.thumb.textContent = photo.state === 'refused' ? 'no picture' : '…';
    return;
  }
  const canvas = document.createElement('canvas');
  canvas.width = kThumbWidth;
  canvas.height = kThumbHeight;
  parts.thumb.replaceChildren(canvas);
  const { pixels } = photo.picture;
  const full = new ImageData(new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, kWidth * kHeight * 4), kWidth, kHeight);
  createImageBitmap(full, { resizeWidth: kThumbWidth, resizeHeight: kThumbHeight, resizeQuality: 'high' }).then((bitmap) => {
    if (canvas.width) canvas.getContext('2d').drawImage(bitmap, 0, 0);
    bitmap.close();
  });
}

// The photo's messages: its place on the disk's problem (with a suggested
// name to take) and the converter's warnings and errors.
function show_messages(parts, photo, actions) {
  const lines = [];
  const problem = photo.plan?.problem;
  if (problem) {
    const p = document.createElement('p');
    p.className = 'error';
    p.textContent = problem.text;
    lines.push(p);
    if (problem.suggestion) {
      const use = document.createElement('button');
      use.type = 'button';
      use.className = 'secondary photo-suggestion';
      use.textContent = `Name it ${shown_name(problem.suggestion)}`;
      use.addEventListener('click', () => {
        actions.rename(photo.id, problem.suggestion);
        parts.name.focus();
      });
      p.append(' ', use);
    }
  }
  // The converter's warnings and errors, in the page's words.
  for (const note of photo.notes ?? []) {
    if (note.kind === 'info') continue;
    const p = document.createElement('p');
    p.className = note.kind;
    p.textContent = note.text;
    lines.push(p);
  }
  const key = lines.map((p) => `${p.className}:${p.textContent}`).join('\n');
  if (parts.messages_key === key) return;
  parts.messages_key = key;
  parts.messages.replaceChildren(...lines);
}

// A long list scrolls in its own box: `item` brought into it, the window
// left where it is.
function show_in_list(list, item) {
  const box = list.getBoundingClientRect();
  const at = item.getBoundingClientRect();
  if (at.top < box.top) list.scrollTop -= box.top - at.top;
  else if (at.bottom > box.bottom) list.scrollTop += Math.min(at.bottom - box.bottom, at.top - box.top);
}

// Builds the list into `list` (an <ol>, emptied); `actions` are the page's:
// pick(id), rename(id, name), remove(id).
export function make_photo_list(list, status, actions) {
  list.replaceChildren();
  const items = new Map();  // id -> the item's elements

  function add(photo) {
    const parts = make_entry(photo, actions);
    list.append(parts.item);
    items.set(photo.id, parts);
    update(photo);
  }

  // Shows `photo` as it now is: { id, file, name, state, notes, picture,
  // plan, place }.
  function update(photo) {
    const parts = items.get(photo.id);
    if (!parts) return;
    if (parts.name.value !== (photo.name ?? '') && document.activeElement !== parts.name) {
      parts.name.value = photo.name ?? '';
    }
    // A name the disk cannot hold, or one another photo had first.
    const kind = photo.plan?.problem?.kind;
    parts.name.setAttribute('aria-invalid', String(kind === 'name' || kind === 'duplicate'));
    parts.state.textContent = state_words(photo, photo.plan, photo.place);
    parts.item.dataset.state = photo.state;
    parts.item.classList.toggle('off-disk', photo.state !== 'waiting' && photo.state !== 'converting' &&
      !photo.plan?.on_disk);
    show_thumb(parts, photo);
    show_messages(parts, photo, actions);
  }

  return {
    add,
    update,
    remove(id) {
      const parts = items.get(id);
      if (!parts) return;
      release_thumb(parts);
      parts.item.remove();
      items.delete(id);
    },
    // The photo in view: its entry is marked, for the eye and for a screen reader.
    set_current(id) {
      for (const [key, parts] of items) {
        if (key === id) parts.pick.setAttribute('aria-current', 'true');
        else parts.pick.removeAttribute('aria-current');
        parts.item.classList.toggle('current', key === id);
      }
      const current = items.get(id);
      if (current) show_in_list(list, current.item);
    },
    focus(id) {
      items.get(id)?.pick.focus();
    },
    // One line for all: how many photos, and how far.
    summarize(photos) {
      const count = (state) => photos.filter((p) => p.state === state).length;
      const busy = count('waiting') + count('converting');
      const parts = [`${photos.length} ${photos.length === 1 ? 'photo' : 'photos'}`];
      if (count('converted')) parts.push(`${count('converted')} converted`);
      if (busy) parts.push(`${busy} being converted`);
      if (count('refused')) parts.push(`${count('refused')} not converted`);
      const text = `${parts.join(', ')}.`;
      if (status.textContent !== text) status.textContent = text;
    },
  };
}
