// What the page says of an address whose settings wait for their photo:
// opened from a link or a bookmark, the page has no photo yet, and the
// settings go to the photo they were made on (or, naming none, their crop
// to the first photo it fits) only once it is chosen.
import { describe } from './crop_geometry.mjs';

// The words for `waiting` (read_fragment's settings, or null): '' for none.
export function waiting_words(waiting) {
  if (!waiting) return '';
  if (waiting.photo) {
    const { name, bytes, width, height } = waiting.photo;
    const size = width && height ? `, ${width} by ${height} pixels` : '';
    return `This address holds settings made on the photo ${name} (${bytes} bytes${size}): they wait for it. ` +
      'Choose that photo and it takes them; any other keeps its own.';
  }
  if (waiting.crop) {
    return `This address holds a ${describe(waiting.crop)}: it waits for the first photo chosen that it fits.`;
  }
  return '';
}
