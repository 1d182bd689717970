// What every page driver starts with: its arguments held to its usage line,
// the built site served, a headless Chromium, the page's console errors and
// uncaught exceptions gathered, its results, and pages opened on the site
// with the hang bound set and those problems watched.
//   const { args: [site, out_dir, photo], open_page, problems, results } =
//     await start_driver('drive_x.mjs SITE OUTDIR PHOTO [ROUNDS]');
//   const { context, page } = await open_page({ viewport }, { hash: '#brightness=30' });
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { serve } from '../../web/serve.mjs';
import { kHangMs, launch_chromium } from '../support/browser.mjs';
import { watch_problems } from './page_checks.mjs';

// The page's own npm packages (playwright-core, axe-core).
export const require_web = createRequire(new URL('../../web/package.json', import.meta.url));

// `usage` is the script's name and its arguments, optional ones in
// brackets; a run without the others ends with the usage line and status 2.
export async function start_driver(usage) {
  const needed = usage.split(' ').slice(1).filter((word) => !word.startsWith('[')).length;
  const args = process.argv.slice(2);
  if (args.length < needed || args.slice(0, needed).some((arg) => !arg)) {
    console.error(`usage: node ${usage}`);
    process.exit(2);
  }
  const [site, out_dir] = args;
  const { chromium } = require_web('playwright-core');
  const server = await serve(site);
  const browser = await launch_chromium(chromium);
  const problems = [];
  fs.mkdirSync(out_dir, { recursive: true });
  const address = `http://127.0.0.1:${server.address().port}/`;

  // A page of its own context at the site's address (and `hash`), after
  // `prepare(page)` (init scripts, listeners) where given.
  async function open_page(options, { hash = '', prepare = null } = {}) {
    const context = await browser.newContext(options);
    context.setDefaultTimeout(kHangMs);
    const page = await context.newPage();
    watch_problems(page, problems);
    if (prepare) await prepare(page);
    await page.goto(address + hash);
    return { context, page };
  }

  return { args, server, browser, problems, results: {}, address, open_page };
}
