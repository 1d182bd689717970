// The page's state in one plain object, changed only by reduce(): an action
// in, the new state out, the old one left as it was. The page's parts
// dispatch actions and subscribe to draw from the state; nothing else keeps
// a copy of it.
//
// The state:
//   photos: in the order given, each {
//     id, file (the File: its name and size are how the address names it),
//     kind and orientation (from its first bytes, null and 1 until read),
//     name (its program's name on the disk, as the worker, which keeps
//       the names given, says it),
//     size (its upright { width, height } once decoded, false if the browser
//       cannot draw it, null before),
//     asked (the settings last asked for: { crop, tone, as_is, screen }),
//     asked_at (when they were asked for, until their picture is shown),
//     history ({ past, future, last }: the settings before each of the
//       user's changes, those undone, and the latest change's { change, at }),
//     tone_from ('address' where its tone came from the address, else null),
//     shown (the settings its result was made with, null before one),
//     state ('waiting', 'converting', 'converted' or 'refused'),
//     result ({ status, program, picture, notes, log, jpeg, pixels, preview,
//       report } of its latest answer, null before one),
//     plan and place (on the disk, from the latest disk made) }
//   current: the id of the photo in view, or null
//   view: what the page shows of it: { state ('idle', 'converting',
//     'converted', 'refused'), photo ('none', 'opening', 'shown', 'missing'),
//     chosen_at, previewed_at, preview_ms, preview ({ frame, scale,
//     drawn_scale } drawn), follow_ms (for each picture shown after a change,
//     the time from the change to it) }
//   disk: { asked (the list the latest disk was asked for), drawn (the list
//     of the disk drawn last), names, blocks_free, disk_name (of the disk
//     drawn last) }
//   machine: { running, content ({ kind, names }), seen (machine_state's),
//     steps (of its start), typed (Type buttons done), pressing, pace (how
//     its frames meet the display's refreshes: machine/rules/frame_pace.mjs) }
//   chosen: the settings the controls hold for the photos to come: { tone,
//     as_is, screen } as last chosen (a photo in view shows its own)
//   memory: each photo's crop and tone as last asked for, by its file
//     (remembered(), matched as the address matches a photo: by its name
//     and size in bytes), for as long as the page is open
//   address: { waiting (an address's settings waiting for their photo, as
//     read_fragment gives them, or null), holding (the address is left as
//     it came until its photo comes or the user changes a setting), tone
//     (the tone an address that names no photo gives every new one, or
//     null) }
//   site: the service worker's { worker, update }

import { kDefaultScreen } from '../preparation/rules/screen_shape.mjs';
import { neutral_tone } from '../preparation/rules/settings.mjs';

export const kNoView = Object.freeze({
  state: 'idle', photo: 'none', chosen_at: null, previewed_at: null, preview_ms: null, preview: null, follow_ms: [],
});

export function initial_state() {
  return {
    photos: [], current: null, view: kNoView,
    disk: { asked: null, drawn: null, names: null, blocks_free: null, disk_name: null },
    machine: { running: false, content: null, seen: null, steps: [], typed: 0, pressing: false, pace: null },
    chosen: { tone: neutral_tone(), as_is: false, screen: kDefaultScreen },
    address: { waiting: null, holding: false, tone: null },
    memory: {},
    site: null,
  };
}

// Two sets of settings that make the same picture.
export function same_settings(a, b) {
  if (!a || !b) return a === b;
  const crop = (c) => (c ? `${c.x},${c.y},${c.width},${c.height}` : '');
  return a.as_is === b.as_is && a.screen === b.screen && crop(a.crop) === crop(b.crop) &&
    Object.keys({ ...a.tone, ...b.tone }).every((name) => a.tone?.[name] === b.tone?.[name]);
}

const find = (state, id) => state.photos.find((p) => p.id === id);

// A file as the page remembers it: by its name and size in bytes.
const file_key = (file) => `${file.size} ${file.name}`;

// What the page remembers of `file` from a photo of it before (this one,
// or one removed): { crop, tone }, or null.
export function remembered(state, file) {
  return state.memory[file_key(file)] ?? null;
}

// Changes of one kind (one tone's slider, the crop box) that follow each
// other closer than this are one step for Undo: a slider's drag, or a run
// of arrow keys on the crop box.
export const kOneStepMs = 1000;

const kNoHistory = Object.freeze({ past: [], future: [], last: null });

// The history after a change of `kind` at `at` from `before`.
function after_change(history, before, kind, at) {
  const { last } = history;
  const same_step = last && last.change === kind && at - last.at < kOneStepMs;
  return { past: same_step ? history.past : [...history.past, before], future: [], last: { change: kind, at } };
}

// The photo's settings a step back (`from` 'past') or forth ('future').
function step_history(state, { id, at }, from) {
  const photo = find(state, id);
  const list = photo?.history[from];
  if (!list?.length) return state;
  const to = from === 'past' ? 'future' : 'past';
  const history = { [from]: list.slice(0, -1), [to]: [...photo.history[to], photo.asked], last: null };
  return remember(with_photo(state, id, () => ({ asked: list.at(-1), asked_at: at, history })), id);
}

// The state with the photo `id`'s crop and tone remembered for its file.
function remember(state, id) {
  const photo = find(state, id);
  const known = remembered(state, photo.file);
  const crop = photo.asked.crop ?? known?.crop ?? null;
  return { ...state, memory: { ...state.memory, [file_key(photo.file)]: { crop, tone: photo.asked.tone } } };
}

// `state` with the photo `id` changed by `change(photo)` (a partial photo).
function with_photo(state, id, change) {
  const photo = find(state, id);
  if (!photo) return state;
  return { ...state, photos: state.photos.map((p) => (p === photo ? { ...p, ...change(p) } : p)) };
}

function with_view(state, id, part) {
  return state.current === id ? { ...state, view: { ...state.view, ...part } } : state;
}

const kReducers = {
  // { photos: [{ id, file, asked, tone_from }] }: a photo of a file seen
  // before takes the crop and tone it had.
  photos_added(state, { photos }) {
    const added = photos.map(({ id, file, asked, tone_from = null }) => {
      const known = remembered(state, file);
      return {
        id, file, kind: null, orientation: 1, name: null, size: null,
        asked: known ? { ...asked, crop: known.crop, tone: known.tone } : asked, asked_at: null,
        history: kNoHistory, tone_from: known ? null : tone_from, shown: null,
        state: 'waiting', result: null, plan: null, place: null,
      };
    });
    return { ...state, photos: [...state.photos, ...added] };
  },
  // { id, kind, orientation }
  photo_read(state, { id, kind, orientation }) {
    return with_photo(state, id, () => ({ kind, orientation }));
  },
  // { id, at }: the photo comes into view, converting unless it has an answer coming.
  photo_shown(state, { id, at }) {
    if (!find(state, id)) return state;
    const next = with_photo(state, id, (p) => ({ state: p.state === 'waiting' ? 'converting' : p.state }));
    return { ...next, current: id, view: { ...kNoView, state: 'converting', photo: 'opening', chosen_at: at } };
  },
  // { id, size }: decoded ({ width, height }), or false: the browser cannot draw it.
  photo_sized(state, { id, size }) {
    return with_photo(state, id, () => ({ size }));
  },
  // { id, photo }: what the photo view shows of the photo in view.
  photo_view(state, { id, photo }) {
    return with_view(state, id, { photo });
  },
  // { id, state }: waiting for its turn, or converting.
  photo_state(state, { id, state: photo_state }) {
    return with_photo(state, id, () => ({ state: photo_state }));
  },
  // { id, settings, at, change }: its settings asked for; `at` the time of
  // a change the user made (its picture's delay is measured from it), else
  // null; `change` what the user changed ('crop', 'tone brightness', ...),
  // a step Undo takes back, or null for none.
  asked(state, { id, settings, at = null, change = null }) {
    const next = with_photo(state, id, (p) => ({
      asked: settings, asked_at: at ?? (same_settings(p.asked, settings) ? p.asked_at : null), state: 'converting',
      history: change && !same_settings(p.asked, settings) ? after_change(p.history, p.asked, change, at) : p.history,
      tone_from: change?.startsWith('tone') ? null : p.tone_from,
    }));
    return next === state ? state : remember(next, id);
  },
  // { id, at }: the photo's settings before the user's latest change.
  undo(state, action) {
    return step_history(state, action, 'past');
  },
  // { id, at }: the settings undone last, again.
  redo(state, action) {
    return step_history(state, action, 'future');
  },
  // { id, settings, result }: an answer. The one place a late answer is
  // dropped: one made with settings other than those now asked for, or for
  // a photo gone.
  answered(state, { id, settings, result }) {
    const photo = find(state, id);
    if (!photo || !same_settings(photo.asked, settings)) return state;
    const ok = result.status === 0 && result.problem === '';
    const next = with_photo(state, id, () => ({ shown: settings, result, state: ok ? 'converted' : 'refused' }));
    return with_view(next, id, { state: ok ? 'converted' : 'refused' });
  },
  // { id, preview, at }: the picture of the photo in view drawn.
  previewed(state, { id, preview, at }) {
    const photo = find(state, id);
    if (state.current !== id || !photo) return state;
    const { view } = state;
    const follow_ms = photo.asked_at === null ? view.follow_ms : [...view.follow_ms, at - photo.asked_at];
    const first = view.previewed_at === null && view.chosen_at !== null;
    const next = with_photo(state, id, () => ({ asked_at: null }));
    return with_view(next, id, {
      preview, previewed_at: at, follow_ms, preview_ms: first ? at - view.chosen_at : view.preview_ms,
    });
  },
  // { id, preview }: the picture drawn again at another frame or scale.
  redrawn(state, { id, preview }) {
    return with_view(state, id, { preview });
  },
  // { id }: the photo leaves the list; the one in view, the view goes too.
  removed(state, { id }) {
    const photos = state.photos.filter((p) => p.id !== id);
    if (state.current !== id) return { ...state, photos };
    return { ...state, photos, current: null, view: kNoView };
  },
  // { id, name }: a name typed for it.
  renamed(state, { id, name }) {
    return with_photo(state, id, () => ({ name }));
  },
  // { asked }: a disk asked for, of this list (its answer counts only while
  // it is the latest).
  disk_asked(state, { asked }) {
    return { ...state, disk: { ...state.disk, asked } };
  },
  // { asked, made: the worker's answer or null for no photos, names,
  // blocks_free, disk_name }
  disk_made(state, { asked, made, names, blocks_free, disk_name }) {
    if (asked !== state.disk.asked) return state;
    let place = 0;
    const photos = state.photos.map((photo, i) => {
      if (!made) return photo;
      const plan = made.plans[i];
      return { ...photo, name: made.names[i], plan, place: plan.on_disk ? ++place : null };
    });
    return {
      ...state, photos,
      disk: { asked, drawn: asked, names, blocks_free, disk_name },
    };
  },
  // { ...part }: the machine as the page knows it.
  machine(state, { part }) {
    return { ...state, machine: { ...state.machine, ...part } };
  },
  // { settings: { tone, as_is, screen } }: the settings chosen.
  chosen(state, { settings: { tone, as_is, screen } }) {
    return { ...state, chosen: { tone, as_is, screen } };
  },
  // { part }: the address's waiting settings, and whether it holds them.
  address(state, { part }) {
    return { ...state, address: { ...state.address, ...part } };
  },
  // { ...part }: the service worker's state.
  site(state, { part }) {
    return { ...state, site: { ...state.site, ...part } };
  },
};

export const kActions = Object.keys(kReducers);

export function reduce(state, action) {
  const reducer = kReducers[action.type];
  if (!reducer) throw new Error(`no such action: ${action.type}`);
  return reducer(state, action);
}

// The store: `dispatch(action)` changes the state; each subscriber hears
// (state, before) after every change. An action dispatched while the
// subscribers run waits for them and follows.
export function make_store(state = initial_state()) {
  const views = [];
  const queue = [];
  let busy = false;
  return {
    get: () => state,
    dispatch(action) {
      queue.push(action);
      if (busy) return;
      busy = true;
      try {
        while (queue.length) {
          const before = state;
          state = reduce(state, queue.shift());
          if (state !== before) for (const view of views) view(state, before);
        }
      } finally {
        busy = false;
        queue.length = 0;
      }
    },
    subscribe(view) {
      views.push(view);
      return () => views.splice(views.indexOf(view), 1);
    },
  };
}
