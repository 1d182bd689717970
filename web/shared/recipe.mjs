// The command line that gives, with ImageMagick, the look of the page's
// current settings: examples/prepare.sh with the same numbers, its output
// piped into tilecast. "As it is" is the converter on the photo itself.
import { picture_stem } from './photo_kind.mjs';
import { crop_geometry, default_crop, kTone, kToneNames, same_crop } from './settings.mjs';

// `photo` { name, width, height }: the file's name and the upright size.
export function recipe({ crop, tone, as_is }, photo) {
  const name = shell_word(photo.name || 'photo.jpg');
  const program = shell_word(program_name(photo.name || 'photo.jpg'));
  if (as_is) return `tilecast < ${name} > ${program}`;
  const words = ['examples/prepare.sh'];
  if (crop && !same_crop(crop, default_crop(photo.width, photo.height))) {
    words.push('--crop', crop_geometry(crop));
  }
  for (const setting of kToneNames) {
    if (tone[setting] !== kTone[setting].neutral) words.push(`--${setting}`, String(tone[setting]));
  }
  words.push(name);
  return `${words.join(' ')} | tilecast > ${program}`;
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
