// Serves the built page on the loopback address only:
//   node serve.mjs DIRECTORY [PORT]   (make web-serve; PORT 8000 unless given)
// Other scripts import serve() to start it on a port of their own.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// Browsers compile WebAssembly as it streams in only when it comes as such.
const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.icc': 'application/vnd.iccprofile',
};

export function serve(directory, port = 0) {
  const root = path.resolve(directory);
  const server = http.createServer((request, response) => {
    let file = '';
    try {
      const { pathname } = new URL(request.url, 'http://localhost');
      file = path.join(root, path.normalize(decodeURIComponent(pathname).replace(/\/$/, '/index.html')));
    } catch {}  // a malformed address names no file
    const type = kTypes[path.extname(file)];
    // Only files inside the page's directory, of the kinds it holds.
    if (!file.startsWith(root + path.sep) || !type || !fs.statSync(file, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
      return;
    }
    response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-cache' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [directory, port = '8000'] = process.argv.slice(2);
  if (!directory) {
    console.error('usage: node serve.mjs DIRECTORY [PORT]');
    process.exit(2);
  }
  const server = await serve(directory, Number(port));
  console.log(`tilecast's page: http://127.0.0.1:${server.address().port}/ (Ctrl+C ends)`);
}
