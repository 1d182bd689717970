// Runs program files or disk images on an emulated C64 (VICE's x64sc core in
// headless Chromium) and saves what the machine shows, frame by frame:
//
//   node capture.mjs [--model MODEL] [--frames FRAMES] OUTDIR CONTENT...
//
// MODEL is the core's model name ("C64 PAL" when not given; "C64C PAL",
// "C64 NTSC", ...; the core takes a name it does not know for its default,
// so a test should check what it got). Each CONTENT is autostarted on a
// freshly powered-on machine as its user would: a .prg is loaded and RUN, a
// .d64 goes into drive 8 and its first file is loaded and RUN. The machine
// runs until the display routine turns the border black, three frames more;
// then FRAMES (default 10) consecutive frames are taken; then a key goes down
// (held for three frames) and 60 frames more are taken from that moment on.
//
// OUTDIR/NAME/, NAME being the CONTENT's file name without its extension,
// receives each distinct frame once, as shot-000.png, shot-001.png, ... (the
// core's whole frame, border included, numbered in the order first seen;
// frames are told apart byte for byte; at most 64 are kept), and frames.txt,
// three lines:
//   start N             frames run from power-on until the black border
//   picture S0 S1 ...   the shot number of each of the FRAMES frames
//   key S0 S1 ...       the shot number of each of the 60 frames after the key
// where -1 stands for a frame unlike the 64 kept. The exit status is 0 when
// all was taken, 1 otherwise (the message on stderr).
//
// The emulator's core must have been unpacked into TILECAST_VICE_CORE (a
// directory holding vice_x64sc_libretro.js and .wasm); TILECAST_CHROMIUM
// names the browser when it is not on PATH. The frame-by-frame check of these
// files is check_display in c64_run.cpp.
import { chromium } from 'playwright-core';
import { kHangMs, launch_chromium } from '../support/browser.mjs';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const argv = process.argv.slice(2);
const options = { '--model': 'C64 PAL', '--frames': '10' };
while (argv[0] in options && argv.length > 1) options[argv.shift()] = argv.shift();
const model = options['--model'];
const frames = Number(options['--frames']);
const [outDir, ...contents] = argv;
if (!model || !(frames > 0) || !outDir || contents.length === 0) {
  console.error('usage: node capture.mjs [--model MODEL] [--frames FRAMES] OUTDIR CONTENT...');
  process.exit(2);
}
const coreDir = process.env.TILECAST_VICE_CORE;
const here = path.dirname(new URL(import.meta.url).pathname);

// A program is up within seconds; a disk through the emulated 1541 takes
// about a minute of machine time to load.
const kStartLimit = 100 * 60;
const kAfterBlack = 3;
const kKeyHeld = 3;
const kKeyFrames = 60;

// Core options that give the machine's own frame, full border, no filtering.
// The sound chip's fast engine leaves the processor's and the video chip's
// timing as they are and halves the emulation's time.
const coreOptions = [
  `vice_c64_model = "${model}"`,
  'vice_sid_engine = "FastSID"',
  'vice_gfx_colors = "24bit"',
  'vice_vicii_filter = "disabled"',
  'vice_crop = "disabled"',
  'vice_autostart = "enabled"',
].join('\n') + '\n';
const retroarchConfig = [
  // With vsync the main loop runs from animation frames, which the page holds.
  'video_vsync = "true"',
  'audio_enable = "false"',
  'menu_driver = "null"',
  'video_font_enable = "false"',
  'core_options_path = "/home/web_user/retroarch/userdata/core.opt"',
  'global_core_options = "true"',
].join('\n') + '\n';

// Only the page and the core's two files are served, on the loopback address.
const files = {
  '/page.html': [path.join(here, 'page.html'), 'text/html'],
  '/core/vice_x64sc_libretro.js': [path.join(coreDir, 'vice_x64sc_libretro.js'), 'text/javascript'],
  '/core/vice_x64sc_libretro.wasm': [path.join(coreDir, 'vice_x64sc_libretro.wasm'), 'application/wasm'],
};
const server = http.createServer((request, response) => {
  const file = files[request.url];
  if (!file) {
    response.writeHead(404);
    response.end();
    return;
  }
  response.writeHead(200, { 'Content-Type': file[1] });
  fs.createReadStream(file[0]).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

async function capture(page, contentPath) {
  await page.goto(`http://127.0.0.1:${server.address().port}/page.html`);
  const content = [...fs.readFileSync(contentPath)];
  const name = 'content' + path.extname(contentPath).toLowerCase();
  await page.evaluate((setup) => window.startEmulator(setup), { content, name, retroarchConfig, coreOptions });

  const start = await page.evaluate((limit) => window.runUntilBlackBorder(limit), kStartLimit);
  if (start < 0) throw new Error(`${contentPath}: the border never turned black in ${kStartLimit} frames on ${model}`);
  await page.evaluate((n) => window.stepFrames(n), kAfterBlack);
  const picture = await page.evaluate((n) => window.captureFrames(n), frames);

  // The core takes keys from the focused canvas, once keyboard input is on.
  // The key is held over a few frames so that the machine's keyboard scan,
  // sixty times a second, sees it.
  await page.evaluate(() => window.emulator._ejs_set_keyboard_enabled?.(1));
  await page.focus('#canvas');
  await page.keyboard.down('Space');
  const key = await page.evaluate((n) => window.captureFrames(n), kKeyHeld);
  await page.keyboard.up('Space');
  key.push(...(await page.evaluate((n) => window.captureFrames(n), kKeyFrames - kKeyHeld)));

  const dir = path.join(outDir, path.basename(contentPath, path.extname(contentPath)));
  fs.mkdirSync(dir, { recursive: true });
  const shots = await page.evaluate(() => window.shots.length);
  for (let n = 0; n < shots; n++) {
    const png = await page.evaluate((i) => window.shotPng(i), n);
    fs.writeFileSync(path.join(dir, `shot-${String(n).padStart(3, '0')}.png`), Buffer.from(png, 'base64'));
  }
  fs.writeFileSync(path.join(dir, 'frames.txt'),
                   `start ${start}\npicture ${picture.join(' ')}\nkey ${key.join(' ')}\n`);
}

const browser = await launch_chromium(chromium);
let status = 0;
try {
  // One tab serves every content: reloading its page starts a fresh machine
  // and keeps the core's compiled code, which saves seconds a run.
  const page = await browser.newPage();
  page.setDefaultTimeout(kHangMs);
  page.on('pageerror', (error) => console.error('page error:', error.message));
  for (const contentPath of contents) await capture(page, contentPath);
} catch (error) {
  console.error(error.message);
  status = 1;
} finally {
  await browser.close();
  server.close();
}
process.exit(status);
