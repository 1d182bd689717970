// The address's fragment and the store: the fragment follows the settings
// of the photo in view (replaced, not pushed: the back button leaves the
// page, as before), and an address opened, edited or followed within the
// page gives its settings. They wait for the photo they fit: the one they
// were made on, or, for an address that names none, the tone is every new
// photo's and the crop the first one's that it fits. Until that photo comes,
// or the user changes a setting, the address keeps them (the store's
// address: { waiting, holding }).
import { crop_fits, default_crop, made_on_photo, read_fragment, write_fragment } from '../preparation/rules/settings.mjs';

// The address's waiting settings (`waiting`, from read_fragment) for a
// photo just drawn (`drawn`: { name, bytes, width, height }) that has its
// own (`own`: { crop, tone, as_is }): { settings, taken }, taken true where
// the address's were this photo's. An address made on a photo gives it its
// crop (where it fits) and tone; one that names none gives its crop to the
// first photo without one that it fits.
export function claim_waiting(waiting, drawn, own, screen) {
  if (waiting.photo) {
    if (!made_on_photo(waiting.photo, drawn)) return { settings: own, taken: false };
    const crop = waiting.crop && crop_fits(waiting.crop, drawn.width, drawn.height, screen) ? waiting.crop : null;
    return { settings: { ...own, crop, tone: { ...waiting.tone } }, taken: true };
  }
  if (own.crop || !crop_fits(waiting.crop, drawn.width, drawn.height, screen)) return { settings: own, taken: false };
  return { settings: { ...own, crop: waiting.crop }, taken: true };
}

// The photo in view as the address names it: drawn ({ name, bytes, width,
// height }), or its file alone before; null for none.
export function address_photo(photo) {
  if (!photo) return null;
  const size = photo.size ? photo.size : { width: null, height: null };
  return { name: photo.file.name, bytes: photo.file.size, ...size };
}

// `store` the page's; `on_followed(fragment)` hears of an address whose
// settings are for the photo in view (or for none), `on_other_photo(photo)`
// of one made on another photo ({ name, bytes, width, height }). Returns {
// start (the address's settings when the page opened), claim(drawn, own,
// screen) (a photo's settings, the address's where they are its) }.
export function make_address(store, { on_followed, on_other_photo }) {
  const set = (part) => store.dispatch({ type: 'address', part });
  const start = read_fragment(location.hash);
  set({
    waiting: start.photo || start.crop ? start : null, holding: Boolean(start.photo || start.crop),
    tone: start.photo ? null : start.tone,
  });

  window.addEventListener('hashchange', () => {
    const next = read_fragment(location.hash);
    const { photos, current } = store.get();
    const photo = photos.find((p) => p.id === current);
    const drawn = photo?.size ? address_photo(photo) : null;
    if (next.photo && !(drawn && made_on_photo(next.photo, drawn))) {
      set({ waiting: next, holding: true });
      on_other_photo({ ...next.photo });
      return;
    }
    if (!next.photo) set({ tone: next.tone });
    if (!drawn) set({ waiting: next.crop ? next : null });
    on_followed(next, drawn);
  });

  // The address follows the settings, unless it holds its own.
  store.subscribe((state, before) => {
    const photo = state.photos.find((p) => p.id === state.current);
    const was = before.photos.find((p) => p.id === before.current);
    if (state.address.holding || (photo === was && state.chosen === before.chosen && state.address === before.address)) return;
    const settings = photo ? photo.asked : { ...state.chosen, crop: null };
    const drawn = photo?.size ? address_photo(photo) : null;
    const fragment = write_fragment(settings, drawn && default_crop(drawn.width, drawn.height, settings.screen),
      address_photo(photo));
    if (fragment !== location.hash && !(fragment === '' && location.hash === '')) {
      history.replaceState(null, '', fragment || `${location.pathname}${location.search}`);
    }
  });

  return {
    start,
    claim(drawn, own, screen) {
      const { waiting } = store.get().address;
      if (!waiting) return own;
      const claimed = claim_waiting(waiting, drawn, own, screen);
      if (claimed.taken) set({ waiting: null, holding: false });
      return claimed.settings;
    },
  };
}
