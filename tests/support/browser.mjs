// Headless Chromium for the tests that drive a page: Debian's chromium (or
// TILECAST_CHROMIUM), started through the caller's playwright-core.
//   import { kHangMs, launch_chromium } from '../support/browser.mjs';
//   const browser = await launch_chromium(chromium);
import { execFileSync } from 'node:child_process';

// How long a driver waits for a state before it calls the page hung. The
// drivers wait for states (a preview drawn, a disk made, a machine
// started), never for times, and this bound only ends a wait that would
// not end: playwright's own 30 s can be missed on a busy machine of two
// cores by a step that compiles the emulator or converts a 12-megapixel
// photo, ten minutes by a hang alone. Every context and page takes it
// (setDefaultTimeout).
export const kHangMs = 10 * 60 * 1000;

export function find_chromium() {
  if (process.env.TILECAST_CHROMIUM) return process.env.TILECAST_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH; set TILECAST_CHROMIUM');
}

// The emulator draws with WebGL, which headless Chromium gets from
// SwiftShader. Nothing reaches out to the network on its own. The sandbox
// stays on except for root, under which Chromium does not start with it.
const launch_options = () => ({
  timeout: kHangMs,
  executablePath: find_chromium(),
  args: [
    '--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  ],
  headless: true,
  chromiumSandbox: process.getuid?.() !== 0,
});

export function launch_chromium(chromium) {
  return chromium.launch(launch_options());
}

// The same browser with a profile in `dir` that keeps what a person's
// keeps (an installed page, its service worker and caches), as one
// context: an incognito context, such as a launched browser's new ones,
// cannot install a page.
export function launch_chromium_profile(chromium, dir, options = {}) {
  return chromium.launchPersistentContext(dir, { ...launch_options(), ...options });
}
