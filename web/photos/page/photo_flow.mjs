// The photos' way through the page: files in (one or several), each read,
// decoded and converted in the worker by its id, the one in view first and
// the others in turn, each change of the settings converted at once; the
// answers go to the store, which keeps only those made with the settings now
// asked for.
import { cannot_draw, explain } from '../../conversion/rules/explain.mjs';
import { preview_choice } from '../../conversion/page/result_view.mjs';
import { exif_orientation } from '../rules/exif.mjs';
import { kKindBytes, picture_kind, readable_as_it_is } from '../rules/photo_kind.mjs';
import { default_crop, is_neutral, neutral_tone } from '../../preparation/rules/settings.mjs';
import { superseded } from '../../base/jobs.mjs';
import { show_photo } from './photo_view.mjs';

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

const find = (store, id) => store.get().photos.find((p) => p.id === id);

// The photo decoded in the worker: its size, or null if the browser cannot
// draw it, or undefined if a newer job for it came meanwhile.
async function size_of({ store, jobs }, id, ahead = false) {
  const photo = find(store, id);
  if (photo.size !== null) return photo.size || null;
  let size;
  try {
    const answer = await jobs.size_of(id, ahead);
    if (answer === superseded) return undefined;
    size = { width: answer.width, height: answer.height };
  } catch {
    size = false;
  }
  store.dispatch({ type: 'photo_sized', id, size });
  return size || null;
}

// The photo to the converter: prepared by `settings`, or as it is (also
// when the browser cannot draw it: the converter then says what is wrong
// with it). `ahead`, for the photo in view, goes before the others' jobs.
async function convert({ store, jobs, hooks, sent }, id, settings, { ahead = false } = {}) {
  const get = (at) => find(store, at);
  if (!get(id)) return;
  sent.add(id);
  store.dispatch({ type: 'asked', id, settings, at: get(id).asked_at });
  const photo = get(id);
  const prepared = Boolean(!settings.as_is && photo.size);
  const choice = preview_choice();
  let result;
  try {
    // Not prepared, the worker reads the file's bytes itself, and the main
    // thread never holds them.
    result = await jobs.convert(id, { ...settings, as_is: !prepared }, choice, ahead);
    if (result === superseded) return;
  } catch (error) {
    console.warn(error);
    result = { status: -1, stdout: new Uint8Array(0), stderr: '', problem: String(error.message) };
  }
  if (result.failure) console.warn(result.failure);
  // A picture other than a JPEG that the browser cannot draw: the converter
  // could not read it either, and the page says what works instead.
  const notes = !prepared && !settings.as_is && !readable_as_it_is(photo.kind)
    ? [cannot_draw(photo.kind)]
    : explain(result.report, result.status, { prepared });
  const before = store.get();
  store.dispatch({ type: 'answered', id, settings, result: { ...result, notes, prepared, choice } });
  if (store.get() !== before) hooks.refresh_disk();
}

// The photos waiting for their conversion out of view, taken in turn:
// push(id) one to wait, later(id) one that left the view before its
// conversion began.
function make_backlog(ctx) {
  const { store, preparation, kinds, sent } = ctx;
  const get = (id) => find(store, id);
  const in_view = (id) => store.get().current === id;
  const backlog = [];
  let backlog_running = false;

  function convert_later(id) {
    const photo = get(id);
    if (!photo || in_view(id) || sent.has(id)) return;
    store.dispatch({ type: 'photo_state', id, state: 'waiting' });
    backlog.push(id);
    convert_backlog();
  }

  async function convert_backlog() {
    if (backlog_running) return;
    backlog_running = true;
    while (backlog.length) {
      const id = backlog.shift();
      if (get(id)?.state === 'waiting') await convert_unseen(id);
    }
    backlog_running = false;
  }

  // A photo not in view, prepared with its settings (those it came with, at
  // first) and, if it has none yet, its own default crop.
  async function convert_unseen(id) {
    store.dispatch({ type: 'photo_state', id, state: 'converting' });
    await kinds.get(id);
    if (in_view(id) || !get(id)) return;
    let settings = get(id).asked;
    if (!readable_as_it_is(get(id).kind)) settings = { ...settings, as_is: false };
    if (!settings.as_is) {
      const size = await size_of(ctx, id);
      if (size === undefined || in_view(id) || !get(id)) return;
      if (size) {
        settings = preparation.claim(drawn(get(id)), settings);
        const { screen } = preparation.current();
        settings = { ...settings, screen, crop: settings.crop ?? default_crop(size.width, size.height, screen) };
      }
    }
    await convert(ctx, id, settings);
  }

  return {
    push(...ids) {
      backlog.push(...ids);
      convert_backlog();
    },
    later: convert_later,
  };
}

// A change of the crop, the tone or "As it is" of the photo in view: its
// picture follows at once. The machine, if it runs, showed the earlier
// picture: it closes. `change` names what the user changed, a step for Undo
// (null for a step of Undo or Redo itself).
async function settings_changed(ctx, settings, change = null) {
  const { store, preparation, hooks } = ctx;
  const get = (at) => find(store, at);
  const in_view = (at) => store.get().current === at;
  const id = store.get().current;
  if (id === null) return;
  hooks.leaving();
  store.dispatch({ type: 'asked', id, settings, at: performance.now(), change });
  // Prepared, the photo needs its crop. One that came in "As it is" (from
  // the address, or kept from the photo before) was never given one, though
  // its size may be known by now.
  if (!settings.as_is && !settings.crop) {
    const size = await size_of(ctx, id, true);
    if (size === undefined || get(id)?.asked !== settings) return;
    if (!in_view(id)) return ctx.backlog.later(id);
    if (size) {
      settings = preparation.opened(drawn(get(id)), preparation.claim(drawn(get(id)), get(id).asked));
      store.dispatch({ type: 'asked', id, settings, at: get(id).asked_at });
    }
  }
  await convert(ctx, id, settings, { ahead: true });
}

// An address whose settings were made on a photo in the list, not the one
// in view: that photo comes into view, and takes them.
function address_for_photo(ctx, made_on) {
  const { store, preparation } = ctx;
  const photo = store.get().photos.find((p) => p.file.name === made_on.name && p.file.size === made_on.bytes);
  if (!photo) return;
  if (photo.size) store.dispatch({ type: 'asked', id: photo.id, settings: preparation.claim(drawn(photo), photo.asked) });
  ctx.show(photo.id);
}

// Undo ('undo') or Redo ('redo') of the photo in view's crop and tone:
// the settings it steps to are converted as a change is. False if there
// is no step to take.
function step(ctx, kind) {
  const { store } = ctx;
  const id = store.get().current;
  const before = store.get();
  store.dispatch({ type: kind, id, at: performance.now() });
  if (store.get() === before) return false;
  const { asked } = find(store, id);
  store.dispatch({ type: 'chosen', settings: asked });
  settings_changed(ctx, asked);
  return true;
}

// What a new photo starts with: the default tone, or the tone an address
// gives every photo (the page says so at the photo); "As it is" as chosen.
// One seen before takes its own crop and tone (the store remembers them).
function new_photo(store, preparation) {
  const { as_is } = preparation.current();
  const given = store.get().address.tone;
  return {
    asked: { crop: null, tone: given ?? neutral_tone(), as_is },
    tone_from: given && !is_neutral(given) ? 'address' : null,
  };
}

// `store` the page's state, `jobs` the worker's, `preparation` the
// preparation's side (prepare_controls.mjs), `hooks` { leaving() (the photo
// in view leaves, or changes: the machine closes), refresh_disk() }.
export function make_photo_flow(store, jobs, preparation, hooks) {
  const get = (id) => store.get().photos.find((p) => p.id === id);
  const in_view = (id) => store.get().current === id;
  const kinds = new Map();  // each photo's first bytes read: a promise
  const sent = new Set();   // the photos sent to the converter at least once
  const ctx = { store, jobs, preparation, hooks, kinds, sent };
  const backlog = ctx.backlog = make_backlog(ctx);
  const convert_later = backlog.later;
  let next_id = 1;
  // The latest bringing into view: an earlier one still at work stops.
  let visit = null;

  function take(files, arrived = performance.now()) {
    const start = new_photo(store, preparation);
    const added = [...files].filter(Boolean).map((file) => ({ id: next_id++, file, ...start }));
    if (added.length === 0) return;
    store.dispatch({ type: 'photos_added', photos: added });
    for (const { id, file } of added) jobs.add(id, file);
    for (const { id, file } of added) {
      kinds.set(id, read_head(file).then((read) => store.dispatch({ type: 'photo_read', id, ...read })));
    }
    show(added[0].id, arrived);
    backlog.push(...added.slice(1).map((p) => p.id));
    hooks.refresh_disk();
  }

  // Brings the photo `id` into view, with its own settings, and converts it there.
  async function show(id, arrived = performance.now()) {
    const mine = visit = { id };
    const still = () => visit === mine && in_view(id) && get(id);
    hooks.leaving();
    jobs.view(id);
    store.dispatch({ type: 'photo_shown', id, at: arrived });
    const photo = get(id);
    const opened = show_photo(store, jobs, photo);
    await kinds.get(id);
    if (!still()) return convert_later(id);
    let settings = preparation.closed(get(id).asked, get(id).kind);
    if (!settings.as_is) {
      const size = await opened;
      if (size === undefined || !still()) return convert_later(id);
      if (size) {
        const claimed = preparation.claim(drawn(get(id)), { ...get(id).asked, ...settings, crop: get(id).asked.crop });
        settings = { ...preparation.opened(drawn(get(id)), claimed), as_is: false };
      }
    }
    await convert(ctx, id, settings, { ahead: true });
  }

  function remove(id) {
    const photos = store.get().photos;
    const at = photos.findIndex((p) => p.id === id);
    if (at < 0) return;
    const next = photos[at + 1] ?? photos[at - 1];
    const was_current = in_view(id);
    // Its decoded pixels in the worker go, and so does what the page held of it.
    jobs.forget(id);
    kinds.delete(id);
    sent.delete(id);
    if (was_current) {
      hooks.leaving();
      visit = null;
    }
    store.dispatch({ type: 'removed', id });
    if (was_current && next) show(next.id);
    hooks.refresh_disk();
    return next?.id ?? null;
  }

  ctx.show = show;
  return {
    take, show, remove,
    settings_changed: (settings, change) => settings_changed(ctx, settings, change),
    address_for_photo: (made_on) => address_for_photo(ctx, made_on),
    step: (kind) => step(ctx, kind),
  };
}
