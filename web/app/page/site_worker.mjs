// The page's service worker (service_worker.js, at the site's root): it
// keeps the page for offline use, and the emulator's core once the machine
// has run. A new version of the site, once the browser has it ready, is
// offered with a button and taken only when the button is pressed: the page
// never reloads by itself while someone works in it.
const kWorker = new URL('../../service_worker.js', import.meta.url);
// How often an open page asks whether the site has a new version, when it
// comes back into view (the browser asks at every visit anyway).
const kCheckEveryMs = 60 * 60 * 1000;

const $ = (id) => document.getElementById(id);

const supported = () => 'serviceWorker' in navigator && window.isSecureContext;

// Whether the service worker answers this page's requests now (a page
// opened before the worker was installed is answered by it once it is
// active).
export const answered_by_worker = () => supported() && Boolean(navigator.serviceWorker.controller);

// The core was fetched past the worker: the worker keeps it now, for the
// next visits.
export function keep_core() {
  if (!supported()) return;
  navigator.serviceWorker.ready.then((registration) => registration.active?.postMessage('keep-core'), () => {});
}

// `set_site(part)` hears of the site's state, as the store keeps it, site: { worker: 'unsupported',
// 'registering', 'ready' (the worker is active, the page works offline) or
// 'failed'; update: whether a new version is offered }.
export function start_site_worker(set_site) {
  set_site({ worker: supported() ? 'registering' : 'unsupported', update: false });
  if (!supported()) return;
  let reloading = false;
  // Only the page whose button was pressed reloads; other pages of the site
  // go on with what they have.
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (reloading) window.location.reload();
  });

  const offer = (waiting) => {
    set_site({ update: true });
    $('update-words').textContent = 'A new version of this page is ready. It takes over when you reload; ' +
      'until then this one goes on as it is.';
    const button = $('update-reload');
    button.hidden = false;
    button.onclick = () => {
      reloading = true;
      button.disabled = true;
      waiting.postMessage('skip-waiting');
    };
  };

  navigator.serviceWorker.register(kWorker).then((registration) => {
    // Refused by the browser's settings without a failure (as a test's may).
    if (!registration) {
      set_site({ worker: 'failed' });
      return;
    }
    // A version that waits is offered only to a page an earlier one answers
    // (on the first visit the new worker simply takes over).
    const watch = (worker) => {
      const check = () => {
        if (worker.state === 'installed' && navigator.serviceWorker.controller) offer(worker);
      };
      worker.addEventListener('statechange', check);
      check();
    };
    if (registration.waiting) watch(registration.waiting);
    registration.addEventListener('updatefound', () => watch(registration.installing));
    navigator.serviceWorker.ready.then(() => set_site({ worker: 'ready' }));
    let checked = Date.now();
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState !== 'visible' || Date.now() - checked < kCheckEveryMs) return;
      checked = Date.now();
      registration.update().catch(() => {});
    });
  }, (error) => {
    set_site({ worker: 'failed' });
    console.warn('the page cannot be kept for offline use:', error);
  });
}
