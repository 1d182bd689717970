// The page's calls to its worker, all in one place: each photo's file
// handed over once, then its jobs by the photo's id and settings, answers
// back as promises, each of the answer or of `superseded` when a newer job
// on its line came first (worker_client.mjs). The worker keeps the photo in
// view decoded: each job says whether its photo is the one in view.
import { superseded, worker_client } from './worker_client.mjs';

export { superseded };

export function make_jobs(url) {
  const worker = worker_client(url);
  let in_view = null;
  const view = (id) => id === in_view;

  return {
    warm: () => worker.warm(),
    // The photo `id` taken by the page; its file goes over now, once.
    add: (id, file) => worker.add(id, file),
    // The photo `id` is now the one in view.
    view(id) {
      in_view = id;
    },
    // The photo in view decoded and drawn for a `box` ({ width, height,
    // ratio }): { width, height, view (an ImageBitmap), css_width }. The
    // latest photo brought into view wins.
    show_photo: (id, box) => worker.open(id, { view: true, box, ahead: true }),
    // The photo decoded: its upright { width, height }.
    size_of: (id, ahead = false) => worker.open(id, { view: view(id), ahead }),
    // The photo converted with `settings`: prepared, or its file as it is
    // (settings.as_is); its picture drawn by `choice`.
    convert: (id, settings, choice, ahead) => worker.render(id, settings, { view: view(id), ahead, ...choice }),
    // The photo's latest program drawn again by `choice`, ahead of other
    // photos' conversions: the user waits for it.
    render: (id, choice) => worker.preview(id, choice),
    // The disk of `photos` ({ id, state }, the list's order), of the
    // programs the worker holds: short, and ahead of the conversions
    // waiting, so that it follows a name at once.
    disk: (photos, disk_name) => worker.disk(photos.map(({ id, state }) => ({ photo_id: id, state })), disk_name),
    // The name the user typed for the photo's program.
    name: (id, name) => worker.name(id, name),
    // The photo gone: its jobs are dropped and what the worker held of it goes.
    forget: (id) => worker.forget(id).catch(() => {}),
    // The worker's counts (worker_client.mjs), for the page's view.
    counts: () => worker.counts(),
  };
}
