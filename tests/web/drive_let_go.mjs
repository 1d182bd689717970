// Drives the built page in headless Chromium through what it must let go
// of, and writes down what it showed:
//   node drive_let_go.mjs SITE OUTDIR A B
// In turn:
//   addresses: A and B chosen at once; B brought into view, its brightness
//     raised, A brought back: each time the addresses of the downloads (the
//     program, the prepared photo, the disk) are written down, and at the
//     end it is tried which of them still load;
//   keys: A's program run; its picture ended by Space; a line typed on the
//     machine's screen with letters, the cursor keys and Shift, each key
//     held until the machine has taken it (typed.first: the cursor's line
//     once the screen editor has shown every key); Tab
//     and Shift+Tab from its screen (where the focus went); Shift held on
//     its screen while Close is clicked, let go, Run again, the picture
//     ended, and the line typed again (typed.again).
// OUTDIR/result.json holds it, a value a line named by its path (failure:
// where the run stopped, if it did);
// OUTDIR/console.txt every console error and uncaught exception.
import fs from 'node:fs';
import path from 'node:path';
import { machine_waits } from './machine_waits.mjs';
import { all_settled, write_flat_json } from './page_checks.mjs';
import { start_driver } from './driver_start.mjs';

const { args: [site, outDir, a, b], server, browser, problems, results, open_page } =
  await start_driver('drive_let_go.mjs SITE OUTDIR A B');


try {
  const { page } = await open_page({ viewport: { width: 1280, height: 900 } });

  // The download addresses: each one the page has offered, and those its
  // links offer now.
  const offered = new Set();
  const links = () => page.evaluate(() => ['download', 'download-prepared', 'download-disk']
    .map((id) => document.getElementById(id).href).filter((href) => href.startsWith('blob:')));
  const note_links = async () => {
    for (const href of await links()) offered.add(href);
  };
  const in_view = async (name) => {
    await page.waitForFunction((name) => document.getElementById('photo-name').textContent === name, name);
    await all_settled(page);
    await note_links();
  };
  await page.setInputFiles('#photo-input', [a, b]);
  await in_view(path.basename(a));
  await page.click('#photo-list li:nth-child(2) .photo-pick');
  await in_view(path.basename(b));
  await page.fill('#tone-brightness-number', '30');
  await page.press('#tone-brightness-number', 'Enter');
  await in_view(path.basename(b));
  await page.click('#photo-list li:nth-child(1) .photo-pick');
  await in_view(path.basename(a));
  const now = await links();
  // A revoked object URL no longer loads.
  const loads = (href) => page.evaluate((href) => fetch(href).then(() => true, () => false), href);
  const earlier = [...offered].filter((href) => !now.includes(href));
  results.addresses = { offered: offered.size, offered_now: now.length, earlier: earlier.length,
    now_loading: 0, earlier_loading: 0 };
  for (const href of now) results.addresses.now_loading += (await loads(href)) ? 1 : 0;
  // The browser's console says of each one that does not load that it failed.
  const heard = problems.length;
  for (const href of earlier) results.addresses.earlier_loading += (await loads(href)) ? 1 : 0;
  problems.splice(heard, problems.length - heard, ...problems.slice(heard).filter((p) => !/ERR_FILE_NOT_FOUND/.test(p)));

  // The machine stepped by hand, until each state it is to come to.
  const machine = machine_waits(page, outDir);
  const run = async () => {
    await page.click('#run');
    await page.waitForFunction(() => window.tilecast_view.machine !== null);
    await page.evaluate(() => window.tilecast_view.machine.pause());
    await machine.until('the picture', (view) => view.state === 'picture');
  };
  // A key (a playwright key name) held until the machine has taken it.
  const press = (key) => machine.type_key(key, () => page.keyboard.down(key), () => page.keyboard.up(key));
  const end_picture = async () => {
    await page.focus('#canvas');
    await press('Space');
    await machine.until('READY', (view) => view.state === 'ready');
  };
  // "ab", the cursor left twice and right once, "x" over the B, and "$"
  // with the PC's Shift, typed on the machine's screen: the cursor's line
  // once the screen editor has put every key on it, "AX$". Shift left down
  // would show graphics for the letters, or turn the cursor's right key left.
  const type_line = async () => {
    await page.focus('#canvas');
    for (const key of ['a', 'b', 'ArrowLeft', 'ArrowLeft', 'ArrowRight', 'x']) await press(key);
    await machine.type_key('Shift+4', async () => {
      await page.keyboard.down('Shift');
      await page.keyboard.down('Digit4');
    }, async () => {
      await page.keyboard.up('Digit4');
      await page.keyboard.up('Shift');
    });
    // The editor's loop for a key sets $CC (its cursor's blink off) from
    // the keyboard buffer's count before it takes a key and comes back to
    // it once the key is on the screen: both 0, every key is shown.
    await machine.until('the typed keys on the screen', (view) => view.ram[0xc6] === 0 && view.ram[0xcc] === 0);
    return page.evaluate(async () => {
      const { screen_lines } = await import('./machine/rules/c64_screen.mjs');
      const ram = window.tilecast_view.machine.ram();
      return screen_lines(ram)[ram[0xd6]];
    });
  };
  const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName.toLowerCase() || '');

  results.typed = {};
  await run();
  await end_picture();
  results.typed.first = await type_line();
  // Tab moves on from the machine's screen, either way.
  await page.focus('#canvas');
  await page.keyboard.press('Tab');
  results.tab = { forward: await focused() };
  await page.focus('#canvas');
  await page.keyboard.press('Shift+Tab');
  results.tab.back = await focused();
  // Closed with Shift down on the machine's screen; the next Run starts
  // with no key down.
  await page.focus('#canvas');
  await page.keyboard.down('Shift');
  await machine.until('Shift held on the machine', (view) => (view.ram[0x28d] & 1) !== 0);
  await page.click('#close');
  await page.keyboard.up('Shift');
  await run();
  await end_picture();
  results.typed.again = await type_line();
  await page.click('#close');
} catch (error) {
  // What was shown so far is written, with where it stopped: a state the
  // machine never came to (a key it kept down) leaves the rest unseen.
  results.failure = error.message.split('\n')[0];
  process.exitCode = 1;
} finally {
  write_flat_json(path.join(outDir, 'result.json'), results);
  fs.writeFileSync(path.join(outDir, 'console.txt'), problems.map((p) => p + '\n').join(''));
  await browser.close();
  server.close();
}
