// Drives the built page's emulated machine in headless Chromium by a
// mouse, a keyboard and a finger, and writes down what it showed:
//   node drive_machine_hands.mjs SITE OUTDIR A B
// Each part on a page of its own:
//   desktop.rerun (1280 by 900): A's program run at the machine's own pace
//     until the picture is up, every change of the status written down with
//     what the machine's screen showed then (desktop.statuses); "Press a
//     key", a click on the machine's screen (where the focus was and went,
//     the screen's outline) and RUN typed: the picture again; Run again,
//     over the picture, and the status's changes once more (desktop.again);
//   desktop.space: with the focus on "Close the emulator", a click on the
//     screen and Space: whether the picture ended and the machine closed;
//   phone.typing (390 by 844, touch): a disk of A and B run, its picture
//     ended, a tap on the screen (where the focus went), and LOAD "$",8,
//     LIST, LOAD "B",8 and RUN typed as a phone's keyboard types (text
//     without key codes, LIST composed as a word; Enter, or a line break
//     without a key code): the listing, the picture, a second later;
//   phone.buttons: the machine's key buttons, their sizes, the panel's
//     words; RUN/STOP's button ends the picture, RUN and RETURN's button
//     show it again, RUN/STOP's ends it.
// OUTDIR/result.json holds it, a value a line named by its path (failures:
// where a part stopped); OUTDIR/axe.json axe-core's violations on the phone
// with the picture up, in both schemes; OUTDIR/console.txt every console
// error and uncaught exception.
import fs from 'node:fs';
import path from 'node:path';
import { machine_waits } from './machine_waits.mjs';
import { all_settled, readability, write_flat_json, write_json } from './page_checks.mjs';
import { require_web, start_driver } from './driver_start.mjs';

const kAxe = require_web.resolve('axe-core/axe.min.js');

const { args: [site, outDir, a, b], server, browser, problems, results, open_page } =
  await start_driver('drive_machine_hands.mjs SITE OUTDIR A B');


// Every change of the status from now on, in the page, with what the
// machine's screen showed as it came (c64_screen.mjs's state).
const record_statuses = (page) => page.evaluate(async () => {
  const { machine_state } = await import('./machine/rules/c64_screen.mjs');
  window.tilecast_statuses = [];
  const status = document.getElementById('machine-state');
  new MutationObserver(() => {
    // The emulator's download, told as it comes, is left out.
    if (status.textContent.startsWith('Loading the emulator')) return;
    const ram = window.tilecast_view.machine?.ram();
    window.tilecast_statuses.push({ text: status.textContent, screen: ram ? machine_state(ram) : 'none' });
  }).observe(status, { childList: true, characterData: true, subtree: true });
});

const focused = (page) => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName.toLowerCase() || '');

// Until the status tells of `state` (what the machine's screen shows, as
// the page read it on its own timer): its words then.
async function told(page, machine, state) {
  await machine.until_page(`the status at ${state}`, (state) => window.tilecast_view.state().machine.seen === state, state);
  return page.textContent('#machine-state');
}

// A key (a playwright key name) held until the machine has taken it.
const press = (page, machine, key) => machine.type_key(key, () => page.keyboard.down(key), () => page.keyboard.up(key));

// A key the machine has not taken, nor a line it has not answered, within
// this much of its time is lost: the run goes on to its next part.
const kTypedFrames = 50 * 30;

// Runs `content` ('#run' or '#run-disk') and steps the machine by hand
// until the picture is up.
async function run_until_picture(page, machine, button, tap = false) {
  await page.waitForFunction((id) => !document.querySelector(id).hidden, button);
  if (tap) await page.tap(button);
  else await page.click(button);
  await page.waitForFunction(() => window.tilecast_view.machine !== null);
  await page.evaluate(() => window.tilecast_view.machine.pause());
  await machine.until('the picture', (view) => view.state === 'picture');
}

const screen_of = (page) => page.getByRole('application', { name: /Commodore 64's screen/ });

// The status from the start to the picture at the machine's own pace;
// "Press a key", a click on the screen and RUN typed there.
async function desktop_rerun() {
  const { context, page } = await open_page({ viewport: { width: 1280, height: 900 } });
  const machine = machine_waits(page, path.join(outDir, 'desktop'));
  const shown = results.desktop.rerun = {};
  await page.setInputFiles('#photo-input', a);
  await all_settled(page);
  await record_statuses(page);
  // At the machine's own pace, as a person sees it, until the picture is up.
  await page.click('#run');
  await page.evaluate(async () => {
    const { machine_state } = await import('./machine/rules/c64_screen.mjs');
    window.tilecast_machine_state = machine_state;
  });
  await machine.until_page('the picture, at the machine\'s own pace', () => {
    const ram = window.tilecast_view.machine?.ram();
    return ram ? window.tilecast_machine_state(ram) === 'picture' : false;
  });
  await page.evaluate(() => window.tilecast_view.machine.pause());
  await told(page, machine, 'picture');
  await page.click('#press-key');
  await machine.until('READY', (view) => view.state === 'ready');
  shown.ready = await told(page, machine, 'ready');
  results.desktop.statuses = await page.evaluate(() => window.tilecast_statuses);
  shown.from = await focused(page);
  await screen_of(page).click();
  shown.to = await focused(page);
  shown.outline = await page.evaluate(() => getComputedStyle(document.getElementById('screen')).outlineStyle);
  for (const key of ['r', 'u', 'n', 'Enter']) await press(page, machine, key);
  await machine.until('the picture again', (view) => view.state === 'picture', null, { frames: kTypedFrames });
  shown.picture = true;
  await machine.until_page('the status telling the picture', () =>
    document.getElementById('machine-state').textContent.startsWith('The picture is up'));
  // Run again over the picture: the machine's reset runs the program anew,
  // at its own pace, and the status follows it from the start once more.
  // The picture it showed stays in its memory until the reset's first
  // frames: the picture again is the one the status tells some frames on.
  const from = await page.evaluate(() => {
    window.tilecast_statuses.length = 0;
    return window.tilecast_view.machine.frames;
  });
  await page.click('#run');
  await machine.until_page('the picture, run again', (from) => {
    const machine = window.tilecast_view.machine;
    const told = document.getElementById('machine-state').textContent;
    return machine.frames > from + 10 && window.tilecast_machine_state(machine.ram()) === 'picture' &&
      told.startsWith('The picture is up');
  }, from);
  results.desktop.again = await page.evaluate(() => window.tilecast_statuses);
  await context.close();
}

// The focus on "Close the emulator" (a person went there with Tab), a
// click on the screen, and Space: the picture ends, the machine stays.
async function desktop_space() {
  const { context, page } = await open_page({ viewport: { width: 1280, height: 900 } });
  const machine = machine_waits(page, path.join(outDir, 'desktop-space'));
  const shown = results.desktop.space = {};
  await page.setInputFiles('#photo-input', a);
  await all_settled(page);
  await run_until_picture(page, machine, '#run');
  await page.focus('#close');
  shown.from = await focused(page);
  await screen_of(page).click();
  shown.to = await focused(page);
  await page.keyboard.down('Space');
  const ended = await machine.step_until((view) => view.state === 'ready', null, { frames: kTypedFrames });
  await page.keyboard.up('Space');
  shown.ready = ended.done;
  shown.closed = await page.evaluate(() => document.getElementById('machine').hidden);
  await context.close();
}

// A finger on the middle of the machine's screen, brought into view:
// where the focus went.
async function tap_screen(page) {
  const screen = page.locator('#screen');
  await screen.scrollIntoViewIfNeeded();
  const box = await screen.boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  return focused(page);
}

const phone_context = {
  viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3,
};

// A disk of A and B on a phone, typed on as a phone's keyboard types: text
// without key codes, a word composed, Enter as its own key.
async function phone_typing() {
  const { context, page } = await open_page(phone_context);
  const machine = machine_waits(page, path.join(outDir, 'phone'));
  const shown = results.phone.typing = {};
  await page.setInputFiles('#photo-input', [a, b]);
  await all_settled(page);
  await run_until_picture(page, machine, '#run-disk', true);
  await page.tap('#press-key');
  await machine.until('READY', (view) => view.state === 'ready');
  // A tap on the machine's screen: the phone's keyboard comes up.
  shown.tapped = await tap_screen(page);
  const answered = (what, test, arg) => machine.until(what, test, arg, { frames: kTypedFrames });
  await page.keyboard.insertText('load"$",8');
  await page.keyboard.press('Enter');
  await answered('the directory loaded', (view) => view.state === 'ready' && view.lines.includes('SEARCHING FOR $'));
  // LIST as a phone's keyboard composes a word: it grows, then is committed.
  const cdp = await context.newCDPSession(page);
  for (const part of ['l', 'li', 'lis']) {
    await cdp.send('Input.imeSetComposition', { text: part, selectionStart: part.length, selectionEnd: part.length });
  }
  await cdp.send('Input.insertText', { text: 'list' });
  // Its Enter as a keyboard may send it: a line break without a key code.
  await page.evaluate(() => document.activeElement.dispatchEvent(
    new InputEvent('beforeinput', { inputType: 'insertLineBreak', bubbles: true, cancelable: true })));
  await answered('the directory listed', (view) =>
    view.state === 'ready' && view.lines.some((line) => line.includes('BLOCKS FREE')));
  shown.listing = await machine.screen();
  const names = [...shown.listing.matchAll(/"([^"]+)" +PRG/g)].map((m) => m[1]);
  shown.second = names[1] ?? '';
  await page.keyboard.insertText(`load"${shown.second.toLowerCase()}",8`);
  await page.keyboard.press('Enter');
  await answered(`${shown.second} loaded`, (view, name) =>
    view.state === 'ready' && view.lines.includes(`SEARCHING FOR ${name}`), shown.second);
  // RUN typed, and once the machine shows it, Enter: one RETURN, as a
  // second one would end the picture it runs.
  await page.keyboard.insertText('run');
  await answered('RUN typed', (view) => view.keyboard.buffered === 0 && view.lines.includes('RUN'));
  await machine.step(10);
  await page.keyboard.press('Enter');
  await answered(`${shown.second}'s picture`, (view) => view.state === 'picture');
  await machine.step(50);
  shown.picture = await page.evaluate(async () => {
    const { machine_state } = await import('./machine/rules/c64_screen.mjs');
    return machine_state(window.tilecast_view.machine.ram());
  });
  await context.close();
}

// The machine's keys as buttons on a phone, and the panel's words there;
// RUN/STOP's button ends a picture, RETURN's enters a line.
async function phone_buttons() {
  const { context, page } = await open_page(phone_context);
  const machine = machine_waits(page, path.join(outDir, 'phone-buttons'));
  const shown = results.phone.buttons = {};
  await page.setInputFiles('#photo-input', [a, b]);
  await all_settled(page);
  await run_until_picture(page, machine, '#run-disk', true);
  shown.picture_status = await told(page, machine, 'picture');
  shown.words = await page.evaluate(() => document.getElementById('machine').innerText);
  shown.keys = await page.$$eval('#machine-buttons button', (buttons) => buttons.map((button) => {
    const { width, height } = button.getBoundingClientRect();
    return { name: button.getAttribute('aria-label') ?? button.textContent, width, height };
  }));
  if (shown.keys.length === 0) throw new Error('no key buttons on the phone');
  await page.addScriptTag({ path: kAxe });
  write_json(path.join(outDir, 'axe.json'), await readability(page));
  const button = (name) => page.getByRole('button', { name, exact: true });
  await button('RUN/STOP').tap();
  await machine.until('READY after RUN/STOP', (view) => view.state === 'ready', null, { frames: kTypedFrames });
  shown.stopped = await told(page, machine, 'ready');
  await tap_screen(page);
  await page.keyboard.insertText('run');
  await button('RETURN').tap();
  await machine.until('the picture again', (view) => view.state === 'picture', null, { frames: kTypedFrames });
  await button('RUN/STOP').tap();
  await machine.until('READY after the picture', (view) => view.state === 'ready', null, { frames: kTypedFrames });
  shown.ended = await told(page, machine, 'ready');
  await context.close();
}

results.desktop = {};
results.phone = {};
results.failures = {};
try {
  // Each part on its own page: one that fails leaves the others to show theirs.
  for (const [name, part] of [['desktop_rerun', desktop_rerun], ['desktop_space', desktop_space],
    ['phone_typing', phone_typing], ['phone_buttons', phone_buttons]]) {
    try {
      await part();
    } catch (error) {
      results.failures[name] = error.message.split('\n')[0];
      process.exitCode = 1;
    }
  }
} finally {
  write_flat_json(path.join(outDir, 'result.json'), results);
  fs.writeFileSync(path.join(outDir, 'console.txt'), problems.map((p) => p + '\n').join(''));
  await browser.close();
  server.close();
}
