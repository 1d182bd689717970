// Runs one program file on the emulated C64 and saves what the machine shows,
// frame by frame, as PNG files:
//   node capture.mjs PROGRAM OUTDIR [FRAMES]
// OUTDIR/frame-NNN.png are FRAMES consecutive video frames once the picture is
// up; then a key is pressed and OUTDIR/key-NNN.png are the 50 frames (one
// second) after it. The emulator's core must have been unpacked into
// TILECAST_VICE_CORE (a directory holding vice_x64sc_libretro.js and .wasm).
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const [programPath, outDir, frameArg] = process.argv.slice(2);
if (!programPath || !outDir) {
  console.error('usage: node capture.mjs PROGRAM OUTDIR [FRAMES]');
  process.exit(2);
}
const frames = Number(frameArg || 10);
const coreDir = process.env.TILECAST_VICE_CORE;
const here = path.dirname(new URL(import.meta.url).pathname);

// About five emulated seconds pass before the core has loaded and started
// the program and the picture is up.
const kSettleFrames = 300;
const kKeyFrames = 50;

// Core options that give the machine's own frame, full border, no filtering.
const coreOptions = [
  'vice_c64_model = "C64 PAL auto"',
  'vice_gfx_colors = "24bit"',
  'vice_vicii_filter = "disabled"',
  'vice_crop = "disabled"',
  'vice_autostart = "enabled"',
].join('\n') + '\n';
const retroarchConfig = [
  // The screenshot is the core's frame, not the scaled canvas.
  'video_gpu_screenshot = "false"',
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

function findChromium() {
  if (process.env.TILECAST_CHROMIUM) return process.env.TILECAST_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH; set TILECAST_CHROMIUM');
}

// The runtime draws with WebGL, which headless Chromium gets from SwiftShader.
// Playwright starts it with a fresh profile of its own; the sandbox stays on
// except for root, under which Chromium does not start with it.
const args = [
  '--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
];
const browser = await chromium.launch({
  executablePath: findChromium(),
  args,
  headless: true,
  chromiumSandbox: process.getuid?.() !== 0,
});
try {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/page.html`);
  const program = [...fs.readFileSync(programPath)];
  await page.evaluate((setup) => window.startEmulator(setup), { program, retroarchConfig, coreOptions });
  await page.evaluate((n) => window.stepFrames(n), kSettleFrames);

  fs.mkdirSync(outDir, { recursive: true });
  const save = async (name) => {
    const png = await page.evaluate(() => window.captureFrame());
    fs.writeFileSync(path.join(outDir, name), Buffer.from(png, 'base64'));
  };
  for (let i = 0; i < frames; i++) await save(`frame-${String(i).padStart(3, '0')}.png`);

  // The core takes keys from the focused canvas, once keyboard input is on.
  // The key is held over a few frames so that the machine's keyboard scan,
  // sixty times a second, sees it.
  await page.evaluate(() => window.emulator._ejs_set_keyboard_enabled?.(1));
  await page.focus('#canvas');
  await page.keyboard.down('Space');
  await page.evaluate(() => window.stepFrames(3));
  await page.keyboard.up('Space');
  for (let i = 0; i < kKeyFrames; i++) await save(`key-${String(i).padStart(3, '0')}.png`);
} finally {
  await browser.close();
  server.close();
}
