// The page's side of its worker (worker.mjs): one module worker for
// the page's life, whose WebAssembly modules are compiled once. The page
// names its photos by id; it hands each photo's file over once (add), and
// then asks by id and settings: render, open, preview, disk, forget. Each
// call is a promise of the worker's answer, or of `superseded` when a newer
// job on the same line (job_queue.mjs: the photo's latest settings win, the
// latest photo brought into view, the latest preview, the latest disk) or
// the photo's forget came first; the worker drops such a job at its next
// step. Only a job that cannot stop (one long call into a module) and has
// run past `bound_ms` once superseded ends the worker: a new one starts,
// is given back what the page knew of each photo (its file, its latest
// program, its name) and the jobs still asked for, and compiles its modules
// once again. No DOM but the worker: `make_worker` and the timers are given,
// so that node tests hold the rules.
import { line_of } from './job_queue.mjs';

// The answer of a job overtaken by a newer one.
export const superseded = Object.freeze({ superseded: true });

// How long a superseded job may go on running before its worker is ended:
// more than the longest single step (a big photo's conversion as it is, on
// a slow phone), so that ending the worker stays the rare case.
export const kStopBoundMs = 8000;

// The client's state: the worker (one at a time, started when first needed),
// the jobs asked for and not yet answered, what the page knew of each photo
// (for a worker started afresh), the job running and since when, the
// watchdog's timer, and the counts.
function client_state(url, options) {
  return {
    url, ...options,
    worker: null,
    next_id: 1,
    pending: new Map(),  // id -> { job, line, resolve, reject, overtaken }
    known: new Map(),    // photo_id -> { file, program, name, named }
    running: null,       // { id, since }
    watchdog: null,
    // Over every worker the page started: the modules compiled and
    // instantiated by those before the current one, and by it.
    counts: { workers_started: 0, workers_ended: 0, compiled: 0, instantiated: 0 },
    before: { compiled: 0, instantiated: 0 },
  };
}

function send(t, message) {
  if (!t.worker) start_worker(t);
  t.worker.postMessage(message);
}

function start_worker(t) {
  const { make_worker } = t;
  const made = make_worker(t.url);
  t.worker = made;
  t.counts.workers_started += 1;
  Object.assign(t.before, { compiled: t.counts.compiled, instantiated: t.counts.instantiated });
  // An ended worker's last words, if any came, are not its successor's.
  made.onmessage = ({ data }) => {
    if (t.worker === made) heard(t, data);
  };
  // The worker's module failed to load, or threw outside any job.
  made.onerror = (event) => {
    event.preventDefault?.();
    const failed = [...t.pending.values()];
    end_worker(t);
    for (const job of failed) job.reject(new Error(`the page's worker failed: ${event.message || 'it could not start'}`));
  };
  for (const [photo_id, photo] of t.known) made.postMessage({ note: { kind: 'photo', photo_id, ...photo } });
}

function end_worker(t) {
  t.worker?.terminate();
  t.worker = null;
  t.running = null;
  t.pending.clear();
  arm(t);
}

function heard(t, data) {
  if (data.modules) {
    t.counts.compiled = t.before.compiled + data.modules.compiled;
    t.counts.instantiated = t.before.instantiated + data.modules.instantiated;
  }
  if ('running' in data) {
    const { now } = t;
    t.running = { id: data.running, since: now() };
    arm(t);
    return;
  }
  const job = t.pending.get(data.id);
  if (!job) return;
  t.pending.delete(data.id);
  if (t.running?.id === data.id) t.running = null;
  arm(t);
  if (data.superseded) job.resolve(superseded);
  else if ('error' in data) job.reject(new Error(data.error));
  else job.resolve(data.answer);
}

// The job running, once superseded, has until the bound from its start.
// The timers are called as they were given, on no object: the browser's
// setTimeout called as a method of another throws.
function arm(t) {
  const { set_timer, clear_timer, now } = t;
  if (t.watchdog !== null) clear_timer(t.watchdog);
  t.watchdog = null;
  if (!t.running || !t.pending.get(t.running.id)?.overtaken) return;
  const stuck = t.running.id;
  t.watchdog = set_timer(() => {
    t.watchdog = null;
    if (t.running?.id === stuck) restart(t);
  }, Math.max(0, t.running.since + t.bound_ms - now()));
}

// The worker ended for a job it cannot stop; the others asked again.
function restart(t) {
  const still = [...t.pending].filter(([, job]) => !job.overtaken);
  const dropped = [...t.pending.values()].filter((job) => job.overtaken);
  t.worker.terminate();
  t.worker = null;
  t.running = null;
  t.pending.clear();
  t.counts.workers_ended += 1;
  for (const job of dropped) job.resolve(superseded);
  for (const [id, job] of still) {
    t.pending.set(id, job);
    send(t, { id, job: job.job });
  }
  arm(t);
}

// Sends `job`; the jobs it supersedes are marked, for the watchdog.
function ask(t, job) {
  return new Promise((resolve, reject) => {
    const id = t.next_id++;
    const line = line_of(job);
    for (const older of t.pending.values()) {
      if ((line !== null && older.line === line) || (job.kind === 'forget' && older.job.photo_id === job.photo_id)) {
        older.overtaken = true;
      }
    }
    t.pending.set(id, { job, line, resolve, reject, overtaken: false });
    send(t, { id, job });
    arm(t);
  });
}

export function worker_client(url, {
  make_worker = (at) => new Worker(at, { type: 'module' }),
  set_timer = setTimeout, clear_timer = clearTimeout, now = () => performance.now(), bound_ms = kStopBoundMs,
} = {}) {
  const t = client_state(url, { make_worker, set_timer, clear_timer, now, bound_ms });
  const { known } = t;

  // Keeps a converted photo's program for a worker started afresh.
  const converted = (photo_id) => (answer) => {
    const photo = known.get(photo_id);
    if (photo && answer !== superseded) photo.program = answer.status === 0 && answer.problem === '' ? answer.stdout : null;
    return answer;
  };

  return {
    // The photo `photo_id` taken by the page: its file goes over once.
    add(photo_id, file) {
      known.set(photo_id, { file, program: null, name: null, named: null });
      // A worker started now is given every photo known as it starts.
      if (t.worker) t.worker.postMessage({ note: { kind: 'photo', photo_id, file, program: null, name: null, named: null } });
      else start_worker(t);
    },
    // The name the user gave the photo's program.
    name(photo_id, name) {
      const photo = known.get(photo_id);
      if (!photo) return;
      photo.name = name;
      send(t, { note: { kind: 'name', photo_id, name } });
    },
    // The photo decoded: { width, height }, and, given `box`, the bitmap of
    // it at the size the page shows it ({ view, css_width }). `view` says it
    // is the photo in view; `ahead` puts it before the jobs waiting.
    open: (photo_id, { view = false, box = null, ahead = false } = {}) =>
      ask(t, { kind: 'open', photo_id, view, box, ahead }),
    // The photo converted with `settings` ({ as_is, crop, tone, screen }):
    // prepared, or its file as it is; the preview at `frame` and `scale`.
    render: (photo_id, { as_is, crop, tone, screen }, { view = false, ahead = false, frame, scale }) =>
      ask(t, as_is
        ? { kind: 'convert', photo_id, view, ahead, frame, scale }
        : { kind: 'prepare', photo_id, view, ahead, crop, tone, screen, frame, scale }).then(converted(photo_id)),
    // The preview of the photo's latest program at `frame` and `scale`.
    preview: (photo_id, { frame, scale }) => ask(t, { kind: 'render', photo_id, frame, scale, ahead: true }),
    // The disk of `photos` ([{ photo_id, state }], the list's order) named
    // `disk_name`: { names, plans, programs_most, disk } (disk_job.mjs).
    disk: (photos, disk_name) => ask(t, { kind: 'disk', photos, disk_name, ahead: true }).then((answer) => {
      if (answer !== superseded) {
        photos.forEach(({ photo_id }, i) => Object.assign(known.get(photo_id) ?? {}, { name: answer.names[i], named: answer.named[i] }));
      }
      return answer;
    }),
    // The photo removed from the page: its jobs are dropped and all the
    // worker held of it goes.
    forget(photo_id) {
      known.delete(photo_id);
      return ask(t, { kind: 'forget', photo_id });
    },
    // Starts the worker ahead of the first job, so that its modules are
    // compiled by then.
    warm() {
      if (!t.worker) start_worker(t);
    },
    // { workers_started, workers_ended (for a job that could not stop),
    // compiled, instantiated (the worker's modules, over all its workers) }.
    counts: () => ({ ...t.counts }),
  };
}
