// Drives the built page in headless Chromium as a person holds it: on a
// phone (390 by 844, touch) and on a desktop (1280 by 900), and writes down
// what they saw:
//   node drive_in_hand.mjs SITE OUTDIR INPUTS
// INPUTS is a JSON file: { photo (a photo larger than 320 by 200), big (one
// of a few megapixels), light (a plain light one, wider than the screen's
// shape), clear (a PNG, its left half transparent), text (a file that is no
// picture), scrambled (a JPEG whose data is scrambled), disk (eight photos,
// the first two of one name), ninth (one more) }.
// phone: with `photo`, each tone slider and the crop box moved by a finger,
//   and the machine's screen chosen, each after it was scrolled to: where
//   the picture and the control are in the window (and so held sideways,
//   at 844 by 390); "Before and after" on
//   the picture tapped: where the wipe is; the crop box pinched by its
//   corner as far as a finger goes, then dragged from its middle, on `big`
//   and on `photo`; how the Show choices and the recipe's options lie; the
//   darkening outside the crop box on `light`, `clear`'s transparent half
//   in the photo view, the words for `text` and `scrambled`; the file box;
//   the list of nine photos.
// desktop: the crop box pinched by the mouse and dragged from its middle;
//   the Show choices; the file box, reached by Tab; an address whose
//   settings wait for their photo; the disk's eight photos and a suggested
//   name that takes another's place; the list of nine.
// OUTDIR/result.json holds it all, a value a line named by its path;
// OUTDIR/axe.json axe-core's violations (the phone with a photo, the
// desktop with nine) in both schemes; OUTDIR/console.txt every console
// error and uncaught exception; OUTDIR/phone-slider.png the phone's window
// while a slider moves.
import fs from 'node:fs';
import path from 'node:path';
import { all_settled as settled, readability, touch_drag, write_flat_json, write_json } from './page_checks.mjs';
import { require_web, start_driver } from './driver_start.mjs';

const kAxe = require_web.resolve('axe-core/axe.min.js');

const { args: [site, outDir, inputs_file], server, browser, problems, results, address, open_page } =
  await start_driver('drive_in_hand.mjs SITE OUTDIR INPUTS');
const inputs = JSON.parse(fs.readFileSync(inputs_file, 'utf8'));

const axe = [];

const kPhone = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
const kSideways = { ...kPhone, viewport: { width: 844, height: 390 } };
const kDesktop = { viewport: { width: 1280, height: 900 } };

async function choose(page, files) {
  await page.setInputFiles('#photo-input', files);
  await page.waitForFunction((name) => window.tilecast_view.state().photos
    .some((p) => p.file_name === name), path.basename([files].flat()[0]));
  await settled(page);
}

const rect_of = (page, selector) => page.evaluate((selector) => {
  const { left, top, right, bottom, width, height } = document.querySelector(selector).getBoundingClientRect();
  return { left, top, right, bottom, width, height };
}, selector);

// Whether the element of `selector` is whole within the window, and
// whether its middle is in the window with nothing drawn over it.
const in_sight = (page, selector) => page.evaluate((selector) => {
  const element = document.querySelector(selector);
  const { left, top, right, bottom } = element.getBoundingClientRect();
  const whole = top >= 0 && left >= 0 && bottom <= innerHeight && right <= innerWidth && bottom > top;
  const x = (left + right) / 2;
  const y = (top + bottom) / 2;
  const inside = x >= 0 && y >= 0 && x < innerWidth && y < innerHeight;
  const over = inside ? document.elementFromPoint(x, y) : null;
  return { whole, seen: Boolean(over) && (element === over || element.contains(over)), top, bottom };
}, selector);

async function mouse_drag(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 10 });
  await page.mouse.up();
}

const middle_of = (r) => ({ x: r.left + r.width / 2, y: r.top + r.height / 2 });

// The crop as the page says it, "crop WxH at X,Y", in numbers.
async function crop_of(page) {
  const words = await page.textContent('#crop-status');
  const m = /crop (\d+)x(\d+) at (\d+),(\d+)/.exec(words);
  return m ? { width: +m[1], height: +m[2], x: +m[3], y: +m[4] } : { words };
}

// The crop box pinched by its lower right corner as far as the hand goes
// (past its upper left one), then dragged from its middle: the crop and
// the box after each.
async function pinch_and_move(page, drag) {
  await page.locator('.crop-box').scrollIntoViewIfNeeded();
  const box = await rect_of(page, '.crop-box');
  const corner = await rect_of(page, '.crop-se');
  await drag(middle_of(corner), { x: box.left - 30, y: box.top - 30 });
  await settled(page);
  const pinched = { crop: await crop_of(page), box: await rect_of(page, '.crop-box'),
    handle: (await rect_of(page, '.crop-se')).width };
  await page.locator('.crop-box').scrollIntoViewIfNeeded();
  const small = await rect_of(page, '.crop-box');
  const from = middle_of(small);
  await drag(from, { x: from.x + 25, y: from.y + 20 });
  await settled(page);
  return { pinched, moved: { crop: await crop_of(page) } };
}

// Each control scrolled to as a finger would, moved, and the picture then:
// in the window, nothing drawn over it or over the control's middle. The
// window while the saturation slider moves is written to `shot`, if given.
async function tuned_in_sight(context, page, shot = null) {
  const seen = {};
  for (const name of ['brightness', 'contrast', 'saturation', 'gamma']) {
    const slider = page.locator(`#tone-${name}`);
    await slider.scrollIntoViewIfNeeded();
    const r = await rect_of(page, `#tone-${name}`);
    const value = await slider.evaluate((s) => (s.value - s.min) / (s.max - s.min));
    const from = { x: r.left + 22 + value * (r.width - 44), y: r.top + r.height / 2 };
    await touch_drag(context, page, from, { x: Math.min(r.right - 10, from.x + 50), y: from.y });
    if (name === 'saturation' && shot) await page.screenshot({ path: shot, scale: 'css' });
    await settled(page);
    seen[name] = { picture: await in_sight(page, '#preview'), control: await in_sight(page, `#tone-${name}`) };
  }
  await page.locator('.crop-box').scrollIntoViewIfNeeded();
  const before = await crop_of(page);
  const box = middle_of(await rect_of(page, '.crop-box'));
  await touch_drag(context, page, box, { x: box.x, y: box.y + 30 });
  await settled(page);
  seen.crop = { picture: await in_sight(page, '#preview'), control: await in_sight(page, '.crop-box'),
    moved: JSON.stringify(before) !== JSON.stringify(await crop_of(page)) };
  await page.getByLabel("The machine's screen").scrollIntoViewIfNeeded();
  await page.getByLabel("The machine's screen").selectOption('ntsc');
  await settled(page);
  seen.screen = { picture: await in_sight(page, '#preview'), control: await in_sight(page, '#screen-choice') };
  return seen;
}

// How the Show choices lie: on how many lines, and the most on one.
const show_lines = (page) => page.evaluate(() => {
  const tops = [...document.querySelectorAll('#converted fieldset label')].map((l) => Math.round(l.getBoundingClientRect().top));
  const lines = new Map();
  for (const top of tops) lines.set(top, (lines.get(top) ?? 0) + 1);
  return { choices: tops.length, lines: lines.size, fewest_on_a_line: Math.min(...lines.values()) };
});

// Each option of the recipe with its value (--saturation 120): on how many
// lines its text lies, the most of any.
const recipe_option_lines = (page) => page.evaluate(() => {
  const code = document.getElementById('recipe');
  const walker = document.createTreeWalker(code, NodeFilter.SHOW_TEXT);
  const nodes = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n);
  const text = nodes.map((n) => n.data).join('');
  const at = (offset) => {
    for (const node of nodes) {
      if (offset <= node.data.length) return [node, offset];
      offset -= node.data.length;
    }
    return [nodes.at(-1), nodes.at(-1).data.length];
  };
  let most = 0;
  const options = [];
  for (const m of text.matchAll(/--[a-z]+ [^ ]+/g)) {
    const range = document.createRange();
    range.setStart(...at(m.index));
    range.setEnd(...at(m.index + m[0].length));
    const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
    most = Math.max(most, tops.size);
    options.push(m[0]);
  }
  return { options: options.join(' '), most_lines: most };
});

// The photo view's pixels at `points` ([x, y] shares of its width and
// height), as the window shows them: [r, g, b] each.
async function photo_pixels(page, points) {
  await page.locator('#photo-frame').scrollIntoViewIfNeeded();
  const shot = await page.locator('#photo-frame').screenshot({ scale: 'css' });
  return page.evaluate(async ({ png, points }) => {
    const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return points.map(([x, y]) => [...context.getImageData(Math.floor(x * image.width), Math.floor(y * image.height), 1, 1).data.slice(0, 3)]);
  }, { png: shot.toString('base64'), points });
}

const notes_shown = (page) => page.evaluate(() =>
  [...document.querySelectorAll('#notes p')].map((p) => ({ kind: p.className, text: p.textContent })));

// The file box as laid out: its size, its name for a screen reader.
async function file_box(page) {
  const input = await rect_of(page, '#photo-input');
  const name = await page.evaluate(() => {
    const input = document.getElementById('photo-input');
    return [...input.labels].map((l) => l.textContent.replace(/\s+/g, ' ').trim()).join(' ');
  });
  return { width: input.width, height: input.height, named_kinds: ['JPEG', 'PNG', 'WebP', 'AVIF', 'GIF', 'BMP'].every((k) => name.includes(k)) };
}

// Nine photos in the list: its height, and how far below its top the photo
// in view's section begins.
async function nine(page) {
  await choose(page, [...inputs.disk, inputs.ninth]);
  await page.evaluate(() => window.scrollTo(0, 0));
  const list = await rect_of(page, '#photo-list');
  const result = await rect_of(page, '#result');
  const height = await page.evaluate(() => innerHeight);
  // The last entry picked: its photo comes into view, its section in the window.
  await page.getByRole('button', { name: new RegExp(path.basename(inputs.ninth).replace('.', '\\.')) }).first().click();
  await settled(page);
  const after = await rect_of(page, '#result');
  return { window_height: height, list_height: list.height, editor_below_list: result.top - list.top,
    editor_top_after_pick: after.top };
}

try {
  // The phone.
  {
    const { context, page } = await open_page(kPhone);
    const phone = {};
    phone.file_box = await file_box(page);
    await choose(page, inputs.photo);
    phone.in_sight = await tuned_in_sight(context, page, path.join(outDir, 'phone-slider.png'));
    phone.recipe = await recipe_option_lines(page);
    phone.show = await show_lines(page);

    // The wipe, from the picture.
    const to_wipe = page.getByRole('button', { name: 'Before and after' });
    phone.wipe = { offered: await to_wipe.count() === 1 };
    if (phone.wipe.offered) {
      phone.wipe.on_picture = await in_sight(page, '#to-wipe');
      await to_wipe.tap();
      await page.waitForFunction(() => document.activeElement?.classList.contains('wipe-handle'));
      phone.wipe.handle = await in_sight(page, '.wipe-handle');
      phone.wipe.picture = await in_sight(page, '#preview');
    }

    await page.addScriptTag({ path: kAxe });
    axe.push({ where: 'phone, a photo in view', reports: await readability(page) });

    // Pinched by a finger: on a photo shown far smaller than its pixels,
    // and on one of few pixels.
    await choose(page, inputs.big);
    phone.big = await pinch_and_move(page, (from, to) => touch_drag(context, page, from, to));
    await choose(page, inputs.photo);
    phone.small = await pinch_and_move(page, (from, to) => touch_drag(context, page, from, to));

    // Outside the crop box, and inside, on a plain light photo cut at
    // both sides; the transparent half of a PNG.
    await choose(page, inputs.light);
    const [outside, inside] = await photo_pixels(page, [[0.04, 0.5], [0.5, 0.5]]);
    phone.darkening = { outside: outside[1], inside: inside[1] };
    await choose(page, inputs.clear);
    const [clear, opaque] = await photo_pixels(page, [[0.25, 0.5], [0.75, 0.5]]);
    phone.clear = { transparent: Math.max(...clear), opaque: opaque.join(',') };

    // The words for a file that is no picture, and for a scrambled JPEG.
    await choose(page, inputs.text);
    phone.text = (await notes_shown(page)).filter((n) => n.kind !== 'info').map((n) => n.text).join('\n');
    await choose(page, inputs.scrambled);
    const said = (await notes_shown(page)).filter((n) => n.kind !== 'info');
    phone.scrambled = { count: said.length, words: said.map((n) => n.text).join('\n') };
    await context.close();

    // Held sideways.
    const sideways = await open_page(kSideways);
    await choose(sideways.page, inputs.photo);
    phone.sideways = await tuned_in_sight(sideways.context, sideways.page);
    await sideways.context.close();

    const nine_phone = await open_page(kPhone);
    phone.nine = await nine(nine_phone.page);
    await nine_phone.context.close();
    results.phone = phone;
  }

  // The desktop.
  {
    const { page, context } = await open_page(kDesktop);
    const desktop = {};
    desktop.file_box = await file_box(page);
    await page.keyboard.press('Tab');
    desktop.file_box.focused_by_tab = await page.evaluate(() => document.activeElement?.id ?? '');
    desktop.file_box.focus_drawn = await page.evaluate(() => {
      const input = document.getElementById('photo-input');
      const area = input.closest('.file-area') ?? input;
      return getComputedStyle(area).outlineStyle !== 'none' || getComputedStyle(input).outlineStyle !== 'none';
    });
    await choose(page, inputs.big);
    desktop.big = await pinch_and_move(page, (from, to) => mouse_drag(page, from, to));
    desktop.show = await show_lines(page);
    await context.close();

    // An address made on another photo: it says that it waits.
    const waiting = await open_page(kDesktop, { hash: '#photo=trip.jpg&bytes=123456&size=4000x3000&brightness=20' });
    desktop.address = await waiting.page.evaluate(() => {
      const note = document.getElementById('address-waits');
      return { shown: Boolean(note && !note.hidden && note.getClientRects().length), words: note?.textContent ?? '' };
    });
    await waiting.context.close();

    // Eight photos, the first two of one name: the second's suggested name
    // would take the place of the last on the disk.
    const disk = await open_page(kDesktop);
    await choose(disk.page, inputs.disk);
    // The disk of the last answer drawn, and the clash told at the second.
    await disk.page.waitForFunction(() => {
      const p = window.tilecast_view.state();
      return p.disk !== null && p.disk_drawn?.latest &&
        /has the name/.test(document.querySelectorAll('#photo-list > li')[1]?.textContent ?? '');
    });
    desktop.disk = await disk.page.evaluate(() => {
      const entries = [...document.querySelectorAll('#photo-list > li')];
      return { entries: entries.length, second: entries[1]?.querySelector('.photo-messages')?.textContent ?? '' };
    });
    await disk.context.close();

    const nine_desktop = await open_page(kDesktop);
    desktop.nine = await nine(nine_desktop.page);
    await nine_desktop.page.addScriptTag({ path: kAxe });
    axe.push({ where: 'desktop, nine photos', reports: await readability(nine_desktop.page) });
    await nine_desktop.context.close();
    results.desktop = desktop;
  }
  write_json(path.join(outDir, 'axe.json'), axe);
  write_flat_json(path.join(outDir, 'result.json'), results);
} finally {
  fs.writeFileSync(path.join(outDir, 'console.txt'), problems.map((p) => p + '\n').join(''));
  await browser.close();
  server.close();
}
