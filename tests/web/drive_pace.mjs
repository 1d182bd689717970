// The machine's frames against the display's refreshes, watched from the
// browser's own animation frames as a person's eye would meet them:
//   node drive_pace.mjs SITE OUTDIR PHOTO
// The photo is chosen and Run pressed; once the picture is up, every
// animation frame of the next three seconds is noted (its time, the
// machine's frames run by then, whether the page showed the mix), from a
// loop the page's own scripts do not see. Then the processor is slowed
// (CDP's Emulation.setCPUThrottlingRate) until the machine cannot keep the
// display's pace, and what the page then shows is noted too.
// OUTDIR/result.json: the display's rate the browser gives (measured here,
// from the same animation frames), the page's view of the way it shows
// frames, the refreshes watched, those that showed no new frame or two of
// them with the mix off, and the slowed page's way, words and mix;
// the colours of two frames in a row as the machine made them, and of the
// mixed screen how many there are and the share of its pixels that are
// half one of those and half another; OUTDIR/frame-a.png and frame-b.png
// (the machine's), OUTDIR/mixed.png (the screen as shown).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { machine_waits } from './machine_waits.mjs';
import { write_flat_json } from './page_checks.mjs';
import { start_driver } from './driver_start.mjs';

const { args: [site, out_dir, photo], server, browser, problems, open_page } =
  await start_driver('drive_pace.mjs SITE OUTDIR PHOTO');
// Three seconds of a 60 Hz display.
const kWatchedRefreshes = 180;
// Slowed this much, a machine frame takes longer than a refresh.
const kSlowed = 8;

// The colours in the middle of a screenshot of the machine's screen (the
// picture, not its border) and how many pixels have each, by ImageMagick.
function colours(file) {
  const text = execFileSync('convert', [file, '-gravity', 'center', '-crop', '60%x60%+0+0', '+repage',
    '-define', 'histogram:unique-colors=true', '-format', '%c', 'histogram:info:-'], { encoding: 'utf8' });
  return [...text.matchAll(/^\s*(\d+):\s*\(\s*(\d+),\s*(\d+),\s*(\d+)/gm)].map(([, n, r, g, b]) => ({ n: Number(n), rgb: [r, g, b].map(Number) }));
}

// The share of `mixed`'s pixels whose colour is half one of `palette` and
// half another (the same one twice, where the frames agree), to within
// the canvas's rounding.
function share_mixed_from(mixed, palette) {
  const near = (c, a, b) => c.every((v, i) => Math.abs(v - (a[i] + b[i]) / 2) <= 1.5);
  let all = 0;
  let explained = 0;
  for (const { n, rgb } of mixed) {
    all += n;
    if (palette.some((a) => palette.some((b) => near(rgb, a, b)))) explained += n;
  }
  return all ? explained / all : 0;
}

// Runs in the page before its scripts: the browser's own animation frames,
// each noted as { at, frames, mixed } once window.tilecast_pace_watch is
// set, from a loop that asks for them before the pacer takes over the
// page's requests (animation frames' callbacks run in the order asked).
function watch_refreshes() {
  const animation_frame = window.requestAnimationFrame.bind(window);
  window.tilecast_refreshes = [];
  const note = (at) => {
    const machine = window.tilecast_view?.machine;
    if (window.tilecast_pace_watch && machine) {
      window.tilecast_refreshes.push({ at, frames: machine.frames, mixed: Boolean(machine.pace?.().mixed) });
    }
    animation_frame(note);
  };
  animation_frame(note);
}

try {
  let cdp = null;
  const { context, page } = await open_page({ viewport: { width: 1280, height: 900 } }, {
    hash: '#as-is',
    prepare: async (page) => {
      await page.addInitScript(watch_refreshes);
      cdp = await page.context().newCDPSession(page);
    },
  });
  await page.setInputFiles('#photo-input', photo);
  await page.waitForFunction(() => window.tilecast_view.state().state === 'converted');
  await page.getByRole('button', { name: 'Run on a C64' }).click();
  const machine = machine_waits(page, out_dir);
  await machine.until_page('the picture', () => window.tilecast_view.state().machine.seen === 'picture');

  // Three seconds of refreshes from the picture on.
  await page.evaluate(() => { window.tilecast_pace_watch = true; });
  await machine.until_page(`${kWatchedRefreshes} refreshes watched`,
    (count) => window.tilecast_refreshes.length > count, kWatchedRefreshes);
  const watched = await page.evaluate(() => {
    window.tilecast_pace_watch = false;
    return window.tilecast_refreshes;
  });
  const intervals = watched.slice(1).map((r, i) => r.at - watched[i].at).sort((a, b) => a - b);
  const period = intervals[intervals.length >> 1];
  // A refresh is judged by the frames it showed and the mix at it and at
  // its neighbours: the page sees a missed refresh one animation frame
  // after this loop does, and mixes from then on.
  const faults = [];
  for (let i = 1; i < watched.length; i++) {
    const [before, now, after] = [watched[i - 1], watched[i], watched[i + 1] ?? watched[i]];
    if (before.mixed || now.mixed || after.mixed) continue;
    const refreshes = Math.round((now.at - before.at) / period);
    const frames = now.frames - before.frames;
    if (refreshes !== 1 || frames !== 1) faults.push({ at_ms: Math.round(now.at - watched[0].at), refreshes, frames });
  }
  const view = () => page.evaluate(() => {
    const { machine } = window.tilecast_view;
    const { mode = '', every = null, hz = null, reason = '', mixed = false } = machine.pace?.() ?? {};
    const words = document.getElementById('machine-pace');
    return { mode, every, hz, reason: reason ?? '', mixed, words: !words || words.hidden ? '' : words.textContent };
  });
  const paced = await view();
  // The colours of two frames in a row as the machine made them.
  const palette = new Map();
  for (const frame of ['a', 'b']) {
    const file = path.join(out_dir, `frame-${frame}.png`);
    const png = await page.evaluate(() => {
      let text = '';
      for (const byte of window.tilecast_view.machine.screenshot()) text += String.fromCharCode(byte);
      return btoa(text);
    });
    fs.writeFileSync(file, Buffer.from(png, 'base64'));
    for (const { rgb } of colours(file)) palette.set(rgb.join(','), rgb);
  }
  const result = {
    browser_hz: 1000 / period,
    watched: watched.length,
    mixed_refreshes: watched.filter((r) => r.mixed).length,
    faults: faults.length,
    first_faults: JSON.stringify(faults.slice(0, 10)),
    paced,
    paced_colours: palette.size,
  };
  // Written now too: a page that never mixes is told by what it showed so far.
  write_flat_json(path.join(out_dir, 'result.json'), result);

  // Slowed: the mix, and words that say why.
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: kSlowed });
  await machine.until_page('the mix on a slowed processor',
    () => window.tilecast_view.machine.pace?.().mixed, null, { ms: 60 * 1000 });
  const slowed = await view();
  await page.locator('#screen').screenshot({ path: path.join(out_dir, 'mixed.png') });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  const mixed = colours(path.join(out_dir, 'mixed.png'));
  slowed.colours = mixed.length;
  slowed.share_half_and_half = share_mixed_from(mixed, [...palette.values()]);

  write_flat_json(path.join(out_dir, 'result.json'), { ...result, slowed });
  await context.close();
} finally {
  fs.writeFileSync(path.join(out_dir, 'console.txt'), problems.map((p) => p + '\n').join(''));
  await browser.close();
  server.close();
}
