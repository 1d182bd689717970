// The command line that gives, with ImageMagick, the look of the page's
// current settings: examples/prepare.sh with the same numbers writes the
// prepared photo into a file, and tilecast converts that only if the
// preparation worked, so that a failed one leaves no program and the line
// fails with it; in any POSIX shell (sh, dash, bash), as a pipe would not.
// "As it is" is the converter on the photo itself.
import { picture_stem } from '../../photos/rules/photo_kind.mjs';
import { kDefaultScreen } from './screen_shape.mjs';
import { crop_geometry, default_crop, kTone, kToneNames, same_crop } from './settings.mjs';

// Where the line runs as printed: in a clone of tilecast's repository after
// make (its build and its examples), or with the Debian package installed.
export const kInClone = { tilecast: 'build/tilecast', prepare: 'examples/prepare.sh' };
export const kInstalled = { tilecast: 'tilecast', prepare: '/usr/share/doc/tilecast/examples/prepare.sh' };

// `photo` { name, width, height }: the file's name and the upright size.
export function recipe({ crop, tone, as_is, screen = kDefaultScreen }, photo, where = kInClone) {
  const name = shell_word(photo.name || 'photo.jpg');
  const program = shell_word(program_name(photo.name || 'photo.jpg'));
  if (as_is) return `${where.tilecast} < ${name} > ${program}`;
  const words = [where.prepare];
  if (screen !== kDefaultScreen) words.push('--screen', screen);
  if (crop && !same_crop(crop, default_crop(photo.width, photo.height, screen))) {
    words.push('--crop', crop_geometry(crop));
  }
  for (const setting of kToneNames) {
    if (tone[setting] !== kTone[setting].neutral) words.push(`--${setting}`, String(tone[setting]));
  }
  words.push(name);
  const prepared = shell_word(prepared_name(photo.name || 'photo.jpg'));
  return `${words.join(' ')} > ${prepared} && ${where.tilecast} < ${prepared} > ${program}`;
}

// photo.jpg becomes photo.prg, as the page's download is named, and so does
// photo.png.
export function program_name(photo_name) {
  return `${base_name(photo_name)}.prg`;
}

// photo.jpg becomes photo-prepared.jpg.
export function prepared_name(photo_name) {
  return `${base_name(photo_name)}-prepared.jpg`;
}

function base_name(photo_name) {
  return picture_stem(photo_name) || 'photo';
}

// `text` as one word for a POSIX shell: bare where that is safe, otherwise
// in single quotes; a leading dash would read as an option.
export function shell_word(text) {
  const word = text.startsWith('-') ? `./${text}` : text;
  if (/^[A-Za-z0-9._\/+,:@%=-]+$/.test(word)) return word;
  return `'${word.replaceAll("'", "'\\''")}'`;
}

// `line` (a recipe) in the parts a line may break between, which joined by
// spaces give it back: an option with its value, a redirection with its
// file, a quoted word whole (the shell_word's quotes, with their escaped
// quotes between).
export function recipe_parts(line) {
  const words = line.match(/(?:[^\s'\\]+|\\.|'[^']*')+/g) ?? [];
  const parts = [];
  for (const word of words) {
    const last = parts.at(-1);
    const joins = last !== undefined && (/^--[a-z-]+$/.test(last) || last === '<' || last === '>');
    if (joins) parts[parts.length - 1] = `${last} ${word}`;
    else parts.push(word);
  }
  return parts;
}
