// The page's modules kept to their shape: no function over 80 lines, and
// the module index.html loads does nothing but start the page.
//   node --test tests/web/shape_test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

// Debian's acorn (node-acorn), as emscripten has it.
const require_system = createRequire(import.meta.url);
const acorn = require_system('/usr/share/nodejs/acorn');
const walk = require_system('/usr/share/nodejs/acorn-walk');

const web = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../web');
const kLongest = 80;

function modules(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'node_modules' ? [] : modules(file);
    return /\.(mjs|js)$/.test(entry.name) ? [file] : [];
  });
}

test(`no function in web/ is longer than ${kLongest} lines`, () => {
  const long = [];
  for (const file of modules(web)) {
    const source = fs.readFileSync(file, 'utf8');
    const tree = acorn.parse(source, { ecmaVersion: 'latest', sourceType: 'module', locations: true });
    walk.full(tree, (node) => {
      if (!/Function/.test(node.type)) return;
      const lines = node.loc.end.line - node.loc.start.line + 1;
      if (lines > kLongest) long.push(`${path.relative(web, file)}:${node.loc.start.line} ${node.id?.name ?? '(a function)'}, ${lines} lines`);
    });
  }
  assert.deepEqual(long, []);
});

test('the module index.html loads only starts the page', () => {
  const html = fs.readFileSync(path.join(web, 'index.html'), 'utf8');
  const scripts = [...html.matchAll(/<script type="module" src="([^"]+)"><\/script>/g)].map((m) => m[1]);
  assert.deepEqual(scripts, ['base/start.mjs']);
  const statements = acorn.parse(fs.readFileSync(path.join(web, 'base/start.mjs'), 'utf8'),
    { ecmaVersion: 'latest', sourceType: 'module' }).body;
  assert.deepEqual(statements.map((s) => s.type), ['ImportDeclaration', 'ExpressionStatement']);
});
