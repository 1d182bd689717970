// The rules between the page and its worker, in node:
//   node --test tests/web/protocol_test.mjs   (run by tilecast_web_tests)
// The worker's queue (a newer job of the same photo supersedes an older
// one, waiting or running; a forget supersedes all of its photo's), what it
// holds by photo id (decoded once, two photos' pixels at most, let go on a
// forget), and the page's worker client against a worker played here: one
// worker for any number of jobs, superseded answers, and the worker ended
// only for a superseded job that has run past the bound, its successor
// given back what the page knew.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { superseded, worker_client } from '../../web/base/worker_client.mjs';
import { line_of, make_job_queue } from '../../web/base/job_queue.mjs';
import { make_photo_store } from '../../web/base/photo_store.mjs';

const job = (id, { line = null, photo_id = null, ahead = false, forget = false } = {}) =>
  ({ id, line, photo_id, ahead, forget });

test('the queue runs the photo in view first, each side in the order sent', () => {
  const queue = make_job_queue();
  queue.add(job(1, { line: 'photo:1' }));
  queue.add(job(2, { line: 'view', ahead: true }));
  queue.add(job(3, { line: 'photo:2' }));
  queue.add(job(4, { line: 'photo:3', ahead: true }));
  assert.deepEqual([1, 2, 3, 4].map(() => queue.next().id), [2, 4, 1, 3]);
  assert.equal(queue.next(), null);
});

test('a newer job on a line supersedes the older, waiting or running, and no other', () => {
  const queue = make_job_queue();
  const running = job(1, { line: 'photo:7', photo_id: 7 });
  queue.add(running);
  assert.equal(queue.next(), running);
  const waiting = job(2, { line: 'photo:7', photo_id: 7 });
  const other = job(3, { line: 'photo:8', photo_id: 8 });
  assert.deepEqual(queue.add(waiting), []);
  assert.deepEqual(queue.add(other), []);
  assert.equal(queue.superseded(running), true);
  assert.equal(queue.superseded(waiting), false);
  // Five changes in a row: each drops the one before it while it waits.
  const changes = [4, 5, 6, 7, 8].map((id) => job(id, { line: 'photo:7', photo_id: 7 }));
  const dropped = changes.map((change) => queue.add(change).map((d) => d.id));
  assert.deepEqual(dropped, [[2], [4], [5], [6], [7]]);
  assert.deepEqual(queue.waiting().map((w) => w.id), [3, 8]);
  assert.equal(queue.superseded(other), false);
});

test("a forget supersedes every earlier job of its photo, on any line, and waits for nothing", () => {
  const queue = make_job_queue();
  const running = job(1, { line: 'view', photo_id: 5, ahead: true });
  queue.add(running);
  queue.next();
  queue.add(job(2, { line: 'photo:5', photo_id: 5 }));
  queue.add(job(3, { line: 'photo:6', photo_id: 6 }));
  queue.add(job(4, { line: 'disk' }));
  const dropped = queue.add(job(5, { photo_id: 5, forget: true }));
  assert.deepEqual(dropped.map((d) => d.id), [2]);
  assert.equal(queue.superseded(running), true);
  assert.deepEqual(queue.waiting().map((w) => w.id), [3, 4]);
});

test('each kind of job has its line', () => {
  const cases = [
    [{ kind: 'open', photo_id: 3, view: true, box: { width: 600, height: 400 } }, 'view'],
    // A photo's size, asked while it is being shown or converted: both go on.
    [{ kind: 'open', photo_id: 3, view: true, box: null }, null],
    [{ kind: 'open', photo_id: 3, view: false }, null],
    [{ kind: 'prepare', photo_id: 3 }, 'photo:3'],
    [{ kind: 'convert', photo_id: 4 }, 'photo:4'],
    [{ kind: 'render', photo_id: 4 }, 'preview'],
    [{ kind: 'disk', photos: [] }, 'disk'],
    [{ kind: 'forget', photo_id: 4 }, null],
  ];
  for (const [given, line] of cases) assert.equal(line_of(given), line, JSON.stringify(given));
});

// A decoder that counts its decodes and what was closed.
function counted_decoder() {
  const log = { decoded: [], closed: [] };
  const decode = (file) => {
    log.decoded.push(file);
    if (file === 'broken') return Promise.reject(new Error('cannot draw it'));
    return Promise.resolve({ width: 4, height: 3, close: () => log.closed.push(file) });
  };
  return { log, decode };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test('the store decodes a photo once while it is held, two photos at most', async () => {
  const { log, decode } = counted_decoder();
  const store = make_photo_store(decode);
  for (const id of [1, 2, 3]) store.add(id, { file: `photo${id}` });
  await store.pixels(1, true);
  await store.pixels(1, true);
  await store.pixels(2, false);
  assert.deepEqual(log.decoded, ['photo1', 'photo2']);
  // A third photo out of view takes the second's place; the one in view stays.
  await store.pixels(3, false);
  await settle();
  assert.deepEqual(log.closed, ['photo2']);
  assert.deepEqual(store.decoded().sort(), [1, 3]);
  store.prepared(3);
  await settle();
  assert.deepEqual(store.decoded(), [1]);
  // Another photo in view: the one that was is let go, and decoded again
  // when it comes back.
  await store.pixels(2, true);
  await settle();
  assert.deepEqual(log.closed, ['photo2', 'photo3', 'photo1']);
  await store.pixels(1, false);
  assert.deepEqual(log.decoded, ['photo1', 'photo2', 'photo3', 'photo2', 'photo1']);
  assert.deepEqual(store.decoded().sort(), [1, 2]);
});

test('the store forgets a photo whole, and keeps no photo it could not decode', async () => {
  const { log, decode } = counted_decoder();
  const store = make_photo_store(decode);
  store.add(1, { file: 'photo1' });
  store.add(2, { file: 'broken' });
  store.entry(1).program = new Uint8Array([1, 2]);
  await store.pixels(1, true);
  await assert.rejects(store.pixels(2, false));
  await settle();
  assert.deepEqual(store.decoded(), [1]);
  store.forget(1);
  await settle();
  assert.deepEqual(log.closed, ['photo1']);
  assert.deepEqual(store.decoded(), []);
  assert.deepEqual(store.known(), [2]);
  assert.throws(() => store.entry(1), /no photo 1/);
});

// A worker played by the test: what the client sent it, and its answers
// given by hand.
function played_workers() {
  const made = [];
  const make_worker = () => {
    const worker = {
      sent: [], ended: false,
      postMessage(message) { worker.sent.push(message); },
      terminate() { worker.ended = true; },
      say(data) { worker.onmessage({ data }); },
      jobs: () => worker.sent.filter((m) => m.job),
      notes: () => worker.sent.filter((m) => m.note).map((m) => m.note),
    };
    made.push(worker);
    return worker;
  };
  return { made, make_worker };
}

// The clock and timers of the client, moved by hand. Like the browser's
// setTimeout, a timer called as a method of another object throws.
function played_time() {
  const time = { now: 0, timers: new Map(), next: 1 };
  const unbound = (that) => {
    if (that !== undefined && that !== globalThis) throw new TypeError('Illegal invocation');
  };
  time.set_timer = function set_timer(run, ms) {
    unbound(this);
    const id = time.next++;
    time.timers.set(id, { run, at: time.now + ms });
    return id;
  };
  time.clear_timer = function clear_timer(id) {
    unbound(this);
    time.timers.delete(id);
  };
  time.pass = (ms) => {
    time.now += ms;
    for (const [id, timer] of [...time.timers]) {
      if (timer.at <= time.now) {
        time.timers.delete(id);
        timer.run();
      }
    }
  };
  return time;
}

function played_client(bound_ms = 1000) {
  const workers = played_workers();
  const time = played_time();
  const client = worker_client('worker.mjs', {
    make_worker: workers.make_worker, set_timer: time.set_timer, clear_timer: time.clear_timer,
    now: () => time.now, bound_ms,
  });
  return { client, time, workers };
}

const kTone = { as_is: false, crop: { x: 0, y: 0, width: 4, height: 3 }, screen: 'pal' };
const kChoice = { frame: 'mix', scale: 1 };
const converted = (program) => ({ status: 0, problem: '', stdout: program });

test('five tone changes in a row go to one worker, each superseding the one before', async () => {
  const { client, workers } = played_client();
  client.add(1, 'photo1');
  const asked = [1, 2, 3, 4, 5].map((contrast) =>
    client.render(1, { ...kTone, tone: { contrast } }, { view: true, ahead: true, ...kChoice }));
  const [worker] = workers.made;
  assert.equal(workers.made.length, 1);
  assert.deepEqual(worker.notes(), [{ kind: 'photo', photo_id: 1, file: 'photo1', program: null, name: null, named: null }]);
  const jobs = worker.jobs();
  assert.deepEqual(jobs.map((m) => [m.job.kind, m.job.photo_id, m.job.tone.contrast]),
    [1, 2, 3, 4, 5].map((contrast) => ['prepare', 1, contrast]));
  // No program, no file: the jobs carry the id and the settings.
  assert.ok(jobs.every((m) => !('program' in m.job) && !('file' in m.job)));
  worker.say({ running: jobs[0].id });
  for (const m of jobs.slice(0, 4)) worker.say({ id: m.id, superseded: true, modules: { compiled: 4, instantiated: 4 } });
  worker.say({ id: jobs[4].id, answer: converted(new Uint8Array([5])), modules: { compiled: 4, instantiated: 4 } });
  const answers = await Promise.all(asked);
  assert.deepEqual(answers.slice(0, 4), [superseded, superseded, superseded, superseded]);
  assert.deepEqual([...answers[4].stdout], [5]);
  assert.deepEqual(client.counts(), { workers_started: 1, workers_ended: 0, compiled: 4, instantiated: 4 });
  assert.equal(worker.ended, false);
});

test('a job that runs long is never ended while nothing superseded it', () => {
  const { client, time, workers } = played_client();
  client.add(1, 'photo1');
  client.render(1, { as_is: true }, kChoice);
  const [worker] = workers.made;
  worker.say({ running: worker.jobs()[0].id });
  time.pass(60000);
  // Another photo's job does not supersede it.
  client.add(2, 'photo2');
  client.render(2, { as_is: true }, kChoice);
  time.pass(60000);
  assert.equal(worker.ended, false);
  assert.equal(workers.made.length, 1);
});

test('a superseded job that cannot stop ends its worker at the bound; the next worker gets what the page knew', async () => {
  const { client, time, workers } = played_client(1000);
  client.add(1, 'photo1');
  client.add(2, 'photo2');
  const first = workers.made[0];
  // Photo 2 converted: the client keeps its program for a worker started afresh.
  const two = client.render(2, { as_is: true }, kChoice);
  first.say({ id: first.jobs()[0].id, answer: converted(new Uint8Array([2, 2])), modules: { compiled: 4, instantiated: 4 } });
  await two;
  const disk = client.disk([{ photo_id: 2, state: 'converted' }], 'pictures');
  first.say({ id: first.jobs()[1].id, answer: { names: ['two'], named: [1], plans: [], disk: {} } });
  await disk;

  const stuck = client.render(1, { as_is: true }, kChoice);
  first.say({ running: first.jobs()[2].id });
  const late = client.render(2, { as_is: true }, kChoice);
  time.pass(600);
  const newer = client.render(1, { ...kTone, tone: { contrast: 9 } }, kChoice);
  const other = client.open(2, {});
  // Run 600 ms, superseded: it may go on until 1000 ms from its start.
  time.pass(300);
  assert.equal(first.ended, false);
  time.pass(100);
  assert.equal(first.ended, true);
  assert.equal(await stuck, superseded);
  assert.equal(workers.made.length, 2);
  const second = workers.made[1];
  assert.deepEqual(second.notes(), [
    { kind: 'photo', photo_id: 1, file: 'photo1', program: null, name: null, named: null },
    { kind: 'photo', photo_id: 2, file: 'photo2', program: new Uint8Array([2, 2]), name: 'two', named: 1 },
  ]);
  // The jobs still asked for are asked again, in their order, and answered there.
  assert.deepEqual(second.jobs().map((m) => m.job.kind), ['convert', 'prepare', 'open']);
  // The ended worker's late answer is not taken for the job asked again.
  first.say({ id: first.jobs()[3].id, answer: converted(new Uint8Array([9])) });
  second.say({ id: second.jobs()[0].id, answer: converted(new Uint8Array([2])) });
  assert.deepEqual([...(await late).stdout], [2]);
  second.say({ id: second.jobs()[1].id, answer: converted(new Uint8Array([1])), modules: { compiled: 4, instantiated: 4 } });
  second.say({ id: second.jobs()[2].id, answer: { width: 4, height: 3 } });
  assert.deepEqual([...(await newer).stdout], [1]);
  assert.deepEqual(await other, { width: 4, height: 3 });
  assert.deepEqual(client.counts(), { workers_started: 2, workers_ended: 1, compiled: 8, instantiated: 8 });
});

test('a forgotten photo is not given to a worker started afresh', () => {
  const { client, time, workers } = played_client(1000);
  client.add(1, 'photo1');
  client.add(2, 'photo2');
  client.render(1, { as_is: true }, kChoice);
  const first = workers.made[0];
  first.say({ running: first.jobs()[0].id });
  client.forget(1);
  time.pass(1000);
  assert.equal(first.ended, true);
  assert.deepEqual(workers.made[1].notes().map((n) => n.photo_id), [2]);
  assert.deepEqual(workers.made[1].jobs().map((m) => m.job.kind), ['forget']);
});
