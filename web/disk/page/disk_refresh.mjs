// The disk of the pictures, made again in the worker after every change of
// a photo, a name or the disk's name; the store keeps only the answer for
// the latest list asked for.
import { superseded } from '../../base/jobs.mjs';

// `store` the page's state, `jobs` the worker's, `panel` the disk's
// (disk_panel.mjs). Returns refresh(), which asks for the disk of the list
// as it is now.
export function make_disk_refresh(store, jobs, panel) {
  return async function refresh() {
    const { photos } = store.get();
    const disk_name = panel.name();
    // The worker makes it of the programs and names it holds, by the photos' ids.
    const asked = photos.map((p) => ({ id: p.id, state: p.state }));
    store.dispatch({ type: 'disk_asked', asked });
    if (photos.length === 0) {
      panel.hide();
      store.dispatch({ type: 'disk_made', asked, made: null, names: null, blocks_free: null, disk_name });
      return;
    }
    let made;
    try {
      made = await jobs.disk(asked, disk_name);
    } catch (error) {
      console.warn('the disk could not be made:', error);
      return;
    }
    if (made === superseded || store.get().disk.asked !== asked) return;
    const now = store.get().photos;
    const waiting = now.filter((p) => p.state === 'waiting' || p.state === 'converting').length;
    const left_off = now.filter((p, i) => p.state === 'converted' && !made.plans[i].on_disk).length;
    const shown = panel.show(made.disk, { most: made.programs_most, waiting, left_off });
    store.dispatch({
      type: 'disk_made', asked, made, names: shown?.names ?? null,
      blocks_free: shown ? made.disk.listing.blocks_free : null, disk_name,
    });
  };
}
