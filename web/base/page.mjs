// The page put together: the store, the worker's jobs, the photos' way
// through the page, the views that draw from the store (the list, the
// answer in view, the disk) and the machine; the files that come in by the
// file box, a drop, a paste or a share.
import { make_disk_panel } from '../disk/page/disk_panel.mjs';
import { make_disk_refresh } from '../disk/page/disk_refresh.mjs';
import { make_machine_panel } from '../machine/page/machine_panel.mjs';
import { machine_port } from '../machine/page/machine_port.mjs';
import { make_photo_flow } from '../photos/page/photo_flow.mjs';
import { make_photo_list } from '../photos/page/photo_list.mjs';
import { release_photo } from '../photos/page/photo_view.mjs';
import { make_result_view } from '../conversion/page/result_view.mjs';
import { make_preparation } from '../preparation/page/prepare_controls.mjs';
import { share_button } from '../app/page/share_out.mjs';
import { shared_files } from '../app/page/shared_in.mjs';
import { start_site_worker } from '../app/page/site_worker.mjs';
import { keep_in_sight } from '../preparation/page/in_sight.mjs';
import { make_jobs } from './jobs.mjs';
import { make_store } from './store.mjs';
import { publish_view } from './view.mjs';

const $ = (id) => document.getElementById(id);

// The list drawn from the store: an entry for each photo, each redrawn as
// it changes, the one in view marked.
function list_view(store, list) {
  const shown = (p) => ({ ...p, picture: p.state === 'converted' ? p.result.picture : null, notes: p.result?.notes ?? [] });
  store.subscribe((state, before) => {
    const old = new Map(before.photos.map((p) => [p.id, p]));
    const now = new Set(state.photos.map((p) => p.id));
    for (const id of old.keys()) if (!now.has(id)) list.remove(id);
    for (const photo of state.photos) {
      if (!old.has(photo.id)) list.add(shown(photo));
      else if (old.get(photo.id) !== photo) list.update(shown(photo));
    }
    if (state.current !== before.current) list.set_current(state.current);
    if (state.photos !== before.photos) list.summarize(state.photos);
    $('photos').hidden = state.photos.length === 0;
  });
}

// Files chosen, dropped, pasted or shared come in.
function take_files(take) {
  $('photo-input').addEventListener('change', (event) => take(event.target.files));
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
  // Photos shared to the installed page come in as if chosen, several at once too.
  shared_files().then((files) => take(files), (error) => console.warn('the shared photos could not be read:', error));
}

export function start_page() {
  const store = make_store();
  const live = { machine: null };
  const jobs = make_jobs(new URL('./worker.mjs', import.meta.url));
  publish_view(store, live, jobs.counts);
  jobs.warm();
  const machine = make_machine_panel(machine_port(store, live));
  const disk_panel = make_disk_panel({
    on_run: (image, names, button) => machine.run({ kind: 'disk', bytes: image, names }, button),
    on_change: () => refresh_disk(),
  });
  const refresh_disk = make_disk_refresh(store, jobs, disk_panel);
  const flow_hooks = { leaving: () => machine.close(), refresh_disk };
  let flow = null;
  const preparation = make_preparation(store, (settings, change) => flow.settings_changed(settings, change),
    (made_on) => flow.address_for_photo(made_on), (kind) => flow.step(kind));
  flow = make_photo_flow(store, jobs, preparation, flow_hooks);
  const list = make_photo_list($('photo-list'), $('photos-status'), {
    pick: (id) => {
      if (id !== store.get().current) flow.show(id);
    },
    rename: (id, name) => {
      store.dispatch({ type: 'renamed', id, name });
      jobs.name(id, name);
      refresh_disk();
    },
    remove: (id) => remove(id),
  });
  list_view(store, list);
  make_result_view(store, { preparation, share: share_button($('share')), jobs });

  function remove(id) {
    const file = store.get().photos.find((p) => p.id === id)?.file;
    const next = flow.remove(id);
    // The file box forgets it, so that choosing the same file again is a
    // change, and brings it back.
    const box = $('photo-input');
    if ([...(box.files ?? [])].includes(file)) box.value = '';
    if (store.get().photos.length === 0) release_photo();
    if (next !== null) list.focus(next);
    else $('photo-input').focus();
  }

  $('run').addEventListener('click', () => {
    const wanted = () => {
      const photo = store.get().photos.find((p) => p.id === store.get().current);
      return photo?.state === 'converted' ? photo.result.stdout : null;
    };
    const program = wanted();
    if (program) machine.run({ kind: 'program', bytes: program }, $('run'), () => wanted() === program);
  });
  keep_in_sight($('picture-stay'), $('to-wipe'), $('wipe-section'), () => document.querySelector('.wipe-handle'));
  start_site_worker((part) => store.dispatch({ type: 'site', part }));
  take_files(flow.take);
}
