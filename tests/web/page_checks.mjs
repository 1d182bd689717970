// What every page driver measures the same way: the main thread's longest
// stall, axe-core's violations in both colour schemes, and the results as
// JSON for the C++ tests to read.
//   import { heartbeat, readability, write_json, write_flat_json } from './page_checks.mjs';
import fs from 'node:fs';

export const write_json = (file, value) => fs.writeFileSync(file, JSON.stringify(value, null, 2) + '\n');

// `value` as one JSON object of its leaves, one a line, each named by its
// path ("phone.picture.width", "phone.hints.0"), so that a test finds a
// value by its name alone.
export function write_flat_json(file, value) {
  const lines = [];
  const walk = (prefix, v) => {
    if (v !== null && typeof v === 'object') {
      for (const [key, inner] of Object.entries(v)) walk(prefix ? `${prefix}.${key}` : key, inner);
    } else {
      lines.push(`  ${JSON.stringify(prefix)}: ${JSON.stringify(v ?? null)}`);
    }
  };
  walk('', value);
  fs.writeFileSync(file, `{\n${lines.join(',\n')}\n}\n`);
}

// Runs in the page, before its own scripts (page.addInitScript(heartbeat)): a
// 5 ms timer on the main thread, whose late tick is a stall, and
// tilecast_longest_stall(from, to), the longest wait between `from` and `to`
// (default now) in milliseconds of performance.now().
export function heartbeat() {
  window.tilecast_ticks = [];
  setInterval(() => window.tilecast_ticks.push(performance.now()), 5);
  window.tilecast_longest_stall = (from, to = performance.now()) => {
    let stall = 0;
    let last = from;
    for (const tick of [...window.tilecast_ticks.filter((t) => t > from && t < to), to]) {
      stall = Math.max(stall, tick - last);
      last = tick;
    }
    return stall;
  };
}

// axe-core's violations on the page as it is (axe-core already added to it),
// in the light and then the dark scheme; the page is left in the light one.
export async function readability(page) {
  const reports = [];
  for (const colorScheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme });
    const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] }))
      .violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => `${n.target.join(' ')}: ${n.failureSummary}`) })));
    reports.push({ scheme: colorScheme, violations });
  }
  await page.emulateMedia({ colorScheme: 'light' });
  return reports;
}
