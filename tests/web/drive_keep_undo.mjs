// Drives the built page in headless Chromium as a person edits photos, on a
// desktop (1280 by 900, mouse and keyboard) and on a phone (390 by 844,
// touch), and writes down what the page showed after each step:
//   node drive_keep_undo.mjs SITE OUTDIR PHOTO OTHER
// On each: PHOTO chosen; its brightness typed into the number box (what the
// slider shows while the number is half typed, and after Enter); Ctrl+Z in
// the box; its crop moved (arrow keys on the desktop, a finger on the
// phone); Undo and Redo by their buttons (and by Ctrl+Z and Ctrl+Shift+Z on
// the desktop, outside the number box); Default crop; the crop moved again;
// OTHER chosen (the tone it starts with); PHOTO removed and chosen again
// (the crop and tone it comes back with). Then, on the desktop, an address
// that gives every photo a tone: OTHER chosen, and its tone taken back.
// OUTDIR/result.json holds it all, a value a line named by its path
// ("desktop.typed.half.slider"); OUTDIR/console.txt every console error and
// uncaught exception.
import fs from 'node:fs';
import path from 'node:path';
import { touch_drag, write_flat_json } from './page_checks.mjs';
import { start_driver } from './driver_start.mjs';

const { args: [site, outDir, photo, other], server, browser, problems, results, open_page } =
  await start_driver('drive_keep_undo.mjs SITE OUTDIR PHOTO OTHER');


// Until the photo `name` is in view and shows the picture of its latest settings.
const settled = (page, name) => page.waitForFunction((name) => {
  const view = window.tilecast_view.state();
  return document.getElementById('photo-name').textContent === name && view.state === 'converted' &&
    view.settled && view.photo === 'shown';
}, name);

// What the preparation shows: the crop in words, the brightness on its
// slider and in its box, whether Undo and Redo can be pressed.
const shown = (page) => page.evaluate(() => {
  const view = window.tilecast_view.state();
  const asked = view.photos.find((p) => p.id === view.current)?.asked;
  return {
    crop: document.getElementById('crop-status').textContent,
    slider: document.getElementById('tone-brightness').value,
    number: document.getElementById('tone-brightness-number').value,
    asked_brightness: asked?.tone.brightness ?? null,
    undo: !document.getElementById('undo').disabled,
    redo: !document.getElementById('redo').disabled,
    default_crop: !document.getElementById('crop-reset').disabled,
    tone_origin: !document.getElementById('tone-origin').hidden,
    tone_origin_words: document.getElementById('tone-origin').hidden ? '' : document.getElementById('tone-origin').innerText,
  };
});

// The crop box moved up: by arrow keys on the desktop, by a finger's drag
// from its middle on the phone.
async function move_crop(context, page, phone, steps) {
  const box = page.locator('.crop-box');
  if (!phone) {
    await box.focus();
    for (let i = 0; i < steps; i++) await page.keyboard.press('ArrowUp');
    return;
  }
  await box.scrollIntoViewIfNeeded();
  const { x, y, width, height } = await box.boundingBox();
  const middle = { x: x + width / 2, y: y + height / 2 };
  await touch_drag(context, page, middle, { x: middle.x, y: middle.y - 15 * steps });
}

async function run(name, options) {
  const phone = name === 'phone';
  const { context, page } = await open_page(options);
  const press = (role_name) => (phone ? page.getByRole('button', { name: role_name, exact: true }).tap()
    : page.getByRole('button', { name: role_name, exact: true }).click());
  // Written as it goes, so that a driver that ends early shows how far it came.
  const step = results[name] = {};
  const chosen = path.basename(photo);

  await page.getByLabel('Photos or pictures, one or more').setInputFiles(photo);
  await settled(page, chosen);
  step.first = await shown(page);

  // A number typed applies when the box is left or on Enter.
  const number = page.getByRole('spinbutton', { name: 'Brightness' });
  if (phone) await number.tap();
  else await number.click();
  await number.selectText();
  await page.keyboard.type('4');
  step.half = await shown(page);
  await page.keyboard.type('0');
  await page.keyboard.press('Enter');
  await settled(page, chosen);
  step.typed = await shown(page);
  // The box's own Ctrl+Z undoes its text; the page applies nothing meanwhile.
  await page.keyboard.press('Control+z');
  step.box_undo = await shown(page);
  await number.fill('40');
  await number.blur();
  await settled(page, chosen);

  await move_crop(context, page, phone, 3);
  await settled(page, chosen);
  step.moved = await shown(page);
  await press('Undo');
  await settled(page, chosen);
  step.undone_crop = await shown(page);
  if (phone) {
    await press('Undo');
  } else {
    // Focus on the Undo button, outside any text field.
    await page.keyboard.press('Control+z');
  }
  await settled(page, chosen);
  step.undone_tone = await shown(page);
  if (phone) await press('Redo');
  else await page.keyboard.press('Control+Shift+z');
  await settled(page, chosen);
  step.redone_tone = await shown(page);
  await press('Redo');
  await settled(page, chosen);
  step.redone_crop = await shown(page);
  await press('Default crop');
  await settled(page, chosen);
  step.default_crop = await shown(page);
  await move_crop(context, page, phone, 2);
  await settled(page, chosen);
  step.left = await shown(page);

  // Another photo starts with the default tone.
  await page.getByLabel('Photos or pictures, one or more').setInputFiles(other);
  await settled(page, path.basename(other));
  step.other = await shown(page);

  // The first removed and chosen again: as it was left.
  const remove = page.getByRole('button', { name: `Remove ${chosen}` });
  if (phone) await remove.tap();
  else await remove.click();
  await page.waitForFunction((name) => !window.tilecast_view.state().photos.some((p) => p.file_name === name), chosen);
  await page.getByLabel('Photos or pictures, one or more').setInputFiles(photo);
  await settled(page, chosen);
  step.again = await shown(page);
  await page.screenshot({ path: path.join(outDir, `${name}.png`) });
  await context.close();
}

try {
  await run('desktop', { viewport: { width: 1280, height: 900 } });
  await run('phone', { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
  // The address's tone, said at the photo that took it, and taken back.
  const { context, page } = await open_page({ viewport: { width: 1280, height: 900 } }, { hash: '#brightness=30' });
  await page.getByLabel('Photos or pictures, one or more').setInputFiles(other);
  await settled(page, path.basename(other));
  const address = results.address = { taken: await shown(page) };
  await page.getByRole('button', { name: 'Start from the default tone' }).click();
  await settled(page, path.basename(other));
  address.taken_back = await shown(page);
  await context.close();
} catch (error) {
  results.failure = String(error.stack ?? error);
  process.exitCode = 1;
} finally {
  write_flat_json(path.join(outDir, 'result.json'), results);
  fs.writeFileSync(path.join(outDir, 'console.txt'), problems.join('\n'));
  await browser.close();
  server.close();
}
