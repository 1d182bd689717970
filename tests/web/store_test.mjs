// The page's store without a browser: its one reducer, what it keeps of
// late answers and of the disk, and the read-only view the page's tests read.
//   node --test tests/web/store_test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { initial_state, make_store, reduce, same_settings } from '../../web/base/store.mjs';
import { snapshot } from '../../web/base/view.mjs';

const tone = { brightness: 0, contrast: 0, saturation: 100, gamma: 1 };
const settings = (x, more = {}) => ({ crop: { x, y: 0, width: 320, height: 200 }, tone, as_is: false, screen: 'pal', ...more });
const file = (name) => ({ name, size: name.length * 1000 });
const ok = (program) => ({ status: 0, problem: '', stdout: program, stderr: '', notes: [], report: { width: 320 } });

// The state after `actions`, in turn, from the start.
const after = (...actions) => actions.reduce(reduce, initial_state());
const added = (...names) => ({
  type: 'photos_added', photos: names.map((name, i) => ({ id: i + 1, file: file(name), asked: settings(0) })),
});

test('an answer counts only while its settings are the ones asked for', () => {
  const asked = (x) => ({ type: 'asked', id: 1, settings: settings(x) });
  const answer = (x, program) => ({ type: 'answered', id: 1, settings: settings(x), result: ok(program) });
  const cases = [
    // [name, actions, the program kept, the settings shown]
    ['the latest answered', [asked(10), answer(10, 'a')], 'a', 10],
    ['an older answer after the newer', [asked(10), asked(20), answer(20, 'b'), answer(10, 'a')], 'b', 20],
    ['an older answer before the newer', [asked(10), asked(20), answer(10, 'a')], null, null],
    ['asked back: the same settings answer', [asked(10), asked(20), asked(10), answer(10, 'a')], 'a', 10],
    ['a photo gone', [asked(10), { type: 'removed', id: 1 }, answer(10, 'a')], undefined, undefined],
  ];
  for (const [name, actions, program, shown_x] of cases) {
    const state = after(added('a.jpg'), { type: 'photo_shown', id: 1, at: 0 }, ...actions);
    const photo = state.photos.find((p) => p.id === 1);
    assert.equal(photo?.result?.stdout ?? (photo ? null : undefined), program, name);
    assert.equal(photo?.shown?.crop.x ?? (photo ? null : undefined), shown_x, name);
  }
});

test('the state before an action is left as it was', () => {
  const before = after(added('a.jpg', 'b.jpg'), { type: 'photo_shown', id: 1, at: 5 });
  const frozen = JSON.stringify(before);
  const next = reduce(before, { type: 'asked', id: 2, settings: settings(40) });
  assert.equal(JSON.stringify(before), frozen);
  assert.notEqual(next, before);
  assert.equal(next.photos[0], before.photos[0], 'a photo not changed is the same object');
  assert.equal(reduce(before, { type: 'answered', id: 1, settings: settings(99), result: ok('x') }), before,
    'a dropped answer leaves the state itself');
});

test('the picture of a change is timed from the change to its preview', () => {
  const state = after(added('a.jpg'), { type: 'photo_shown', id: 1, at: 100 },
    { type: 'asked', id: 1, settings: settings(0) },
    { type: 'answered', id: 1, settings: settings(0), result: ok('a') },
    { type: 'previewed', id: 1, preview: { frame: 'mix', scale: 'fit', drawn_scale: 2 }, at: 160 },
    { type: 'asked', id: 1, settings: settings(10), at: 200 },
    { type: 'asked', id: 1, settings: settings(20), at: 230 },
    { type: 'answered', id: 1, settings: settings(20), result: ok('b') },
    { type: 'previewed', id: 1, preview: { frame: 'mix', scale: 'fit', drawn_scale: 2 }, at: 300 });
  assert.equal(state.view.preview_ms, 60);
  assert.deepEqual(state.view.follow_ms, [70]);
  assert.equal(state.view.state, 'converted');
});

test('a disk answer counts only for the list last asked for', () => {
  const made = (names) => ({ names, plans: names.map(() => ({ on_disk: true })) });
  const first = [{ name: null }];
  const second = [{ name: null }];
  const state = after(added('a.jpg'), { type: 'disk_asked', asked: first }, { type: 'disk_asked', asked: second },
    { type: 'disk_made', asked: first, made: made(['old']), names: ['old'], blocks_free: 600, disk_name: 'x' });
  assert.equal(state.photos[0].name, null);
  assert.equal(snapshot(state).disk_drawn, null);
  const drawn = reduce(state, { type: 'disk_made', asked: second, made: made(['grace']), names: ['grace'], blocks_free: 580, disk_name: 'x' });
  assert.equal(drawn.photos[0].name, 'grace');
  assert.equal(drawn.photos[0].place, 1);
  assert.deepEqual(snapshot(drawn).disk_drawn, { disk_name: 'x', latest: true });
  // A name typed shows at once; the worker keeps when each was given.
  const typed = reduce(drawn, { type: 'renamed', id: 1, name: 'mine' });
  assert.equal(typed.photos[0].name, 'mine');
});

test('the view is a frozen copy, without bytes', () => {
  const program = new Uint8Array(22337);
  const state = after(added('a.jpg'), { type: 'photo_shown', id: 1, at: 0 },
    { type: 'asked', id: 1, settings: settings(0) },
    { type: 'answered', id: 1, settings: settings(0), result: { ...ok(program), prepared: true } });
  const view = snapshot(state);
  assert.ok(Object.isFrozen(view) && Object.isFrozen(view.photos[0].asked.crop));
  assert.equal(view.settled, true);
  assert.equal(view.prepared, true);
  assert.equal(JSON.stringify(view).includes('22337'), false);
  assert.deepEqual(view.photos[0].report, { status: 0, report: { width: 320 }, notes: [] });
  assert.throws(() => { view.photos[0].asked.crop.x = 5; });
  assert.equal(state.photos[0].asked.crop.x, 0);
});

test('settings compare by what they make', () => {
  assert.ok(same_settings(settings(1), { ...settings(1), tone: { gamma: 1, saturation: 100, contrast: 0, brightness: 0 } }));
  for (const other of [settings(2), settings(1, { as_is: true }), settings(1, { screen: 'ntsc' }),
    settings(1, { tone: { ...tone, gamma: 1.1 } }), settings(1, { crop: null })]) {
    assert.equal(same_settings(settings(1), other), false, JSON.stringify(other));
  }
});

test('subscribers hear each change once, and actions they dispatch follow in turn', () => {
  const store = make_store();
  const heard = [];
  store.subscribe((state, before) => {
    heard.push(state.photos.length - before.photos.length);
    if (state.photos.length === 1) store.dispatch(added('b.jpg', 'c.jpg'));
  });
  store.dispatch(added('a.jpg'));
  store.dispatch({ type: 'answered', id: 9, settings: settings(0), result: ok('x') });  // no such photo: no change
  assert.deepEqual(heard, [1, 2]);
  assert.throws(() => store.dispatch({ type: 'no_such_action' }), /no such action/);
});

const toned = (brightness) => ({ ...settings(0), tone: { ...tone, brightness } });
const change = (s, kind, at) => ({ type: 'asked', id: 1, settings: s, at, change: kind });

test('Undo and Redo step through the user\'s changes, a drag one step', () => {
  const start = after(added('a.jpg'), { type: 'photo_shown', id: 1, at: 0 }, { type: 'asked', id: 1, settings: settings(0) });
  // A slider's drag (three moves within a second), then the crop moved twice, far apart.
  const changed = [change(toned(10), 'tone brightness', 100), change(toned(20), 'tone brightness', 300),
    change(toned(30), 'tone brightness', 500), change({ ...toned(30), crop: settings(50).crop }, 'crop', 2000),
    change({ ...toned(30), crop: settings(60).crop }, 'crop', 4000)].reduce(reduce, start);
  const undo = (state) => reduce(state, { type: 'undo', id: 1, at: 9000 });
  const redo = (state) => reduce(state, { type: 'redo', id: 1, at: 9000 });
  const shown = (state) => [state.photos[0].asked.tone.brightness, state.photos[0].asked.crop.x];
  const cases = [
    ['the latest', [], [30, 60]],
    ['a crop back', [undo], [30, 50]],
    ['two crops back', [undo, undo], [30, 0]],
    ['the drag back as one step', [undo, undo, undo], [0, 0]],
    ['nothing more to undo', [undo, undo, undo, undo], [0, 0]],
    ['redone', [undo, undo, undo, redo], [30, 0]],
    ['redone to the latest, and no further', [undo, redo, redo], [30, 60]],
  ];
  for (const [name, steps, expected] of cases) assert.deepEqual(shown(steps.reduce((s, f) => f(s), changed)), expected, name);
  assert.equal(undo(changed).photos[0].asked_at, 9000, 'a step of Undo is timed as a change is');
  const branched = reduce(undo(undo(changed)), change({ ...toned(30), crop: settings(70).crop }, 'crop', 9500));
  assert.equal(redo(branched), branched, 'a new change after Undo leaves nothing to redo');
  assert.equal(reduce(undo(start), { type: 'redo', id: 1, at: 0 }), undo(start), 'no change, no step');
});

test('a photo keeps its crop and tone after Remove and chosen again; a new one starts with the default tone', () => {
  const photo = (id, name, tone_from = null) => ({ type: 'photos_added', photos: [{ id, file: file(name), asked: settings(0), tone_from }] });
  const kept = after(photo(1, 'a.jpg'), change({ ...toned(40), crop: settings(80).crop }, 'tone brightness', 10),
    { type: 'removed', id: 1 }, photo(2, 'a.jpg'), photo(3, 'b.jpg'), photo(4, 'a.jpg', 'address'));
  const [again, other, third] = kept.photos;
  assert.deepEqual([again.asked.tone.brightness, again.asked.crop.x], [40, 80]);
  assert.deepEqual([other.asked.tone.brightness, other.asked.crop.x], [0, 0]);
  assert.equal(third.tone_from, null, 'its own tone is not the address\'s');
  // Of the same name but another size, it is another file.
  const resized = reduce(kept, { type: 'photos_added', photos: [{ id: 5, file: { name: 'a.jpg', size: 1 }, asked: settings(0) }] });
  assert.equal(resized.photos.at(-1).asked.tone.brightness, 0);
  // A tone changed by the user is no longer the address's.
  const from_address = after(photo(1, 'c.jpg', 'address'));
  assert.equal(from_address.photos[0].tone_from, 'address');
  assert.equal(reduce(from_address, change(toned(5), 'tone brightness', 1)).photos[0].tone_from, null);
  assert.equal(reduce(from_address, change(settings(9), 'crop', 1)).photos[0].tone_from, 'address');
});
