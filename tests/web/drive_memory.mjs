// Drives the built page in headless Chromium through a long session with
// large photos and writes down the memory this browser's renderer and GPU
// processes hold at each step:
//   node drive_memory.mjs SITE OUTDIR [--removed-within MB [--wait-limit SECONDS]] SMALL BIG LISTED...
// In turn: the page with no photo, once SMALL has been chosen, converted
// and removed, so that its worker has started and compiled its converter
// (empty); BIG chosen and shown
// (in_view); 40 tone changes made one after another without waiting for
// their pictures (tone: the peak meanwhile, then settled); the LISTED photos
// chosen too, all converted (listed); each of them brought into view in turn
// (switched); all of them removed, from the last, each one once shown in
// view, so that BIG goes last (removed); the first LISTED and BIG chosen
// again and removed at once (again). OUTDIR/result.json holds, for
// each step, { pss, rss } in bytes summed over the renderer and GPU
// processes started by this run's browser (found from /proc by their
// parent; pss leaves out the pages of files on disk, see own_pss), measured once the page is settled and its garbage collected
// (the JavaScript heaps of the page and its worker, and the caches the
// browser drops under memory pressure): what the page still holds, not what
// it has let go of and the collector has not yet taken back. For the tone
// changes, peak_rss is the sum of each process's largest resident size
// meanwhile (its high-water mark, reset before the first change), and
// peak_pss the largest of the sums measured after each change.
// With --removed-within, removed_idle and again_idle are the levels once
// the browser has given back what it keeps for a while (see below).
// OUTDIR/console.txt holds every console error and uncaught exception.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { serve } from '../../web/serve.mjs';
import { kHangMs, launch_chromium } from '../support/browser.mjs';
import { all_settled, write_flat_json, watch_problems } from './page_checks.mjs';

const require_web = createRequire(new URL('../../web/package.json', import.meta.url));
const { chromium } = require_web('playwright-core');

const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const at = argv.indexOf(name);
  return at < 0 ? fallback : argv.splice(at, 2)[1];
};
const within = Number(option('--removed-within', 0)) * 1048576;
const limit = Number(option('--wait-limit', kHangMs / 1000));
const [site, outDir, small, big, ...listed] = argv;
if (!site || !outDir || !small || !big || listed.length === 0) {
  console.error('usage: node drive_memory.mjs SITE OUTDIR [--removed-within MB [--wait-limit SECONDS]] SMALL BIG LISTED...');
  process.exit(2);
}
const kToneChanges = 40;
// A level is settled once it moves by less than a few megabytes, a small
// part of one decoded photo (46 MB and more), between two measurements.
const kSettledBytes = 4 * 1048576;
const kSettleMs = 60 * 1000;

// This run's renderer and GPU processes: those below this process whose
// command line names their type.
function our_processes() {
  const parent = (pid) => Number(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
  const ours = (pid) => {
    for (let p = pid; p > 1; p = parent(p)) if (p === process.pid) return true;
    return false;
  };
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const command = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      const type = /--type=(renderer|gpu-process)/.exec(command)?.[1];
      // The browser's own interface has a renderer of its own: not the page's.
      if (!type || command.includes('--top-chrome-webui') || !ours(Number(entry))) continue;
      found.push({ pid: Number(entry), type: type === 'renderer' ? 'renderer' : 'gpu' });
    } catch {}  // gone meanwhile
  }
  return found;
}

const kilobytes = (text, name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0) * 1024;

// A process's proportional size (PSS: shared pages split between their
// users, so that the memory the renderer and the GPU process share counts
// once) in the memory it made itself: anonymous and shared memory, not the
// pages of files on disk (the browser's program, its libraries and fonts).
// Those every Chromium on the machine shares, and their split changes as
// other browsers start and end; a leak is never there.
function own_pss(pid) {
  let bytes = 0;
  let of_a_file = false;
  for (const line of fs.readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const mapping = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (mapping) {
      const name = mapping[1];
      of_a_file = name.startsWith('/') && !name.startsWith('/dev/') && !name.startsWith('/memfd:');
      continue;
    }
    const pss = /^Pss:\s+(\d+) kB/.exec(line);
    if (pss && !of_a_file) bytes += Number(pss[1]) * 1024;
  }
  return bytes;
}

// Proportional sizes (as own_pss) and resident sizes, summed; peak_rss sums
// the high-water marks.
function memory() {
  const total = { pss: 0, rss: 0, peak_rss: 0, renderer_pss: 0, gpu_pss: 0, processes: 0 };
  for (const { pid, type } of our_processes()) {
    try {
      const pss = own_pss(pid);
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      total.pss += pss;
      total[`${type}_pss`] += pss;
      total.rss += kilobytes(status, 'VmRSS');
      total.peak_rss += kilobytes(status, 'VmHWM');
      total.processes += 1;
    } catch {}
  }
  return total;
}

// Writing 5 to clear_refs sets a process's high-water mark back to its
// resident size now (our own processes only).
function reset_peaks() {
  for (const { pid } of our_processes()) {
    try {
      fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
    } catch {}
  }
}

const server = await serve(site);
const browser = await launch_chromium(chromium);
const problems = [];
const results = {};
fs.mkdirSync(outDir, { recursive: true });

try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  context.setDefaultTimeout(kHangMs);
  const page = await context.newPage();
  watch_problems(page, problems);
  const cdp = await context.newCDPSession(page);
  await page.goto(`http://127.0.0.1:${server.address().port}/`);

  // Garbage collected, in the page and, through the pressure signal, in its
  // worker too; then measured.
  const collected = async () => {
    await cdp.send('HeapProfiler.enable');
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('Memory.simulatePressureNotification', { level: 'critical' });
    // The page draws a frame after the signal: a frame later, its own part is done.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const { peak_rss, ...now } = memory();
    return now;
  };
  // What the page holds once what it let go of has been given back: the
  // worker collects its garbage and the GPU process drops its caches on the
  // pressure signal in their own time, later on a busy machine, so the
  // level is measured again until it moves by less than kSettledBytes (or,
  // within kSettleMs, never does: the last is taken, whatever it holds).
  const held = async () => {
    const started = Date.now();
    let now = await collected();
    for (;;) {
      const before = now;
      now = await collected();
      if (Math.abs(now.pss - before.pss) < kSettledBytes || Date.now() - started > kSettleMs) return now;
    }
  };


  const removed_all = () => page.waitForFunction(() =>
    window.tilecast_view.state().state === 'idle' && window.tilecast_view.state().photos.length === 0);
  await page.setInputFiles('#photo-input', small);
  await all_settled(page);
  await page.click('#photo-list li:first-child .photo-remove');
  await removed_all();
  results.empty = await held();

  await page.setInputFiles('#photo-input', big);
  await all_settled(page);
  results.in_view = await held();

  // Tone changes as a slider dragged quickly gives them: each one made as
  // the page takes it, none waiting for its picture.
  reset_peaks();
  let peak_pss = 0;
  for (let n = 1; n <= kToneChanges; n++) {
    await page.evaluate((value) => {
      const slider = document.getElementById('tone-brightness');
      slider.value = String(value);
      slider.dispatchEvent(new Event('input', { bubbles: true }));
    }, (n % 2 ? 1 : -1) * (n % 50));
    peak_pss = Math.max(peak_pss, memory().pss);
  }
  await all_settled(page);
  results.tone = { peak_rss: memory().peak_rss, peak_pss, ...(await held()) };

  await page.setInputFiles('#photo-input', listed);
  await all_settled(page);
  results.listed = { photos: await page.evaluate(() => window.tilecast_view.state().photos.length), ...(await held()) };

  const names = await page.evaluate(() => window.tilecast_view.state().photos.map((p) => p.file_name));
  for (let n = 1; n <= names.length; n++) {
    await page.click(`#photo-list li:nth-child(${n}) .photo-pick`);
    await page.waitForFunction((name) => document.getElementById('photo-name').textContent === name,
      names[n - 1]);
    await all_settled(page);
  }
  results.switched = await held();

  // Removed from the last, each the photo in view once it is shown: the
  // one before it comes into view, and the last to go is BIG, the largest
  // decoded.
  for (let left = await page.locator('#photo-list li').count(); left > 0; left--) {
    await page.click('#photo-list li:last-child .photo-remove');
    if (left > 1) await all_settled(page);
  }
  await removed_all();
  results.removed = await held();
  // The browser's compositor keeps the tiles it drew the long list with for
  // a while after they are out of use, and gives them back when idle: with
  // --removed-within, the page is measured again, once a second, until it
  // holds no more than that many megabytes above its level with no photo
  // (removed_idle, with the seconds waited), or --wait-limit seconds pass.
  // The level is the resident one: the proportional size moves by tens of
  // megabytes from run to run as the pages shared with the browser's other
  // processes are split anew, and counts only part of a photo kept decoded.
  const idle_level = async () => {
    const started = Date.now();
    let idle = await held();
    while (idle.rss - results.empty.rss > within && Date.now() - started < limit * 1000) {
      await new Promise((resolve) => setTimeout(resolve, 1000));
      idle = await held();
    }
    return { seconds: Math.round((Date.now() - started) / 1000), ...idle };
  };
  if (within > 0) results.removed_idle = await idle_level();

  // The first LISTED photo and BIG chosen again, both converted; then, at
  // once (two quick clicks), the first removed and BIG, which comes into
  // view in its place and goes while it is still to be opened (again, and
  // with --removed-within again_idle, as above).
  await page.setInputFiles('#photo-input', [listed[0], big]);
  await all_settled(page);
  await page.evaluate(() => {
    for (let n = 0; n < 2; n++) document.querySelector('#photo-list li:first-child .photo-remove').click();
  });
  await removed_all();
  results.again = await held();
  if (within > 0) results.again_idle = await idle_level();
  write_flat_json(path.join(outDir, 'result.json'), results);
} finally {
  fs.writeFileSync(path.join(outDir, 'console.txt'), problems.map((p) => p + '\n').join(''));
  await browser.close();
  server.close();
}
