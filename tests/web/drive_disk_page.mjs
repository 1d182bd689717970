// Drives the built page's photo list and disk in headless Chromium as a
// person would, and writes down what it showed:
//   node drive_disk_page.mjs [--three] SITE OUTDIR INPUTS.json
// INPUTS is { three: [PHOTO, PHOTO, PHOTO], duplicate: PHOTO, more: [PHOTO...] }.
// The page prepares every photo with its defaults. In turn:
//   three: the three photos chosen at once in the file box; each brought
//     into view (the second by Enter on its entry, the others by a click)
//     and its program and prepared photo downloaded (OUTDIR/three/N/), the
//     disk too (OUTDIR/three.d64);
//   toned: the third photo's crop moved down by the keyboard and its
//     brightness set to 30, the first brought into view and the third
//     again; the disk and the third's files (OUTDIR/toned.d64, OUTDIR/toned/);
//   names: the third photo's name typed as "My Pic!", then as "a*b"; the
//     disk's name typed as "My Photos", then "a*b", then "pictures"; the
//     third's name typed as "p!%'( )+-./;<>[]";
//   duplicate: PHOTO dropped, whose name is the first photo's; then its
//     suggested name taken (OUTDIR/renamed.d64);
//   full: the `more` photos dropped at once, the last of them an eighth
//     picture, and at once the seventh entry and the first picked
//     (OUTDIR/full.d64); then the duplicate removed (OUTDIR/removed.d64);
//   machine: "Run the disk on a C64": OUTDIR/c64-first/ the first
//     picture's frames (frame-NNN.png, 10 frames once it is up, then
//     key-NNN.png, the 50 frames from a key on, as the page's other driver
//     takes them); for the third picture (the name of punctuation)
//     A$="*=":LOAD "NAME",8 and RUN typed on the machine's screen as on a
//     German keyboard, in capitals (OUTDIR/c64-typed/); LOAD "CAT typed, Escape at PRESS PLAY ON TAPE,
//     and the button that types the lines for the second picture
//     (OUTDIR/c64-button/); closed, the first photo
//     removed and that disk run (OUTDIR/changed.d64, OUTDIR/c64-changed/);
//     the photo in view run (OUTDIR/c64-program/, its program
//     OUTDIR/c64-program.prg); that disk again (OUTDIR/c64-again/); all on
//     the one machine.
// With --three, only the first step (for bench/web_page.sh's figures).
// OUTDIR/result.json holds what the page showed at each step: the list's
// entries, the disk's summary, directory and download name, the names and
// messages; for the three photos also what the main thread compiled,
// instantiated or decoded from their choice to their disk and the jobs the
// worker was sent and answered meanwhile, and as figures the time between
// and the main thread's longest stall (a 5 ms timer); OUTDIR/axe.json axe-core's violations with the list and the
// disk shown and while the machine runs the disk, in both schemes;
// OUTDIR/console.txt every console error and uncaught exception;
// OUTDIR/page.png a screenshot with the three photos.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { serve } from '../../web/serve.mjs';
import { kHangMs, launch_chromium } from '../support/browser.mjs';
import { kKeyFrames as kKeyTakenFrames, kStateWaitMs, machine_waits } from './machine_waits.mjs';
import { heartbeat, readability, wasm_files, watch_threads, work_between, write_json } from './page_checks.mjs';

const require_web = createRequire(new URL('../../web/package.json', import.meta.url));
const { chromium } = require_web('playwright-core');
const kAxe = require_web.resolve('axe-core/axe.min.js');

const argv = process.argv.slice(2);
const three_only = argv[0] === '--three' && Boolean(argv.shift());
const [site, outDir, inputs_file] = argv;
if (!site || !outDir || !inputs_file) {
  console.error('usage: node drive_disk_page.mjs [--three] SITE OUTDIR INPUTS.json');
  process.exit(2);
}
const inputs = JSON.parse(fs.readFileSync(inputs_file, 'utf8'));
const kPunctuatedName = "p!%'( )+-./;<>[]";
// Where a German keyboard has each character a LOAD line needs: the key's
// code, and Shift or AltGr (which comes as Ctrl with Alt) held with it.
const kGermanKeys = new Map([
  [' ', ['Space']], ['"', ['Digit2', 'shift']], ['$', ['Digit4', 'shift']], [',', ['Comma']],
  [':', ['Period', 'shift']], ['*', ['BracketRight', 'shift']], ['-', ['Slash']], ['.', ['Period']],
  ['/', ['Digit7', 'shift']], ['!', ['Digit1', 'shift']], ['%', ['Digit5', 'shift']], ["'", ['Backslash', 'shift']],
  ['(', ['Digit8', 'shift']], [')', ['Digit9', 'shift']], ['+', ['BracketRight']], [';', ['Comma', 'shift']],
  ['<', ['IntlBackslash']], ['>', ['IntlBackslash', 'shift']], ['=', ['Digit0', 'shift']],
  ['[', ['Digit8', 'altgr']], [']', ['Digit9', 'altgr']], ['\n', ['Enter']],
]);
for (let d = 0; d <= 9; d++) kGermanKeys.set(String(d), [`Digit${d}`]);
for (let c = 0; c < 26; c++) {
  const letter = String.fromCharCode(65 + c);
  // QWERTZ: Y and Z change places.
  const code = `Key${letter === 'Y' ? 'Z' : letter === 'Z' ? 'Y' : letter}`;
  kGermanKeys.set(letter, [code, 'shift']);
  kGermanKeys.set(letter.toLowerCase(), [code]);
}
const kFrames = 10;
const kKeyFrames = 50;
// A picture from the disk is up within seconds of machine time.
const kStartLimit = 50 * 30;
// RESTORE pressed with RUN/STOP held is taken at the first press or the
// second nearly always; a machine that takes none of this many has lost it.
const kRestorePresses = 5;
// Ends the run after its first step (--three).
const kThreeDone = Symbol('the three photos are on their disk');

const server = await serve(site);
const browser = await launch_chromium(chromium);
const problems = [];
const results = {};
const axe_reports = [];
fs.mkdirSync(outDir, { recursive: true });

try {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 } });
  context.setDefaultTimeout(kHangMs);
  const page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error' || /WebGL contexts/.test(message.text())) {
      problems.push(`console ${message.type()}: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
  await page.addInitScript(heartbeat);
  await page.addInitScript(watch_threads, wasm_files(site));
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.addScriptTag({ path: kAxe });

  const entry = (n) => `#photo-list li:nth-child(${n})`;

  // Until the list holds `count` photos, each converted or refused, and the
  // disk (made in the page's worker, the latest asked for) `programs` of them.
  const all_done = (count, programs) => page.waitForFunction(({ count, programs }) => {
    const p = window.tilecast_view.state();
    return p.photos.length === count && p.disk_drawn?.latest &&
      p.photos.every((photo) => photo.state === 'converted' || photo.state === 'refused') &&
      (p.disk?.names.length ?? 0) === programs;
  }, { count, programs });
  // Until the photo in view is `file_name`'s, showing its latest change.
  const in_view = (file_name) => page.waitForFunction((file_name) => {
    const p = window.tilecast_view.state();
    return document.getElementById('photo-name').textContent === file_name &&
      ((p.state === 'converted' && p.settled) || p.state === 'refused');
  }, file_name);

  const shown = () => page.evaluate(() => {
    const p = window.tilecast_view.state();
    const text = (id) => document.getElementById(id).textContent;
    return {
      photos: p.photos,
      entries: [...document.querySelectorAll('#photo-list li')].map((li) => ({
        file: li.querySelector('.photo-file').textContent,
        name_value: li.querySelector('.photo-name').value,
        name_shown_as: getComputedStyle(li.querySelector('.photo-name')).textTransform,
        state: li.querySelector('.photo-state').textContent,
        messages: [...li.querySelectorAll('.photo-messages p')].map((m) => `${m.className}: ${m.textContent}`),
        current: li.querySelector('.photo-pick').getAttribute('aria-current') === 'true',
        thumbnail: li.querySelector('.thumb canvas') !== null,
      })),
      disk_names: p.disk?.names ?? [],
      blocks_free: p.disk?.blocks_free ?? null,
      summary: text('disk-summary'),
      listing: [...document.querySelectorAll('#disk-listing span')].map((s) => s.textContent),
      download_shown: !document.getElementById('download-disk').hidden,
      download_name: document.getElementById('download-disk').getAttribute('download'),
      run_shown: !document.getElementById('run-disk').hidden,
      in_view: text('photo-name'),
      crop: text('crop-status'),
      brightness: document.getElementById('tone-brightness-number').value,
    };
  });

  const download = async (selector, file) => {
    const [offered] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
    await offered.saveAs(file);
    return offered.suggestedFilename();
  };

  async function check_readability(when) {
    for (const report of await readability(page)) axe_reports.push({ when, ...report });
  }

  // Gives the page files by dropping them, as a person would.
  async function drop(files) {
    const transfer = await page.evaluateHandle((list) => {
      const transfer = new DataTransfer();
      for (const { data, name } of list) {
        const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        transfer.items.add(new File([bytes], name, { type: 'image/jpeg' }));
      }
      return transfer;
    }, files.map((file) => ({ data: fs.readFileSync(file).toString('base64'), name: path.basename(file) })));
    await page.evaluate((transfer) => document.body.dispatchEvent(
      new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer })), transfer);
  }

  // The three photos, chosen at once; the threads' work until the disk
  // holds them all, the time it took and the main thread's longest stall.
  const from = await page.evaluate(() => performance.now());
  await page.setInputFiles('#photo-input', inputs.three);
  await all_done(3, 3);
  const timing = await page.evaluate((from) => {
    const to = performance.now();
    return { ms: to - from, max_stall_ms: window.tilecast_longest_stall(from, to), to };
  }, from);
  const work = await work_between(page, from, timing.to);
  results.three = { ...(await shown()), ms: timing.ms, max_stall_ms: timing.max_stall_ms,
    main_thread_work: work.main_thread, worker_jobs: work.jobs };
  if (three_only) throw kThreeDone;
  results.three.files = [];
  for (let n = 1; n <= 3; n++) {
    const name = path.basename(inputs.three[n - 1]);
    if (n === 2) {
      await page.focus(`${entry(n)} .photo-pick`);
      await page.keyboard.press('Enter');
    } else {
      await page.click(`${entry(n)} .photo-pick`);
    }
    await in_view(name);
    const dir = path.join(outDir, 'three', String(n));
    fs.mkdirSync(dir, { recursive: true });
    const view = await shown();
    results.three.files.push({
      in_view: view.in_view, crop: view.crop, current: view.entries.map((e) => e.current),
      program_name: await download('#download', path.join(dir, 'program.prg')),
      prepared_name: await download('#download-prepared', path.join(dir, 'prepared.jpg')),
    });
  }
  results.three.disk_file = await download('#download-disk', path.join(outDir, 'three.d64'));
  await page.screenshot({ path: path.join(outDir, 'page.png'), fullPage: true });
  await check_readability('three photos');

  // The third photo's crop moved and its tone changed; the first has its
  // own settings, and the third keeps its.
  const third = path.basename(inputs.three[2]);
  await page.click(`${entry(3)} .photo-pick`);
  await in_view(third);
  const crop_default = (await shown()).crop;
  await page.focus('.crop-box');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await in_view(third);
  await page.fill('#tone-brightness-number', '30');
  await page.press('#tone-brightness-number', 'Enter');
  await in_view(third);
  const crop_before = (await shown()).crop;
  fs.mkdirSync(path.join(outDir, 'toned'), { recursive: true });
  await download('#download', path.join(outDir, 'toned', 'program.prg'));
  await download('#download-prepared', path.join(outDir, 'toned', 'prepared.jpg'));
  await page.click(`${entry(1)} .photo-pick`);
  await in_view(path.basename(inputs.three[0]));
  const first_view = await shown();
  await page.click(`${entry(3)} .photo-pick`);
  await in_view(third);
  const third_view = await shown();
  await all_done(3, 3);
  await download('#download-disk', path.join(outDir, 'toned.d64'));
  results.toned = {
    crop_default, crop_before, crop_after: third_view.crop, first_crop: first_view.crop,
    first_brightness: first_view.brightness, third_brightness: third_view.brightness,
  };

  // Names typed into the third photo's box.
  const name_box = `${entry(3)} .photo-name`;
  const type_name = async (text) => {
    await page.fill(name_box, '');
    await page.type(name_box, text);
    await page.waitForFunction((text) => window.tilecast_view.state().photos[2].name === text.toLowerCase(), text);
  };
  await type_name('My Pic!');
  await all_done(3, 3);
  results.typed = await shown();
  await type_name('a*b');
  await all_done(3, 2);
  results.bad_name = await shown();
  // The disk's name: typed in any case, checked, and the download's name.
  const disk_name = async (text) => {
    await page.fill('#disk-name', '');
    await page.type('#disk-name', text);
    // The disk is made in the page's worker: until it is drawn for this name.
    await page.waitForFunction((name) => window.tilecast_view.state().disk_drawn?.disk_name === name, text.toLowerCase());
    return {
      value: await page.inputValue('#disk-name'),
      problem: await page.textContent('#disk-name-problem'),
      listing_first: await page.evaluate(() => document.querySelector('#disk-listing span')?.textContent ?? ''),
      download_shown: await page.isVisible('#download-disk'),
      download_name: await page.getAttribute('#download-disk', 'download'),
    };
  };
  results.disk_name = { good: await disk_name('My Photos'), bad: await disk_name('a*b') };
  await disk_name('pictures');
  // Every character besides letters and digits that a name may hold.
  await type_name(kPunctuatedName);
  await all_done(3, 3);

  // A fourth photo whose name is the first's.
  await drop([inputs.duplicate]);
  await all_done(4, 3);
  results.duplicate = await shown();
  results.duplicate.suggestion = await page.textContent(`${entry(4)} .photo-suggestion`);
  await page.click(`${entry(4)} .photo-suggestion`);
  await all_done(4, 4);
  results.renamed = await shown();
  results.renamed.focus = await page.evaluate(() => document.activeElement?.className ?? '');
  await download('#download-disk', path.join(outDir, 'renamed.d64'));
  await check_readability('a duplicate name');

  // Four more: the last of them is an eighth picture; then one removed.
  // Picked at once, one still waiting and then another: each is converted
  // all the same.
  await drop(inputs.more);
  await page.evaluate((picks) => picks.forEach((pick) => document.querySelector(pick).click()),
    [`${entry(7)} .photo-pick`, `${entry(1)} .photo-pick`]);
  await all_done(4 + inputs.more.length, 7);
  results.full = await shown();
  await download('#download-disk', path.join(outDir, 'full.d64'));
  await check_readability('an eighth picture');
  await page.click(`${entry(4)} .photo-remove`);
  await all_done(3 + inputs.more.length, 7);
  results.removed = await shown();
  results.removed.focus = await page.evaluate(() => document.activeElement?.closest('li')?.querySelector('.photo-file')?.textContent ?? '');
  await download('#download-disk', path.join(outDir, 'removed.d64'));

  // The disk on the machine, stepped by hand so that no frame is missed.
  const machine = machine_waits(page, outDir);
  const { step, until } = machine;
  const run = async (button) => {
    await page.click(button);
    await page.waitForFunction(() => window.tilecast_view.machine !== null);
    await page.evaluate(() => window.tilecast_view.machine.pause());
  };
  const screenshot = () => page.evaluate(() => {
    let text = '';
    for (const byte of window.tilecast_view.machine.screenshot()) text += String.fromCharCode(byte);
    return btoa(text);
  });
  // Frames until the display routine's black border (BASIC's is light blue),
  // within a frame limit and the bound of a state's wait; -1 if it does not
  // come.
  const until_picture = () => page.evaluate(async ({ limit, ms }) => {
    const machine = window.tilecast_view.machine;
    const black = async () => {
      const bitmap = await createImageBitmap(new Blob([machine.screenshot()]));
      const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      context.drawImage(bitmap, 0, 0);
      const [r, g, b] = context.getImageData(2, 2, 1, 1).data;
      return r < 32 && g < 32 && b < 32;
    };
    const started = performance.now();
    let coloured = false;
    for (let frames = 0; frames < limit && performance.now() - started < ms; frames += 5) {
      machine.step(5);
      const now = await black();
      if (now && coloured) return frames + 5;
      coloured ||= !now;
    }
    return -1;
  }, { limit: kStartLimit, ms: kStateWaitMs });
  // What the page's status says the machine shows, once the machine is at
  // `state` and the status says so.
  const until_seen = async (state) => {
    await until(`the machine at ${state}`, (view, state) => view.state === state, state);
    await machine.until_page(`the page's status saying ${state}`, (state) => window.tilecast_view.state().machine.seen === state, state);
    return page.evaluate(() => ({ seen: window.tilecast_view.state().machine.seen,
      text: document.getElementById('machine-state').textContent }));
  };
  const statuses = {};
  // The frames of a picture: 10 once it is up, then 50 from a key typed on
  // its screen; what the status said with the picture up goes in `statuses`.
  const capture = async (name) => {
    const dir = path.join(outDir, name);
    fs.mkdirSync(dir, { recursive: true });
    const start = await until_picture();
    statuses[name] = await until_seen('picture');
    await step(3);
    const save = async (file) => fs.writeFileSync(path.join(dir, file), Buffer.from(await screenshot(), 'base64'));
    for (let i = 0; i < kFrames; i++) await save(`frame-${String(i).padStart(3, '0')}.png`);
    await page.focus('#canvas');
    await page.keyboard.down('Space');
    for (let i = 0; i < kKeyFrames; i++) {
      if (i === 3) await page.keyboard.up('Space');
      await save(`key-${String(i).padStart(3, '0')}.png`);
    }
    return start;
  };
  await run('#run-disk');
  results.machine = { state: await page.textContent('#machine-state') };
  await check_readability('the disk on the machine');
  results.machine.first_frames = await capture('c64-first');
  // The third picture: its name of punctuation typed on the machine's
  // screen as on a German keyboard, in a line that holds every character
  // a LOAD line may need.
  results.machine.after_first = await until_seen('ready');
  await page.focus('#canvas');
  const cdp = await context.newCDPSession(page);
  const kShift = 8;
  const kCtrlAlt = 3;
  const key_event = (type, key, code, modifiers, text) => cdp.send('Input.dispatchKeyEvent', {
    type, key, code, modifiers, ...(text ? { text, unmodifiedText: text } : {}),
  });
  // Each character as its keys on a German keyboard: the modifiers and the
  // key go down, and are held until the machine has taken the character;
  // then all come up, and the machine's keyboard scan sees none held.
  const type_german = async (text) => {
    for (const c of text) {
      const [code, with_key] = kGermanKeys.get(c);
      const modifiers = with_key === 'shift' ? kShift : with_key === 'altgr' ? kCtrlAlt : 0;
      const key = c === '\n' ? 'Enter' : c;
      await machine.type_key(`the key for ${JSON.stringify(c)}`, async () => {
        if (with_key === 'shift') await key_event('keyDown', 'Shift', 'ShiftLeft', kShift);
        if (with_key === 'altgr') {
          await key_event('keyDown', 'Control', 'ControlLeft', 2);
          await key_event('keyDown', 'Alt', 'AltRight', kCtrlAlt);
        }
        await key_event('keyDown', key, code, modifiers, c === '\n' ? '\r' : c);
      }, async () => {
        await key_event('keyUp', key, code, modifiers);
        if (with_key === 'shift') await key_event('keyUp', 'Shift', 'ShiftLeft', 0);
        if (with_key === 'altgr') {
          await key_event('keyUp', 'Alt', 'AltRight', 2);
          await key_event('keyUp', 'Control', 'ControlLeft', 0);
        }
      });
    }
  };
  // A key that keeps its place, typed as the others are.
  const type_placed = (key) => machine.type_key(key, () => key_event('keyDown', key, key, 0),
    () => key_event('keyUp', key, key, 0));
  const punctuated = results.removed.disk_names[2];
  await type_german(`A$="*=":LOAD "${punctuated.slice(0, 1).toUpperCase()}${punctuated.slice(1)}",8\nRUN\n`);
  results.machine.typed_frames = await capture('c64-typed');
  // A LOAD without ,8 waits for a tape; the page says so, and Escape is RUN/STOP.
  results.machine.after_picture = await until_seen('ready');
  await page.focus('#canvas');
  await type_german('LOAD "CAT\n');
  results.machine.tape = await until_seen('tape');
  // RUN/STOP held until the machine's keyboard scan has seen it ($91 is $7F).
  const stop_seen = (view) => view.ram[0x91] === 0x7f;
  await key_event('keyDown', 'Escape', 'Escape', 0);
  await until('RUN/STOP seen by the keyboard scan', stop_seen);
  await key_event('keyUp', 'Escape', 'Escape', 0);
  await machine.until_idle('RUN/STOP');
  results.machine.stopped = await until_seen('ready');
  // The screen's lines that hold text, one after another, once its last
  // line is `last`.
  const until_screen = async (last) => {
    await until(`the screen's last line ${JSON.stringify(last)}`, (view, last) => {
      const lines = view.lines.filter(Boolean).join(' / ');
      return lines === last || lines.endsWith(` / ${last}`);
    }, last);
    return machine.screen();
  };
  // The cursor keys keep their places, also after characters typed with the
  // machine's Shift, with the PC's ($) and without it (a German <): left
  // onto the <, and X over it.
  await type_german('LOAD$<');
  await type_placed('ArrowLeft');
  await type_german('X');
  results.machine.before_restore = await until_screen('LOAD$X');
  // RUN/STOP held with RESTORE (Escape and Page Up, in their places): the
  // KERNAL's warm start clears the screen to READY, here over that line,
  // typed and not entered. RESTORE's interrupt asks whether STOP is down as
  // the keyboard scan last saw it ($91 is $7F), so RESTORE goes down once
  // the scan has seen STOP, and STOP is held until the warm start has
  // cleared the screen. The interrupt reads STOP from the keyboard's lines
  // as the scan leaves them; one that comes while the scan is at another
  // column finds no STOP and does nothing (on a real C64 too, now and then),
  // so RESTORE is pressed again, as a person would, until it is taken.
  await key_event('keyDown', 'Escape', 'Escape', 0);
  await until('RUN/STOP seen by the keyboard scan', stop_seen);
  const warm_started = (view) => !view.lines.includes('LOAD$X');
  results.machine.restore_presses = 0;
  for (let taken = false; !taken;) {
    await key_event('keyDown', 'PageUp', 'PageUp', 0);
    await key_event('keyUp', 'PageUp', 'PageUp', 0);
    results.machine.restore_presses += 1;
    if (results.machine.restore_presses < kRestorePresses) {
      taken = (await machine.step_until(warm_started, null, { frames: kKeyTakenFrames })).done;
    } else {
      await until(`the warm start of RUN/STOP with RESTORE, pressed ${kRestorePresses} times`, warm_started, null,
        { frames: kKeyTakenFrames });
      taken = true;
    }
  }
  await key_event('keyUp', 'Escape', 'Escape', 0);
  await machine.until_idle('RUN/STOP with RESTORE');
  results.machine.after_restore = await until_screen('READY.');
  await type_german('LOAD "CAT",8\n');
  results.machine.not_found = await until_seen('not_found');
  // Back at a tape's wait: the button brings the machine to READY first.
  await type_german('LOAD "CAT\n');
  await until_seen('tape');
  // What the status said as the typing ended: the page reads the machine's
  // screen on its own timer and may say "Loading…" before the driver looks,
  // so each status is kept as the page shows it, with the count of lines
  // typed at that moment.
  const typed_before = await page.evaluate(() => {
    window.tilecast_statuses = [];
    const status = document.getElementById('machine-state');
    new MutationObserver(() => window.tilecast_statuses.push({ text: status.textContent, typed: window.tilecast_view.state().machine.typed }))
      .observe(status, { childList: true, characterData: true, subtree: true });
    return window.tilecast_view.state().machine.typed;
  });
  await page.click('#disk-programs li:nth-child(2) button');
  await until('the page\'s button done typing', (view, before) => view.page.machine.typed !== before, typed_before);
  results.machine.button_state = await page.evaluate((before) =>
    window.tilecast_statuses.find((s) => s.typed > before)?.text ?? document.getElementById('machine-state').textContent, typed_before);
  results.machine.button_frames = await capture('c64-button');
  results.machine.statuses = statuses;
  results.machine.keys_listed = await page.$$eval('#machine-keys li', (items) => items.map((li) => li.textContent));
  results.machine.buttons = await page.$$eval('#disk-programs button', (buttons) => buttons.map((b) => b.textContent));
  await page.click('#close');
  results.machine.focus_after_close = await page.evaluate(() => document.activeElement?.id ?? '');
  // Another disk, without the first photo, on the same machine.
  await page.click(`${entry(1)} .photo-remove`);
  await all_done(2 + inputs.more.length, 6);
  await download('#download-disk', path.join(outDir, 'changed.d64'));
  await run('#run-disk');
  results.machine.changed_frames = await capture('c64-changed');
  await page.click('#close');
  // And a program again after the disks.
  await download('#download', path.join(outDir, 'c64-program.prg'));
  await run('#run');
  results.machine.program_frames = await capture('c64-program');
  await page.click('#close');
  // And the disk once more after the program.
  await run('#run-disk');
  results.machine.again_frames = await capture('c64-again');
  await page.click('#close');
  write_json(path.join(outDir, 'result.json'), results);
  write_json(path.join(outDir, 'axe.json'), axe_reports);
} catch (error) {
  if (error !== kThreeDone) throw error;
  write_json(path.join(outDir, 'result.json'), results);
} finally {
  fs.writeFileSync(path.join(outDir, 'console.txt'), problems.map((p) => p + '\n').join(''));
  await browser.close();
  server.close();
}
