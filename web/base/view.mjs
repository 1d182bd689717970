// The page's read-only view for its tests, window.tilecast_view: state(), a
// frozen copy of what the store holds that a test may read (the photos'
// names, settings and reports, what is shown, the disk's names, the
// machine's state), and, while the machine runs, `machine`: ram() (a copy
// of its 64 KB), screenshot() (PNG bytes), frames (its count), pace() and
// pace_record() (how its frames meet the display's refreshes) and its
// clock. The clock is the one thing a test drives that is not a user's
// input: step(n) runs n of its frames, pause() stops its own running, so
// that the page drivers (tests/web/machine_waits.mjs) wait for the
// machine's states by its own time, whatever the speed of a busy test
// machine.

import { same_settings } from './store.mjs';

function deep_freeze(value) {
  if (value && typeof value === 'object') {
    for (const inner of Object.values(value)) deep_freeze(inner);
    Object.freeze(value);
  }
  return value;
}

const copy = (value) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));

// What a test reads of a photo: no bytes, no pixels.
function photo_of(photo) {
  const { result } = photo;
  return {
    id: photo.id, file_name: photo.file.name, bytes: photo.file.size, kind: photo.kind, name: photo.name,
    state: photo.state, size: copy(photo.size), asked: copy(photo.asked), shown: copy(photo.shown),
    on_disk: Boolean(photo.plan?.on_disk), problem: photo.plan?.problem?.text ?? null, place: photo.place,
    report: result ? copy({ status: result.status, report: result.report ?? null, notes: result.notes }) : null,
  };
}

export function snapshot(state) {
  const current = state.photos.find((p) => p.id === state.current) ?? null;
  const { view, disk, machine } = state;
  return deep_freeze({
    ...copy(view),
    current: state.current,
    // The photo in view shows the picture of the settings last asked for.
    settled: current !== null && current.shown !== null && same_settings(current.shown, current.asked),
    prepared: current?.state === 'converted' && Boolean(current.result?.prepared),
    photos: state.photos.map(photo_of),
    disk: disk.names ? { names: [...disk.names], blocks_free: disk.blocks_free } : null,
    // The disk drawn last: for the disk's name typed, and whether it is of the list as it is now.
    disk_drawn: disk.drawn === null ? null : { disk_name: disk.disk_name, latest: disk.drawn === disk.asked },
    machine: copy(machine),
    site: copy(state.site),
  });
}

// `store` the page's; `live` holds the running machine (live.machine, or
// null); `worker()` the counts of the page's workers and of the modules
// they compiled and instantiated (worker_client.mjs).
export function publish_view(store, live, worker = () => null) {
  const clock = {
    ram: () => live.machine.memory().slice(),
    screenshot: () => live.machine.screenshot(),
    get frames() { return live.machine.frames(); },
    step: (count) => live.machine.step(count),
    pause: () => live.machine.pause(),
    // How its frames are shown now, and the pacer's record of the latest
    // animation frames (machine/page/frame_pacer.mjs).
    pace: () => live.machine.pace(),
    pace_record: () => live.machine.pace_record(),
  };
  Object.freeze(clock);
  window.tilecast_view = Object.freeze({
    state: () => snapshot(store.get()),
    get machine() { return live.machine ? clock : null; },
    worker: () => Object.freeze(worker()),
  });
}
