// The page's calls to its worker, all in one place: each photo's jobs by
// the photo's id, answers back as promises. Only this module knows how the
// worker client queues them.
import { stale, worker_bridge } from './worker_client.mjs';

export { stale };

// Each photo's jobs have a queue of their own: the latest of them wins, and
// other photos' jobs are left to finish.
const queue_of = (id) => `photo-${id}`;

export function make_jobs(url) {
  const worker = worker_bridge(url);
  // The worker keeps the photo in view decoded and lets others go; it tells
  // the latest photo brought into view by the order the page brought them.
  let views = 0;
  let in_view = { id: null, shown: null };
  const shown_of = (id) => (id === in_view.id ? in_view.shown : null);

  return {
    warm: () => worker.warm(),
    // The photo `id` is now the one in view.
    view(id) {
      in_view = { id, shown: ++views };
    },
    // The photo in view decoded and drawn for a `box` ({ width, height,
    // ratio }): { width, height, view (an ImageBitmap), css_width }. The
    // latest photo brought into view wins its queue.
    show_photo(id, file, box) {
      return worker.run({ kind: 'open', key: id, file, shown: shown_of(id), box },
        { queue: 'view', let_finish: true, ahead: true });
    },
    // The photo decoded: its upright { width, height }.
    size_of(id, file, ahead = false) {
      return worker.run({ kind: 'open', key: id, file, shown: shown_of(id) },
        { queue: queue_of(id), let_finish: true, ahead });
    },
    // The photo prepared by `settings` and converted, its picture drawn by `choice`.
    prepare(id, file, settings, choice, ahead) {
      const { crop, tone, screen } = settings;
      return worker.run({ kind: 'prepare', key: id, file, shown: shown_of(id), crop, tone, screen, ...choice },
        { queue: queue_of(id), let_finish: true, ahead });
    },
    // The file itself to the converter: the worker reads its bytes, and the
    // main thread never holds them.
    convert(id, file, choice, ahead) {
      return worker.run({ kind: 'convert', photo: file, args: ['-v'], ...choice }, { queue: queue_of(id), ahead });
    },
    // A program's picture drawn again by `choice`, ahead of other photos'
    // conversions: the user waits for it.
    render(program, choice) {
      return worker.run({ kind: 'render', program, ...choice }, { ahead: true });
    },
    // The disk of `photos` ({ name, named, file_name, state, program }):
    // short, and ahead of the conversions waiting, so that it follows a name at once.
    disk(photos, disk_name, names_given) {
      return worker.run({ kind: 'disk', photos, disk_name, names_given }, { let_finish: true, ahead: true });
    },
    // The photo gone: its jobs still waiting go first (one run after the
    // forget would decode it and keep it), then its pixels in the worker.
    // The forget is the last job of its photo's own queue, where no other
    // photo's forget drops it.
    forget(id) {
      worker.drop((job) => job.key === id);
      worker.run({ kind: 'forget', key: id }, { queue: queue_of(id), let_finish: true, ahead: true }).catch(() => {});
    },
  };
}
