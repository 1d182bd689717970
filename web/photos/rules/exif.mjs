// The orientation a camera wrote in a JPEG's Exif block (1 to 8; 1, as
// stored, where it says none). The browser turns a photo upright by that
// note when it draws it, the converter does not, and the page says so;
// nothing here turns anything.
import { picture_kind } from './photo_kind.mjs';

// The orientation in the Exif block of `head` (the file's first bytes, the
// segments before the picture's data): the TIFF header's byte order, its
// first directory, and the entry of tag 0x0112.
export function exif_orientation(head) {
  if (picture_kind(head) !== 'jpeg') return 1;
  for (let at = 2; at + 4 <= head.length && head[at] === 0xFF;) {
    const marker = head[at + 1];
    // The start of the scan (or the end): no Exif block after it.
    if (marker === 0xDA || marker === 0xD9) break;
    const length = (head[at + 2] << 8) | head[at + 3];
    if (length < 2) break;
    if (marker === 0xE1 && at + 4 + length - 2 <= head.length) {
      const orientation = tiff_orientation(head.subarray(at + 4, at + 2 + length));
      if (orientation) return orientation;
    }
    at += 2 + length;
  }
  return 1;
}

function tiff_orientation(segment) {
  // "Exif\0\0", then the TIFF header: II or MM, 42, the first directory's offset.
  const exif = [0x45, 0x78, 0x69, 0x66, 0, 0];
  if (segment.length < 14 || exif.some((byte, i) => segment[i] !== byte)) return 0;
  const tiff = segment.subarray(6);
  const little = tiff[0] === 0x49 && tiff[1] === 0x49;
  if (!little && !(tiff[0] === 0x4D && tiff[1] === 0x4D)) return 0;
  const u16 = (i) => (little ? tiff[i] | (tiff[i + 1] << 8) : (tiff[i] << 8) | tiff[i + 1]);
  const u32 = (i) => (little ? u16(i) + u16(i + 2) * 0x10000 : u16(i) * 0x10000 + u16(i + 2));
  if (u16(2) !== 42) return 0;
  const directory = u32(4);
  if (directory + 2 > tiff.length) return 0;
  const entries = u16(directory);
  for (let n = 0; n < entries; n++) {
    const entry = directory + 2 + 12 * n;
    if (entry + 12 > tiff.length) return 0;
    // A SHORT, one of them, held in the entry itself.
    if (u16(entry) === 0x0112 && u16(entry + 2) === 3) {
      const value = u16(entry + 8);
      return value >= 1 && value <= 8 ? value : 0;
    }
  }
  return 0;
}
