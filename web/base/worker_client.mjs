// The page's side of its worker (worker.mjs): jobs go to a module worker one
// at a time and their answers come back, buffers transferred rather than
// copied. A job is a plain object naming its kind, { kind: 'convert', ... };
// the worker's table of kinds says what each one does.
//
// Jobs wait in named queues (by default the job's kind), and within a queue
// the latest job wins: a newer one drops an older one that still waits, and
// stops one that is running by ending the worker, whose memory goes with it.
// A dropped job's promise rejects with an AbortError; the next job starts a
// fresh worker. A job run with `let_finish` lets the running job of its
// queue finish instead (its answer still comes): for short jobs whose
// worker keeps what they share, such as the photo being prepared. Queues do
// not drop each other's jobs; they take turns in the one worker, in the
// order their jobs came, except that a job run `ahead` goes before those
// that wait (the photo in view before the others being converted).

export function stale(error) {
  return error?.name === 'AbortError';
}

function abort_error(kind) {
  return new DOMException(`the ${kind} job was overtaken by a newer one`, 'AbortError');
}

// `url` is the worker's module.
export function worker_bridge(url) {
  let worker = null;
  let running = null;  // { job, queue, transfer, resolve, reject }
  const waiting = [];
  let next_id = 1;

  const start_worker = () => {
    worker = new Worker(url, { type: 'module' });
    worker.onmessage = ({ data }) => {
      if (!running || data.id !== running.id) return;
      const done = running;
      running = null;
      if ('error' in data) done.reject(new Error(data.error));
      else done.resolve(data.answer);
      pump();
    };
    // The worker's module failed to load, or threw outside any job.
    worker.onerror = (event) => {
      event.preventDefault();
      const failed = running;
      end_worker();
      failed?.reject(new Error(`the page's worker failed: ${event.message || 'it could not start'}`));
      pump();
    };
  };

  const end_worker = () => {
    worker?.terminate();
    worker = null;
    running = null;
  };

  const pump = () => {
    if (running || waiting.length === 0) return;
    running = waiting.shift();
    running.id = next_id++;
    if (!worker) start_worker();
    worker.postMessage({ id: running.id, job: running.job }, running.transfer);
  };

  return {
    // Runs `job` in the worker; resolves to its answer. `transfer` lists the
    // job's buffers that go over to the worker (they are empty here after).
    run(job, { queue = job.kind, transfer = [], let_finish = false, ahead = false } = {}) {
      return new Promise((resolve, reject) => {
        for (const older of waiting.filter((w) => w.queue === queue)) {
          waiting.splice(waiting.indexOf(older), 1);
          older.reject(abort_error(older.job.kind));
        }
        if (running?.queue === queue && !let_finish) {
          const overtaken = running;
          end_worker();
          overtaken.reject(abort_error(overtaken.job.kind));
        }
        const entry = { job, queue, transfer, resolve, reject };
        if (ahead) waiting.unshift(entry);
        else waiting.push(entry);
        pump();
      });
    },
    // Drops the jobs still waiting that `test(job)` is true of, in any
    // queue (their promises reject as overtaken); a running one finishes.
    drop(test) {
      for (const entry of waiting.filter((w) => test(w.job))) {
        waiting.splice(waiting.indexOf(entry), 1);
        entry.reject(abort_error(entry.job.kind));
      }
    },
    // Starts the worker ahead of the first job, so that it is ready for it.
    warm() {
      if (!worker) start_worker();
    },
    // Ends the worker; jobs still waiting are dropped.
    close() {
      const dropped = [...(running ? [running] : []), ...waiting.splice(0)];
      end_worker();
      for (const job of dropped) job.reject(abort_error(job.job.kind));
    },
  };
}
