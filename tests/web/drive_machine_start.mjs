// The emulated machine's start and speed as a person meets them, for
// bench/web_page.sh: the example photo chosen, Run pressed, until the
// picture is on the machine's screen; the same on a second visit (the
// core kept by the service worker, its start begun while the page was
// idle), each at the processor's own speed and slowed by CDP's
// Emulation.setCPUThrottlingRate.
//   node drive_machine_start.mjs SITE OUTDIR PHOTO [--slow RATE]
// OUTDIR/start.json: for each visit, Run to the picture (ms), the longest
// main-thread task meanwhile and its start (PerformanceObserver longtask),
// every such task over 200 ms, the machine's frames a second over three
// seconds of the picture, how it paces them (the display's rate, refreshes
// a frame, mixed or not), and the steps of its start shown.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { serve } from '../../web/serve.mjs';
import { kHangMs, launch_chromium } from '../support/browser.mjs';
import { write_json } from './page_checks.mjs';

const require_web = createRequire(new URL('../../web/package.json', import.meta.url));
const { chromium } = require_web('playwright-core');

const argv = process.argv.slice(2);
const at = argv.indexOf('--slow');
const slow = at < 0 ? 1 : Number(argv.splice(at, 2)[1]);
const [site, out_dir, photo] = argv;
if (!site || !out_dir || !photo) {
  console.error('usage: node drive_machine_start.mjs SITE OUTDIR PHOTO [--slow RATE]');
  process.exit(2);
}
// Frames a second are counted over this much of the picture's time.
const kCountMs = 3000;

// Runs in the page before its own scripts: every main-thread task over 50
// ms, as { start, duration } in performance.now()'s milliseconds.
function watch_long_tasks() {
  window.tilecast_long_tasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.tilecast_long_tasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
}


async function visit(context, early) {
  let early_state = 'none';
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await page.goto(`http://127.0.0.1:${server.address().port}/#as-is`);
  await page.setInputFiles('#photo-input', photo);
  await page.waitForFunction(() => window.tilecast_view.state().state === 'converted');
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: slow });
  // A later visit: the page idle with its photo converted, as when someone
  // looks at the picture before pressing Run.
  if (early) {
    early_state = await page.evaluate(async () => {
      const { early_start } = await import('./machine/page/emulator.mjs');
      for (let i = 0; i < 600 && ['waiting', 'compiling'].includes(early_start?.()); i++) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      return early_start?.() ?? 'none';
    });
  }
  const from = await page.evaluate(() => performance.now());
  await page.click('#run');
  // The machine's screen looked at every 20 ms until it shows the picture.
  const up = await page.evaluate(async () => {
    const { machine_state } = await import('./machine/rules/c64_screen.mjs');
    return new Promise((resolve) => {
      const timer = setInterval(() => {
        const { machine } = window.tilecast_view;
        if (!machine || machine_state(machine.ram()) !== 'picture') return;
        clearInterval(timer);
        resolve(performance.now());
      }, 20);
    });
  });
  // Frames a second while the picture is shown, in the page's own time.
  const speed = await page.evaluate(async (ms) => {
    const { machine } = window.tilecast_view;
    const from = { frames: machine.frames, at: performance.now() };
    await new Promise((resolve) => setTimeout(resolve, ms));
    return {
      fps: ((machine.frames - from.frames) * 1000) / (performance.now() - from.at),
      pace: machine.pace?.() ?? null,
      record: machine.pace_record?.() ?? [],
    };
  }, kCountMs);
  const tasks = await page.evaluate(({ from, to }) => window.tilecast_long_tasks.filter((t) => t.start + t.duration > from && t.start < to),
    { from, to: up });
  const longest = tasks.reduce((a, b) => (b.duration > a.duration ? b : a), { start: from, duration: 0 });
  const steps = await page.evaluate(() => window.tilecast_view.state().machine.steps);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await page.close();
  return {
    run_to_picture_ms: up - from,
    longest_task_ms: longest.duration,
    longest_task_at_ms: longest.start - from,
    tasks_over_200_ms: tasks.filter((t) => t.duration > 200).map((t) => ({ at_ms: Math.round(t.start - from), ms: t.duration })),
    early_start: early_state,
    fps: speed.fps,
    pace: speed.pace,
    record: speed.record,
    steps,
  };
}

const server = await serve(site);
const browser = await launch_chromium(chromium);
try {
  const context = await browser.newContext();
  context.setDefaultTimeout(kHangMs);
  await context.addInitScript(watch_long_tasks);
  const first = await visit(context, false);
  // The service worker keeps the core once the machine has run.
  const later = await visit(context, true);
  fs.mkdirSync(out_dir, { recursive: true });
  write_json(`${out_dir}/start.json`, { slow, first, later });
  await context.close();
} finally {
  await browser.close();
  server.close();
}
