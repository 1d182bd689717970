// Drives the built page in headless Chromium as a person would, and writes
// down what it showed:
//   node drive_page.mjs SITE OUTDIR [--c64 N] PHOTO...
// Each PHOTO is dropped onto the page in turn; OUTDIR/N/ (N counting from 0)
// receives result.json (the page's state, notes, the offered file name and
// the time from the drop to the preview), mix.png, a.png and b.png (the
// preview canvas at scale 1) and download.prg, whatever the page offered.
// With --c64 N, photo N's program is also run on the page's emulated C64:
// OUTDIR/c64/frame-NNN.png are 10 consecutive frames once the picture is up,
// key-NNN.png the 50 frames after a key press (as the emulator test captures
// them). OUTDIR/page.png is a screenshot of the page after the first photo,
// OUTDIR/console.txt every console error and uncaught exception, and
// OUTDIR/memory.json the peak memory of the page's renderer process.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { serve } from '../../web/serve.mjs';
import { launch_chromium } from '../support/browser.mjs';

// The browser driver is one of the page's npm packages, installed in web/.
const { chromium } = createRequire(new URL('../../web/package.json', import.meta.url))('playwright-core');

const argv = process.argv.slice(2);
let c64 = -1;
const c64_at = argv.indexOf('--c64');
if (c64_at >= 0) c64 = Number(argv.splice(c64_at, 2)[1]);
const [site, outDir, ...photos] = argv;
if (!site || !outDir || photos.length === 0) {
  console.error('usage: node drive_page.mjs SITE OUTDIR [--c64 N] PHOTO...');
  process.exit(2);
}

// About five emulated seconds pass before the core has loaded and started
// the program and the picture is up.
const kSettleFrames = 300;
const kFrames = 10;
const kKeyFrames = 50;

// The peak resident size of this browser's renderer processes, in bytes:
// the page's own, since it is the only one open.
function renderer_peak() {
  const parent = (pid) => Number(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
  const ours = (pid) => {
    for (let p = pid; p > 1; p = parent(p)) if (p === process.pid) return true;
    return false;
  };
  let peak = 0;
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      if (!ours(Number(entry))) continue;
      const hwm = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${entry}/status`, 'utf8'));
      if (hwm) peak = Math.max(peak, Number(hwm[1]) * 1024);
    } catch {}  // gone meanwhile
  }
  return peak;
}

const server = await serve(site);
const browser = await launch_chromium(chromium);
const problems = [];
try {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1100, height: 900 } });
  const page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  fs.mkdirSync(outDir, { recursive: true });

  const save_canvas = async (file) => {
    const url = await page.evaluate(() => document.getElementById('preview').toDataURL('image/png'));
    fs.writeFileSync(file, Buffer.from(url.split(',')[1], 'base64'));
  };

  for (const [n, photo] of photos.entries()) {
    const dir = path.join(outDir, String(n));
    fs.mkdirSync(dir, { recursive: true });
    // The drop of a file, as the browser delivers one from the desktop.
    const transfer = await page.evaluateHandle(({ data, name }) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], name, { type: 'image/jpeg' }));
      return transfer;
    }, { data: fs.readFileSync(photo).toString('base64'), name: path.basename(photo) });
    await page.dispatchEvent('body', 'drop', { dataTransfer: transfer });
    await page.waitForFunction(() => ['converted', 'refused'].includes(window.tilecast_page.state));

    const result = await page.evaluate(() => ({
      state: window.tilecast_page.state,
      preview_ms: window.tilecast_page.preview_ms,
      notes: [...document.querySelectorAll('#notes p')].map((p) => `${p.className}: ${p.textContent}`),
      download_shown: !document.getElementById('download').hidden,
      run_shown: !document.getElementById('run').hidden,
    }));
    if (result.state === 'converted') {
      if (n === 0) await page.screenshot({ path: path.join(outDir, 'page.png'), fullPage: true });
      await page.selectOption('#scale', '1');
      for (const frame of ['a', 'b', 'mix']) {
        await page.check(`input[name="frame"][value="${frame}"]`);
        await save_canvas(path.join(dir, `${frame}.png`));
      }
      await page.selectOption('#scale', '2');
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
      result.download_name = download.suggestedFilename();
      await download.saveAs(path.join(dir, 'download.prg'));
    }
    fs.writeFileSync(path.join(dir, 'result.json'), JSON.stringify(result, null, 2) + '\n');

    if (n === c64 && result.state === 'converted') {
      const frames = path.join(outDir, 'c64');
      fs.mkdirSync(frames, { recursive: true });
      await page.click('#run');
      await page.waitForFunction(() => window.tilecast_page.machine !== null, null, { timeout: 60000 });
      // Stepped by hand from here on, so that no frame is missed.
      await page.evaluate((count) => {
        window.tilecast_page.machine.pause();
        window.tilecast_page.machine.step(count);
      }, kSettleFrames);
      const save = async (name) => {
        const png = await page.evaluate(() => {
          let text = '';
          for (const byte of window.tilecast_page.machine.screenshot()) text += String.fromCharCode(byte);
          return btoa(text);
        });
        fs.writeFileSync(path.join(frames, name), Buffer.from(png, 'base64'));
      };
      for (let i = 0; i < kFrames; i++) await save(`frame-${String(i).padStart(3, '0')}.png`);
      // A key pressed anywhere in the page, not only on the machine's screen,
      // reaches the machine. It is held over a few frames so that the
      // machine's keyboard scan, sixty times a second, sees it.
      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.down('Space');
      await page.evaluate(() => window.tilecast_page.machine.step(3));
      await page.keyboard.up('Space');
      for (let i = 0; i < kKeyFrames; i++) await save(`key-${String(i).padStart(3, '0')}.png`);
      await page.click('#close');
    }
  }
  fs.writeFileSync(path.join(outDir, 'memory.json'), JSON.stringify({ renderer_peak_bytes: renderer_peak() }) + '\n');
} finally {
  fs.writeFileSync(path.join(outDir, 'console.txt'), problems.map((p) => p + '\n').join(''));
  await browser.close();
  server.close();
}
