// Drives the built page's photo preparation in headless Chromium as a person
// would, and writes down what it showed:
//   node drive_prepared_page.mjs SITE OUTDIR PORTRAIT SIDEWAYS BIG PICTURE HEIC DISC
// PORTRAIT is chosen and converted with the default preparation, then with
// the crop moved by the keyboard and the brightness raised; the page is
// reloaded and the photo chosen again, its tone reset, toned by numbers
// typed and reset again, and it is converted "As it is". With "As it is"
// still chosen, PICTURE (a PNG) is chosen, and then HEIC (a HEIC file that
// the browser cannot draw). SIDEWAYS is converted with the defaults. DISC
// (a black disc on white) is prepared for each of the machine's screens,
// chosen beside the crop: NTSC from the keyboard, square pixels and PAL by
// the choice's list (steps screen-ntsc, screen-square, screen-pal). BIG (a
// photo of 12 megapixels or so) is changed 20 times from the keyboard, each
// change waited for, and then its crop box dragged with the mouse, by a
// corner too, and a tone slider slid: what the main thread compiled,
// instantiated or decoded meanwhile and the jobs the worker was sent and
// answered, and as figures the time from each change to its picture and the
// main thread's longest stall in each drag (a 5 ms timer). Last, in a
// browser of its own without the service worker and in one with it, the
// page is opened at #as-is, PORTRAIT chosen, and "As it is" unchecked.
//
// OUTDIR/result.json holds what the page showed at each step (and, for the
// portrait's choice, its threads' work); OUTDIR/STEP/
// (portrait, moved, bright, as-is, reloaded, picture, sideways, and
// unchecked-block and unchecked-allow with the picture only) the preview
// canvas at scale 1 (mix.png), the downloaded program (download.prg) and, where the
// page offered it, the prepared photo (prepared.jpg). OUTDIR/page.png is a
// screenshot of the page with the portrait's crop moved and brightened.
// OUTDIR/axe.json holds
// axe-core's violations after a prepared conversion in the light and the
// dark scheme, OUTDIR/console.txt every console error and uncaught exception.
import fs from 'node:fs';
import path from 'node:path';
import { kHangMs } from '../support/browser.mjs';
import { heartbeat, readability, threads_seen, wasm_files, watch_threads, work_between, write_json, watch_problems } from './page_checks.mjs';
import { require_web, start_driver } from './driver_start.mjs';

const kAxe = require_web.resolve('axe-core/axe.min.js');

const { args, server, browser, problems, results, address, open_page } =
  await start_driver('drive_prepared_page.mjs SITE OUTDIR PORTRAIT SIDEWAYS BIG PICTURE HEIC DISC');
const [site, outDir, portrait, sideways, big, picture, heic, disc] = args;
const kChanges = 20;


try {
  const { context, page } = await open_page({ acceptDownloads: true, viewport: { width: 1280, height: 900 } }, {
    prepare: async (page) => {
      await page.addInitScript(heartbeat);
      await page.addInitScript(watch_threads, wasm_files(site));
    },
  });

  // Until the page shows the picture of its latest change (or refuses).
  const settled = () => page.waitForFunction(() => {
    const p = window.tilecast_view.state();
    return (p.state === 'converted' && p.settled) || p.state === 'refused';
  });
  const choose = async (file) => {
    await page.setInputFiles('#photo-input', file);
    await page.waitForFunction(() => window.tilecast_view.state().state !== 'idle');
    await settled();
  };
  const shown = () => page.evaluate(() => {
    const p = window.tilecast_view.state();
    return {
      state: p.state,
      crop: document.getElementById('crop-status').textContent,
      address: location.hash,
      recipe: document.getElementById('recipe').textContent,
      tone: Object.fromEntries(['brightness', 'contrast', 'saturation', 'gamma'].map((name) =>
        [name, document.getElementById(`tone-${name}-number`).value])),
      as_is: document.getElementById('as-is').checked,
      as_is_offered: !document.getElementById('as-is').disabled,
      as_is_why: document.getElementById('as-is-why').hidden ? '' : document.getElementById('as-is-why').textContent,
      names: p.photos.map((photo) => photo.name),
      prepared_offered: !document.getElementById('download-prepared').closest('[hidden]'),
      wipe_shown: !document.getElementById('wipe-section').closest('[hidden]'),
      notes: [...document.querySelectorAll('#notes p')].map((p) => `${p.className}: ${p.textContent}`),
      screen: document.getElementById('screen-choice').value,
      // The picture's shape as shown, and the emulated machine's screen's.
      preview_ratio: (() => {
        const box = document.getElementById('preview').getBoundingClientRect();
        return box.width / box.height;
      })(),
      machine_ratio: getComputedStyle(document.getElementById('canvas')).aspectRatio,
    };
  });
  // The picture at scale 1, the program and the prepared photo, as offered.
  const save = async (step) => {
    const dir = path.join(outDir, step);
    fs.mkdirSync(dir, { recursive: true });
    const result = await shown();
    const scale = await page.inputValue('#scale');
    await page.selectOption('#scale', '1');
    await page.waitForFunction(() => window.tilecast_view.state().preview?.scale === 1);
    const url = await page.evaluate(() => document.getElementById('preview').toDataURL('image/png'));
    fs.writeFileSync(path.join(dir, 'mix.png'), Buffer.from(url.split(',')[1], 'base64'));
    // Back to the scale chosen before ("to fit", at first).
    await page.selectOption('#scale', scale);
    await page.waitForFunction((scale) => String(window.tilecast_view.state().preview?.scale) === scale, scale);
    if (result.state === 'converted') {
      const [program] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
      result.program_name = program.suggestedFilename();
      await program.saveAs(path.join(dir, 'download.prg'));
    }
    if (result.prepared_offered) {
      const [photo] = await Promise.all([page.waitForEvent('download'), page.click('#download-prepared')]);
      result.prepared_name = photo.suggestedFilename();
      await photo.saveAs(path.join(dir, 'prepared.jpg'));
    }
    results[step] = result;
  };

  // The portrait with the defaults; axe-core on the page as it then is.
  const now = () => page.evaluate(() => performance.now());
  const chosen_at = await now();
  await choose(portrait);
  const choice_work = await work_between(page, chosen_at);
  await save('portrait');
  Object.assign(results.portrait, { main_thread_work: choice_work.main_thread, worker_jobs: choice_work.jobs });
  results.threads = await threads_seen(page);
  await page.addScriptTag({ path: kAxe });
  write_json(path.join(outDir, 'axe.json'), await readability(page));

  // The crop moved down by the keyboard, each step as the page showed it.
  await page.focus('.crop-box');
  const steps = [];
  for (let i = 0; i < 3; i++) {
    await page.keyboard.press('ArrowDown');
    steps.push(await page.evaluate(() => document.getElementById('crop-status').textContent));
  }
  await page.keyboard.press('Shift+ArrowLeft');
  steps.push(await page.evaluate(() => document.getElementById('crop-status').textContent));
  await settled();
  await save('moved');
  results.moved.steps = steps;

  // Brighter, typed into the number box.
  await page.fill('#tone-brightness-number', '40');
  await page.press('#tone-brightness-number', 'Enter');
  await settled();
  await save('bright');
  await page.evaluate(() => document.activeElement.blur());
  await page.screenshot({ path: path.join(outDir, 'page.png'), fullPage: true });

  // The wipe's handle, from the keyboard.
  await page.focus('.wipe-handle');
  const before = await page.getAttribute('.wipe-handle', 'aria-valuenow');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  results.wipe = { before, after: await page.getAttribute('.wipe-handle', 'aria-valuenow') };

  // Reloaded: the address keeps the settings; the same photo chosen again.
  await page.reload();
  results.after_reload = await shown();
  await choose(portrait);
  await save('reloaded');

  // Reset: the tone back to neutral, the crop kept.
  await page.click('text=Reset the tone');
  await settled();
  results.reset = await shown();

  // Numbers typed into the tone boxes, off the sliders' steps and beyond the
  // gamma slider's end, each shown by the page and the box then left; then
  // the tone reset again.
  for (const [name, typed] of [['gamma', '2.3'], ['gamma', '1.155'], ['gamma', '4.5'], ['brightness', '12.5']]) {
    await page.fill(`#tone-${name}-number`, typed);
    await page.press(`#tone-${name}-number`, 'Enter');
    await settled();
    await page.evaluate(() => document.activeElement.blur());
    results[`typed ${name} ${typed}`] = await shown();
  }
  await page.click('text=Reset the tone');
  await settled();

  // As it is: the file's own bytes.
  await page.check('#as-is');
  await settled();
  await save('as-is');

  // Still "As it is": a PNG is prepared all the same, and named without its
  // ending; a HEIC the browser cannot draw is told what works.
  results.accept = await page.getAttribute('#photo-input', 'accept');
  await choose(picture);
  await save('picture');
  await choose(heic);
  results.heic = await shown();

  // A fresh address: the defaults again.
  await page.goto(address);
  await choose(sideways);
  await save('sideways');

  // The machine's screen, beside the crop: from the keyboard (PAL, the
  // first, to NTSC, the next), then from its list.
  await choose(disc);
  const screen_choice = page.getByLabel("The machine's screen");
  await screen_choice.focus();
  await page.keyboard.press('ArrowDown');
  await settled();
  await save('screen-ntsc');
  for (const screen of ['square', 'pal']) {
    await screen_choice.selectOption(screen);
    await settled();
    await save(`screen-${screen}`);
  }

  // The big photo: changes one after another, each waited for.
  await choose(big);
  results.big = await shown();
  await page.focus('.crop-box');
  const count = await page.evaluate(() => window.tilecast_view.state().follow_ms.length);
  const changes_from = await now();
  for (let i = 0; i < kChanges; i++) {
    await page.keyboard.press(i % 2 ? 'ArrowUp' : 'ArrowDown');
    await settled();
  }
  const follow_ms = await page.evaluate((from) => window.tilecast_view.state().follow_ms.slice(from), count);
  const changes_work = await work_between(page, changes_from);

  // Dragged: the crop box by the mouse, by its corner, then the contrast
  // slider, at about a person's pace (the pauses pace the mouse; what
  // follows waits for the page's state).
  const stall_from = now;
  const longest_stall = (from) => page.evaluate((from) => window.tilecast_longest_stall(from), from);
  const drag = async (selector, dx, dy) => {
    const box = await page.locator(selector).boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let i = 1; i <= 60; i++) {
      await page.mouse.move(x + (dx * i) / 60, y + (dy * i) / 60);
      await page.waitForTimeout(8);
    }
    await page.mouse.up();
  };
  const crop_before = (await shown()).crop;
  let from = await stall_from();
  await drag('.crop-box', -60, -40);
  await settled();
  const crop_stall = await longest_stall(from);
  const crop_work = await work_between(page, from);
  const crop_after = (await shown()).crop;
  const corner_from = await stall_from();
  const corner = await page.locator('.crop-se').boundingBox();
  await page.mouse.move(corner.x + corner.width / 2, corner.y + corner.height / 2);
  await page.mouse.down();
  for (let i = 1; i <= 30; i++) {
    await page.mouse.move(corner.x + corner.width / 2 - 3 * i, corner.y + corner.height / 2 - i);
    await page.waitForTimeout(8);
  }
  await page.mouse.up();
  await settled();
  const corner_stall = await longest_stall(corner_from);
  const corner_work = await work_between(page, corner_from);
  const crop_resized = (await shown()).crop;
  from = await stall_from();
  await page.locator('#tone-contrast').scrollIntoViewIfNeeded();
  await drag('#tone-contrast', 80, 0);
  await settled();
  const slider_stall = await longest_stall(from);
  const slider_work = await work_between(page, from);
  results.live = {
    follow_ms,
    crop_before, crop_after, crop_resized,
    contrast: (await shown()).tone.contrast,
    stall_ms: { crop_drag: crop_stall, corner_drag: corner_stall, slider_drag: slider_stall },
    main_thread_work: {
      changes: changes_work.main_thread, crop_drag: crop_work.main_thread,
      corner_drag: corner_work.main_thread, slider_drag: slider_work.main_thread,
    },
    worker_jobs: { changes: changes_work.jobs, crop_drag: crop_work.jobs, corner_drag: corner_work.jobs, slider_drag: slider_work.jobs },
  };
  results.threads_after = await threads_seen(page);

  // Opened at #as-is, the portrait chosen and shown, then "As it is"
  // unchecked by its label: the photo is prepared with its default crop.
  // Once in a browser without the service worker, once with the page
  // answered by it. The page tells of a failed conversion by a warning
  // (Playwright's own, that it blocked the service worker, is left out).
  for (const workers of ['block', 'allow']) {
    const own = await browser.newContext({ serviceWorkers: workers, viewport: { width: 1280, height: 900 } });
    own.setDefaultTimeout(kHangMs);
    const tab = await own.newPage();
    const seen = [];
    watch_problems(tab, seen);
    tab.on('console', (message) => {
      const text = message.text();
      if (message.type() === 'warning' && !text.startsWith('Service Worker registration blocked')) {
        seen.push(`console warning: ${text}`);
      }
    });
    await tab.goto(`${address}#as-is`);
    if (workers === 'allow') {
      await tab.waitForFunction(() => window.tilecast_view.state().site.worker === 'ready');
      await tab.reload();
    }
    const answered = await tab.evaluate(() => navigator.serviceWorker?.controller != null);
    await tab.getByLabel('Photos or pictures').setInputFiles(portrait);
    await tab.waitForFunction(() => {
      const p = window.tilecast_view.state();
      return ['converted', 'refused'].includes(p.state) && p.photo === 'shown';
    });
    const first = { state: await tab.evaluate(() => window.tilecast_view.state().state), as_is: await tab.isChecked('#as-is') };
    const asked = await tab.evaluate(() => JSON.stringify(window.tilecast_view.state().photos[0].asked));
    // Until the page shows the change's answer, or throws instead.
    const thrown = new Promise((resolve) => tab.on('pageerror', resolve));
    await tab.getByText('As it is: no crop').click();
    await Promise.race([thrown, tab.waitForFunction((asked) => {
      const p = window.tilecast_view.state();
      return JSON.stringify(p.photos[0].asked) !== asked && p.settled && ['converted', 'refused'].includes(p.state);
    }, asked)]);
    await tab.selectOption('#scale', '1');
    await tab.waitForFunction(() => window.tilecast_view.state().preview?.scale === 1 || window.tilecast_view.state().state === 'refused');
    const dir = path.join(outDir, `unchecked-${workers}`);
    fs.mkdirSync(dir, { recursive: true });
    const url = await tab.evaluate(() => document.getElementById('preview').toDataURL('image/png'));
    fs.writeFileSync(path.join(dir, 'mix.png'), Buffer.from(url.split(',')[1], 'base64'));
    results[`unchecked-${workers}`] = {
      answered, first_state: first.state, first_as_is: first.as_is,
      ...await tab.evaluate(() => ({
        state: window.tilecast_view.state().state,
        prepared: window.tilecast_view.state().prepared,
        as_is: document.getElementById('as-is').checked,
        crop: document.getElementById('crop-status').textContent,
        address: location.hash,
        wipe_shown: !document.getElementById('wipe-section').closest('[hidden]'),
      })),
      problems: seen.join(' | '),
    };
    await own.close();
  }
  write_json(path.join(outDir, 'result.json'), results);
} finally {
  fs.writeFileSync(path.join(outDir, 'console.txt'), problems.map((p) => p + '\n').join(''));
  await browser.close();
  server.close();
}
