// Drives the built page's emulated machine in headless Chromium by a
// mouse, a keyboard and a finger, and writes down what it showed:
//   node drive_machine_hands.mjs SITE OUTDIR A B
// desktop (1280 by 900): A's program run, the machine left at its own pace
//   until the picture is up, every change of the status written down with
//   what the machine's screen showed then (statuses); "Press a key", a
//   click on the machine's screen and RUN typed (rerun: where the focus
//   went, how it shows, whether the picture came back); the focus on
//   "Close the emulator", a click on the screen and Space (space).
// phone (390 by 844, touch): a disk of A and B run; the machine's key
//   buttons and the panel's words; RUN/STOP's button ends the picture; a
//   tap on the screen, and LOAD "$",8, LIST, LOAD "B",8 and RUN typed as a
//   phone's keyboard types (text, no key codes; LIST composed as a word),
//   RETURN by its button: the listing, the picture; RUN/STOP's button ends it.
// OUTDIR/result.json holds it, a value a line named by its path (failure:
// where the run stopped, if it did); OUTDIR/console.txt every console error
// and uncaught exception.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { serve } from '../../web/serve.mjs';
import { kHangMs, launch_chromium } from '../support/browser.mjs';
import { machine_waits } from './machine_waits.mjs';
import { all_settled, write_flat_json, watch_problems } from './page_checks.mjs';

const require_web = createRequire(new URL('../../web/package.json', import.meta.url));
const { chromium } = require_web('playwright-core');

const [site, outDir, a, b] = process.argv.slice(2);
if (!site || !outDir || !a || !b) {
  console.error('usage: node drive_machine_hands.mjs SITE OUTDIR A B');
  process.exit(2);
}

const server = await serve(site);
const browser = await launch_chromium(chromium);
const problems = [];
const results = {};
fs.mkdirSync(outDir, { recursive: true });

async function open_page(options) {
  const context = await browser.newContext(options);
  context.setDefaultTimeout(kHangMs);
  const page = await context.newPage();
  watch_problems(page, problems);
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  return { context, page };
}

// Every change of the status from now on, in the page, with what the
// machine's screen showed as it came (c64_screen.mjs's state).
const record_statuses = (page) => page.evaluate(async () => {
  const { machine_state } = await import('./machine/rules/c64_screen.mjs');
  window.tilecast_statuses = [];
  const status = document.getElementById('machine-state');
  new MutationObserver(() => {
    // The emulator's download, told as it comes, is left out.
    if (status.textContent.startsWith('Loading the emulator')) return;
    const ram = window.tilecast_page.machine?.memory();
    window.tilecast_statuses.push({ text: status.textContent, screen: ram ? machine_state(ram) : 'none' });
  }).observe(status, { childList: true, characterData: true, subtree: true });
});

const focused = (page) => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName.toLowerCase() || '');

// Until the status tells of `state` (what the machine's screen shows, as
// the page read it on its own timer): its words then.
async function told(page, machine, state) {
  await machine.until_page(`the status at ${state}`, (state) => window.tilecast_page.machine_seen === state, state);
  return page.textContent('#machine-state');
}

// A key (a playwright key name) held until the machine has taken it.
const press = (page, machine, key) => machine.type_key(key, () => page.keyboard.down(key), () => page.keyboard.up(key));

async function desktop() {
  const { context, page } = await open_page({ viewport: { width: 1280, height: 900 } });
  const machine = machine_waits(page, path.join(outDir, 'desktop'));
  await page.setInputFiles('#photo-input', a);
  await all_settled(page);
  await record_statuses(page);
  results.desktop = {};
  // At the machine's own pace, as a person sees it, until the picture is up.
  await page.click('#run');
  await page.evaluate(async () => {
    const { machine_state } = await import('./machine/rules/c64_screen.mjs');
    window.tilecast_machine_state = machine_state;
  });
  await machine.until_page('the picture, at the machine\'s own pace', () => {
    const ram = window.tilecast_page.machine?.memory();
    return ram ? window.tilecast_machine_state(ram) === 'picture' : false;
  });
  await page.evaluate(() => window.tilecast_page.machine.pause());
  await told(page, machine, 'picture');

  // "Press a key" ends it; a click on the screen, and RUN typed there.
  await page.click('#press-key');
  await machine.until('READY', (view) => view.state === 'ready');
  results.desktop.ready = await told(page, machine, 'ready');
  results.desktop.statuses = await page.evaluate(() => window.tilecast_statuses);
  results.desktop.rerun = { from: await focused(page) };
  await page.getByRole('application', { name: /Commodore 64's screen/ }).click();
  results.desktop.rerun.to = await focused(page);
  results.desktop.rerun.outline = await page.evaluate(() => getComputedStyle(document.getElementById('screen')).outlineStyle);
  try {
    for (const key of ['r', 'u', 'n', 'Enter']) await press(page, machine, key);
    await machine.until('the picture again', (view) => view.state === 'picture');
    results.desktop.rerun.picture = true;
  } catch (error) {
    results.desktop.rerun.picture = false;
    results.desktop.rerun.lost = error.message.split('\n')[0];
  }

  // The focus on "Close the emulator" (a person went there with Tab), a
  // click on the screen, and Space: the picture ends, the machine stays.
  await machine.until('the picture', (view) => view.state === 'picture');
  await page.focus('#close');
  results.desktop.space = { from: await focused(page) };
  await page.getByRole('application', { name: /Commodore 64's screen/ }).click();
  results.desktop.space.to = await focused(page);
  await page.keyboard.down('Space');
  const ended = await machine.step_until((view) => view.state === 'ready', null, { frames: 50 * 10 });
  await page.keyboard.up('Space');
  results.desktop.space.ready = ended.done;
  results.desktop.space.closed = await page.evaluate(() => document.getElementById('machine').hidden);
  await context.close();
}

async function phone() {
  const { context, page } = await open_page({
    viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3,
  });
  const machine = machine_waits(page, path.join(outDir, 'phone'));
  results.phone = {};
  await page.setInputFiles('#photo-input', [a, b]);
  await all_settled(page);
  await page.waitForFunction(() => !document.getElementById('run-disk').hidden);
  await page.tap('#run-disk');
  await page.waitForFunction(() => window.tilecast_page.machine !== null);
  await page.evaluate(() => window.tilecast_page.machine.pause());
  await machine.until('the first picture', (view) => view.state === 'picture');
  results.phone.picture_status = await told(page, machine, 'picture');
  // What a finger has: the key buttons, their sizes, and the panel's words.
  results.phone.buttons = await page.$$eval('#machine-buttons button', (buttons) => buttons.map((button) => {
    const { width, height } = button.getBoundingClientRect();
    return { name: button.getAttribute('aria-label') ?? button.textContent, width, height };
  }));
  results.phone.words = await page.evaluate(() => document.getElementById('machine').innerText);

  const button = (name) => page.getByRole('button', { name, exact: true });
  await button('RUN/STOP').tap();
  await machine.until('READY after RUN/STOP', (view) => view.state === 'ready');
  results.phone.stopped = await told(page, machine, 'ready');

  // A tap on the machine's screen: the phone's keyboard comes up for the
  // text field over it.
  const screen = await page.locator('#screen').boundingBox();
  await page.touchscreen.tap(screen.x + screen.width / 2, screen.y + screen.height / 2);
  results.phone.tapped = await focused(page);
  const screen_text = () => machine.screen();
  const enter = () => button('RETURN').tap();

  await page.keyboard.insertText('load"$",8');
  await enter();
  await machine.until('the directory loaded', (view) =>
    view.state === 'ready' && view.lines.includes('SEARCHING FOR $'));
  // LIST as a phone's keyboard composes a word: the word grows, then is
  // committed.
  const cdp = await context.newCDPSession(page);
  for (const part of ['l', 'li', 'lis']) {
    await cdp.send('Input.imeSetComposition', { text: part, selectionStart: part.length, selectionEnd: part.length });
  }
  await cdp.send('Input.insertText', { text: 'list' });
  await enter();
  await machine.until('the directory listed', (view) =>
    view.state === 'ready' && view.lines.some((line) => line.includes('BLOCKS FREE')));
  const listing = await screen_text();
  results.phone.listing = listing;
  const names = [...listing.matchAll(/"([^"]+)" +PRG/g)].map((m) => m[1]);
  const second = names[1] ?? '';
  results.phone.second = second;
  await page.keyboard.insertText(`load"${second.toLowerCase()}",8`);
  await enter();
  await machine.until(`${second} loaded`, (view, name) =>
    view.state === 'ready' && view.lines.includes(`SEARCHING FOR ${name}`), second);
  await page.keyboard.insertText('run');
  await enter();
  await machine.until(`${second}'s picture`, (view) => view.state === 'picture');
  results.phone.second_picture = true;
  await button('RUN/STOP').tap();
  await machine.until('READY after the second picture', (view) => view.state === 'ready');
  results.phone.ended = await told(page, machine, 'ready');
  await context.close();
}

try {
  await desktop();
  await phone();
} catch (error) {
  results.failure = error.message.split('\n')[0];
  process.exitCode = 1;
} finally {
  write_flat_json(path.join(outDir, 'result.json'), results);
  fs.writeFileSync(path.join(outDir, 'console.txt'), problems.map((p) => p + '\n').join(''));
  await browser.close();
  server.close();
}
