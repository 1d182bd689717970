// What every page driver measures the same way: the main thread's longest
// stall (a figure for bench/web_page.sh), which thread does the page's heavy
// work (what the tests check, whatever the machine's speed), axe-core's
// violations in both colour schemes, when the page has settled, and the
// results as JSON for the C++ tests to read.
//   import { all_settled, heartbeat, readability, watch_threads, threads_seen, work_between, write_json,
//     write_flat_json, watch_problems } from './page_checks.mjs';
import fs from 'node:fs';
import path from 'node:path';

export const write_json = (file, value) => fs.writeFileSync(file, JSON.stringify(value, null, 2) + '\n');

// `value` as one JSON object of its leaves, one a line, each named by its
// path ("phone.picture.width", "phone.hints.0"), so that a test finds a
// value by its name alone.
export function write_flat_json(file, value) {
  const lines = [];
  const walk = (prefix, v) => {
    if (v !== null && typeof v === 'object') {
      for (const [key, inner] of Object.entries(v)) walk(prefix ? `${prefix}.${key}` : key, inner);
    } else {
      lines.push(`  ${JSON.stringify(prefix)}: ${JSON.stringify(v ?? null)}`);
    }
  };
  walk('', value);
  fs.writeFileSync(file, `{\n${lines.join(',\n')}\n}\n`);
}

// The page's console errors and uncaught exceptions, gathered in `problems`.
export function watch_problems(page, problems) {
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console ${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
}

// Until every photo in the page's list is converted or refused and the one
// in view shows the answer to its latest change.
export const all_settled = (page) => page.waitForFunction(() => {
  const p = window.tilecast_view.state();
  return ['converted', 'refused'].includes(p.state) && p.settled && p.photo !== 'opening' &&
    p.photos.every((photo) => ['converted', 'refused'].includes(photo.state));
});

// Runs in the page, before its own scripts (page.addInitScript(heartbeat)): a
// 5 ms timer on the main thread, whose late tick is a stall, and
// tilecast_longest_stall(from, to), the longest wait between `from` and `to`
// (default now) in milliseconds of performance.now().
export function heartbeat() {
  window.tilecast_ticks = [];
  setInterval(() => window.tilecast_ticks.push(performance.now()), 5);
  window.tilecast_longest_stall = (from, to = performance.now()) => {
    let stall = 0;
    let last = from;
    for (const tick of [...window.tilecast_ticks.filter((t) => t > from && t < to), to]) {
      stall = Math.max(stall, tick - last);
      last = tick;
    }
    return stall;
  };
}

// axe-core's violations on the page as it is (axe-core already added to it),
// in the light and then the dark scheme; the page is left in the light one.
export async function readability(page) {
  const reports = [];
  for (const colorScheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme });
    const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] }))
      .violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => `${n.target.join(' ')}: ${n.failureSummary}`) })));
    reports.push({ scheme: colorScheme, violations });
  }
  await page.emulateMedia({ colorScheme: 'light' });
  return reports;
}

// The site's WebAssembly files by their size, for watch_threads to name a
// module made from bytes.
export function wasm_files(site) {
  const sizes = {};
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (entry.name.endsWith('.wasm')) sizes[fs.statSync(file).size] = entry.name;
    }
  };
  walk(site);
  return sizes;
}

// Runs in the page, before its own scripts
// (page.addInitScript(watch_threads, wasm_files(site))). Heavy work on the
// main thread shows itself by what it calls, not only by how long it takes:
// window.tilecast_main_thread lists, { what, file, at }, every WebAssembly
// module the main thread compiles or instantiates (named by its file) and
// every picture it decodes (a bitmap from a file) or encodes; window.tilecast_jobs lists, { kind,
// sent_at, answered_at (null while no answer came) }, every job the page
// sends to a worker as its worker bridge does ({ id, job }).
export function watch_threads(wasm_sizes) {
  const calls = [];
  const jobs = [];
  window.tilecast_main_thread = calls;
  window.tilecast_jobs = jobs;
  const note = (what, file = '') => calls.push({ what, file, at: performance.now() });
  const wasm = WebAssembly;
  const names = new WeakMap();  // module -> file
  const by_size = (size) => wasm_sizes[size] ?? `${size} bytes`;
  const file_of = (source) => {
    if (source instanceof wasm.Module) return names.get(source) ?? 'a module from elsewhere';
    return by_size(source?.byteLength);
  };
  // A response names its file by its address; one made in the page from a
  // stream has none, and is named by its size, read from a copy of it while
  // the module compiles from the stream itself.
  const file_of_response = (response) => {
    if (response.url) return Promise.resolve(new URL(response.url).pathname.split('/').pop());
    return response.clone().arrayBuffer().then((bytes) => by_size(bytes.byteLength),
      () => 'a response that could not be read');
  };
  for (const name of ['compile', 'compileStreaming', 'instantiate', 'instantiateStreaming']) {
    const original = wasm[name];
    wasm[name] = async function (source, ...rest) {
      const given = await source;  // the streaming forms take a promise of a response
      note(name);
      const noted = calls[calls.length - 1];
      const named = given instanceof Response ? file_of_response(given) : Promise.resolve(file_of(given));
      named.then((file) => { noted.file = file; });
      const made = await original.call(wasm, given, ...rest);
      const file = await named;
      if (made instanceof wasm.Module) names.set(made, file);
      else if (made?.module) names.set(made.module, file);
      return made;
    };
  }
  for (const name of ['Module', 'Instance']) {
    wasm[name] = new Proxy(wasm[name], {
      construct(target, args, new_target) {
        const file = file_of(args[0]);
        note(`new ${name}`, file);
        const made = Reflect.construct(target, args, new_target);
        if (name === 'Module') names.set(made, file);
        return made;
      },
    });
  }
  const watch = (owner, name, what = name) => {
    const original = owner?.[name];
    if (!original) return;
    owner[name] = function (...args) {
      note(what);
      return original.apply(this, args);
    };
  };
  // A bitmap made from a file or an image element is a decode; one made
  // from pixels already decoded (ImageData, a canvas) is drawing.
  const create_bitmap = window.createImageBitmap;
  window.createImageBitmap = function (source, ...rest) {
    if (source instanceof Blob || source instanceof HTMLImageElement || source instanceof SVGImageElement) {
      note(`createImageBitmap of a ${source.constructor.name}`);
    }
    return create_bitmap.call(this, source, ...rest);
  };
  watch(HTMLImageElement.prototype, 'decode', 'HTMLImageElement.decode');
  watch(window.ImageDecoder?.prototype, 'decode', 'ImageDecoder.decode');
  watch(HTMLCanvasElement.prototype, 'toBlob', 'HTMLCanvasElement.toBlob');
  watch(OffscreenCanvas.prototype, 'convertToBlob', 'OffscreenCanvas.convertToBlob');

  const PageWorker = window.Worker;
  window.Worker = class Worker extends PageWorker {
    #sent = new Map();  // job id -> its entry in jobs
    constructor(...args) {
      super(...args);
      this.addEventListener('message', ({ data }) => {
        const job = this.#sent.get(data?.id);
        if (job) job.answered_at = performance.now();
      });
    }
    postMessage(message, ...rest) {
      if (message?.job?.kind) {
        const job = { kind: message.job.kind, sent_at: performance.now(), answered_at: null };
        jobs.push(job);
        this.#sent.set(message.id, job);
      }
      return super.postMessage(message, ...rest);
    }
  };
}

// What watch_threads saw from `from` to `to` (performance.now() of the page;
// `to` now when not given), as text for the tests to compare: main_thread,
// what the main thread compiled, instantiated, decoded or encoded, and jobs,
// the jobs sent to the worker meanwhile by kind and by whether their answer
// came (or not yet, or never: a newer job dropped them), in order ("open
// answered, 3 prepare answered, prepare unanswered").
export function work_between(page, from, to) {
  return page.evaluate(({ from, to = performance.now() }) => {
    const counted = (names) => {
      const counts = new Map();
      for (const name of names) counts.set(name, (counts.get(name) ?? 0) + 1);
      return [...counts].map(([name, n]) => (n > 1 ? `${n} ${name}` : name)).join(', ');
    };
    const between = (at) => at >= from && at <= to;
    return {
      main_thread: counted(window.tilecast_main_thread.filter((c) => between(c.at))
        .map((c) => `${c.what}${c.file ? ' ' + c.file : ''}`)),
      jobs: counted(window.tilecast_jobs.filter((j) => between(j.sent_at))
        .map((j) => `${j.kind} ${j.answered_at !== null ? 'answered' : 'unanswered'}`)),
    };
  }, { from, to });
}

// The WebAssembly each side touched so far: the modules the main thread
// compiled or instantiated (by file, or as 'a module from elsewhere'), the
// .wasm files it fetched, and those the page's live workers fetched (a
// worker's fetches are its own, not the page's); each sorted and once.
export async function threads_seen(page) {
  const once = (names) => [...new Set(names)].sort().join(', ');
  const wasm = (names) => once(names.filter((n) => n.endsWith('.wasm')));
  const fetched = () => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname.split('/').pop());
  const main = await page.evaluate(() => window.tilecast_main_thread.filter((c) => c.file).map((c) => c.file));
  const main_fetched = await page.evaluate(fetched);
  const worker_fetched = [];
  for (const worker of page.workers()) worker_fetched.push(...await worker.evaluate(fetched));
  return { main_thread_wasm: once(main), main_thread_fetched: wasm(main_fetched), workers_fetched: wasm(worker_fetched) };
}

// A finger put on `from`, moved in ten steps to `to`, held there and
// lifted, as a phone sends it: touch events, no mouse. The events carry
// their own times, a third of a second in all and the finger still at the
// end: sent back to back without them, the browser takes the drag for a
// fling, and a fling's end swallows the next tap as a phone's does.
export async function touch_drag(context, page, from, to) {
  const cdp = await context.newCDPSession(page);
  const start = Date.now() / 1000;
  const send = (type, t, at) => cdp.send('Input.dispatchTouchEvent', {
    type, timestamp: start + at,
    touchPoints: type === 'touchEnd' ? [] : [{ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t, id: 1 }],
  });
  await send('touchStart', 0, 0);
  for (let i = 1; i <= 10; i++) await send('touchMove', i / 10, i * 0.02);
  for (let i = 1; i <= 5; i++) await send('touchMove', 1, 0.2 + i * 0.02);
  await send('touchEnd', 1, 0.32);
  await cdp.detach();
}
