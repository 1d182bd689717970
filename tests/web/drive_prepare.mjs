// Runs the page's photo preparation (prepare.mjs, in a module worker of
// headless Chromium, as the page runs it) on photos, each with settings:
//   node drive_prepare.mjs SITE OUTDIR JOBS.json
// JOBS.json is a list of { "photo": FILE, "fragments": [FRAGMENT...],
// "decodes": N }; a FRAGMENT is the page's address fragment
// ("crop=WxH+X+Y&brightness=10", "" for the defaults); the photo is decoded
// N times (1 unless given) in the same worker. For job J, OUTDIR/J/photo.json
// receives the upright photo's size and its default crop (or the error that
// refused the photo), OUTDIR/J/N.ppm the prepared 320 by 200 pixels of
// setting N before encoding, OUTDIR/J/N.jpg the JPEG that the converter
// gets, OUTDIR/J/fetched.json the files the worker fetched, by name, once
// for each fetch.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { serve } from '../../web/serve.mjs';
import { kHangMs, launch_chromium } from '../support/browser.mjs';

const { chromium } = createRequire(new URL('../../web/package.json', import.meta.url))('playwright-core');

const [site, outDir, jobs_file] = process.argv.slice(2);
if (!site || !outDir || !jobs_file) {
  console.error('usage: node drive_prepare.mjs SITE OUTDIR JOBS.json');
  process.exit(2);
}
const jobs = JSON.parse(fs.readFileSync(jobs_file, 'utf8'));

// In the page: the preparation of one photo in a fresh module worker.
async function prepare_in_worker({ data, fragments, decodes }) {
  const base = new URL('.', location.href).href;
  const code = `
    import { decode_photo, prepare } from '${base}preparation/worker/prepare.mjs';
    import { load_encoder } from '${base}preparation/worker/jpeg_encoder.mjs';
    import { default_crop, read_fragment } from '${base}preparation/rules/settings.mjs';
    onmessage = async ({ data: { bytes, fragments, decodes } }) => {
      try {
        const encoder = await load_encoder();
        for (let n = 1; n < decodes; n++) (await decode_photo(new Blob([bytes]))).close();
        const photo = await decode_photo(new Blob([bytes]));
        const size = { width: photo.width, height: photo.height, crop: default_crop(photo.width, photo.height) };
        const prepared = fragments.map((fragment) => {
          const settings = read_fragment(fragment);
          const crop = settings.crop || default_crop(photo.width, photo.height, settings.screen);
          return prepare(photo, { crop, tone: settings.tone }, encoder);
        });
        const fetched = performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname.split('/').pop());
        postMessage({ size, prepared, fetched });
      } catch (error) {
        postMessage({ error: String(error) });
      }
    };`;
  const worker = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })), { type: 'module' });
  const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
  const answer = await new Promise((resolve) => {
    worker.onmessage = ({ data }) => resolve(data);
    worker.onerror = (event) => resolve({ error: event.message || 'the worker did not start' });
    worker.postMessage({ bytes, fragments, decodes });
  });
  worker.terminate();
  // Bytes cross to node as text.
  const text = (bytes) => {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(s);
  };
  if (answer.error) return answer;
  return {
    size: answer.size,
    fetched: answer.fetched,
    prepared: answer.prepared.map(({ pixels, jpeg }) => ({ pixels: text(pixels), jpeg: text(jpeg) })),
  };
}

const server = await serve(site);
const browser = await launch_chromium(chromium);
try {
  const page = await browser.newPage();
  page.setDefaultTimeout(kHangMs);
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  for (const [j, { photo, fragments, decodes = 1 }] of jobs.entries()) {
    const data = fs.readFileSync(photo).toString('base64');
    const results = await page.evaluate(prepare_in_worker, { data, fragments, decodes });
    const dir = path.join(outDir, String(j));
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'photo.json'), JSON.stringify(results.error ? results : results.size) + '\n');
    fs.writeFileSync(path.join(dir, 'fetched.json'), JSON.stringify(results.fetched ?? []) + '\n');
    for (const [n, { pixels, jpeg }] of (results.prepared || []).entries()) {
      const rgba = Buffer.from(pixels, 'base64');
      const rgb = Buffer.alloc((rgba.length / 4) * 3);
      for (let i = 0, k = 0; i < rgba.length; i += 4, k += 3) rgba.copy(rgb, k, i, i + 3);
      fs.writeFileSync(path.join(dir, `${n}.ppm`), Buffer.concat([Buffer.from('P6\n320 200\n255\n'), rgb]));
      fs.writeFileSync(path.join(dir, `${n}.jpg`), Buffer.from(jpeg, 'base64'));
    }
  }
} finally {
  await browser.close();
  server.close();
}
