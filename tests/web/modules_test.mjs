// The page's modules that compute without a browser, in node:
//   node --test tests/web/modules_test.mjs   (run by tilecast_web_tests)
// The crop rule, the crop box's geometry, the address's fragment, the
// command-line recipe, the tone's edge cases, the disk's plan (with the
// built disk writer from TILECAST_WEB_SITE, build-web/site by default), the
// page's words for the converter's lines (with the built converter), a
// picture's kind, its Exif orientation, the name field, the keys typed on
// the machine, what its screen says and the encoding web-serve sends. Where the page's rule is also a script's (examples/prepare.sh's
// crop and numbers, the README's naming line), the script itself is run on
// the same cases, photos made with ImageMagick.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { hold_lower_case } from '../../web/disk/page/name_field.mjs';
import { chosen_encoding } from '../../web/serve.mjs';
import { field_strokes, key_action, key_strokes, load_lines } from '../../web/machine/rules/c64_keys.mjs';
import { machine_state, screen_lines, searched_name } from '../../web/machine/rules/c64_screen.mjs';
import { told_state } from '../../web/machine/rules/machine_status.mjs';
import {
  kCleanRefreshes, kStallMs, make_pace_judge, pace_words, refresh_period, refreshes_a_frame,
} from '../../web/machine/rules/frame_pace.mjs';
import {
  centred, describe as describe_crop, grip, least_width, moved, reshaped, resized, spanned,
} from '../../web/preparation/rules/crop_geometry.mjs';
import { disk_file_name, photo_program_name, plan_disk, suggest_name } from '../../web/disk/rules/disk_plan.mjs';
import { explain } from '../../web/conversion/rules/explain.mjs';
import { exif_orientation } from '../../web/photos/rules/exif.mjs';
import { jpeg_components } from '../../web/photos/worker/cmyk.mjs';
import { kKindBytes, picture_kind } from '../../web/photos/rules/photo_kind.mjs';
import { kDefaultScreen, kScreenNames, kScreens, shown_ratio } from '../../web/preparation/rules/screen_shape.mjs';
import { apply_tone } from '../../web/preparation/rules/tone.mjs';
import {
  kInstalled, prepared_name, program_name, recipe, recipe_parts, shell_word,
} from '../../web/preparation/rules/recipe.mjs';
import {
  crop_fits, default_crop, made_on_photo, neutral_tone, parse_geometry, read_fragment, tone_value, write_fragment,
} from '../../web/preparation/rules/settings.mjs';

const geometry = ({ width, height, x, y }) => `${width}x${height}+${x}+${y}`;

const source = path.join(path.dirname(fileURLToPath(import.meta.url)), '../..');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tilecast-modules-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

// Runs `program` with `args`; its status, standard output and error.
function run(program, args, options = {}) {
  const result = spawnSync(program, args, { maxBuffer: 1 << 26, ...options });
  assert.equal(result.error, undefined, `${program}: ${result.error}`);
  return result;
}

// A photo made by ImageMagick into the scratch folder: `args` are convert's.
function made_photo(name, ...args) {
  const file = path.join(scratch, name);
  const made = run('convert', [...args, file]);
  assert.equal(made.status, 0, String(made.stderr));
  return file;
}

// A 900 by 600 photo, the one examples/prepare.sh is run on; the recipe's
// line names it photo.jpg, in a folder laid out as a clone after make: the
// examples and build/tilecast (the native converter, TILECAST_EXECUTABLE).
const photo_file = made_photo('photo.jpg', '-size', '900x600', 'gradient:#c04020-#2040c0');
fs.symlinkSync(path.join(source, 'examples'), path.join(scratch, 'examples'));
const tilecast = process.env.TILECAST_EXECUTABLE || path.join(source, 'build/tilecast');
fs.mkdirSync(path.join(scratch, 'build'));
fs.symlinkSync(tilecast, path.join(scratch, 'build/tilecast'));

// The machine's screens and their crop rule, the cases the viewer and
// prepare.sh are held to too: { shape, default, crop } lines, as words.
const screen_cases = fs.readFileSync(path.join(source, 'tests/support/screen_shapes.txt'), 'utf8')
  .split('\n').filter((line) => line && !line.startsWith('#')).map((line) => line.split(' '));
const cases_of = (kind) => screen_cases.filter(([first]) => first === kind).map((words) => words.slice(1));

test('each screen has the shape its pixels give it', () => {
  assert.deepEqual(cases_of('shape').map(([screen]) => screen).sort(), [...kScreenNames].sort());
  for (const [screen, pixel_aspect, ratio] of cases_of('shape')) {
    assert.equal(kScreens[screen].pixel_aspect, Number(pixel_aspect), screen);
    assert.equal(shown_ratio(screen), Number(ratio), screen);
    assert.ok(Math.abs(shown_ratio(screen) - 1.6 * Number(pixel_aspect)) < 1e-12, screen);
  }
  assert.equal(kDefaultScreen, 'pal');
});

test('the default crop is the largest part of the screen\'s shape, placed as fill-frame.sh places it', () => {
  for (const [screen, photo, expected] of cases_of('default')) {
    const [width, height] = photo.split('x').map(Number);
    const crop = default_crop(width, height, screen);
    assert.equal(geometry(crop), expected, `${screen} ${photo}`);
    assert.ok(crop_fits(crop, width, height, screen), `${screen} ${photo}`);
  }
  // Without a screen named, a PAL one's.
  assert.equal(geometry(default_crop(4000, 3000)), '4000x2669+0+110');
  // No crop fits any photo.
  assert.ok(!crop_fits(null, 4000, 3000));
});

test('the crop box stays inside the photo and keeps the screen\'s shape', () => {
  const photo = { width: 4000, height: 3000 };
  const start = default_crop(photo.width, photo.height, 'square');
  assert.deepEqual(moved(start, -50, 10, photo), { ...start, x: 0, y: 176 });
  assert.deepEqual(moved(start, 0, 10000, photo), { ...start, y: 500 });
  // Larger than the photo allows: as large as it allows.
  assert.equal(geometry(resized(start, 400, photo, 'square')), '4000x2500+0+166');
  const smaller = resized(start, -800, photo, 'square');
  assert.equal(geometry(smaller), '3200x2000+400+416');
  // Never below the machine's 320 by 200 pixels, about the same middle.
  assert.equal(geometry(resized(smaller, -100000, photo, 'square')), '320x200+1840+1316');
  // From a corner: the opposite corner stays, the farther direction wins.
  assert.equal(geometry(spanned({ x: 100, y: 100 }, { x: 900, y: 200 }, photo, 'square')), '800x500+100+100');
  assert.equal(geometry(spanned({ x: 100, y: 100 }, { x: 200, y: 600 }, photo, 'square')), '800x500+100+100');
  assert.equal(geometry(spanned({ x: 1000, y: 1000 }, { x: -5000, y: -5000 }, photo, 'square')), '1000x625+0+375');
  // No room beyond the corner for the least crop: the least, inside the photo.
  assert.equal(geometry(spanned({ x: 3990, y: 2990 }, { x: 3991, y: 2991 }, photo, 'square')), '320x200+3680+2800');
  assert.equal(geometry(spanned({ x: 100, y: 100 }, { x: 900, y: 200 }, photo, 'pal')), '800x534+100+100');
  assert.equal(geometry(spanned({ x: 100, y: 100 }, { x: 200, y: 700 }, photo, 'ntsc')), '720x600+100+100');
  // Another screen: as wide, about the same middle, its shape.
  assert.equal(geometry(reshaped(smaller, photo, 'ntsc')), '3200x2667+400+83');
  assert.equal(geometry(reshaped(start, photo, 'ntsc')), '3600x3000+200+0');
  // Whatever is asked, the answer fits.
  const tall = { width: 300, height: 1200 };
  for (const screen of kScreenNames) {
    const { width: w, height: h } = kScreens[screen];
    for (let i = 0; i < 200; i++) {
      const crop = centred(Math.sin(i) * 600, Math.cos(i) * 1500, 40 + i * 3, tall, screen);
      assert.ok(crop_fits(crop, tall.width, tall.height, screen), `${screen} ${geometry(crop)}`);
      assert.ok(Math.abs(crop.height - (crop.width * h) / w) <= 0.5, `${screen} ${geometry(crop)}`);
      const corner = spanned({ x: 150, y: 600 }, { x: Math.cos(i) * 900, y: Math.sin(i) * 2000 }, tall, screen);
      assert.ok(crop_fits(corner, tall.width, tall.height, screen), `${screen} ${geometry(corner)}`);
    }
  }
  assert.equal(describe_crop({ x: 40, y: 300, width: 1200, height: 750 }), 'crop 1200x750 at 40,300');
});

// The box pinched as far as a finger goes stops where its handles and a
// finger's room still fit, or at the machine's 320 by 200 pixels, whichever
// is larger, and at the whole photo where it has less.
test('the crop box keeps room for its handles and the machine\'s pixels', () => {
  const cases = [
    // photo, screen, room (photo pixels), least width
    [{ width: 4000, height: 3000 }, 'pal', { width: 0, height: 0 }, 320],
    [{ width: 4000, height: 3000 }, 'ntsc', { width: 0, height: 0 }, 320],
    [{ width: 4000, height: 3000 }, 'square', { width: 0, height: 0 }, 320],
    // A finger's 3 x 44 CSS pixels on a photo shown 350 wide: 1509 of its pixels.
    [{ width: 4000, height: 3000 }, 'pal', { width: 1508.6, height: 1508.6 }, 2261],
    [{ width: 4000, height: 3000 }, 'square', { width: 1508.6, height: 200 }, 1509],
    // Less photo than that: the whole of it in the screen's shape.
    [{ width: 4000, height: 3000 }, 'pal', { width: 9000, height: 0 }, 4000],
    [{ width: 300, height: 1200 }, 'pal', { width: 0, height: 0 }, 300],
    [{ width: 640, height: 150 }, 'pal', { width: 0, height: 0 }, 224],
    [{ width: 100, height: 60 }, 'square', { width: 400, height: 400 }, 96],
  ];
  for (const [photo, screen, room, least] of cases) {
    const label = `${photo.width}x${photo.height} ${screen} ${room.width}x${room.height}`;
    assert.equal(least_width(photo, screen, room), least, label);
    // Shrunk from the middle, from a corner as far as the finger goes, from
    // the keys past the least: the least.
    const whole = default_crop(photo.width, photo.height, screen);
    assert.equal(resized(whole, -1e6, photo, screen, room).width, least, label);
    assert.equal(spanned({ x: whole.x, y: whole.y }, { x: whole.x + 1, y: whole.y + 1 }, photo, screen, room).width,
      least, label);
    const corner = spanned({ x: photo.width, y: photo.height }, { x: photo.width - 1, y: photo.height }, photo, screen, room);
    assert.equal(corner.width, least, label);
    assert.ok(crop_fits(corner, photo.width, photo.height, screen), `${label}: ${geometry(corner)}`);
  }
});

// A press takes the corner under it, or the whole box; in a box shown
// smaller than three handles, a handle takes a third, and the middle still moves.
test('a press in the crop box\'s middle moves it, on a corner resizes it', () => {
  const cases = [
    // at, box size, handle, what it takes
    [{ x: 5, y: 5 }, { width: 200, height: 130 }, 44, 'nw'],
    [{ x: 195, y: 5 }, { width: 200, height: 130 }, 44, 'ne'],
    [{ x: 5, y: 125 }, { width: 200, height: 130 }, 44, 'sw'],
    [{ x: 160, y: 90 }, { width: 200, height: 130 }, 44, 'se'],
    [{ x: 100, y: 65 }, { width: 200, height: 130 }, 44, 'move'],
    // Along an edge, between the corners: the box moves.
    [{ x: 100, y: 2 }, { width: 200, height: 130 }, 44, 'move'],
    [{ x: 2, y: 65 }, { width: 200, height: 130 }, 44, 'move'],
    // A box of 30 by 20 under a finger's 44-pixel handles.
    [{ x: 15, y: 10 }, { width: 30, height: 20 }, 44, 'move'],
    [{ x: 2, y: 2 }, { width: 30, height: 20 }, 44, 'nw'],
    [{ x: 28, y: 18 }, { width: 30, height: 20 }, 44, 'se'],
    [{ x: 12, y: 10 }, { width: 30, height: 20 }, 44, 'move'],
  ];
  for (const [at, size, handle, taken] of cases) {
    assert.equal(grip(at, size, handle), taken, `${at.x},${at.y} in ${size.width}x${size.height}`);
  }
});

// The page takes from its address exactly the crops that prepare.sh takes,
// run here on a 900 by 600 photo, at the edges of each screen's shape and
// of the photo.
test('the page and prepare.sh take the same crops, at the edge of each shape and of the photo', () => {
  const cases = [...cases_of('crop'), ['pal', '0x0+0+0', 'empty']];
  const words = {
    not: (screen) => `not of the ${screen} screen's shape`, outside: () => 'not inside', empty: () => 'empty',
  };
  for (const [screen, crop, answer] of cases) {
    const asked = read_fragment(`#screen=${screen}&crop=${crop}`);
    assert.notEqual(asked.crop, null, crop);
    assert.equal(asked.screen, screen, crop);
    assert.equal(crop_fits(asked.crop, 900, 600, screen), answer === 'taken', `the page, ${screen} ${crop}`);
    const script = run('sh', [path.join(source, 'examples/prepare.sh'), `--screen=${screen}`, '--crop', crop, photo_file]);
    const err = String(script.stderr);
    if (answer === 'taken') {
      assert.equal(script.status, 0, `prepare.sh --screen ${screen} --crop ${crop}: ${err}`);
    } else {
      assert.equal(script.status, 2, `prepare.sh --screen ${screen} --crop ${crop}`);
      assert.ok(err.startsWith(`prepare.sh: --crop ${crop} is ${words[answer](screen)}`),
        `prepare.sh --screen ${screen} --crop ${crop}: ${err}`);
    }
  }
});

test('the screen goes into the address and the recipe, where it is not PAL', () => {
  const photo = { name: 'photo.jpg', width: 900, height: 600 };
  for (const screen of kScreenNames) {
    const settings = { crop: default_crop(900, 600, screen), tone: neutral_tone(), as_is: false, screen };
    const fragment = write_fragment(settings, settings.crop);
    assert.equal(fragment, screen === 'pal' ? '' : `#screen=${screen}`);
    assert.equal(read_fragment(fragment).screen, screen);
    const line = recipe(settings, photo);
    assert.equal(line, `examples/prepare.sh${screen === 'pal' ? '' : ` --screen ${screen}`} photo.jpg` +
      ' > photo-prepared.jpg && build/tilecast < photo-prepared.jpg > photo.prg');
  }
  assert.equal(read_fragment('#screen=PAL').screen, 'pal');
  assert.equal(read_fragment('#screen=secam').screen, 'pal');
  assert.equal(write_fragment({ crop: null, tone: neutral_tone(), as_is: true, screen: 'ntsc' }), '#screen=ntsc&as-is');
});

test('the settings go into the address and come back', () => {
  const crop = { x: 40, y: 300, width: 1200, height: 750 };
  const tone = { brightness: 10, contrast: -5, saturation: 120, gamma: 1.2 };
  const fragment = write_fragment({ crop, tone, as_is: false });
  assert.equal(fragment, '#crop=1200x750+40+300&brightness=10&contrast=-5&saturation=120&gamma=1.2');
  assert.deepEqual(read_fragment(fragment), { crop, tone, as_is: false, screen: 'pal', photo: null });
  // The defaults are left out, the photo's default crop too.
  assert.equal(write_fragment({ crop, tone: neutral_tone(), as_is: false }, crop), '');
  assert.equal(write_fragment({ crop: null, tone: neutral_tone(), as_is: true }), '#as-is');
  assert.deepEqual(read_fragment('#as-is&gamma=0.5'),
    { crop: null, tone: { ...neutral_tone(), gamma: 0.5 }, as_is: true, screen: 'pal', photo: null });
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

test('the address names the photo its settings were made on', () => {
  const crop = { x: 0, y: 38, width: 640, height: 400 };
  const tone = { ...neutral_tone(), brightness: 40 };
  const photo = { name: "Tom's beach & sea.jpg", bytes: 142351, width: 640, height: 480 };
  const fragment = write_fragment({ crop, tone, as_is: false }, default_crop(640, 480), photo);
  assert.equal(fragment,
    "#photo=Tom's%20beach%20%26%20sea.jpg&size=640x480&bytes=142351&crop=640x400+0+38&brightness=40");
  assert.deepEqual(read_fragment(fragment), { crop, tone, as_is: false, screen: 'pal', photo });
  // Nothing to hold, nothing named; a photo not drawn is named without its size.
  assert.equal(write_fragment({ crop: default_crop(640, 480), tone: neutral_tone(), as_is: true }, default_crop(640, 480), photo),
    '#as-is');
  const undrawn = { name: 'a.jpg', bytes: 9, width: null, height: null };
  assert.equal(write_fragment({ crop: null, tone, as_is: true }, null, undrawn), '#as-is&photo=a.jpg&bytes=9&brightness=40');
  assert.deepEqual(read_fragment('#as-is&photo=a.jpg&bytes=9&brightness=40').photo, undrawn);
  // Without its name or file size the photo is not named at all.
  for (const hash of ['#photo=a.jpg&crop=8x5+0+0', '#bytes=12&size=8x5&crop=8x5+0+0', '#photo=&bytes=12',
    '#photo=a.jpg&bytes=-1', '#photo=a.jpg&bytes=1e3']) {
    assert.equal(read_fragment(hash).photo, null, hash);
  }
  // The photo the settings were made on, and none other of its size.
  const cases = [
    [{ ...photo }, true],
    [{ ...photo, name: 'other.jpg' }, false],
    [{ ...photo, bytes: 142352 }, false],
    [{ ...photo, width: 480, height: 640 }, false],
    [{ ...photo, width: null, height: null }, true],  // not drawn (yet)
  ];
  for (const [candidate, expected] of cases) {
    assert.equal(made_on_photo(photo, candidate), expected, JSON.stringify(candidate));
  }
  assert.ok(made_on_photo(undrawn, { name: 'a.jpg', bytes: 9, width: 300, height: 200 }));
});

// A number typed into a tone box is the number used, written in the address
// and in the recipe's line, whatever the slider's steps; the line, run by the
// shell, is one that prepare.sh takes.
test('a typed tone value is kept, in the address and in a recipe prepare.sh takes', () => {
  const photo = { name: 'photo.jpg', width: 900, height: 600 };
  const cases = [
    // setting, typed, the value used, as the address and the recipe write it
    ['gamma', '2.3', '2.3'],
    ['gamma', '1.15', '1.15'],
    ['gamma', '1.155', '1.155'],
    ['gamma', '4.5', '4.5'],            // beyond the slider, within the box
    ['gamma', '2.30', '2.3'],
    ['gamma', '0.0000001', '0.1'],      // the least gamma
    ['brightness', '12.5', '12.5'],
    ['brightness', '1e1', '10'],
    ['brightness', '-0.0000001', null], // neutral: not written
    ['contrast', '-33.25', '-33.25'],
    ['saturation', '99.5', '99.5'],
  ];
  for (const [name, typed, written] of cases) {
    const value = tone_value(name, typed);
    assert.equal(String(value), written ?? String(neutral_tone()[name]), `${name} ${typed}`);
    const settings = { crop: default_crop(900, 600), tone: { ...neutral_tone(), [name]: value }, as_is: false };
    const fragment = write_fragment(settings, settings.crop);
    assert.equal(fragment, written === null ? '' : `#${name}=${written}`, `${name} ${typed}`);
    assert.deepEqual(read_fragment(fragment).tone, settings.tone, `${name} ${typed}`);
    const line = recipe(settings, photo);
    const words = written === null ? '' : ` --${name} ${written}`;
    assert.equal(line, `examples/prepare.sh${words} photo.jpg > photo-prepared.jpg && build/tilecast < photo-prepared.jpg > photo.prg`,
      `${name} ${typed}`);
    const prepared = run('sh', ['-c', line.split(' && ')[0]], { cwd: scratch });
    assert.equal(prepared.status, 0, `${line}: ${prepared.stderr}`);
  }
});

// The recipe wraps between its parts on a narrow screen, never inside an
// option or between an option and its value.
test('the recipe\'s parts keep each option with its value and give the line back', () => {
  const photo = { name: "Holiday in Rome's.jpg", width: 4000, height: 3000 };
  const line = recipe({ crop: { x: 0, y: 0, width: 900, height: 600 }, tone: { ...neutral_tone(), saturation: 120 },
    as_is: false, screen: 'ntsc' }, photo);
  const parts = recipe_parts(line);
  assert.equal(parts.join(' '), line);
  for (const part of ['--saturation 120', '--screen ntsc', '--crop 900x600+0+0', shell_word(photo.name), '&&',
    `> ${shell_word("Holiday in Rome's-prepared.jpg")}`]) {
    assert.ok(parts.includes(part), `${part} in ${parts.join(' | ')}`);
  }
  const as_is = recipe({ crop: null, tone: neutral_tone(), as_is: true }, { name: 'a.jpg' });
  assert.deepEqual(recipe_parts(as_is), ['build/tilecast', '< a.jpg', '> a.prg']);
});

test('the recipe names what differs from the defaults', () => {
  const photo = { name: 'photo.jpg', width: 4000, height: 3000 };
  const defaults = { crop: default_crop(4000, 3000), tone: neutral_tone(), as_is: false };
  const then = (program) => ` > photo-prepared.jpg && build/tilecast < photo-prepared.jpg > ${program}`;
  assert.equal(recipe(defaults, photo), `examples/prepare.sh photo.jpg${then('photo.prg')}`);
  assert.equal(
    recipe({ crop: { x: 40, y: 300, width: 1200, height: 750 }, tone: { ...neutral_tone(), brightness: -10, gamma: 1.25 } }, photo),
    `examples/prepare.sh --crop 1200x750+40+300 --brightness -10 --gamma 1.25 photo.jpg${then('photo.prg')}`);
  assert.equal(recipe({ ...defaults, as_is: true }, photo), 'build/tilecast < photo.jpg > photo.prg');
  assert.equal(recipe(defaults, { ...photo, name: "Tom's holiday.JPEG" }),
    "examples/prepare.sh 'Tom'\\''s holiday.JPEG' > 'Tom'\\''s holiday-prepared.jpg' && " +
    "build/tilecast < 'Tom'\\''s holiday-prepared.jpg' > 'Tom'\\''s holiday.prg'");
  // With the Debian package, the installed converter and the installed script.
  assert.equal(recipe(defaults, photo, kInstalled),
    '/usr/share/doc/tilecast/examples/prepare.sh photo.jpg > photo-prepared.jpg && tilecast < photo-prepared.jpg > photo.prg');
  assert.equal(recipe({ ...defaults, as_is: true }, photo, kInstalled), 'tilecast < photo.jpg > photo.prg');
  assert.equal(shell_word('-n.jpg'), './-n.jpg');
  assert.equal(shell_word('a$b.jpg'), "'a$b.jpg'");
  assert.equal(prepared_name('photo.jpg'), 'photo-prepared.jpg');
  assert.equal(prepared_name('.jpeg'), 'photo-prepared.jpg');
  assert.equal(program_name('IMG_0001.JPG'), 'IMG_0001.prg');
  // Any picture's ending goes, and only the last one.
  for (const [file, program, prepared] of [
    ['screenshot.png', 'screenshot.prg', 'screenshot-prepared.jpg'],
    ['IMG_0001.HEIC', 'IMG_0001.prg', 'IMG_0001-prepared.jpg'],
    ['cat.gif.webp', 'cat.gif.prg', 'cat.gif-prepared.jpg'],
    ['scan.tiff', 'scan.prg', 'scan-prepared.jpg'],
    ['notes.txt', 'notes.txt.prg', 'notes.txt-prepared.jpg'],
    ['.png', 'photo.prg', 'photo-prepared.jpg'],
  ]) {
    assert.equal(program_name(file), program, file);
    assert.equal(prepared_name(file), prepared, file);
  }
  assert.equal(recipe(defaults, { ...photo, name: 'screenshot.png' }),
    'examples/prepare.sh screenshot.png > screenshot-prepared.jpg && build/tilecast < screenshot-prepared.jpg > screenshot.prg');
});

// The line as printed, in a clone after make, in each shell people have:
// it writes the program the native steps make, and where prepare.sh fails
// (a photo that is no picture) it fails too and leaves no program.
test('the recipe runs as printed in a clone, and fails where prepare.sh fails', () => {
  const photo = { name: 'photo.jpg', width: 900, height: 600 };
  const settings = { crop: { x: 100, y: 50, width: 640, height: 427 }, tone: { ...neutral_tone(), contrast: 20 }, as_is: false };
  const by_hand = run('examples/prepare.sh', ['--crop', '640x427+100+50', '--contrast', '20', 'photo.jpg'], { cwd: scratch });
  assert.equal(by_hand.status, 0, String(by_hand.stderr));
  const expected = run(tilecast, [], { input: by_hand.stdout });
  assert.equal(expected.stdout.length, 22337);
  const as_is = run(tilecast, [], { input: fs.readFileSync(photo_file) });
  fs.writeFileSync(path.join(scratch, 'notes.jpg'), 'this is no picture\n');
  const program = path.join(scratch, 'photo.prg'), no_program = path.join(scratch, 'notes.prg');
  for (const shell of ['sh', 'dash', 'bash']) {
    for (const [line, made] of [[recipe(settings, photo), expected.stdout], [recipe({ ...settings, as_is: true }, photo), as_is.stdout]]) {
      fs.rmSync(program, { force: true });
      const ran = run(shell, ['-c', line], { cwd: scratch });
      assert.equal(ran.status, 0, `${shell}: ${line}: ${ran.stderr}`);
      assert.ok(fs.readFileSync(program).equals(made), `${shell}: ${line}`);
    }
    const failed = run(shell, ['-c', recipe(settings, { ...photo, name: 'notes.jpg' })], { cwd: scratch });
    assert.notEqual(failed.status, 0, shell);
    assert.match(String(failed.stderr), /prepare\.sh: cannot read the size of notes\.jpg/, shell);
    assert.equal(fs.existsSync(no_program), false, `${shell}: a program was left`);
  }
});

test('a picture\'s kind is told by its first bytes, whatever its name', () => {
  const bytes = (...parts) => Uint8Array.from(parts.flatMap((p) => (typeof p === 'string' ? [...p].map((c) => c.charCodeAt(0)) : p)));
  // An ISO media file's first box: its size, "ftyp", the major brand, a
  // version and the compatible brands.
  const ftyp = (major, ...compatible) => bytes([0, 0, 0, 16 + 4 * compatible.length], 'ftyp', major, [0, 0, 0, 0], ...compatible);
  const cases = [
    [bytes([0xff, 0xd8, 0xff, 0xe0]), 'jpeg'],
    [bytes([0xff, 0xd8, 0xff, 0xe1]), 'jpeg'],
    [bytes([0x89], 'PNG', [0x0d, 0x0a, 0x1a, 0x0a]), 'png'],
    [bytes('GIF89a'), 'gif'],
    [bytes('GIF87a'), 'gif'],
    [bytes('RIFF', [0x10, 0, 0, 0], 'WEBPVP8 '), 'webp'],
    [bytes('RIFF', [0x10, 0, 0, 0], 'WAVEfmt '), null],
    [bytes('BM', [0x36, 0, 0, 0]), 'bmp'],
    [ftyp('heic', 'mif1', 'heic'), 'heic'],
    [ftyp('mif1', 'heic'), 'heic'],
    [ftyp('avif', 'mif1', 'miaf'), 'avif'],
    [ftyp('mif1', 'avif', 'miaf'), 'avif'],
    [ftyp('isom', 'mp41'), null],
    [bytes([0xff, 0xd8]), null],
    [bytes(), null],
    [bytes('this is no picture'), null],
  ];
  for (const [head, kind] of cases) assert.equal(picture_kind(head), kind, [...head].join(' '));
});

// The page reads kKindBytes of a file for its kind; an ISO media file's
// brands come in any order and number, its own brand among them.
test('an AVIF or HEIC file is told by any of its brands, first or last', () => {
  const text = (t) => [...t].map((c) => c.charCodeAt(0));
  // The first box, "ftyp": its size, the major brand, a version, the
  // compatible brands; then the file's next box, which may hold the same
  // letters and says nothing of the brands.
  const file = (major, compatible) => Uint8Array.from([
    0, 0, 0, 16 + 4 * compatible.length, ...text('ftyp'), ...text(major), 0, 0, 0, 0,
    ...compatible.flatMap(text), 0, 0, 0, 20, ...text('metaavifheic'), 0, 0, 0, 0, ...Array(2000).fill(0)]);
  const cases = [
    // major, compatible, kind
    ['avif', ['avif', 'mif1', 'miaf', 'MA1B'], 'avif'],  // as libavif writes it
    ['mif1', ['mif1', 'avif', 'miaf'], 'avif'],
    ['mif1', ['mif1', 'miaf', 'MA1B', 'MA1A', 'avif'], 'avif'],
    ['mif1', ['mif1', 'miaf', 'heic', 'avif'], 'avif'],
    ['mif1', ['mif1', 'miaf', 'MiHE', 'MiPr', 'MiHB', 'MiHA', 'MiAC', 'MiCV', 'iso8', 'avif'], 'avif'],
    ['msf1', ['msf1', 'iso8', 'miaf', 'MA1B', 'avis'], 'avif'],  // a picture sequence
    ['heic', ['mif1', 'heic'], 'heic'],
    ['mif1', ['mif1', 'MiHE', 'MiPr', 'miaf', 'MiHB', 'heic'], 'heic'],  // as a phone writes it
    ['mif1', ['miaf', 'MiHE'], 'heic'],
    ['heix', [], 'heic'],
    ['isom', ['isom', 'iso2', 'mp41'], null],
    ['qt  ', ['qt  '], null],
  ];
  for (const [major, compatible, kind] of cases) {
    assert.equal(picture_kind(file(major, compatible).subarray(0, kKindBytes)), kind, `${major}: ${compatible.join(' ')}`);
  }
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

// A JPEG's first segments, by hand: SOI, a JFIF APP0, then `segments`.
function jpeg_head(...segments) {
  const app0 = [0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00];
  return Uint8Array.from([0xFF, 0xD8, ...app0, ...segments.flat(), 0xFF, 0xDA, 0x00, 0x02]);
}

// An APP1 Exif segment whose first directory holds `entries`, each [tag,
// type, value], in the byte order `order` ('II' or 'MM').
function exif_segment(order, entries) {
  const little = order === 'II';
  const u16 = (v) => (little ? [v & 0xFF, v >> 8] : [v >> 8, v & 0xFF]);
  const u32 = (v) => (little ? [...u16(v & 0xFFFF), ...u16(v >>> 16)] : [...u16(v >>> 16), ...u16(v & 0xFFFF)]);
  const tiff = [...order].map((c) => c.charCodeAt(0)).concat(u16(42), u32(8), u16(entries.length));
  for (const [tag, type, value] of entries) tiff.push(...u16(tag), ...u16(type), ...u32(1), ...u16(value), 0, 0);
  tiff.push(...u32(0));
  const body = [0x45, 0x78, 0x69, 0x66, 0, 0, ...tiff];
  // The segment's length is big-endian whatever the TIFF's order.
  return [0xFF, 0xE1, (body.length + 2) >> 8, (body.length + 2) & 0xFF, ...body];
}

test('a JPEG\'s Exif orientation, from its first bytes', () => {
  const xmp = [0xFF, 0xE1, 0x00, 0x0A, ...'http:/'.split('').map((c) => c.charCodeAt(0)), 0, 0];
  const cases = [
    ['no Exif', jpeg_head(), 1],
    ['big-endian, turned', jpeg_head(exif_segment('MM', [[0x0112, 3, 6]])), 6],
    ['little-endian, after another entry', jpeg_head(exif_segment('II', [[0x010F, 3, 1], [0x0112, 3, 8]])), 8],
    ['after an XMP block', jpeg_head(xmp, exif_segment('MM', [[0x0112, 3, 3]])), 3],
    ['upright', jpeg_head(exif_segment('II', [[0x0112, 3, 1]])), 1],
    ['out of range', jpeg_head(exif_segment('MM', [[0x0112, 3, 9]])), 1],
    ['of the wrong type', jpeg_head(exif_segment('MM', [[0x0112, 4, 6]])), 1],
    ['cut inside the block', jpeg_head(exif_segment('MM', [[0x0112, 3, 6]])).subarray(0, 40), 1],
  ];
  for (const [name, head, orientation] of cases) {
    assert.equal(picture_kind(head), 'jpeg', name);
    assert.equal(exif_orientation(head), orientation, name);
  }
  for (const head of [new Uint8Array(0), Uint8Array.from([0xFF, 0xD8]), new TextEncoder().encode('a note\n'),
    Uint8Array.from([0x89, 0x50, 0x4E, 0x47])]) {
    assert.equal(exif_orientation(head), 1);
  }
});

// The worker sends a JPEG to its CMYK decoder by the component count in its
// frame header, which may come after long segments (a profile, a preview).
test('a JPEG made for printing is told by its frame header, however far in', async () => {
  const read = (file) => new Uint8Array(fs.readFileSync(file));
  const colour = read(made_photo('colour.jpg', '-size', '64x40', 'gradient:#c04020-#2040c0'));
  const cmyk = read(made_photo('cmyk.jpg', '-size', '64x40', 'gradient:#c04020-#2040c0', '-colorspace', 'CMYK'));
  const grey = read(made_photo('grey.jpg', '-size', '64x40', 'gradient:', '-colorspace', 'Gray'));
  // Three APP13 segments of 60000 bytes after the start of image.
  const padded = (jpeg) => {
    const segment = new Uint8Array(60002);
    segment.set([0xFF, 0xED, 60000 >> 8, 60000 & 0xFF]);
    return Uint8Array.from([...jpeg.subarray(0, 2), ...segment, ...segment, ...segment, ...jpeg.subarray(2)]);
  };
  const frame_at = (jpeg) => jpeg.findIndex((b, i) => b === 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2);
  const cases = [
    ['colour', colour, 3],
    ['CMYK', cmyk, 4],
    ['greyscale', grey, 1],
    ['CMYK after 180 KB of other segments', padded(cmyk), 4],
    ['CMYK cut before its frame', cmyk.subarray(0, frame_at(cmyk)), 0],
    ['CMYK cut inside its frame header', cmyk.subarray(0, frame_at(cmyk) + 7), 0],
    ['a PNG', read(made_photo('cmyk-test.png', '-size', '8x8', 'xc:red')), 0],
    ['empty', new Uint8Array(0), 0],
  ];
  for (const [name, bytes, components] of cases) {
    assert.equal(await jpeg_components(new Blob([bytes])), components, name);
  }
});

const site = process.env.TILECAST_WEB_SITE ??
  path.join(path.dirname(fileURLToPath(import.meta.url)), '../../build-web/site');
const { load_disk_writer } = await import(pathToFileURL(path.join(site, 'disk', 'worker', 'disk.mjs')));
const writer = await load_disk_writer(fs.readFileSync(path.join(site, 'disk', 'worker', 'tilecast_disk.wasm')));

const { load_converter } = await import(pathToFileURL(path.join(site, 'conversion', 'worker', 'converter.mjs')));
const converter = await load_converter(fs.readFileSync(path.join(site, 'conversion', 'worker', 'tilecast.wasm')));

// `jpeg` with its frame header claiming `width` by `height` pixels.
function with_claimed_size(jpeg, width, height) {
  const claimed = Uint8Array.from(jpeg);
  for (let i = 2; i + 9 < claimed.length; i += 2 + ((claimed[i + 2] << 8) | claimed[i + 3])) {
    assert.equal(claimed[i], 0xFF, 'a marker');
    if (claimed[i + 1] >= 0xC0 && claimed[i + 1] <= 0xC2) {
      claimed.set([height >> 8, height & 0xFF, width >> 8, width & 0xFF], i + 5);
      return claimed;
    }
  }
  assert.fail('no frame header');
}

// The converter is compiled and instantiated once: photo after photo, a
// refusal among them, go through the same instance, and each gives what it
// gives alone.
test('one instance of the converter serves every photo', async () => {
  const instantiate = WebAssembly.instantiate;
  let instances = 0;
  WebAssembly.instantiate = (...args) => {
    instances += 1;
    return instantiate(...args);
  };
  const photos = [
    fs.readFileSync(photo_file),
    new TextEncoder().encode('not a photo'),
    fs.readFileSync(made_photo('grey-once.jpg', '-size', '200x100', 'gradient:white-black', '-colorspace', 'Gray')),
    fs.readFileSync(photo_file),
  ];
  const alone = [];
  for (const photo of photos) alone.push(await converter.convert(new Uint8Array(photo), ['-v']));
  try {
    const own = await load_converter(fs.readFileSync(path.join(site, 'conversion', 'worker', 'tilecast.wasm')));
    assert.equal(instances, 1);
    for (let round = 0; round < 2; round += 1) {
      for (const [i, photo] of photos.entries()) {
        const got = await own.convert(new Uint8Array(photo), ['-v']);
        assert.deepEqual(got, alone[i], `photo ${i}`);
      }
    }
    assert.equal(instances, 1);
  } finally {
    WebAssembly.instantiate = instantiate;
  }
  assert.deepEqual([alone[0].report.width, alone[0].report.height, alone[0].report.shrunk, alone[0].report.percent],
    [900, 600, true, 33]);
  assert.equal(alone[1].status, 255);
  assert.deepEqual(alone[1].report.refusal,
    { kind: 'library', message: { text: 'Not a JPEG file: starts with 0x6e 0x6f', problem: 'not_jpeg' } });
});

// `jpeg` with its last scan repeated until it has `scans` scans: a few bytes
// each, and each walks all its component's blocks again.
function with_scans(jpeg, scans) {
  const starts = [];
  let at = 2;
  while (at + 4 <= jpeg.length && jpeg[at] === 0xFF && jpeg[at + 1] !== 0xD9) {
    const segment = at;
    const marker = jpeg[at + 1];
    at += 2 + ((jpeg[at + 2] << 8) | jpeg[at + 3]);
    if (marker !== 0xDA) continue;
    starts.push(segment);
    // The scan's data runs to a marker that is neither a stuffed byte nor a restart.
    while (at + 1 < jpeg.length && !(jpeg[at] === 0xFF && jpeg[at + 1] !== 0 &&
      (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7))) at += 1;
  }
  assert.ok(starts.length > 0 && starts.length <= scans, 'scans to repeat');
  const last = jpeg.subarray(starts.at(-1), at);
  const parts = [jpeg.subarray(0, at)];
  for (let n = starts.length; n < scans; n += 1) parts.push(last);
  parts.push(jpeg.subarray(at));
  return Uint8Array.from(Buffer.concat(parts));
}

// A JPEG that would keep the converter busy for seconds or minutes is
// refused at once, in the worker's converter too, and the page says why.
test('the page\'s words on a JPEG whose decoding would be work without end', async () => {
  const baseline = fs.readFileSync(made_photo('tiny.jpg', '-size', '8x8', 'xc:#804020', '-sampling-factor', '2x2'));
  const progressive = fs.readFileSync(made_photo('tiny-progressive.jpg', '-size', '8x8', 'xc:#804020',
    '-sampling-factor', '2x2', '-interlace', 'JPEG'));
  const cases = [
    [with_claimed_size(baseline, 65500, 65500),
      'The file claims a picture of 65500 by 65500 pixels but holds far too little data for one: ' +
        'it is damaged, or made to keep a converter busy, so nothing was converted.'],
    [with_claimed_size(with_scans(progressive, 5000), 4096, 4096),
      'The file claims a picture of 4096 by 4096 pixels but holds far too little data for one: ' +
        'it is damaged, or made to keep a converter busy, so nothing was converted.'],
    [with_scans(progressive, 501),
      'This JPEG is stored in more than 500 passes over the picture, far more than any camera or program ' +
        'writes: it is damaged, or made to keep a converter busy, so nothing was converted.'],
  ];
  for (const [jpeg, words] of cases) {
    const { stdout, stderr, status, report } = await converter.convert(jpeg, ['-v']);
    assert.equal(status, 1, stderr);
    assert.equal(stdout.length, 0);
    // The size the header claims, then the refusal alone: no word of the
    // library's warnings about a picture that was never decoded.
    const notes = explain(report, status);
    assert.deepEqual(notes.slice(1), [{ kind: 'error', text: words }], stderr);
    assert.equal(notes[0].kind, 'info', stderr);
  }
});

// A file that is no picture is told which kinds the page takes; a JPEG
// whose data is scrambled gets one message, that nothing came of it, and
// no word of wrong blocks in a picture there is not.
test('the page\'s words on a file that is no JPEG and on a scrambled one', async () => {
  const text = await converter.convert(new TextEncoder().encode('a note\n'), ['-v']);
  const [said] = explain(text.report, text.status).filter((n) => n.kind === 'error');
  for (const kind of ['JPEG', 'PNG', 'WebP', 'AVIF', 'GIF', 'BMP']) assert.ok(said.text.includes(kind), said.text);
  assert.ok(!said.text.includes('.jpg'), said.text);

  const whole = fs.readFileSync(made_photo('to-scramble.jpg', '-size', '320x240', 'plasma:fractal', '-seed', '3'));
  const scans = whole.indexOf(Buffer.from([0xff, 0xda]));
  const cases = [
    // The picture data scrambled after its first scan's header, and the
    // whole file after its first 200 bytes.
    scans + 20,
    200,
  ];
  for (const from of cases) {
    const scrambled = Uint8Array.from(whole);
    let seed = 7;
    for (let at = from; at < scrambled.length - 2; at++) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      scrambled[at] = seed >>> 24;
    }
    const { report, status, stderr } = await converter.convert(scrambled, ['-v']);
    assert.notEqual(status, 0, stderr);
    const notes = explain(report, status).filter((n) => n.kind !== 'info');
    assert.equal(notes.length, 1, `${from}: ${stderr}${JSON.stringify(notes)}`);
    assert.equal(notes[0].kind, 'error');
    assert.ok(notes[0].text.includes('damaged'), notes[0].text);
    assert.ok(!notes[0].text.includes('wrong blocks'), notes[0].text);
  }
});

// What the page says of a photo, from the converter's own lines about it.
test('the page\'s words on a photo\'s size and kind, and on one too large, whole', async () => {
  const colour = made_photo('colour.jpg', '-size', '640x480', 'gradient:#c04020-#2040c0');
  const grey = made_photo('grey.jpg', '-size', '400x300', 'gradient:white-black', '-colorspace', 'Gray');
  // A few hundred bytes of progressive 4:2:0 JPEG that claim 65500 by 65500
  // pixels: every coefficient kept, (8188 * 8188 + 2 * 4094 * 4094) * 128
  // bytes, 12.9 GB (12.0 GiB).
  const small = made_photo('small.jpg', '-size', '8x8', 'xc:#804020', '-sampling-factor', '2x2', '-interlace', 'JPEG');
  const claimed = with_claimed_size(fs.readFileSync(small), 65500, 65500);
  const said = async (bytes) => {
    const { report, status } = await converter.convert(new Uint8Array(bytes), ['-v']);
    return explain(report, status);
  };
  assert.deepEqual((await said(fs.readFileSync(colour)))[0],
    { kind: 'info', text: 'The photo is 640 by 480 pixels, in colour.' });
  assert.deepEqual((await said(fs.readFileSync(grey)))[0],
    { kind: 'info', text: 'The photo is 400 by 300 pixels, in shades of grey.' });
  assert.deepEqual(await said(claimed), [{
    kind: 'error',
    text: 'The photo claims to be far larger than it is, or is too large to convert here: decoding it would ' +
      'take 12.9 GB of memory, more than the converter allows (about 1 GB), so nothing was converted. If it ' +
      'is a real photo, make it smaller, or save it as an ordinary (not progressive) JPEG, first.',
  }]);
});

// The worker checks and previews every program it makes, on one viewer for
// as long as the page is open: what a check or a preview takes of the
// viewer's memory (a copy of the 22337-byte program, the picture) is given
// back for the next one, and the memory grows no further once it has
// drawn its largest preview.
test('the viewer keeps nothing of the programs it checked and drew', async () => {
  const { load_viewer } = await import(pathToFileURL(path.join(site, 'conversion', 'worker', 'preview.mjs')));
  // The browser's ImageData, as far as the viewer makes one.
  globalThis.ImageData ??= class { constructor(data, width, height) { Object.assign(this, { data, width, height }); } };
  const viewer = await load_viewer(fs.readFileSync(path.join(site, 'conversion', 'worker', 'tilecast_view.wasm')));
  const { status, stdout: program } = await converter.convert(new Uint8Array(fs.readFileSync(photo_file)), []);
  assert.equal(status, 0);
  assert.equal(viewer.check(program), '');
  assert.equal(viewer.render(program, 'mix', 4).width, 1280);
  const drawn = viewer.memory_bytes();
  const kRounds = 1000;
  for (let round = 0; round < kRounds; round++) {
    assert.equal(viewer.check(program), '');
    viewer.render(program, ['mix', 'a', 'b'][round % 3], 1);
  }
  // Kept, the copies would be 2 * kRounds programs: 44 MB.
  assert.ok(viewer.memory_bytes() - drawn < 10 * program.length,
    `the viewer's memory grew from ${drawn} to ${viewer.memory_bytes()} bytes`);
});

test('a photo\'s name on the disk is tilecast-disk\'s, any picture\'s ending cut off, accents off', () => {
  const cases = [
    ['Grace Hopper.jpg', 'grace-hopper'],
    ['grace_hopper.jpg', 'grace-hopper'],
    ['Frames That Differ, Everywhere.jpg', 'frames-that-diff'],
    ['IMG_20240101_123456.JPG', '20240101-123456'],
    ['photo.jpeg', 'photo'],
    ['photo.JPEG', 'photo'],
    ['scan.jfif', 'scan'],
    ['old.jpe', 'old'],
    ['a.jpeg.jpg', 'a-jpeg'],
    ['.jpeg', '-jpeg'],
    ['.jpg', '-jpg'],
    ['photo.png', 'photo'],
    ['screenshot.PNG', 'screenshot'],
    ['IMG_4500.heic', 'img-4500'],
    ['holiday.webp', 'holiday'],
    ['photo.png.txt', 'photo-png-txt'],
    ['.png', '-png'],
    ['caf\u00e9.jpg', 'cafe'],
    ['cafe\u0301.JPEG', 'cafe'],
    ['Stra\u00dfe.jpg', 'strasse'],
    // Latin Extended-B: Romanian letters with a comma below, the digraphs.
    ['Timi\u0219oara.jpg', 'timisoara'],
    ['Constan\u021ba \u0218i \u021aara.jpg', 'constanta-si-tar'],
    ['\u01c7ubljana \u01c5ep \u01cbego\u0161.heic', 'ljubljana-dzep-n'],
    ['\u6771\u4eac.jpg', '--'],
    ['photo.prg', 'photo'],
  ];
  for (const [file, name] of cases) assert.equal(photo_program_name(file, writer.name_from_photo), name, file);
  // A photo and its program get one name.
  for (const file of ['Grace Hopper', 'x.jpeg', 'A.B.C', '-dash', 'caf\u00e9']) {
    assert.equal(photo_program_name(`${file}.jpg`, writer.name_from_photo),
      photo_program_name(`${file}.prg`, writer.name_from_photo), file);
  }
});

// Newlines and control characters, which a file name may hold: each one a
// dash of its own, as tilecast-disk names a program, the cut at 16 the same.
test('a photo\'s name with newlines and control characters: a dash each', () => {
  const cases = [
    ['two newlines\n\n', 'two-newlines--'],
    ['dos line\r\n', 'dos-line--'],
    ['mid\nline.jpg', 'mid-line'],
    ['a b c d e f g h i j k\nshort.jpg', 'a-b-c-d-e-f-g-h-'],
    ['\n\nleading.jpg', '--leading'],
    ['tab\tand bell\x07.jpg', 'tab-and-bell-'],
    ['escape\x1b[1mbold.jpg', 'escape--1mbold'],
    ['delete\x7f.jpg', 'delete-'],
    ['ends in a newline.jpg\n', 'ends-in-a-newlin'],
    ['\n\n', '--'],
  ];
  for (const [file, name] of cases) {
    assert.equal(photo_program_name(file, writer.name_from_photo), name, JSON.stringify(file));
    assert.equal(writer.check_name(name), '', name);
  }
});

// The names phones and messengers give a day's photos start alike: each
// keeps the number that tells it apart, as tilecast-disk names its program.
test('a phone\'s photos of one day keep their own names on the disk', () => {
  const cases = [
    ['IMG-20231224-WA0001.jpg', '20231224-wa0001'],    // WhatsApp
    ['PXL_20231224_153012345.jpg', '231224-153012345'], // Pixel
    ['PXL_20231224_153012345.MP.jpg', '224-153012345-mp'],
    ['20231224_153012.jpg', '20231224-153012'],        // Samsung: fits, as it is
    ['20231224_153012(1).jpg', '231224-153012-1-'],
    ['IMG_1234.HEIC', 'img-1234'],                     // iPhone
    ['Holiday in Rome 12.jpeg', 'holiday-in-ro-12'],
  ];
  for (const [file, name] of cases) {
    assert.equal(photo_program_name(file, writer.name_from_photo), name, file);
    assert.equal(photo_program_name(file.replace(/\.[a-z]+$/i, '.prg'), writer.name_from_photo), name, file);
  }
  const families = [
    (i) => `IMG-20231224-WA000${i}.jpg`,
    (i) => `PXL_20231224_15301${i}345.jpg`,
    (i) => `PXL_20231224_1530123${i}5.MP.jpg`,
    (i) => `20231224_15301${i}.jpg`,
    (i) => `20231224_153012(${i}).jpg`,
    (i) => `IMG_123${i}.HEIC`,
  ];
  for (const family of families) {
    const files = Array.from({ length: 7 }, (_, i) => family(i + 1));
    const photos = files.map((file_name) => ({
      name: photo_program_name(file_name, writer.name_from_photo), state: 'converted', file_name,
    }));
    const plan = plan_disk(photos, { check_name: writer.check_name, most: writer.programs_most });
    assert.deepEqual(plan.map((p) => p.on_disk), files.map(() => true), files.join(' '));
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
  // Every place before it taken, its new name would leave it off still.
  assert.match(mixed[8].problem.text, /Named so, it still stays off/);
  assert.equal(mixed[8].problem.pushes_off, null);
  // A clash early in a full disk: the name offered would take the last
  // photo's place, and the offer says so.
  const pushing = plan([['a', 'converted'], ['a', 'converted'], ...eight.slice(0, 6)]);
  assert.deepEqual(pushing.map((p) => p.on_disk), [true, false, true, true, true, true, true, true]);
  assert.equal(pushing[1].problem.suggestion, 'a-2');
  assert.equal(pushing[1].problem.pushes_off, 'p6.jpg');
  assert.match(pushing[1].problem.text, /Named so, it takes a place before p6\.jpg, which then leaves the disk/);
  const renamed = plan([['a', 'converted'], ['a-2', 'converted'], ...eight.slice(0, 6)]);
  assert.deepEqual(renamed.map((p) => p.on_disk), [true, true, true, true, true, true, true, false]);
  // Room left: nothing said of places.
  assert.equal(plan([['a', 'converted'], ['a', 'converted']])[1].problem.pushes_off, null);
  assert.doesNotMatch(plan([['a', 'converted'], ['a', 'converted']])[1].problem.text, /Named so/);
  // A name LOAD cannot type: the writer's reason.
  const wrong = plan([['a*b', 'converted'], ['', 'converted'], ['x'.repeat(17), 'converted'], ['ok', 'converted']]);
  assert.deepEqual(wrong.map((p) => p.problem?.kind ?? null), ['name', 'name', 'name', null]);
  assert.equal(wrong[0].problem.text, writer.check_name('a*b'));
  assert.notEqual(wrong[0].problem.text, '');
  // The suggestion is not a name another photo has.
  const taken = plan([['a', 'converted'], ['a', 'converted'], ['a-2', 'converted']]);
  assert.equal(taken[1].problem.suggestion, 'a-3');
  // Nor one a refused photo has, which is the name it takes onto the disk
  // once it converts; nor one offered to another photo.
  const refused = plan([['a', 'converted'], ['a', 'converted'], ['a-2', 'refused'], ['a', 'converting'],
    ['a-3', 'waiting']]);
  assert.equal(refused[1].problem.suggestion, 'a-4');
  assert.equal(refused[3].problem.suggestion, 'a-5');
});

test('of two photos of one name, the one that had it first keeps it', () => {
  const plan = (photos) => plan_disk(photos.map(([name, named]) => ({ name, named, state: 'converted', file_name: `${name}-${named}.jpg` })),
    { check_name: writer.check_name, most: writer.programs_most });
  // The first photo renamed to the fourth's name: the fourth keeps its place.
  const renamed = plan([['d', 5], ['b', 2], ['c', 3], ['d', 4]]);
  assert.deepEqual(renamed.map((p) => p.on_disk), [false, true, true, true]);
  assert.equal(renamed[0].problem.kind, 'duplicate');
  assert.match(renamed[0].problem.text, /^d-4\.jpg has the name D on the disk already/);
  assert.equal(renamed[3].problem, null);
  // Named at once (or never counted): the list's order decides.
  assert.deepEqual(plan([['a', 1], ['a', 1]]).map((p) => p.on_disk), [true, false]);
  assert.deepEqual(plan([['a', undefined], ['a', undefined]]).map((p) => p.on_disk), [true, false]);
  // A name the disk refuses holds nothing: the later photo of that name is
  // not its duplicate.
  const refused = plan_disk([
    { name: 'a*b', named: 1, state: 'converted', file_name: 'x.jpg' },
    { name: 'a*b', named: 2, state: 'converted', file_name: 'y.jpg' },
  ], { check_name: writer.check_name, most: writer.programs_most });
  assert.deepEqual(refused.map((p) => p.problem.kind), ['name', 'name']);
});

// The characters a refusal says a name may hold: "the letters a-z, digits,
// spaces and ! % ..." as a set, each phrase or mark read on its own.
function listed_characters(text) {
  const m = /may hold only (.+)\.$/.exec(text);
  assert.ok(m, text);
  const phrases = { 'the letters a-z': 'abcdefghijklmnopqrstuvwxyz', digits: '0123456789', spaces: ' ' };
  const listed = new Set();
  for (const part of m[1].split(/, | and /)) {
    for (const word of part in phrases ? [phrases[part]] : part.split(' ')) {
      assert.ok(part in phrases || word.length === 1, `"${word}" in ${text}`);
      for (const c of word) listed.add(c);
    }
  }
  return listed;
}

test('a refused name\'s words list exactly the characters the writer takes', () => {
  const refusal = (make) => {
    try {
      make();
      return '';
    } catch (error) {
      return error.message;
    }
  };
  const fields = [
    ['a program\'s name', (c) => writer.check_name(`a${c}`)],
    ['the disk\'s name', (c) => refusal(() => writer.make_disk([], `a${c}`))],
    ['the disk\'s ID', (c) => refusal(() => writer.make_disk([], 'pictures', `0${c}`))],
  ];
  for (const [field, refused] of fields) {
    const taken = new Set();
    let words = null;
    for (let code = 0x20; code <= 0x7E; code++) {
      const c = String.fromCharCode(code);
      const text = refused(c);
      if (text === '') {
        taken.add(c);
      } else {
        assert.ok(words === null || text === words, `${field}: one refusal for every character`);
        words = text;
      }
    }
    assert.ok(words, field);
    assert.deepEqual([...listed_characters(words)].sort(), [...taken].sort(), `${field}: ${words}`);
  }
});

test('a disk is offered under its name', () => {
  assert.equal(disk_file_name('pictures'), 'pictures.d64');
  assert.equal(disk_file_name(''), 'pictures.d64');
  assert.equal(disk_file_name('  '), 'pictures.d64');
  assert.equal(disk_file_name('my photos (2)'), 'my photos (2).d64');
  assert.equal(disk_file_name('a/b<c>'), 'a-b-c-.d64');
  assert.equal(disk_file_name('..'), 'pictures.d64');
});

// A text field as the browser keeps one: a value set by a program puts the
// caret at its end; typing replaces the selection and leaves the caret after
// what was typed, then tells the field's listeners.
function text_field(text) {
  let value = text;
  let start = text.length;
  let end = text.length;
  const listeners = [];
  return {
    get value() { return value; },
    set value(next) { value = String(next); start = end = value.length; },
    get selectionStart() { return start; },
    get selectionEnd() { return end; },
    setSelectionRange(from, to) { start = Math.min(from, value.length); end = Math.min(to, value.length); },
    setAttribute() {},
    addEventListener(type, listener) { if (type === 'input') listeners.push(listener); },
    type(typed) {
      value = value.slice(0, start) + typed + value.slice(end);
      start = end = start + typed.length;
      for (const listener of listeners) listener();
    },
  };
}

test('a capital typed into a name is lower case, the caret where it was', () => {
  const cases = [
    // the name, the selection typed over, typed; the name and caret after
    ['gracehopper', [5, 5], 'X', 'gracexhopper', 6],
    ['gracehopper', [0, 0], 'A', 'agracehopper', 1],
    ['grace-hopper', [0, 5], 'ADA', 'ada-hopper', 3],   // over a selection
    ['grace hopper', [6, 6], 'Rear ', 'grace rear hopper', 11],  // pasted
    ['gracehopper', [5, 5], 'x', 'gracexhopper', 6],    // lower case: nothing to change
    ['ab', [1, 1], '\u0130', 'ai\u0307b', 3],             // the Turkish capital I is two characters in lower case
  ];
  for (const [name, [from, to], typed, expected, caret] of cases) {
    const field = text_field(name);
    const heard = [];
    hold_lower_case(field, (value) => heard.push(value));
    field.setSelectionRange(from, to);
    field.type(typed);
    assert.equal(field.value, expected, typed);
    assert.deepEqual([field.selectionStart, field.selectionEnd], [caret, caret], `${typed} into ${name}`);
    assert.deepEqual(heard, [expected], typed);
  }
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

test('a phone\'s keyboard types on the machine what it changed in the text field', () => {
  const kDel = { code: 'Backspace', shift: false };
  const cases = [
    // Typed at once, as a keyboard without key codes sends it.
    ['', 'load"$",8', key_strokes('load"$",8')],
    // A word composed letter by letter: only the new letter.
    ['lis', 'list', key_strokes('t')],
    // A word the keyboard corrects: back to where the two part, then the rest.
    ['lod', 'load', [kDel, ...key_strokes('ad')]],
    ['list', '', [kDel, kDel, kDel, kDel]],
    // Its capitals are the machine's letters, as a PC key's are.
    ['', 'RUN', key_strokes('run')],
    // A character the machine has no key for was never typed: nor deleted.
    ['', 'é1', key_strokes('1')],
    ['aé', 'a', []],
    ['a', 'a', []],
  ];
  for (const [before, after, strokes] of cases) assert.deepEqual(field_strokes(before, after), strokes, `${before} -> ${after}`);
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
  // The name a LOAD looks for, while it looks and loads.
  assert.equal(searched_name(machine_ram([...banner, 'LOAD"P-1",8', '', 'SEARCHING FOR P-1'])), 'P-1');
  assert.equal(searched_name(machine_ram([...banner, 'LOAD"P-1",8', '', 'SEARCHING FOR P-1', 'LOADING'])), 'P-1');
  assert.equal(searched_name(machine_ram([...banner, 'LOAD"P-1",8'], { row: 7 })), '');
});

test('the status tells READY only once the picture has been up', () => {
  // Before it, the machine's READY and its busy lines are the autostart's.
  const cases = [
    ['ready', false, 'starting'], ['busy', false, 'starting'], ['loading', false, 'loading'],
    ['picture', false, 'picture'],
    ['ready', true, 'ready'], ['busy', true, 'busy'], ['loading', true, 'loading'], ['tape', true, 'tape'],
    ['not_found', true, 'not_found'], ['picture', true, 'picture'],
  ];
  for (const [seen, pictured, told] of cases) assert.equal(told_state(seen, pictured), told, `${seen}, ${pictured}`);
});

// A machine as emulator.mjs gives it, its frames stepped by hand: hooks
// run between every two frames.
function stepped_machine() {
  const hooks = new Set();
  let frames = 0;
  return {
    frames: () => frames,
    on_frame(hook) {
      hooks.add(hook);
      return () => hooks.delete(hook);
    },
    step(count) {
      for (let i = 0; i < count; i++) {
        for (const hook of [...hooks]) hook(frames);
        frames += 1;
      }
    },
  };
}

test('the page types a line on the machine key by key, each held its frames, however many frames pass at once', async () => {
  globalThis.KeyboardEvent ??= class extends Event {
    constructor(type, init) {
      super(type, init);
      this.code = init.code;
      this.shiftKey = init.shiftKey;
    }
  };
  const { type_strokes } = await import('../../web/machine/page/machine_keys.mjs');
  const machine = stepped_machine();
  const target = new EventTarget();
  const seen = [];
  for (const type of ['keydown', 'keyup']) {
    target.addEventListener(type, (event) => seen.push({ type, code: event.code, frame: machine.frames() }));
  }
  const line = 'load"p-1",8\n';
  let looking = true;
  const typed = type_strokes(machine, target, key_strokes(line), () => looking);
  // All of it in one go, as a test's step(n) or a slow browser's timers give
  // it: typed by the end of those frames, not on some timer later.
  machine.step(10 * line.length * 8);
  const done = await Promise.race([typed, new Promise((resolve) => setImmediate(() => resolve('not typed')))]);
  looking = false;
  assert.equal(done, true);
  const held = new Map();
  const presses = [];
  for (const { type, code, frame } of seen) {
    if (type === 'keydown') held.set(code, frame);
    else presses.push({ code, frames: frame - held.get(code) });
  }
  const keys = presses.filter((p) => p.code !== 'ShiftLeft');
  assert.equal(keys.length, line.length);
  // Long enough for the keyboard scan, too short for the machine to repeat it.
  for (const press of keys) assert.equal(press.frames, 3, JSON.stringify(press));
  // One key at a time: none goes down in the frame another came up.
  for (let i = 1; i < seen.length; i++) {
    if (seen[i].type === 'keydown' && seen[i - 1].type === 'keyup') assert.ok(seen[i].frame > seen[i - 1].frame, JSON.stringify(seen.slice(i - 1, i + 1)));
  }
});

test('keys pressed for a finger reach the machine in the order pressed, each held its frames', async () => {
  globalThis.KeyboardEvent ??= class extends Event {
    constructor(type, init) {
      super(type, init);
      this.code = init.code;
      this.shiftKey = init.shiftKey;
    }
  };
  const { route_keys } = await import('../../web/machine/page/machine_keys.mjs');
  const machine = stepped_machine();
  const target = new EventTarget();
  globalThis.window ??= new EventTarget();
  const seen = [];
  for (const type of ['keydown', 'keyup']) {
    target.addEventListener(type, (event) => seen.push(`${machine.frames()} ${type} ${event.code}`));
  }
  const keys = route_keys(target, null, () => machine);
  // A quote (the C64's Shift with 2), then RUN/STOP held while RESTORE is
  // tapped, all pressed before the machine runs a frame.
  for (const stroke of key_strokes('"a')) keys.strike(stroke);
  keys.hold('Escape');
  keys.hold('PageUp');
  keys.let_go('PageUp');
  keys.let_go('Escape');
  machine.step(40);
  assert.deepEqual(seen, [
    '0 keydown ShiftLeft', '1 keydown Digit2', '4 keyup Digit2', '5 keyup ShiftLeft',
    '7 keydown KeyA', '10 keyup KeyA',
    '14 keydown Escape', '16 keydown PageUp', '19 keyup PageUp', '24 keyup Escape',
  ]);
  // Closed with a key held: it comes up, and what waited goes at once.
  seen.length = 0;
  keys.hold('ArrowUp');
  keys.strike(key_strokes('b')[0]);
  keys.release_all();
  assert.deepEqual(seen.map((line) => line.replace(/^\d+ /, '')),
    ['keydown ArrowUp', 'keydown KeyB', 'keyup KeyB', 'keyup ArrowUp']);
});

test('web-serve sends the encoding the browser prefers of those it takes', () => {
  const cases = [
    ['gzip, deflate, br, zstd', 'br'],  // of equals, the smaller
    ['gzip, deflate', 'gzip'],
    ['GZIP', 'gzip'],
    ['br;q=0, gzip', 'gzip'],
    ['gzip;q=0.5, br;q=0.4', 'gzip'],
    ['br;q=0, *', 'gzip'],
    ['*', 'br'],
    ['*;q=0', 'identity'],
    ['identity', 'identity'],
    ['deflate', 'identity'],
    ['', 'identity'],
    [undefined, 'identity'],
  ];
  for (const [accept, encoding] of cases) assert.equal(chosen_encoding(accept), encoding, String(accept));
});

test('the machine steps a frame every refresh at 50 to 75 Hz, every second at 100 to 150, and mixes elsewhere', () => {
  const cases = [[50, 1], [59.94, 1], [60, 1], [72, 1], [75, 1], [100, 2], [119.88, 2], [120, 2], [144, 2], [150, 2],
    [30, null], [48, null], [85, null], [90, null], [165, null], [240, null]];
  for (const [hz, every] of cases) assert.equal(refreshes_a_frame(hz), every, `${hz} Hz`);
});

// Animation frames' times at `hz`, `count` of them, each `jitter` ms early
// or late in turn, with the intervals at `missed` one refresh longer.
function intervals_at(hz, count, { jitter = 0, missed = [] } = {}) {
  const period = 1000 / hz;
  return Array.from({ length: count }, (_, i) => period * (missed.includes(i) ? 2 : 1) + (i % 2 ? jitter : -jitter));
}

test('the display\'s rate is measured from many animation frames, a few missed or late ones left out', () => {
  assert.equal(refresh_period(intervals_at(60, 10)), null);
  for (const hz of [50, 60, 120, 144]) {
    const missed = [3, 17, 29, 40, 52];  // five refreshes of 61 missed
    const period = refresh_period(intervals_at(hz, 61, { jitter: 0.8, missed }));
    assert.ok(Math.abs(1000 / period - hz) < hz * 0.05, `${hz} Hz measured as ${1000 / period}`);
  }
});

// The judge fed `intervals`, each animation frame's machine work `work_ms`;
// the way it shows frames after each.
function judged(intervals, work_ms = 4, judge = make_pace_judge()) {
  return intervals.map((interval) => {
    const way = judge.tick(interval);
    judge.work(work_ms);
    return way;
  });
}

test('a display in range is paced once measured; one out of range, or a device too slow, mixes, and says why', () => {
  const at_60 = judged(intervals_at(60, 120, { jitter: 1 }));
  assert.equal(at_60[0].mode, 'measuring');
  assert.deepEqual([at_60.at(-1).mode, at_60.at(-1).every], ['paced', 1]);
  assert.equal(at_60.at(-1).refreshes, 1);
  const at_120 = judged(intervals_at(120, 120)).at(-1);
  assert.deepEqual([at_120.mode, at_120.every], ['paced', 2]);
  const at_90 = judged(intervals_at(90, 120)).at(-1);
  assert.deepEqual([at_90.mode, at_90.reason], ['mixed', 'rate']);
  // A phone in its power saving mode gives 30 frames a second with room to spare.
  const at_30 = judged(intervals_at(30, 120), 4).at(-1);
  assert.deepEqual([at_30.mode, at_30.reason], ['mixed', 'rate']);
  // Frames that take most of a refresh cannot keep its pace.
  const slow = judged(intervals_at(60, 120), 15).at(-1);
  assert.deepEqual([slow.mode, slow.reason], ['mixed', 'slow']);
  // A 60 Hz display the device keeps at 12 frames a second, its frames filling them.
  const held_up = judged(intervals_at(12, 120), 70).at(-1);
  assert.deepEqual([held_up.mode, held_up.reason], ['mixed', 'slow']);
  // The same where mixing the frames takes as long as running them.
  const mixing = make_pace_judge();
  for (const interval of intervals_at(12, 120)) {
    mixing.tick(interval);
    mixing.work(30);
    mixing.spent(30);
  }
  assert.deepEqual([mixing.now().mode, mixing.now().reason], ['mixed', 'slow']);
  for (const way of [at_60.at(-1), at_120, at_90, slow, held_up]) assert.ok(pace_words(way), JSON.stringify(way));
  assert.match(pace_words(at_60.at(-1)), /60 Hz.*a frame at each refresh, 20% faster/);
  assert.match(pace_words(at_120), /120 Hz.*every second refresh, 20% faster/);
  assert.match(pace_words(at_90), /shown mixed.*90 Hz/);
  assert.equal(pace_words(at_60[0]), null);
});

test('a missed refresh mixes at once, for a while; a hidden page\'s stall is not a miss', () => {
  const judge = make_pace_judge();
  judged(intervals_at(60, 100), 4, judge);
  assert.equal(judge.now().mode, 'paced');
  const stalled = judge.tick(5000);
  assert.deepEqual([stalled.mode, stalled.refreshes], ['paced', 0]);
  assert.ok(kStallMs < 5000);
  const missed = judge.tick(2000 / 60);
  assert.deepEqual([missed.mode, missed.reason, missed.refreshes], ['mixed', 'missed', 2]);
  // Mixed until a long run of refreshes without one, not at the next good one.
  const after = judged(intervals_at(60, kCleanRefreshes + 1), 4, judge);
  assert.equal(after[kCleanRefreshes - 2].mode, 'mixed');
  assert.equal(after.at(-1).mode, 'paced');
  // While the machine's start is hurried, its animation frames are neither measured nor judged.
  const hurried = judge.tick(80, false);
  assert.equal(hurried.mode, 'paced');
  assert.equal(judge.tick(1000 / 60).mode, 'paced');
});
