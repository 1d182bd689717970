// What each visit to the page transfers from make web-serve's server (the
// bytes it wrote, headers and bodies), for bench/web_page.sh:
//   node drive_transfers.mjs SITE PHOTO
// In a browser profile of its own, as one person's browser keeps it: the
// first visit (PHOTO chosen and converted), its first Run (until the machine
// runs and, with the service worker, the core is kept), and a later visit
// (PHOTO again, Run again); once with the page's service worker and once
// with the browser refusing it (served with validators and compressed, the
// second visit costs 304s alone either way). Prints one JSON object:
// { service_worker: { first_visit, first_run, later_visit }, without: ... }.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { serve } from '../../web/serve.mjs';
import { kHangMs, launch_chromium_profile } from '../support/browser.mjs';
import { all_settled } from './page_checks.mjs';

const require_web = createRequire(new URL('../../web/package.json', import.meta.url));
const { chromium } = require_web('playwright-core');

const [site, photo] = process.argv.slice(2);
if (!site || !photo) {
  console.error('usage: node drive_transfers.mjs SITE PHOTO');
  process.exit(2);
}

// The bytes the server has written so far, over every connection.
function counted(server) {
  let closed = 0;
  const open = new Set();
  server.on('connection', (socket) => {
    open.add(socket);
    socket.on('close', () => {
      closed += socket.bytesWritten;
      open.delete(socket);
    });
  });
  return () => [...open].reduce((sum, socket) => sum + socket.bytesWritten, closed);
}

async function visits(service_workers) {
  const server = await serve(site);
  const written = counted(server);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tilecast-transfers-'));
  const context = await launch_chromium_profile(chromium, profile, { serviceWorkers: service_workers });
  context.setDefaultTimeout(kHangMs);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const figures = {};
  let mark = 0;
  const measure = (name) => {
    figures[name] = written() - mark;
    mark = written();
  };
  try {
    const visit = async () => {
      const page = await context.newPage();
      await page.goto(address);
      await page.waitForFunction(() => window.tilecast_view?.state().site && window.tilecast_view.state().site.worker !== 'registering');
      await page.getByLabel('Photos or pictures, one or more').setInputFiles(photo);
      await page.waitForFunction(() => window.tilecast_view.state().photos.length === 1);
      await all_settled(page);
      return page;
    };
    const run = async (page) => {
      await page.getByRole('button', { name: 'Run on a C64' }).click();
      await page.waitForFunction(() => window.tilecast_view.machine !== null);
      // Until the service worker has kept the core (looked at every 50 ms:
      // waitForFunction takes no asynchronous check).
      if (service_workers === 'allow') {
        await page.evaluate(async (hang_ms) => {
          const from = performance.now();
          const core = new URL('core/vice_x64sc_libretro.wasm', document.baseURI);
          while (!await caches.match(core)) {
            if (performance.now() - from > hang_ms) throw new Error('the service worker did not keep the core');
            await new Promise((resolve) => setTimeout(resolve, 50));
          }
        }, kHangMs);
      }
    };
    const first = await visit();
    measure('first_visit');
    await run(first);
    measure('first_run');
    await first.close();
    const later = await visit();
    await run(later);
    measure('later_visit');
  } finally {
    await context.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  return figures;
}

console.log(JSON.stringify({ service_worker: await visits('allow'), without: await visits('block') }));
