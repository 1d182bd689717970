// Photos shared to the installed page from the system's share sheet: the
// service worker keeps them in a cache and opens the page at ?shared=KEY.
// They are taken from there as if chosen, and the key leaves the address at
// once, so that a reload takes nothing again.
const kScope = new URL('../../', import.meta.url).href;
// The service worker's name for it (service_worker.js's kSharedCache).
const kSharedCache = `tilecast ${kScope} shared`;

// The files of the share the address names, in the order shared (none
// where it names none), each taken out of the cache.
export async function shared_files() {
  const address = new URL(window.location.href);
  const key = address.searchParams.get('shared');
  if (key === null) return [];
  address.searchParams.delete('shared');
  window.history.replaceState(window.history.state, '', address.href);
  if (!('caches' in window)) return [];
  const cache = await caches.open(kSharedCache);
  const prefix = new URL(`shared/${encodeURIComponent(key)}/`, kScope).href;
  const place = (request) => Number(request.url.slice(prefix.length));
  const requests = (await cache.keys()).filter((r) => r.url.startsWith(prefix)).sort((a, b) => place(a) - place(b));
  const files = [];
  for (const request of requests) {
    const response = await cache.match(request);
    if (!response) continue;
    const { headers } = response;
    files.push(new File([await response.blob()], decodeURIComponent(headers.get('X-Name') || 'photo'), {
      type: headers.get('Content-Type') === 'application/octet-stream' ? '' : headers.get('Content-Type') ?? '',
      lastModified: Number(headers.get('X-Last-Modified')) || Date.now(),
    }));
    await cache.delete(request);
  }
  return files;
}
