// Drives the built page in headless Chromium as a person would, and writes
// down what it showed:
//   node drive_page.mjs SITE OUTDIR [--c64 N] [--rounds K] [--overtake N,M] [--phone N] PHOTO...
// Each PHOTO is given to the page in turn, at 1280 by 900, "as it is" (the
// page's address says #as-is): dropped on it, or as choose:PHOTO chosen in
// its file box, or as paste:PHOTO pasted.
// OUTDIR/N/ (N counting from 0) receives result.json (the page's state,
// notes and photo, the names it shows, what it offers, what the main thread
// compiled, instantiated or decoded from the photo's arrival to its preview
// and the jobs its worker was sent and answered meanwhile, and, as figures,
// the time between and the longest stall of the main thread, measured by a
// 5 ms timer), mix.png, a.png and b.png (the preview canvas at scale 1) and
// download.prg, whatever the page offered. OUTDIR/threads.json holds the
// WebAssembly that each side touched, after the first photo and after all.
//
// With --c64 N, photo N's program is run on the page's emulated C64:
// OUTDIR/c64/frame-NNN.png are 10 consecutive frames once the picture is up,
// still-NNN.png 10 frames after ArrowDown typed into the page's Scale box,
// key-NNN.png the 50 frames after a key typed on the machine's screen (as the
// emulator test captures them), machine.json where its controls were and
// where focus went on Close, the steps of its start the page showed and
// the main thread's longest stall from Run to its tenth frame. --rounds K then runs the last photo that
// converted K times, Run then Close, and writes the renderer's resident size
// after each round into OUTDIR/memory.json (with the peak of the whole run,
// and for each round the time from Run to the machine started and the main
// thread's longest stall meanwhile);
// the last two rounds are captured as c64-idle/ (the key typed while nothing
// on the page has focus) and c64-button/ (the key given by "Press a key").
// --overtake N,M drops photo N and at once photo M: OUTDIR/overtaken.json is
// what the page then shows. --phone N gives photo N to the page at a phone's
// size: OUTDIR/phone.json is how the preview fits at each scale.
//
// OUTDIR/axe.json holds axe-core's violations after each photo (converted or
// refused), while the machine runs and on the phone, each in the light and
// the dark scheme; OUTDIR/licences.json the files the footer links to, with their
// status and type, and OUTDIR/served/ the files themselves; OUTDIR/page.png
// is a screenshot of the page after the first photo, OUTDIR/console.txt every
// console error, WebGL context warning and uncaught exception.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { serve } from '../../web/serve.mjs';
import { kHangMs, launch_chromium } from '../support/browser.mjs';
import { heartbeat, readability, threads_seen, wasm_files, watch_threads, work_between, write_json } from './page_checks.mjs';
import { machine_waits } from './machine_waits.mjs';

// The browser driver and axe-core are the page's npm packages, installed in web/.
const require_web = createRequire(new URL('../../web/package.json', import.meta.url));
const { chromium } = require_web('playwright-core');
const kAxe = require_web.resolve('axe-core/axe.min.js');

const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const at = argv.indexOf(name);
  return at < 0 ? fallback : argv.splice(at, 2)[1];
};
const c64 = Number(option('--c64', -1));
const rounds = Number(option('--rounds', 0));
const overtake = option('--overtake', '').split(',').filter(Boolean).map(Number);
const phone = Number(option('--phone', -1));
const [site, outDir, ...photo_args] = argv;
if (!site || !outDir || photo_args.length === 0) {
  console.error('usage: node drive_page.mjs SITE OUTDIR [--c64 N] [--rounds K] [--overtake N,M] [--phone N] PHOTO...');
  process.exit(2);
}
const photos = photo_args.map((arg) => {
  const [, how = 'drop', file] = /^(?:(choose|paste|drop):)?(.*)$/.exec(arg);
  return { how, file };
});

// About five emulated seconds pass before the core has loaded and started
// the program and the picture is up.
const kSettleFrames = 300;
const kFrames = 10;
const kKeyFrames = 50;

// The resident size of this browser's renderer processes, in bytes: the
// largest, now and at its peak (the page's own renderer is the largest).
function renderer_memory() {
  const parent = (pid) => Number(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
  const ours = (pid) => {
    for (let p = pid; p > 1; p = parent(p)) if (p === process.pid) return true;
    return false;
  };
  const memory = { now: 0, peak: 0 };
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      if (!ours(Number(entry))) continue;
      const status = fs.readFileSync(`/proc/${entry}/status`, 'utf8');
      memory.now = Math.max(memory.now, Number(/VmRSS:\s+(\d+) kB/.exec(status)?.[1] ?? 0) * 1024);
      memory.peak = Math.max(memory.peak, Number(/VmHWM:\s+(\d+) kB/.exec(status)?.[1] ?? 0) * 1024);
    } catch {}  // gone meanwhile
  }
  return memory;
}

const server = await serve(site);
const browser = await launch_chromium(chromium);
const problems = [];
const watch = (page) => {
  page.on('console', (message) => {
    if (message.type() === 'error' || /WebGL contexts/.test(message.text())) {
      problems.push(`console ${message.type()}: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
};

async function open_page(options) {
  const context = await browser.newContext({ acceptDownloads: true, ...options });
  context.setDefaultTimeout(kHangMs);
  const page = await context.newPage();
  watch(page);
  await page.addInitScript(heartbeat);
  await page.addInitScript(watch_threads, wasm_files(site));
  // "As it is": the converter gets each file's own bytes, so that what the
  // page shows and offers is the native program's for that file (the
  // preparation has its own driver, drive_prepared_page.mjs).
  await page.goto(`http://127.0.0.1:${server.address().port}/#as-is`);
  await page.addScriptTag({ path: kAxe });
  return { context, page };
}

// Gives the page a photo as a person would: chosen, dropped or pasted. The
// file goes in first, so that only the page's own handling is timed: the
// answer gives it.
async function prepare(page, { how, file }) {
  if (how === 'choose') return () => page.setInputFiles('#photo-input', file);
  const transfer = await page.evaluateHandle(({ data, name }) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], name, { type: name.endsWith('.txt') ? 'text/plain' : 'image/jpeg' }));
    return transfer;
  }, { data: fs.readFileSync(file).toString('base64'), name: path.basename(file) });
  return () => page.evaluate(({ how, transfer }) => {
    const init = { bubbles: true, cancelable: true };
    document.body.dispatchEvent(how === 'paste'
      ? new ClipboardEvent('paste', { ...init, clipboardData: transfer })
      : new DragEvent('drop', { ...init, dataTransfer: transfer }));
  }, { how, transfer });
}

const give = async (page, photo) => (await prepare(page, photo))();

const settled = (page) => page.waitForFunction(() =>
  ['converted', 'refused'].includes(window.tilecast_view.state().state) && window.tilecast_view.state().photo !== 'opening');

// What the page shows once a photo is handled.
function shown(page) {
  return page.evaluate(() => {
    const state = window.tilecast_view.state();
    const visible = (id) => {
      const element = document.getElementById(id);
      return !element.closest('[hidden]') && element.getClientRects().length > 0;
    };
    const photo = document.getElementById('photo');
    // The longest the main thread went without its timer's tick, from the
    // photo's arrival to its preview (or now, for a refused file).
    const stall = window.tilecast_longest_stall(state.chosen_at, state.previewed_at ?? performance.now());
    return {
      state: state.state,
      photo: state.photo,
      preview_ms: state.preview_ms,
      max_stall_ms: stall,
      notes: [...document.querySelectorAll('#notes p')].map((p) => `${p.className}: ${p.textContent}`),
      shown_name: document.getElementById('photo-name').textContent,
      file_box_name: document.getElementById('photo-input').files[0]?.name ?? '',
      photo_shown: visible('photo'),
      broken_image: visible('photo') && (photo.width === 0 || photo.height === 0),
      placeholder: visible('photo-placeholder') ? document.getElementById('photo-placeholder').textContent : null,
      preview_shown: visible('preview'),
      download_shown: visible('download'),
      run_shown: visible('run'),
    };
  });
}

// What the page's threads did from the photo's arrival to its preview (or
// now, for a refused file).
async function work_of_choice(page) {
  const [from, to] = await page.evaluate(() => [window.tilecast_view.state().chosen_at, window.tilecast_view.state().previewed_at]);
  const work = await work_between(page, from, to ?? undefined);
  return { main_thread_work: work.main_thread, worker_jobs: work.jobs };
}

// axe-core's violations, in the light and in the dark scheme.
const axe_reports = [];
async function check_readability(page, when) {
  for (const report of await readability(page)) axe_reports.push({ when, ...report });
}

async function show_preview(page, choice) {
  if (choice.scale) await page.selectOption('#scale', String(choice.scale));
  if (choice.frame) await page.check(`input[name="frame"][value="${choice.frame}"]`);
  await page.waitForFunction((c) => {
    const shown = window.tilecast_view.state().preview;
    return shown && (!c.frame || shown.frame === c.frame) && (!c.scale || shown.scale === c.scale);
  }, choice);
}

const save_canvas = async (page, file) => {
  const url = await page.evaluate(() => document.getElementById('preview').toDataURL('image/png'));
  fs.writeFileSync(file, Buffer.from(url.split(',')[1], 'base64'));
};

// The running machine, stepped by hand from the picture on, so that no frame is missed.
async function machine_capture(page, dir) {
  fs.mkdirSync(dir, { recursive: true });
  await page.evaluate((count) => {
    window.tilecast_view.machine.pause();
    window.tilecast_view.machine.step(count);
  }, kSettleFrames);
  const save = async (name) => {
    const png = await page.evaluate(() => {
      let text = '';
      for (const byte of window.tilecast_view.machine.screenshot()) text += String.fromCharCode(byte);
      return btoa(text);
    });
    fs.writeFileSync(path.join(dir, name), Buffer.from(png, 'base64'));
  };
  const frames = async (prefix, count) => {
    for (let i = 0; i < count; i++) await save(`${prefix}-${String(i).padStart(3, '0')}.png`);
  };
  // A key held over a few frames, so that the machine's keyboard scan,
  // sixty times a second, sees it.
  const type = async (key) => {
    await page.keyboard.down(key);
    await page.evaluate(() => window.tilecast_view.machine.step(3));
    await page.keyboard.up(key);
  };
  const step = (count) => page.evaluate((n) => window.tilecast_view.machine.step(n), count);
  return { frames, type, step };
}

// Run, until the machine runs: the time it took and the main thread's
// longest stall meanwhile, as figures.
async function run_machine(page) {
  const from = await page.evaluate(() => performance.now());
  await page.click('#run');
  await page.waitForFunction(() => window.tilecast_view.machine !== null);
  return page.evaluate((from) => ({ ms: performance.now() - from, max_stall_ms: window.tilecast_longest_stall(from) }), from);
}

fs.mkdirSync(outDir, { recursive: true });
try {
  const { context, page } = await open_page({ viewport: { width: 1280, height: 900 } });
  const cdp = await context.newCDPSession(page);
  let last_converted = -1;
  const threads = {};

  for (const [n, photo] of photos.entries()) {
    const dir = path.join(outDir, String(n));
    fs.mkdirSync(dir, { recursive: true });
    await give(page, photo);
    await settled(page);
    const result = { ...(await shown(page)), ...(await work_of_choice(page)) };
    if (n === 0) threads.after_first_photo = await threads_seen(page);
    if (result.state === 'converted') {
      last_converted = n;
      if (n === 0) await page.screenshot({ path: path.join(outDir, 'page.png'), fullPage: true });
      for (const frame of ['a', 'b', 'mix']) {
        await show_preview(page, { scale: 1, frame });
        await save_canvas(page, path.join(dir, `${frame}.png`));
      }
      await show_preview(page, { scale: 2 });
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
      result.download_name = download.suggestedFilename();
      await download.saveAs(path.join(dir, 'download.prg'));
    }
    await check_readability(page, `${path.basename(photo.file)}, ${result.state}`);
    write_json(path.join(dir, 'result.json'), result);

    if (n === c64 && result.state === 'converted') {
      const run_at = await page.evaluate(() => performance.now());
      const started = await run_machine(page);
      // The machine's start: the steps the page showed, and as figures the
      // time to a running machine and the main thread's longest stall from
      // Run to the machine's tenth frame.
      await machine_waits(page, outDir).until_page('the machine\'s tenth frame',
        () => window.tilecast_view.machine.frames >= 10);
      const start = await page.evaluate((from) => ({
        start_steps: window.tilecast_view.state().machine.steps, start_stall_ms: window.tilecast_longest_stall(from),
      }), run_at);
      start.start_ms = started.ms;
      const where = await page.evaluate(() => {
        const in_view = (id) => {
          const box = document.getElementById(id).getBoundingClientRect();
          return box.height > 0 && box.top >= 0 && box.bottom <= window.innerHeight;
        };
        return {
          screen_in_view: in_view('canvas'), close_in_view: in_view('close'),
          press_key_in_view: in_view('press-key'), focus_on_run: document.activeElement?.id ?? '',
        };
      });
      const capture = await machine_capture(page, path.join(outDir, 'c64'));
      await check_readability(page, 'machine running');
      await capture.frames('frame', kFrames);
      // Keys typed into the page's own controls stay theirs.
      await page.focus('#scale');
      await capture.type('ArrowDown');
      where.scale_after_arrow = await page.inputValue('#scale');
      await capture.frames('still', kFrames);
      await page.focus('#canvas');
      await capture.type('Space');
      await capture.frames('key', kKeyFrames);
      await page.click('#close');
      where.focus_after_close = await page.evaluate(() => document.activeElement?.id ?? '');
      write_json(path.join(outDir, 'c64', 'machine.json'), { ...where, ...start });
      await page.selectOption('#scale', '2');
    }
  }

  const memory = { rounds_rss_bytes: [], starts: [] };
  for (let round = 0; round < rounds && last_converted >= 0; round++) {
    memory.starts.push(await run_machine(page));
    const last = round === rounds - 1;
    if (round === rounds - 2 || last) {
      const capture = await machine_capture(page, path.join(outDir, last ? 'c64-button' : 'c64-idle'));
      await capture.frames('frame', kFrames);
      if (last) {
        await page.click('#press-key');
        await machine_waits(page, outDir).until('"Press a key" let go', (view) => !view.page.machine.pressing);
      } else {
        await page.evaluate(() => document.activeElement.blur());
        await capture.type('Space');
      }
      await capture.frames('key', kKeyFrames);
    } else {
      // A second of the machine at its own pace.
      const from = await page.evaluate(() => window.tilecast_view.machine.frames);
      await machine_waits(page, outDir).until_page('a second of the machine at its own pace',
        (from) => window.tilecast_view.machine.frames >= from + 50, from);
    }
    await page.click('#close');
    await cdp.send('HeapProfiler.collectGarbage');
    memory.rounds_rss_bytes.push(renderer_memory().now);
  }

  if (overtake.length === 2) {
    const first = await prepare(page, photos[overtake[0]]);
    const second = await prepare(page, photos[overtake[1]]);
    await first();
    await second();
    await settled(page);
    const result = await shown(page);
    if (result.state === 'converted') {
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
      result.download_name = download.suggestedFilename();
      await download.saveAs(path.join(outDir, 'overtaken.prg'));
    }
    write_json(path.join(outDir, 'overtaken.json'), result);
  }

  // The files the footer links to, as the site serves them.
  const served = await page.evaluate(async () => Promise.all([...document.querySelectorAll('footer a')].map(async (a) => {
    const response = await fetch(a.href);
    return { href: a.getAttribute('href'), status: response.status, type: response.headers.get('Content-Type'), text: await response.text() };
  })));
  for (const { href, text } of served) {
    const file = path.join(outDir, 'served', href);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text);
  }
  write_json(path.join(outDir, 'licences.json'), served.map(({ text, ...rest }) => rest));
  memory.renderer_peak_bytes = renderer_memory().peak;
  write_json(path.join(outDir, 'memory.json'), memory);
  threads.whole_run = await threads_seen(page);
  write_json(path.join(outDir, 'threads.json'), threads);
  await context.close();

  if (phone >= 0) {
    const { page } = await open_page({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await give(page, photos[phone]);
    await settled(page);
    const fits = {};
    for (const scale of [1, 2, 3, 4]) {
      await show_preview(page, { scale });
      fits[scale] = await page.evaluate(() => {
        const box = document.getElementById('preview-box');
        return {
          css_width: document.getElementById('preview').getBoundingClientRect().width,
          box_scrolls: box.scrollWidth > box.clientWidth,
          page_scrolls: document.documentElement.scrollWidth > window.innerWidth,
        };
      });
    }
    await check_readability(page, 'converted, on a phone');
    write_json(path.join(outDir, 'phone.json'), fits);
  }
  write_json(path.join(outDir, 'axe.json'), axe_reports);
} finally {
  fs.writeFileSync(path.join(outDir, 'console.txt'), problems.map((p) => p + '\n').join(''));
  await browser.close();
  server.close();
}
