// Drives the built page in headless Chromium through what a person meets
// the second time round, and writes down what it showed:
//   node drive_second_round.mjs SITE OUTDIR INPUTS.json
// INPUTS is { same_size: [A, B] (two photos of one size), cut (a JPEG cut
// inside its header), text (a file that is no picture), turned (a JPEG
// stored turned, with its Exif orientation), four: [PHOTO x 4] }. In turn:
//   again: A chosen, removed, and chosen again;
//   undrawn: the cut JPEG chosen, then the text file, then A;
//   turned: the turned photo chosen and "As it is" checked, then unchecked;
//   clash: the four photos chosen at once and the first renamed to the
//     fourth's name;
//   address: B brought into view with A, its crop moved and its brightness
//     raised; a fresh page at that address given A alone, then B; another
//     given both at once, A first, and B brought into view;
//   file: the page opened from its file.
// OUTDIR/result.json holds what the page showed at each step, a value a
// line named by its path; OUTDIR/axe.json axe-core's violations with the
// cut JPEG and with the clash, in both schemes; OUTDIR/console.txt every
// console error and uncaught exception (those of the page opened from its
// file, whose modules the browser refuses, left out).
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { kHangMs } from '../support/browser.mjs';
import { all_settled, readability, write_flat_json, write_json, watch_problems } from './page_checks.mjs';
import { require_web, start_driver } from './driver_start.mjs';

const kAxe = require_web.resolve('axe-core/axe.min.js');

const { args: [site, outDir, inputs_file], server, browser, problems, results, address } =
  await start_driver('drive_second_round.mjs SITE OUTDIR INPUTS.json');
const inputs = JSON.parse(fs.readFileSync(inputs_file, 'utf8'));

const axe_reports = [];

async function open_page(at = address) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  context.setDefaultTimeout(kHangMs);
  const page = await context.newPage();
  watch_problems(page, problems);
  await page.goto(at);
  await page.addScriptTag({ path: kAxe });
  return { context, page };
}


// The photo in view by the file's name, settled.
const in_view = async (page, name) => {
  await page.waitForFunction((name) => document.getElementById('photo-name').textContent === name, name);
  await all_settled(page);
};

// What the view shows of the photo and its preparation.
const shown = (page) => page.evaluate(() => {
  const visible = (selector) => {
    const element = document.querySelector(selector);
    return Boolean(element) && !element.closest('[hidden]') && element.getClientRects().length > 0 &&
      getComputedStyle(element).visibility !== 'hidden';
  };
  const as_is = document.getElementById('as-is');
  return {
    name: document.getElementById('photo-name').textContent,
    state: window.tilecast_view.state().state,
    photos: window.tilecast_view.state().photos.length,
    crop_box: visible('.crop-box'),
    crop_hint: visible('.crop-hint'),
    tone: visible('#tone-brightness'),
    recipe: visible('#recipe') ? document.getElementById('recipe-line').textContent.replace(/\s+/g, ' ').trim() : null,
    as_is: visible('#as-is') ? { checked: as_is.checked, disabled: as_is.disabled } : null,
    as_is_words: visible('#as-is-why') ? document.getElementById('as-is-why').textContent : null,
    crop: document.getElementById('crop-status').textContent,
    brightness: document.getElementById('tone-brightness-number').value,
    notes: [...document.querySelectorAll('#notes p')].map((p) => `${p.className}: ${p.textContent}`).join(' | '),
    address: location.hash,
  };
});

const check_readability = async (page, when) => {
  for (const report of await readability(page)) axe_reports.push({ when, ...report });
};

try {
  const { page } = await open_page();

  // Chosen, removed, and the same file chosen again: the file box takes
  // it as a new choice (the page's change handler runs before the file
  // box's call returns, so the count is read at once).
  const a = inputs.same_size[0];
  await page.setInputFiles('#photo-input', a);
  await in_view(page, path.basename(a));
  await page.click('#photo-list li:nth-child(1) .photo-remove');
  await page.waitForFunction(() => window.tilecast_view.state().photos.length === 0);
  await page.setInputFiles('#photo-input', a);
  const count_at_once = await page.evaluate(() => window.tilecast_view.state().photos.length);
  if (count_at_once) await in_view(page, path.basename(a));
  results.again = { count_at_once, shown: await shown(page) };

  // A JPEG the browser cannot draw, a file that is no picture, and a photo
  // after them.
  await page.setInputFiles('#photo-input', inputs.cut);
  await in_view(page, path.basename(inputs.cut));
  results.undrawn = { cut: await shown(page) };
  await check_readability(page, 'a JPEG cut inside its header');
  await page.setInputFiles('#photo-input', inputs.text);
  await in_view(page, path.basename(inputs.text));
  results.undrawn.text = await shown(page);
  await page.setInputFiles('#photo-input', a);
  await page.waitForFunction(() => window.tilecast_view.state().photos.length === 4);
  await in_view(page, path.basename(a));
  results.undrawn.after = await shown(page);

  // A photo stored turned, "As it is" and back.
  const turned = path.basename(inputs.turned);
  await page.setInputFiles('#photo-input', inputs.turned);
  await in_view(page, turned);
  results.turned = { prepared: await shown(page) };
  await page.check('#as-is');
  await all_settled(page);
  results.turned.as_is = await shown(page);
  await page.uncheck('#as-is');
  await all_settled(page);
  results.turned.back = await shown(page);

  // Four photos, the first renamed to the fourth's name.
  const clash = await open_page();
  await clash.page.setInputFiles('#photo-input', inputs.four);
  await all_settled(clash.page);
  await clash.page.waitForFunction(() => window.tilecast_view.state().disk?.names.length === 4);
  const names = await clash.page.evaluate(() => window.tilecast_view.state().photos.map((p) => p.name));
  await clash.page.fill('#photo-list li:nth-child(1) .photo-name', names[3]);
  await clash.page.waitForFunction(() => window.tilecast_view.state().disk?.names.length === 3);
  results.clash = await clash.page.evaluate(() => {
    const field = (n) => document.querySelector(`#photo-list li:nth-child(${n}) .photo-name`);
    const words = (n) => field(n).getAttribute('aria-describedby').split(' ')
      .map((id) => document.getElementById(id).textContent).join(' ');
    return {
      names: window.tilecast_view.state().photos.map((p) => p.name),
      on_disk: window.tilecast_view.state().photos.map((p) => p.on_disk),
      disk: window.tilecast_view.state().disk.names,
      first_invalid: field(1).getAttribute('aria-invalid'),
      first_words: words(1),
      fourth_invalid: field(4).getAttribute('aria-invalid'),
      fourth_words: words(4),
    };
  });
  await check_readability(clash.page, 'a name another photo has');
  await clash.context.close();

  // The address's settings, made on B with A beside it (of the same size).
  const b = inputs.same_size[1];
  const made = await open_page();
  await made.page.setInputFiles('#photo-input', [a, b]);
  await all_settled(made.page);
  await made.page.click('#photo-list li:nth-child(2) .photo-pick');
  await in_view(made.page, path.basename(b));
  await made.page.focus('.crop-box');
  await made.page.keyboard.press('ArrowDown');
  await made.page.keyboard.press('ArrowDown');
  await made.page.fill('#tone-brightness-number', '40');
  await made.page.press('#tone-brightness-number', 'Enter');
  await all_settled(made.page);
  results.address = { made: await shown(made.page) };
  await made.context.close();
  const at = `${address}${results.address.made.address}`;
  // A alone first, then B.
  const one_by_one = await open_page(at);
  await one_by_one.page.setInputFiles('#photo-input', a);
  await in_view(one_by_one.page, path.basename(a));
  results.address.a_alone = await shown(one_by_one.page);
  await one_by_one.page.setInputFiles('#photo-input', b);
  await one_by_one.page.waitForFunction(() => window.tilecast_view.state().photos.length === 2);
  await in_view(one_by_one.page, path.basename(b));
  results.address.b_after = await shown(one_by_one.page);
  await one_by_one.context.close();
  // Both at once, A first: B takes them out of view.
  const together = await open_page(at);
  await together.page.setInputFiles('#photo-input', [a, b]);
  await all_settled(together.page);
  results.address.a_with_b = await shown(together.page);
  await together.page.click('#photo-list li:nth-child(2) .photo-pick');
  await in_view(together.page, path.basename(b));
  results.address.b_picked = await shown(together.page);
  await together.context.close();

  // Opened from the file: the browser runs the classic script alone.
  const context = await browser.newContext();
  context.setDefaultTimeout(kHangMs);
  const from_file = await context.newPage();
  await from_file.goto(pathToFileURL(path.join(site, 'index.html')).href);
  results.file = await from_file.evaluate(() => {
    const notice = document.getElementById('must-be-served');
    return {
      shown: !notice.hidden && notice.getClientRects().length > 0,
      words: notice.textContent.replace(/\s+/g, ' ').trim(),
      file_box_disabled: document.getElementById('photo-input').disabled,
    };
  });
  const served = await open_page();
  results.file.served_notice_shown = await served.page.evaluate(() => !document.getElementById('must-be-served').hidden);
  await served.context.close();
  await context.close();

  write_flat_json(path.join(outDir, 'result.json'), results);
  write_json(path.join(outDir, 'axe.json'), axe_reports);
} finally {
  fs.writeFileSync(path.join(outDir, 'console.txt'), problems.map((p) => p + '\n').join(''));
  await browser.close();
  server.close();
}
