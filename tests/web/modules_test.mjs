// The page's modules that compute without a browser, in node:
//   node --test tests/web/modules_test.mjs   (run by tilecast_web_tests)
// The crop rule, the crop box's geometry, the address's fragment, the
// command-line recipe, the tone's edge cases, the disk's plan (with the
// built disk writer from TILECAST_WEB_SITE, build-web/site by default), the
// keys typed on the machine and what its screen says.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { key_action, key_strokes, load_lines } from '../../web/shared/c64_keys.mjs';
import { machine_state, screen_lines } from '../../web/shared/c64_screen.mjs';
import { centred, describe as describe_crop, moved, resized, spanned } from '../../web/shared/crop_geometry.mjs';
import { disk_file_name, photo_program_name, plan_disk, suggest_name } from '../../web/shared/disk_plan.mjs';
import { apply_tone } from '../../web/shared/tone.mjs';
import { prepared_name, program_name, recipe, shell_word } from '../../web/shared/recipe.mjs';
import {
  crop_fits, default_crop, neutral_tone, parse_geometry, read_fragment, tone_value, write_fragment,
} from '../../web/shared/settings.mjs';

const geometry = ({ width, height, x, y }) => `${width}x${height}+${x}+${y}`;

test('the default crop is the largest 8:5 part, placed as fill-frame.sh places it', () => {
  const cases = [
    [4000, 3000, '4000x2500+0+166'],  // a third of the 500 rows cut above
    [6000, 4000, '6000x3750+0+83'],
    [512, 600, '512x320+0+93'],        // the example portrait
    [1000, 400, '640x400+180+0'],      // wide: the middle
    [1001, 400, '640x400+180+0'],
    [320, 200, '320x200+0+0'],
    [1600, 1000, '1600x1000+0+0'],
    [17, 1500, '17x10+0+496'],
    [3000, 1, '1x1+1499+0'],
    [1, 1, '1x1+0+0'],
  ];
  for (const [width, height, expected] of cases) {
    const crop = default_crop(width, height);
    assert.equal(geometry(crop), expected, `${width}x${height}`);
    assert.ok(crop_fits(crop, width, height), `${width}x${height}`);
  }
});

test('the crop box stays inside the photo and keeps 8:5', () => {
  const photo = { width: 4000, height: 3000 };
  const start = default_crop(photo.width, photo.height);
  assert.deepEqual(moved(start, -50, 10, photo), { ...start, x: 0, y: 176 });
  assert.deepEqual(moved(start, 0, 10000, photo), { ...start, y: 500 });
  // Larger than the photo allows: as large as it allows.
  assert.equal(geometry(resized(start, 400, photo)), '4000x2500+0+166');
  const smaller = resized(start, -800, photo);
  assert.equal(geometry(smaller), '3200x2000+400+416');
  assert.equal(geometry(resized(smaller, -100000, photo)), '16x10+1992+1411');
  // From a corner: the opposite corner stays, the farther direction wins.
  assert.equal(geometry(spanned({ x: 100, y: 100 }, { x: 900, y: 200 }, photo)), '800x500+100+100');
  assert.equal(geometry(spanned({ x: 100, y: 100 }, { x: 200, y: 600 }, photo)), '800x500+100+100');
  assert.equal(geometry(spanned({ x: 1000, y: 1000 }, { x: -5000, y: -5000 }, photo)), '1000x625+0+375');
  assert.equal(geometry(spanned({ x: 3990, y: 2990 }, { x: 3991, y: 2991 }, photo)), '10x6+3990+2990');
  assert.ok(!crop_fits({ x: 0, y: 0, width: 800, height: 600 }, 4000, 3000), 'not 8:5');
  assert.ok(!crop_fits({ x: 3201, y: 0, width: 800, height: 500 }, 4000, 3000), 'not inside');
  assert.ok(crop_fits({ x: 0, y: 0, width: 801, height: 500 }, 4000, 3000), 'within a pixel of 8:5');
  // Whatever is asked, the answer fits.
  const tall = { width: 300, height: 1200 };
  for (let i = 0; i < 200; i++) {
    const crop = centred(Math.sin(i) * 600, Math.cos(i) * 1500, 40 + i * 3, tall);
    assert.ok(crop_fits(crop, tall.width, tall.height), geometry(crop));
    assert.ok(Math.abs(crop.height - (crop.width * 5) / 8) <= 0.5, geometry(crop));
  }
  assert.equal(describe_crop({ x: 40, y: 300, width: 1200, height: 750 }), 'crop 1200x750 at 40,300');
});

test('the settings go into the address and come back', () => {
  const crop = { x: 40, y: 300, width: 1200, height: 750 };
  const tone = { brightness: 10, contrast: -5, saturation: 120, gamma: 1.2 };
  const fragment = write_fragment({ crop, tone, as_is: false });
  assert.equal(fragment, '#crop=1200x750+40+300&brightness=10&contrast=-5&saturation=120&gamma=1.2');
  assert.deepEqual(read_fragment(fragment), { crop, tone, as_is: false });
  // The defaults are left out, the photo's default crop too.
  assert.equal(write_fragment({ crop, tone: neutral_tone(), as_is: false }, crop), '');
  assert.equal(write_fragment({ crop: null, tone: neutral_tone(), as_is: true }), '#as-is');
  assert.deepEqual(read_fragment('#as-is&gamma=0.5'), { crop: null, tone: { ...neutral_tone(), gamma: 0.5 }, as_is: true });
  // Wrong or strange values: ignored or brought into range.
  assert.deepEqual(read_fragment('#crop=12x&brightness=abc&contrast=500&gamma=&saturation=%zz&x=1').tone,
    { ...neutral_tone(), contrast: 100 });
  assert.equal(read_fragment('#crop=1x2+3').crop, null);
  assert.equal(read_fragment('').crop, null);
  assert.deepEqual(parse_geometry('8x5+0+0'), { width: 8, height: 5, x: 0, y: 0 });
  assert.equal(tone_value('gamma', '0.30000000000000004'), 0.3);
  assert.equal(tone_value('gamma', '0'), 0.1);
  assert.equal(tone_value('gamma', '12'), 10);
  assert.equal(tone_value('brightness', '-'), null);
  assert.equal(tone_value('brightness', ' 7 '), 7);
});

test('the recipe names what differs from the defaults', () => {
  const photo = { name: 'photo.jpg', width: 4000, height: 3000 };
  const defaults = { crop: default_crop(4000, 3000), tone: neutral_tone(), as_is: false };
  assert.equal(recipe(defaults, photo), 'examples/prepare.sh photo.jpg | tilecast > photo.prg');
  assert.equal(
    recipe({ crop: { x: 40, y: 300, width: 1200, height: 750 }, tone: { ...neutral_tone(), brightness: -10, gamma: 1.25 } }, photo),
    'examples/prepare.sh --crop 1200x750+40+300 --brightness -10 --gamma 1.25 photo.jpg | tilecast > photo.prg');
  assert.equal(recipe({ ...defaults, as_is: true }, photo), 'tilecast < photo.jpg > photo.prg');
  assert.equal(recipe(defaults, { ...photo, name: "Tom's holiday.JPEG" }),
    "examples/prepare.sh 'Tom'\\''s holiday.JPEG' | tilecast > 'Tom'\\''s holiday.prg'");
  assert.equal(shell_word('-n.jpg'), './-n.jpg');
  assert.equal(shell_word('a$b.jpg'), "'a$b.jpg'");
  assert.equal(prepared_name('photo.jpg'), 'photo-prepared.jpg');
  assert.equal(prepared_name('.jpeg'), 'photo-prepared.jpg');
  assert.equal(program_name('IMG_0001.JPG'), 'IMG_0001.prg');
});

test('tone: neutral changes nothing, the extremes are ImageMagick\'s', () => {
  const samples = () => Uint8ClampedArray.from({ length: 256 * 4 }, (_, i) => (i % 4 === 3 ? 255 : (i >> 2)));
  assert.deepEqual(apply_tone(samples(), neutral_tone()), samples());
  // Contrast -100 is a slope of 0: everything the middle grey (or the
  // brightness's level); +100 a step at the middle.
  const flat = apply_tone(samples(), { ...neutral_tone(), contrast: -100 });
  assert.ok(flat.every((v, i) => i % 4 === 3 || v === 128), 'contrast -100');
  const step = apply_tone(samples(), { ...neutral_tone(), contrast: 100 });
  assert.equal(step[4 * 100], 0);
  assert.equal(step[4 * 200], 255);
  // Saturation 0 leaves grey of the HSL lightness.
  const colour = apply_tone(Uint8ClampedArray.from([200, 100, 0, 255]), { ...neutral_tone(), saturation: 0 });
  assert.deepEqual([...colour], [100, 100, 100, 255]);
});

const site = process.env.TILECAST_WEB_SITE ??
  path.join(path.dirname(fileURLToPath(import.meta.url)), '../../build-web/site');
const { load_disk_writer } = await import(pathToFileURL(path.join(site, 'worker', 'disk.mjs')));
const writer = await load_disk_writer(fs.readFileSync(path.join(site, 'worker', 'tilecast_disk.wasm')));

test('a photo\'s name on the disk is the recipe\'s, any JPEG ending cut off', () => {
  const cases = [
    ['Grace Hopper.jpg', 'grace-hopper'],
    ['grace_hopper.jpg', 'grace-hopper'],
    ['Frames That Differ, Everywhere.jpg', 'frames-that-diff'],
    ['IMG_20240101_123456.JPG', 'img-20240101-123'],
    ['photo.jpeg', 'photo'],
    ['photo.JPEG', 'photo'],
    ['scan.jfif', 'scan'],
    ['old.jpe', 'old'],
    ['a.jpeg.jpg', 'a-jpeg'],
    ['.jpeg', '-jpeg'],
    ['.jpg', '-jpg'],
    ['photo.png', 'photo-png'],
    ['caf\u00e9.jpg', 'caf--'],
  ];
  for (const [file, name] of cases) assert.equal(photo_program_name(file, writer.name_from_photo), name, file);
  // What the recipe takes (*.jpg), the page names as the recipe does.
  for (const file of ['Grace Hopper.jpg', 'x.jpeg.jpg', 'A.B.C.jpg', '-dash.jpg']) {
    assert.equal(photo_program_name(file, writer.name_from_photo), writer.name_from_photo(file), file);
  }
});

test('a suggested name is free, loadable and within 16 characters', () => {
  const check = writer.check_name;
  assert.equal(suggest_name('grace-hopper', new Set(['grace-hopper']), check), 'grace-hopper-2');
  assert.equal(suggest_name('grace-hopper', new Set(['grace-hopper', 'grace-hopper-2']), check), 'grace-hopper-3');
  assert.equal(suggest_name('frames-that-diff', new Set(['frames-that-diff']), check), 'frames-that-di-2');
  const taken = new Set(['a', ...Array.from({ length: 8 }, (_, i) => `a-${i + 2}`)]);
  assert.equal(suggest_name('a', taken, check), 'a-10');
  assert.equal(suggest_name('0123456789abcdef', new Set(), check), '0123456789abcd-2');
});

test('the disk\'s plan: names and places in order, refusals with their reasons', () => {
  const plan = (photos) => plan_disk(photos.map(([name, state]) => ({ name, state, file_name: `${name}.jpg` })),
    { check_name: writer.check_name, most: writer.programs_most });
  assert.equal(writer.programs_most, 7);
  const eight = Array.from({ length: 8 }, (_, i) => [`p${i + 1}`, 'converted']);
  const full = plan(eight);
  assert.deepEqual(full.map((p) => p.on_disk), [true, true, true, true, true, true, true, false]);
  assert.equal(full[7].problem.kind, 'full');
  assert.match(full[7].problem.text, /A disk holds seven pictures/);
  // A refused photo takes no place; one still converting keeps its place
  // and its name, and is not on the disk yet.
  const mixed = plan([['a', 'refused'], ['b', 'converting'], ...eight.slice(0, 6), ['b', 'converted'], ['last', 'converted']]);
  assert.deepEqual(mixed.map((p) => p.on_disk), [false, false, true, true, true, true, true, true, false, false]);
  assert.equal(mixed[0].problem, null);
  assert.equal(mixed[8].problem.kind, 'duplicate');
  assert.equal(mixed[8].problem.suggestion, 'b-2');
  assert.match(mixed[8].problem.text, /^b\.jpg has the name B on the disk already/);
  assert.equal(mixed[9].problem.kind, 'full');
  // A name LOAD cannot type: the writer's reason.
  const wrong = plan([['a*b', 'converted'], ['', 'converted'], ['x'.repeat(17), 'converted'], ['ok', 'converted']]);
  assert.deepEqual(wrong.map((p) => p.problem?.kind ?? null), ['name', 'name', 'name', null]);
  assert.equal(wrong[0].problem.text, writer.check_name('a*b'));
  assert.notEqual(wrong[0].problem.text, '');
  // The suggestion is not a name another photo has.
  const taken = plan([['a', 'converted'], ['a', 'converted'], ['a-2', 'converted']]);
  assert.equal(taken[1].problem.suggestion, 'a-3');
});

test('a disk is offered under its name', () => {
  assert.equal(disk_file_name('pictures'), 'pictures.d64');
  assert.equal(disk_file_name(''), 'pictures.d64');
  assert.equal(disk_file_name('  '), 'pictures.d64');
  assert.equal(disk_file_name('my photos (2)'), 'my photos (2).d64');
  assert.equal(disk_file_name('a/b<c>'), 'a-b-c-.d64');
  assert.equal(disk_file_name('..'), 'pictures.d64');
});

test('a key typed on the machine types the character it makes, on any layout', () => {
  // The same characters from a US, a German and a French keyboard: the
  // key's place and the Shift held differ, the C64 key does not.
  const layouts = [
    ['-', [{ code: 'Minus' }, { code: 'Slash' }, { code: 'Digit6' }]],
    ['"', [{ code: 'Quote', shiftKey: true }, { code: 'Digit2', shiftKey: true }, { code: 'Digit3' }]],
    [':', [{ code: 'Semicolon', shiftKey: true }, { code: 'Period', shiftKey: true }, { code: 'Period' }]],
    ['*', [{ code: 'Digit8', shiftKey: true }, { code: 'BracketRight', shiftKey: true }, { code: 'Backslash' }]],
  ].map(([key, events]) => [key, events.map((e) => ({ key, ...e }))]);
  for (const [character, events] of layouts) {
    for (const event of events) assert.deepEqual(key_action(event), { stroke: key_strokes(character)[0] }, character);
  }
  // The C64's own places for what a PC keyboard has elsewhere.
  assert.deepEqual(key_strokes('-+:;=*"'), [
    { code: 'Equal', shift: false }, { code: 'Minus', shift: false }, { code: 'Semicolon', shift: false },
    { code: 'Quote', shift: false }, { code: 'Backslash', shift: false }, { code: 'BracketRight', shift: false },
    { code: 'Digit2', shift: true },
  ]);
  // Capitals are the machine's unshifted letters, as it shows them.
  assert.deepEqual(key_action({ key: 'L' }), { stroke: { code: 'KeyL', shift: false } });
  // AltGr (Ctrl with Alt) makes a character; Ctrl alone or Meta keep places.
  assert.deepEqual(key_action({ key: '[', ctrlKey: true, altKey: true }), { stroke: { code: 'Semicolon', shift: true } });
  assert.deepEqual(key_action({ key: 'c', ctrlKey: true }), { position: true });
  assert.deepEqual(key_action({ key: 'v', metaKey: true }), { position: true });
  for (const key of ['Enter', 'Escape', 'ArrowLeft', 'F1', 'Shift', 'Backspace', 'Dead']) {
    assert.deepEqual(key_action({ key }), { position: true }, key);
  }
  // A character the machine has no key for types nothing.
  for (const key of ['é', '{', '~', '€']) assert.deepEqual(key_action({ key }), { swallow: true }, key);
});

test('every character of a LOAD line and a name has its key', () => {
  assert.equal(load_lines('grace-hopper'), 'load"grace-hopper",8\nrun\n');
  const line = 'abcdefghijklmnopqrstuvwxyz0123456789 "$,:*-./!%\'()+;<>=[]\n';
  assert.equal(key_strokes(line).length, line.length);
  const allowed = 'abcdefghijklmnopqrstuvwxyz0123456789 !%\'()+-./;<>[]';
  for (const c of allowed) assert.equal(writer.check_name(`a${c}b`), '', c);
  assert.throws(() => key_strokes('{'), /no key types/);
});

// A machine's RAM with `lines` on its screen from the top, the cursor on
// row `row`, BASIC at line `line`, and the picture's program at $0801.
function machine_ram(lines, { row = lines.length, line = 0xffff, program = true } = {}) {
  const ram = new Uint8Array(0x10000);
  ram.fill(0x20, 0x400, 0x400 + 1000);
  const code = (c) => (c >= 'A' && c <= 'Z' ? c.charCodeAt(0) - 64 : c === '@' ? 0 : c.charCodeAt(0));
  lines.forEach((text, r) => [...text].forEach((c, i) => { ram[0x400 + r * 40 + i] = code(c); }));
  ram[0xd6] = row;
  ram[0x39] = line & 0xff;
  ram[0x3a] = line >> 8;
  if (program) ram.set([0x0b, 0x08, 0xd1, 0x07, 0x9e], 0x801);
  return ram;
}

test('the machine\'s screen says where it is', () => {
  const banner = ['', '    **** COMMODORE 64 BASIC V2 ****', '', ' 64K RAM SYSTEM  38911 BASIC BYTES FREE', '', 'READY.'];
  const cases = [
    ['picture', machine_ram([...banner, 'RUN'], { line: 2001 })],
    ['ready', machine_ram(['', 'READY.'], { line: 2001 })],  // the picture ended: BRK, then READY.
    ['ready', machine_ram([...banner, 'LOAD"X', '?BREAK  ERROR', 'READY.'])],
    ['tape', machine_ram([...banner, 'LOAD"CAT', 'PRESS PLAY ON TAPE'], { row: 7 })],
    ['not_found', machine_ram([...banner, 'LOAD"CAT",8', '', 'SEARCHING FOR CAT', '?FILE NOT FOUND  ERROR', 'READY.'])],
    ['loading', machine_ram([...banner, 'LOAD"P-1",8', '', 'SEARCHING FOR P-1', 'LOADING'])],
    ['ready', machine_ram([...banner, 'LOAD"P-1",8'], { row: 6 })],  // a line being typed
    ['busy', machine_ram([...banner, 'LOAD"P-1",8'], { row: 7 })],
    // Line 2001 of some other program is no picture.
    ['busy', machine_ram([...banner, 'RUN'], { line: 2001, program: false })],
  ];
  for (const [state, ram] of cases) assert.equal(machine_state(ram), state, screen_lines(ram).filter(Boolean).join(' | '));
  assert.equal(screen_lines(machine_ram(['A@Z 09.'], {}))[0], 'A@Z 09.');
});
