// The worker's jobs in the order it runs them: one at a time, so that two
// photos are never decoded at once, those sent `ahead` (the photo in view)
// before the others, each kind in the order it came. A job may run on a
// `line` ('photo:7', 'view', 'disk'): a newer job on the same line
// supersedes it, and so does a forget of its photo. A superseded job still
// waiting is taken out at once, to be answered as superseded; one running
// learns it at its next step (superseded(entry)), as the worker checks
// between its steps. No DOM here: the rules are held by node tests.

// `entry` is { id (increasing), line (or null), photo_id (or null), ahead,
// forget (a forget of photo_id) }.
export function make_job_queue() {
  const waiting = [];
  const newest = new Map();     // line -> id of the newest job on it
  const forgotten = new Map();  // photo_id -> id of its forget

  const superseded = (entry) =>
    (entry.line !== null && newest.get(entry.line) !== entry.id) ||
    (!entry.forget && entry.photo_id !== null && (forgotten.get(entry.photo_id) ?? -1) > entry.id);

  return {
    // Takes `entry` in (a forget does not wait: it is done at once); returns
    // the waiting entries it superseded, taken out.
    add(entry) {
      if (entry.line !== null) newest.set(entry.line, entry.id);
      if (entry.forget) forgotten.set(entry.photo_id, entry.id);
      const dropped = waiting.filter(superseded);
      for (const old of dropped) waiting.splice(waiting.indexOf(old), 1);
      if (entry.forget) return dropped;
      const at = entry.ahead ? waiting.findIndex((w) => !w.ahead) : -1;
      waiting.splice(at < 0 ? waiting.length : at, 0, entry);
      return dropped;
    },
    // The next entry to run, taken out; null if none waits.
    next: () => waiting.shift() ?? null,
    superseded,
    // The entries waiting, in order (for the tests).
    waiting: () => [...waiting],
  };
}

// The line a job of the page runs on: the opening of a photo to show it
// (its `box` given) on the view's (the latest photo brought into view
// wins), the preview's frame and scale and the disk each on their own, and
// a photo's conversions on its photo's (its latest settings win). Its size
// asked, a short step before a conversion, is on none: it overtakes no
// conversion that would then never be asked again. The page's worker client
// reads the same lines, to know which job a newer one superseded.
export function line_of(job) {
  if (job.kind === 'open' && job.box) return 'view';
  if (job.kind === 'render') return 'preview';
  if (job.kind === 'disk') return 'disk';
  if (job.kind === 'forget' || job.kind === 'open' || job.photo_id === undefined) return null;
  return `photo:${job.photo_id}`;
}
