// Drives the built page in headless Chromium on a phone and on a desktop,
// as a person would, and writes down how it was laid out:
//   node drive_phone_page.mjs SITE OUTDIR PHOTO OTHER
// phone: at 390 by 844 CSS pixels with touch (a phone's screen at three
//   device pixels to the CSS pixel), the hints before a photo; PHOTO chosen:
//   the picture against its box and the window, every touch target's size
//   (the tone sliders' thumbs too, measured in the browser's own layout),
//   the hints; the crop box dragged by a finger, and then its corner; 2x
//   chosen, and OTHER chosen after it: the scale kept.
// desktop: at 1280 by 900, PHOTO chosen: where the photo, its crop box, the
//   picture, Download and Run are in the window.
// OUTDIR/result.json holds it all, a value a line named by its path, OUTDIR/axe.json axe-core's violations on
// the phone in both schemes, OUTDIR/console.txt every console error and
// uncaught exception; OUTDIR/phone.png and OUTDIR/desktop.png are the window
// on each once the photo is converted.
import fs from 'node:fs';
import path from 'node:path';
import { readability, touch_drag, write_flat_json, write_json } from './page_checks.mjs';
import { require_web, start_driver } from './driver_start.mjs';

const kAxe = require_web.resolve('axe-core/axe.min.js');

const { args: [site, outDir, photo, other], server, browser, problems, results, open_page } =
  await start_driver('drive_phone_page.mjs SITE OUTDIR PHOTO OTHER');


// Until the photo in view shows the picture of its latest change, drawn
// beside it, with its before-and-after view.
const settled = (page) => page.waitForFunction(() => {
  const p = window.tilecast_view.state();
  return p.state === 'converted' && p.settled && p.photo === 'shown' &&
    !document.getElementById('wipe-section').hidden;
});

const rect_of = (page, selector) => page.evaluate((selector) => {
  const { left, top, right, bottom, width, height } = document.querySelector(selector).getBoundingClientRect();
  return { left, top, right, bottom, width, height };
}, selector);

// The text a reader sees in the hints (what CSS hides left out).
const hints = (page) => page.evaluate(() =>
  [...document.querySelectorAll('.hint, .crop-hint')].filter((e) => e.getClientRects().length > 0)
    .map((e) => e.innerText.replace(/\s+/g, ' ').trim()).filter(Boolean));

// Every control a finger can reach that is smaller than 44 by 44 CSS
// pixels (a radio button or checkbox counts with its label), and how many
// there are.
const small_targets = (page) => page.evaluate(() => {
  const shown = (e) => !e.closest('[hidden]') && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
  const targets = [...document.querySelectorAll(
    'button, a.button, select, input, summary, [tabindex="0"], .crop-handle, .wipe-handle')].filter(shown);
  const small = [];
  for (const target of targets) {
    const element = ['radio', 'checkbox'].includes(target.type) ? target.closest('label') : target;
    const { width, height } = element.getBoundingClientRect();
    if (width < 44 || height < 44) {
      small.push(`${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''}.${element.className}: ` +
        `${width.toFixed(1)}x${height.toFixed(1)}`);
    }
  }
  return { count: targets.length, small };
});

// The range inputs' thumbs, as the browser lays them out inside the
// inputs' own shadow trees (the element called "thumb" there): [width,
// height] each.
async function thumb_sizes(context, page) {
  const cdp = await context.newCDPSession(page);
  const { root } = await cdp.send('DOM.getDocument', { depth: -1, pierce: true });
  const attribute = (node, name) => {
    const list = node.attributes ?? [];
    for (let i = 0; i < list.length; i += 2) if (list[i] === name) return list[i + 1];
    return null;
  };
  const thumbs = [];
  const walk = (node, in_range) => {
    if (in_range && attribute(node, 'id') === 'thumb') thumbs.push(node.nodeId);
    const range = node.nodeName === 'INPUT' && attribute(node, 'type') === 'range';
    for (const child of node.children ?? []) walk(child, in_range);
    for (const shadow of node.shadowRoots ?? []) walk(shadow, in_range || range);
  };
  walk(root, false);
  const sizes = [];
  for (const nodeId of thumbs) {
    const { model } = await cdp.send('DOM.getBoxModel', { nodeId });
    sizes.push([model.width, model.height]);
  }
  await cdp.detach();
  return sizes;
}

const crop_shown = (page) => page.evaluate(() => ({
  crop: document.getElementById('crop-status').textContent,
  // The crop the page asked the worker for, of the photo in view.
  asked: (({ photos, current }) => {
    const c = photos.find((p) => p.id === current)?.asked.crop;
    return c ? `${c.width}x${c.height} at ${c.x},${c.y}` : null;
  })(window.tilecast_view.state()),
}));

try {
  const { context, page } = await open_page({
    viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3,
  });
  const phone = { hints_before: await hints(page) };
  await page.setInputFiles('#photo-input', photo);
  await settled(page);
  await page.evaluate(() => document.getElementById('result').scrollIntoView({ block: 'start' }));
  await page.screenshot({ path: path.join(outDir, 'phone.png'), scale: 'css' });
  phone.scale = await page.evaluate(() => window.tilecast_view.state().preview.scale);
  phone.picture = await rect_of(page, '#preview');
  phone.picture_box = await rect_of(page, '#preview-box');
  phone.window = await page.evaluate(() => ({
    width: window.innerWidth, page_width: document.documentElement.scrollWidth,
  }));
  phone.hints = await hints(page);
  phone.targets = await small_targets(page);
  phone.thumbs = await thumb_sizes(context, page);

  // The crop box dragged up by a finger from its middle, then its lower
  // right corner dragged in.
  await page.locator('.crop-box').scrollIntoViewIfNeeded();
  const before = await crop_shown(page);
  const box = await rect_of(page, '.crop-box');
  const middle = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  await touch_drag(context, page, middle, { x: middle.x, y: middle.y - 40 });
  await settled(page);
  const moved = await crop_shown(page);
  const corner = await rect_of(page, '.crop-se');
  const at = { x: corner.left + corner.width / 2, y: corner.top + corner.height / 2 };
  await touch_drag(context, page, at, { x: at.x - 80, y: at.y - 50 });
  await settled(page);
  const resized = await crop_shown(page);
  phone.touch = { before, moved, resized };

  await page.addScriptTag({ path: kAxe });
  write_json(path.join(outDir, 'axe.json'), await readability(page));

  // 2x chosen; another photo keeps it.
  await page.selectOption('#scale', '2');
  await page.waitForFunction(() => window.tilecast_view.state().preview?.scale === 2);
  await page.setInputFiles('#photo-input', other);
  await page.waitForFunction((name) => window.tilecast_view.state().photos.some((p) => p.file_name === name), path.basename(other));
  await settled(page);
  phone.other = {
    name: await page.textContent('#photo-name'),
    scale: await page.evaluate(() => window.tilecast_view.state().preview.scale),
    picture: await rect_of(page, '#preview'),
    box_scrolls: await page.evaluate(() => {
      const box = document.getElementById('preview-box');
      return box.scrollWidth > box.clientWidth;
    }),
    page_width: await page.evaluate(() => document.documentElement.scrollWidth),
  };
  results.phone = phone;
  await context.close();

  const desktop = await open_page({ viewport: { width: 1280, height: 900 } });
  await desktop.page.setInputFiles('#photo-input', photo);
  await settled(desktop.page);
  await desktop.page.screenshot({ path: path.join(outDir, 'desktop.png') });
  results.desktop = { window: await desktop.page.evaluate(() => ({ width: innerWidth, height: innerHeight })) };
  for (const [name, selector] of [['photo', '#photo'], ['crop_box', '.crop-box'], ['picture', '#preview'],
    ['download', '#download'], ['run', '#run']]) {
    results.desktop[name] = await rect_of(desktop.page, selector);
  }
  await desktop.context.close();
  write_flat_json(path.join(outDir, 'result.json'), results);
} finally {
  fs.writeFileSync(path.join(outDir, 'console.txt'), problems.map((p) => p + '\n').join(''));
  await browser.close();
  server.close();
}
