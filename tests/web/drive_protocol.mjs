// Drives the built page's worker as a person keeps changing a photo, in
// headless Chromium, and writes down what the page's workers did:
//   node drive_protocol.mjs SITE OUTDIR PHOTO [ROUNDS]
// PHOTO (a big one) is chosen and shown; then, ROUNDS times (3 if not
// given), the contrast slider is moved five steps in a row by the keyboard,
// none waited for, and its latest picture waited for (rounds); then "As it
// is" checked, unchecked and checked again (as_is), and the preview's scale
// stepped from 4x to 1x (scales), none waited for. Before and after each: the workers the page started
// (Playwright's worker event) and what the page's view says its worker
// compiled and instantiated, and the jobs sent and answered meanwhile. As
// figures, the time from the first of the five changes to the picture of
// the last (OUTDIR/result.json, each round's).
import fs from 'node:fs';
import path from 'node:path';
import { wasm_files, watch_threads, work_between, write_json } from './page_checks.mjs';
import { start_driver } from './driver_start.mjs';

const { args: [site, outDir, photo, rounds_given], server, browser, problems, results, open_page } =
  await start_driver('drive_protocol.mjs SITE OUTDIR PHOTO [ROUNDS]');
const kRounds = Number(rounds_given ?? 3);
const kSteps = 5;

results.rounds = [];

try {
  let workers_seen = 0;
  const { context, page } = await open_page({ viewport: { width: 1280, height: 900 } }, {
    prepare: async (page) => {
      page.on('worker', () => { workers_seen += 1; });
      await page.addInitScript(watch_threads, wasm_files(site));
    },
  });

  // Until the page shows the picture of its latest change.
  const settled = () => page.waitForFunction(() => {
    const p = window.tilecast_view.state();
    return (p.state === 'converted' && p.settled) || p.state === 'refused';
  });
  // What the page's view tells of its worker; null on a page that does not.
  const seen = async () => ({
    workers_seen,
    worker: await page.evaluate(() => window.tilecast_view.worker?.() ?? null),
  });
  const now = () => page.evaluate(() => performance.now());

  await page.setInputFiles('#photo-input', photo);
  await page.waitForFunction(() => window.tilecast_view.state().state !== 'idle');
  await settled();
  results.shown = { state: await page.evaluate(() => window.tilecast_view.state().state), ...await seen() };

  const contrast = page.getByRole('slider', { name: /^Contrast/ });
  for (let round = 0; round < kRounds; round++) {
    const before = await seen();
    await contrast.focus();
    const from = await now();
    for (let i = 0; i < kSteps; i++) await page.keyboard.press(round % 2 ? 'ArrowLeft' : 'ArrowRight');
    await settled();
    const shown_at = await page.evaluate(() => window.tilecast_view.state().previewed_at);
    const work = await work_between(page, from);
    results.rounds.push({
      before, after: await seen(), jobs: work.jobs, changes_to_picture_ms: shown_at - from,
      contrast: await contrast.inputValue(),
    });
  }

  // "As it is" checked, unchecked and checked again, none waited for: the
  // file's conversion as it is, still running, overtaken by its
  // preparation and by its conversion again.
  const as_is = page.getByLabel('As it is');
  let before = await seen();
  let from = await now();
  await as_is.click();
  await as_is.click();
  await as_is.click();
  await settled();
  results.as_is = {
    before, after: await seen(), checked: await as_is.isChecked(), jobs: (await work_between(page, from)).jobs,
    state: await page.evaluate(() => window.tilecast_view.state().state),
    changes_to_picture_ms: await page.evaluate(() => window.tilecast_view.state().previewed_at) - from,
  };
  await as_is.uncheck();
  await settled();

  // The preview's scale stepped down from 4x to 1x by the keyboard, none
  // waited for.
  const scale = page.getByLabel('Scale');
  await scale.selectOption('4');
  await page.waitForFunction(() => window.tilecast_view.state().preview?.scale === 4);
  before = await seen();
  from = await now();
  await scale.focus();
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowUp');
  await page.waitForFunction(() => window.tilecast_view.state().preview?.scale === 1);
  results.scales = { before, after: await seen(), jobs: (await work_between(page, from)).jobs };
} catch (error) {
  problems.push(`driver: ${error.stack ?? error}`);
} finally {
  write_json(path.join(outDir, 'result.json'), results);
  fs.writeFileSync(path.join(outDir, 'console.txt'), problems.map((p) => `${p}\n`).join(''));
  await browser.close();
  server.close();
}
