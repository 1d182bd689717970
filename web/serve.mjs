// Serves the built page on the loopback address only:
//   node serve.mjs DIRECTORY [PORT]   (make web-serve; PORT 8000 unless given)
// Other scripts import serve() to start it on a port of their own.
//
// Text and WebAssembly go compressed where the browser takes it (the
// emulator's core is 6.8 MB as it is, 1.7 MB in Brotli, 2.1 MB in gzip),
// compressed once and kept while the file stays the same; every answer has
// validators (ETag and Last-Modified), so that a browser asks again at each
// visit and is answered 304, without the body, when it has the file already.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import zlib from 'node:zlib';

// Browsers compile WebAssembly as it streams in only when it comes as such.
const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.icc': 'application/vnd.iccprofile',
};
// Pictures are compressed already.
const kCompressible = new Set(['.html', '.css', '.mjs', '.js', '.json', '.webmanifest', '.wasm', '.txt']);

// The encodings offered, the browser's preferred first among equals: Brotli
// at quality 9 (quality 11 takes 18 s over the core for 13 % less), gzip at 9.
const kEncodings = {
  br: promisify((data, done) => zlib.brotliCompress(data, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 9, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length },
  }, done)),
  gzip: promisify((data, done) => zlib.gzip(data, { level: 9 }, done)),
};

// The encoding to send of those the request's Accept-Encoding allows
// ("gzip, deflate, br", with q-values), or 'identity'.
export function chosen_encoding(accept = '') {
  const weights = new Map();
  for (const part of accept.split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => /^\s*q=([0-9.]+)\s*$/.exec(p)).find(Boolean);
    if (name) weights.set(name, q ? Number(q[1]) : 1);
  }
  let best = 'identity';
  let best_weight = 0;
  for (const name of Object.keys(kEncodings)) {
    const weight = weights.get(name) ?? (weights.has('*') ? weights.get('*') : 0);
    if (weight > best_weight) [best, best_weight] = [name, weight];
  }
  return best;
}

// Whether the request's validators name the file as it is: If-None-Match
// (a list of tags, or *) before If-Modified-Since (to the second).
function fresh(request, etag, modified) {
  const match = request.headers['if-none-match'];
  if (match !== undefined) {
    return match.trim() === '*' || match.split(',').some((tag) => tag.trim().replace(/^W\//, '') === etag);
  }
  const since = Date.parse(request.headers['if-modified-since'] ?? '');
  return Number.isFinite(since) && Math.floor(modified / 1000) * 1000 <= since;
}

export function serve(directory, port = 0) {
  const root = path.resolve(directory);
  // file -> { stamp, encoding -> Promise of its bytes so encoded }
  const encoded = new Map();
  const encode = (file, stamp, encoding) => {
    let entry = encoded.get(file);
    if (entry?.stamp !== stamp) encoded.set(file, entry = { stamp, bodies: new Map() });
    if (!entry.bodies.has(encoding)) {
      const body = fs.promises.readFile(file).then(kEncodings[encoding]);
      body.catch(() => entry.bodies.delete(encoding));
      entry.bodies.set(encoding, body);
    }
    return entry.bodies.get(encoding);
  };

  const server = http.createServer(async (request, response) => {
    let file = '';
    try {
      const { pathname } = new URL(request.url, 'http://localhost');
      file = path.join(root, path.normalize(decodeURIComponent(pathname).replace(/\/$/, '/index.html')));
    } catch {}  // a malformed address names no file
    const extension = path.extname(file);
    const type = kTypes[extension];
    const stat = fs.statSync(file, { throwIfNoEntry: false });
    // Only files inside the page's directory, of the kinds it holds.
    if (!file.startsWith(root + path.sep) || !type || !stat?.isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
      return;
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { 'Content-Type': 'text/plain', Allow: 'GET, HEAD' });
      response.end('only GET and HEAD\n');
      return;
    }
    const encoding = kCompressible.has(extension) ? chosen_encoding(request.headers['accept-encoding']) : 'identity';
    const stamp = `${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}`;
    // Each encoding is a body of its own, with a tag of its own.
    const etag = `"${stamp}${encoding === 'identity' ? '' : `-${encoding}`}"`;
    const headers = {
      'Content-Type': type,
      // Kept, but asked about at every use: the answer is a 304 while the file is the same.
      'Cache-Control': 'no-cache',
      ETag: etag,
      'Last-Modified': stat.mtime.toUTCString(),
      ...(kCompressible.has(extension) ? { Vary: 'Accept-Encoding' } : {}),
    };
    if (fresh(request, etag, stat.mtimeMs)) {
      response.writeHead(304, headers);
      response.end();
      return;
    }
    if (encoding === 'identity') {
      response.writeHead(200, { ...headers, 'Content-Length': stat.size });
      if (request.method === 'HEAD') response.end();
      else fs.createReadStream(file).pipe(response);
      return;
    }
    let body;
    try {
      body = await encode(file, stamp, encoding);
    } catch {
      response.writeHead(500, { 'Content-Type': 'text/plain' });
      response.end('the file could not be read\n');
      return;
    }
    response.writeHead(200, { ...headers, 'Content-Encoding': encoding, 'Content-Length': body.length });
    response.end(request.method === 'HEAD' ? undefined : body);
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
