// Drives the built site as its users meet it once it is published: served
// under a path prefix by a plain static server that knows nothing of it,
// installed, used again, used offline, sent photos from the share sheet,
// sharing its files, and updated; and writes down what it showed:
//   node drive_site.mjs SITE OUTDIR PHOTO OTHER
// The site is copied, and a parent folder holding a link to the copy as
// tilecast/ is served by Debian's python3 -m http.server (whose request log
// says what reached it); one browser profile makes the visits, as one
// person's browser would:
//   first: the page opened, PHOTO chosen (prepared) and its .prg
//     downloaded, "As it is" checked and that .prg downloaded, the machine
//     run (c64-first/: 10 frames with the picture up, 50 from a
//     key typed on its screen);
//   later: the browser's own cache emptied, the page opened again, PHOTO
//     converted and the machine run;
//   offline: the network off and the browser's cache emptied, the page
//     reloaded, PHOTO converted prepared and as it is (both downloaded) and
//     the machine run (c64-offline/);
//   shared: PHOTO and OTHER posted to the manifest's share target as the
//     system's share sheet does (multipart/form-data), then the page
//     reloaded;
//   update: the page in use in one tab while the site gets a new version
//     and a second tab opens it; the second tab's "Reload with the new
//     version" pressed.
// In a profile of its own, bypassed: the page reloaded past its service
// worker (as Shift+Reload does) and the machine run; then a later visit
// runs it again. In a fresh browser, share_out: a page whose browser can share files
// (navigator.canShare and navigator.share stood in for before the page's
// scripts) shares the program and the disk with its Share buttons. And
// wire: web/serve.mjs (make web-serve) asked for the core with and without
// gzip, and again with each validator.
// OUTDIR/result.json holds what each step showed, a value a line named by
// its path, OUTDIR/*.prg and *.d64 the files the page gave, OUTDIR/console.txt
// every console error and uncaught exception, OUTDIR/axe.json axe-core's
// violations with the new version offered, in both schemes.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve } from '../../web/serve.mjs';
import { kHangMs, launch_chromium, launch_chromium_profile } from '../support/browser.mjs';
import { machine_waits } from './machine_waits.mjs';
import { all_settled, readability, write_flat_json, write_json, watch_problems } from './page_checks.mjs';

const require_web = createRequire(new URL('../../web/package.json', import.meta.url));
const { chromium } = require_web('playwright-core');
const kAxe = require_web.resolve('axe-core/axe.min.js');

const [site, outDir, photo, other] = process.argv.slice(2);
if (!site || !outDir || !photo || !other) {
  console.error('usage: node drive_site.mjs SITE OUTDIR PHOTO OTHER');
  process.exit(2);
}
const kPrefix = 'tilecast';
const kCoreFiles = ['core/vice_x64sc_libretro.wasm', 'core/vice_x64sc_libretro.js'];
// The frames are stepped by hand; once the picture is up, a few more pass
// before they are saved, as the other drivers do.
const kSettleFrames = 3;
const kFrames = 10;
const kKeyFrames = 50;

fs.mkdirSync(outDir, { recursive: true });
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tilecast-site-'));
const copy = path.join(work, 'site');
fs.cpSync(site, copy, { recursive: true });
fs.mkdirSync(path.join(work, 'root'));
fs.symlinkSync(copy, path.join(work, 'root', kPrefix));

// The plain server, on `port` (any free one for 0); each request it
// logged goes into `requests` as "METHOD PATH STATUS". Resolves to the
// server's process and its port.
const requests = [];
function start_server(port = 0) {
  const python = spawn('/usr/bin/python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1',
    '--directory', path.join(work, 'root'), String(port)], { stdio: ['ignore', 'pipe', 'pipe'] });
  python.stderr.setEncoding('utf8');
  let log_rest = '';
  python.stderr.on('data', (text) => {
    const lines = (log_rest + text).split('\n');
    log_rest = lines.pop();
    for (const line of lines) {
      const request = /"([A-Z]+) (\S+) HTTP\/[0-9.]+" (\d+)/.exec(line);
      if (request) requests.push(`${request[1]} ${request[2]} ${request[3]}`);
    }
  });
  return new Promise((resolve, reject) => {
    let said = '';
    python.stdout.setEncoding('utf8');
    python.stdout.on('data', (text) => {
      said += text;
      const found = / port (\d+)/.exec(said);
      if (found) resolve({ python, port: Number(found[1]) });
    });
    python.on('exit', (code) => reject(new Error(`python3 -m http.server ended (${code}): ${said}`)));
  });
}
const stop_server = (python) => new Promise((resolve) => {
  python.once('exit', resolve);
  python.kill();
});
let { python, port } = await start_server();
const base = `http://127.0.0.1:${port}/${kPrefix}/`;

// The requests that reached the server from `from` (an index into
// requests) on, and those of them for the core.
const since = (from) => requests.slice(from);
const core_requests = (from) => since(from).filter((r) => kCoreFiles.some((f) => r.includes(`/${kPrefix}/${f}`)));

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tilecast-profile-'));
const problems = [];
const results = {};

async function new_page(context) {
  const page = await context.newPage();
  watch_problems(page, problems);
  return page;
}

// The page opened at `at` (relative to the site), its service worker
// active.
async function open(page, at = '') {
  await page.goto(new URL(at, base).href);
  await worker_ready(page);
}

// Until the page's service worker is active; a page without one fails at once.
async function worker_ready(page) {
  await page.waitForFunction(() => window.tilecast_view);
  if (!await page.evaluate(() => window.tilecast_view.state().site !== null)) throw new Error('the page has no service worker');
  await page.waitForFunction(() => window.tilecast_view.state().site.worker === 'ready');
}

// The photo in view, by the file's name, settled.
async function in_view(page, name) {
  await page.waitForFunction((name) => document.getElementById('photo-name').textContent === name, name);
  await all_settled(page);
}

async function choose(page, file) {
  await page.getByLabel('Photos or pictures, one or more').setInputFiles(file);
  await in_view(page, path.basename(file));
}

async function download(page, name, file) {
  const [saved] = await Promise.all([page.waitForEvent('download'), page.getByRole('link', { name }).click()]);
  await saved.saveAs(path.join(outDir, file));
  return saved.suggestedFilename();
}

// "As it is" checked: the photo's own bytes converted.
async function as_it_is(page) {
  await page.getByLabel(/As it is/).check();
  await page.waitForFunction(() => {
    const { photos, current } = window.tilecast_view.state();
    return photos.find((p) => p.id === current)?.asked.as_is === true;
  });
  await all_settled(page);
}

// Run, until the machine runs; then its frames stepped by hand once the
// picture is up, and a key typed on its screen, saved into OUTDIR/`name`.
async function run_machine(page, name) {
  await page.getByRole('button', { name: 'Run on a C64' }).click();
  await page.waitForFunction(() => window.tilecast_view.machine !== null);
  const dir = path.join(outDir, name);
  fs.mkdirSync(dir, { recursive: true });
  await page.evaluate(() => window.tilecast_view.machine.pause());
  // The picture is up once its program runs and has copied its second
  // frame's colours from $1400 to $6400: it sets the colours and starts
  // the frame loop straight after.
  const machine = machine_waits(page, dir);
  await machine.until('the picture up', (view) => {
    if (view.state !== 'picture') return false;
    for (let i = 0; i < 1000; i++) if (view.ram[0x6400 + i] !== view.ram[0x1400 + i]) return false;
    return true;
  });
  await machine.step(kSettleFrames);
  const frames = async (prefix, count) => {
    for (let i = 0; i < count; i++) {
      const png = await page.evaluate(() => {
        let text = '';
        for (const byte of window.tilecast_view.machine.screenshot()) text += String.fromCharCode(byte);
        return btoa(text);
      });
      fs.writeFileSync(path.join(dir, `${prefix}-${String(i).padStart(3, '0')}.png`), Buffer.from(png, 'base64'));
    }
  };
  await frames('frame', kFrames);
  await page.focus('#canvas');
  await page.keyboard.down('Space');
  await page.evaluate(() => window.tilecast_view.machine.step(3));
  await page.keyboard.up('Space');
  await frames('key', kKeyFrames);
  await page.getByRole('button', { name: 'Close the emulator' }).click();
}

// The site's caches in the page's origin, by what they hold: page and core
// each with its build, shared with the count of its entries; and whether
// the core's files are kept.
const caches_held = (page) => page.evaluate(async (core) => {
  const names = await caches.keys();
  const held = {};
  for (const name of names) {
    const [, kind, build = ''] = / (page|core|shared)(?: (\S+))?$/.exec(name) ?? [null, name];
    // The shared photos' cache by the entries it holds.
    const what = kind === 'shared' ? String((await (await caches.open(name)).keys()).length) : build;
    held[kind] = held[kind] ? `${held[kind]}, ${what}` : what;
  }
  let core_kept = true;
  for (const file of core) {
    let found = false;
    for (const name of names) if (await (await caches.open(name)).match(new URL(file, document.baseURI))) found = true;
    core_kept &&= found;
  }
  return { ...held, count: names.length, core_kept };
}, kCoreFiles);

// Until the service worker has kept the core (its cache is looked at
// again every 50 ms: waitForFunction takes no asynchronous check).
const core_kept = (page) => page.evaluate(async ({ core, hang_ms }) => {
  const from = performance.now();
  const kept = async () => {
    for (const file of core) {
      if (!await caches.match(new URL(file, document.baseURI))) return false;
    }
    return true;
  };
  while (!await kept()) {
    if (performance.now() - from > hang_ms) throw new Error('the service worker did not keep the core');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}, { core: kCoreFiles, hang_ms: kHangMs });

const empty_http_cache = async (page) => (await page.context().newCDPSession(page)).send('Network.clearBrowserCache');

let browser = null;
const context = await launch_chromium_profile(chromium, profile, { serviceWorkers: 'allow', acceptDownloads: true });
try {
  context.setDefaultTimeout(kHangMs);

  // The first visit.
  let page = await new_page(context);
  let mark = requests.length;
  await open(page);
  const cdp = await context.newCDPSession(page);
  const installability = await cdp.send('Page.getInstallabilityErrors');
  const manifest = await cdp.send('Page.getAppManifest');
  results.first = {
    installability_errors: installability.installabilityErrors.map((e) => e.errorId).join(', '),
    manifest_errors: manifest.errors.map((e) => e.message).join(', '),
    manifest_url: manifest.url,
  };
  await choose(page, photo);
  results.first.prepared = await download(page, 'Download .prg', 'first-prepared.prg');
  await as_it_is(page);
  results.first.as_is = await download(page, 'Download .prg', 'first.prg');
  results.first.share_shown = await page.getByRole('button', { name: 'Share .prg' }).isVisible();
  results.first.core_before_run = core_requests(mark).join(', ');
  const run_mark = requests.length;
  await run_machine(page, 'c64-first');
  await core_kept(page);
  results.first.core_on_run = core_requests(run_mark).length > 0;
  results.first.all_absolute = since(mark).filter((r) => !r.includes(` /${kPrefix}/`)).join(', ');
  results.first.caches = await caches_held(page);
  await page.close();

  // A later visit, with the browser's own cache emptied: the service
  // worker alone keeps the core.
  page = await new_page(context);
  await empty_http_cache(page);
  mark = requests.length;
  await open(page);
  await choose(page, photo);
  await run_machine(page, 'c64-later');
  results.later = { core_requests: core_requests(mark).join(', '), requests: since(mark).join(', ') };

  // Offline: the network off (and the server gone: the browser asks for a
  // new version of the service worker past the page's network), the
  // browser's cache emptied, the page reloaded.
  await context.setOffline(true);
  await stop_server(python);
  await empty_http_cache(page);
  mark = requests.length;
  await page.reload();
  await worker_ready(page);
  await choose(page, photo);
  results.offline = { prepared: await download(page, 'Download .prg', 'offline-prepared.prg') };
  await as_it_is(page);
  results.offline.as_is = await download(page, 'Download .prg', 'offline.prg');
  await run_machine(page, 'c64-offline');
  results.offline.requests = since(mark).join(', ');
  results.offline.online = await page.evaluate(() => navigator.onLine);
  await context.setOffline(false);
  ({ python } = await start_server(port));
  await page.close();

  // Shared from the system's share sheet: the manifest's share target
  // posted a form of the two photos, as the system does.
  page = await new_page(context);
  await open(page);
  const target = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const { share_target } = await (await fetch(link.href)).json();
    return { ...share_target, action: new URL(share_target.action, link.href).href, field: share_target.params.files[0].name };
  });
  results.shared = { method: target.method, enctype: target.enctype };
  const posted = page.waitForEvent('framenavigated', (frame) => frame === page.mainFrame());
  await page.evaluate(async ({ target, files }) => {
    const form = document.createElement('form');
    Object.assign(form, { action: target.action, method: target.method, enctype: target.enctype });
    const input = Object.assign(document.createElement('input'), { type: 'file', name: target.field, multiple: true });
    const chosen = new DataTransfer();
    for (const { name, data } of files) {
      chosen.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name, { type: 'image/jpeg' }));
    }
    input.files = chosen.files;
    form.append(input);
    document.body.append(form);
    form.submit();
  }, { target, files: [photo, other].map((file) => ({ name: path.basename(file), data: fs.readFileSync(file).toString('base64') })) });
  await posted;
  await page.waitForLoadState();
  await page.waitForFunction(() => window.tilecast_view?.state().photos.length === 2);
  await in_view(page, path.basename(photo));
  results.shared.photos = await page.evaluate(() => window.tilecast_view.state().photos.map((p) => `${p.file_name} ${p.state}`).join(', '));
  results.shared.address = page.url().slice(base.length);
  results.shared.state = await page.evaluate(() => window.tilecast_view.state().state);
  results.shared.download = await download(page, 'Download .prg', 'shared.prg');
  await page.reload();
  await worker_ready(page);
  results.shared.after_reload = await page.evaluate(() => window.tilecast_view.state().photos.length);
  results.shared.caches = await caches_held(page);
  await page.close();

  // A new version of the site while the page is in use in one tab.
  const working = await new_page(context);
  await open(working, '#as-is');
  await choose(working, photo);
  const started = await working.evaluate(() => performance.timeOrigin);
  const worker_file = path.join(copy, 'service_worker.js');
  const before = await caches_held(working);
  fs.writeFileSync(worker_file, fs.readFileSync(worker_file, 'utf8').replace(/build: '([0-9a-f]+)'/, "build: '$1next'"));
  mark = requests.length;
  const second = await new_page(context);
  await open(second);
  const offered = (tab) => tab.waitForFunction(() => window.tilecast_view.state().site.update === true);
  await offered(second);
  await offered(working);
  const offer = second.getByRole('button', { name: 'Reload with the new version' });
  await second.addScriptTag({ path: kAxe });
  write_json(path.join(outDir, 'axe.json'), await readability(second));
  results.update = {
    before: before.page,
    words: await second.locator('#update-words').textContent(),
    offered_in_working_tab: await working.getByRole('button', { name: 'Reload with the new version' }).isVisible(),
  };
  const reloaded = second.waitForEvent('load');
  await offer.click();
  await reloaded;
  await worker_ready(second);
  results.update.after = await caches_held(second);
  results.update.offer_after_reload = await second.evaluate(() => window.tilecast_view.state().site.update);
  results.update.working_tab_reloaded = (await working.evaluate(() => performance.timeOrigin)) !== started;
  results.update.working_tab_photo = await working.evaluate(() => `${window.tilecast_view.state().photos[0]?.file_name} ${window.tilecast_view.state().state}`);
  results.update.core_requests = core_requests(mark).join(', ');

  // In a profile of its own, the machine run on a page that the service
  // worker does not answer (reloaded past it, as Shift+Reload does): the
  // core comes from the network beside it, and the worker keeps it then.
  const other_profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tilecast-profile-'));
  const bypassing = await launch_chromium_profile(chromium, other_profile, { serviceWorkers: 'allow' });
  try {
    bypassing.setDefaultTimeout(kHangMs);
    page = await new_page(bypassing);
    await open(page);
    await (await bypassing.newCDPSession(page)).send('Page.reload', { ignoreCache: true });
    await page.waitForFunction(() => window.tilecast_view?.state().site?.worker === 'ready');
    results.bypassed = { answered: await page.evaluate(() => navigator.serviceWorker.controller !== null) };
    await choose(page, photo);
    await run_machine(page, 'c64-bypassed');
    await core_kept(page);
    await page.close();
    page = await new_page(bypassing);
    await empty_http_cache(page);
    mark = requests.length;
    await open(page);
    await choose(page, photo);
    await run_machine(page, 'c64-bypassed-later');
    results.bypassed.later_core_requests = core_requests(mark).join(', ');
  } finally {
    await bypassing.close();
    fs.rmSync(other_profile, { recursive: true, force: true });
  }

  // Sharing out, where the browser can share files: the system's share
  // sheet stood in for, keeping what it was given.
  browser = await launch_chromium(chromium);
  const sharing = await browser.newContext({ serviceWorkers: 'allow' });
  sharing.setDefaultTimeout(kHangMs);
  await sharing.addInitScript(() => {
    window.tilecast_shared_out = [];
    navigator.canShare = (data) => Array.isArray(data?.files) && data.files.length > 0;
    navigator.share = async ({ files }) => {
      for (const file of files) {
        const bytes = new Uint8Array(await file.arrayBuffer());
        let text = '';
        for (const byte of bytes) text += String.fromCharCode(byte);
        window.tilecast_shared_out.push({ name: file.name, data: btoa(text) });
      }
    };
  });
  page = await new_page(sharing);
  await open(page, '#as-is');
  await choose(page, photo);
  await page.waitForFunction(() => !document.getElementById('share-disk').hidden);
  results.share_out = {};
  for (const [button, file] of [['Share .prg', 'share-out.prg'], ['Share disk (.d64)', 'share-out.d64']]) {
    const count = await page.evaluate(() => window.tilecast_shared_out.length);
    await page.getByRole('button', { name: button }).click();
    await page.waitForFunction((count) => window.tilecast_shared_out.length > count, count);
    const { name, data } = await page.evaluate(() => window.tilecast_shared_out.at(-1));
    fs.writeFileSync(path.join(outDir, file), Buffer.from(data, 'base64'));
    results.share_out[file] = name;
  }
  await download(page, 'Download disk (.d64)', 'downloaded.d64');
  await sharing.close();
} catch (error) {
  // What was shown so far is written, with where it stopped.
  results.failure = error.message.split('\n')[0];
  process.exitCode = 1;
} finally {
  fs.writeFileSync(path.join(outDir, 'console.txt'), problems.map((p) => p + '\n').join(''));
  await context.close();
  await browser?.close();
  python.kill();
  fs.rmSync(profile, { recursive: true, force: true });
}

// make web-serve's server, asked as a browser asks.
function ask(server, file, headers) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port: server.address().port, path: `/${file}`, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}
const server = await serve(site);
try {
  results.wire = {};
  for (const file of ['core/vice_x64sc_libretro.wasm', 'core/vice_x64sc_libretro.js', 'base/page.mjs', 'index.html', 'icons/icon-192.png']) {
    if (!fs.existsSync(path.join(site, file))) continue;
    const whole = fs.readFileSync(path.join(site, file));
    const plain = await ask(server, file, {});
    const gzip = await ask(server, file, { 'Accept-Encoding': 'gzip' });
    const body = gzip.headers['content-encoding'] === 'gzip' ? zlib.gunzipSync(gzip.body) : gzip.body;
    // A server without validators gives none to send back.
    const by_tag = await ask(server, file, { 'Accept-Encoding': 'gzip', 'If-None-Match': gzip.headers.etag ?? '"none"' });
    const by_date = await ask(server, file, { 'If-Modified-Since': plain.headers['last-modified'] ?? new Date().toUTCString() });
    results.wire[file] = {
      plain: `${plain.status} ${plain.headers['content-encoding'] ?? 'identity'} ${plain.body.length}`,
      plain_same: plain.body.equals(whole),
      gzip: `${gzip.status} ${gzip.headers['content-encoding'] ?? 'identity'} ${gzip.body.length}`,
      gzip_same: body.equals(whole),
      bytes: whole.length,
      vary: gzip.headers.vary ?? null,
      by_tag: `${by_tag.status} ${by_tag.body.length}`,
      by_date: `${by_date.status} ${by_date.body.length}`,
    };
  }
} finally {
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
write_flat_json(path.join(outDir, 'result.json'), results);
