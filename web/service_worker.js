// The page's service worker: the page works offline after one visit, and a
// photo shared to the installed page arrives as if chosen.
//
// The build puts `self.tilecast_site` before this (scripts/build-web.sh):
// { build, files, core: { build, files } }, a digest of the whole site, the
// page's own files (relative to this script), and a digest and the files of
// the emulator's core. A change anywhere in the site changes this script, and
// so the browser installs the new version beside the one in use; it waits
// until the page, asked by its user, tells it to take over.
//
// On install the page's own files go into a cache named by the site's
// digest; the core (6.8 MB) only when the page first asks for it, that is
// when the machine first runs, into a cache named by the core's own digest,
// which a new version of the site keeps while its core is the same. Every
// site of one owner on a shared host (OWNER.github.io/NAME/) has the one
// origin and so one set of caches: each name holds this site's scope, and
// only this scope's caches are ever deleted.
/* global tilecast_site */
'use strict';

const kScope = self.registration.scope;
const kPrefix = `tilecast ${kScope} `;
const kPageCache = `${kPrefix}page ${tilecast_site.build}`;
const kCoreCache = `${kPrefix}core ${tilecast_site.core.build}`;
// Photos shared to the page, waiting for it to take them (app/page/shared_in.mjs
// names it the same way).
const kSharedCache = `${kPrefix}shared`;
const kIndex = new URL('index.html', kScope).href;
const kShareTarget = new URL('?share-target', kScope).href;
const kCore = new Set(tilecast_site.core.files.map((file) => new URL(file, kScope).href));

// Asked anew (a 304 where the server has validators), so that a new version
// is not made of files the browser's HTTP cache kept from the old one.
const fresh_request = (url) => new Request(url, { cache: 'no-cache' });

// The core as it came, without its transfer encoding: the page's progress
// counts the bytes as they arrive against the Content-Length.
async function keep_core_file(cache, url, response) {
  const body = await response.blob();
  await cache.put(url, new Response(body, {
    headers: { 'Content-Type': response.headers.get('Content-Type') ?? '', 'Content-Length': String(body.size) },
  }));
}

async function cache_core(cache = undefined) {
  cache ??= await caches.open(kCoreCache);
  await Promise.all([...kCore].map(async (url) => {
    if (await cache.match(url)) return;
    const response = await fetch(url);
    if (response.ok) await keep_core_file(cache, url, response);
  }));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kPageCache);
    await cache.addAll(tilecast_site.files.map((file) => fresh_request(new URL(file, kScope))));
    // Whoever ran the machine with an earlier core has it again offline.
    const keys = await caches.keys();
    if (!keys.includes(kCoreCache) && keys.some((key) => key.startsWith(`${kPrefix}core `))) await cache_core();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const kept = [kPageCache, kCoreCache, kSharedCache];
    for (const key of await caches.keys()) {
      if (key.startsWith(kPrefix) && !kept.includes(key)) await caches.delete(key);
    }
    // The page of the first visit, opened before this worker, is answered
    // by it from now on: its first Run keeps the core.
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'skip-waiting') self.skipWaiting();
  // The machine ran before this worker answered the page: the core came
  // from the network beside it, and is kept now.
  if (event.data === 'keep-core') event.waitUntil(cache_core());
});

// Photos shared from the system's share sheet (the manifest's share_target)
// come as a form's POST: they wait in a cache under a key of their own
// until the page, opened at ?shared=KEY, takes them; the 303 makes that a
// plain GET, which a reload does not send again.
async function take_shared(request) {
  const form = await request.formData();
  const files = form.getAll('photos').filter((file) => typeof file !== 'string');
  const key = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
  const cache = await caches.open(kSharedCache);
  // A share the page never took (it was closed at once) is not kept.
  for (const old of await cache.keys()) await cache.delete(old);
  await Promise.all(files.map((file, i) => cache.put(new URL(`shared/${key}/${i}`, kScope).href, new Response(file, {
    headers: {
      'Content-Type': file.type || 'application/octet-stream',
      'X-Name': encodeURIComponent(file.name),
      'X-Last-Modified': String(file.lastModified),
    },
  }))));
  return Response.redirect(new URL(`?shared=${key}`, kScope).href, 303);
}

// `keep(promise)` holds the worker alive until the promise settles.
async function answer(request, url, keep) {
  if (kCore.has(url)) {
    const cache = await caches.open(kCoreCache);
    const kept = await cache.match(url);
    if (kept) return kept;
    // The page compiles the core as it streams in; the cache reads its own copy.
    const response = await fetch(request);
    if (response.ok) keep(keep_core_file(cache, url, response.clone()));
    return response;
  }
  const cache = await caches.open(kPageCache);
  // The page itself, at any address of it (its settings are in the address).
  const kept = request.mode === 'navigate' && new URL(url).pathname === new URL(kScope).pathname
    ? await cache.match(kIndex)
    : await cache.match(request, { ignoreSearch: true });
  return kept ?? fetch(request);
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = request.url.split('#')[0];
  if (!url.startsWith(kScope)) return;
  if (request.method === 'POST' && url === kShareTarget) {
    event.respondWith(take_shared(request));
  } else if (request.method === 'GET') {
    event.respondWith(answer(request, url, (promise) => event.waitUntil(promise)));
  }
});
