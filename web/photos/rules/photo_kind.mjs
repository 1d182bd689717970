// What kind of picture a file is: by its first bytes, which is what decides
// whether the converter can read it as it is (a JPEG) or the page must
// prepare it; and by the ending of its name, which the names of what the
// page makes of it leave off.

// The first bytes the kind is told by: an ISO media file (HEIC, AVIF) names
// its brands in its first box, which lists as many as its maker likes (an
// AVIF may name its own brand after mif1, miaf and a profile's): room for
// a box of 254 of them.
export const kKindBytes = 1024;

const kKindNames = {
  jpeg: 'JPEG', png: 'PNG', gif: 'GIF', webp: 'WebP', bmp: 'BMP', avif: 'AVIF', heic: 'HEIC',
};

// The brands of HEIF files that hold HEVC pictures, an iPhone's own.
const kHeicBrands = new Set(['heic', 'heix', 'heim', 'heis', 'hevc', 'hevx', 'hevm', 'hevs', 'mif1', 'msf1']);

const ascii = (bytes, from, to) => String.fromCharCode(...bytes.subarray(from, to));

// 'jpeg', 'png', 'gif', 'webp', 'bmp', 'avif', 'heic', or null for anything
// else, from the file's first bytes (a Uint8Array, kKindBytes of them or
// all the file has).
export function picture_kind(head) {
  if (head.length >= 3 && head[0] === 0xff && head[1] === 0xd8 && head[2] === 0xff) return 'jpeg';
  if (head.length >= 8 && ascii(head, 0, 8) === '\x89PNG\r\n\x1a\n') return 'png';
  if (head.length >= 6 && /^GIF8[79]a$/.test(ascii(head, 0, 6))) return 'gif';
  if (head.length >= 12 && ascii(head, 0, 4) === 'RIFF' && ascii(head, 8, 12) === 'WEBP') return 'webp';
  if (head.length >= 2 && ascii(head, 0, 2) === 'BM') return 'bmp';
  if (head.length >= 12 && ascii(head, 4, 8) === 'ftyp') {
    // The major brand, then the compatible ones, as far as the box and the
    // bytes at hand go: an AVIF may say mif1 first.
    const box_end = Math.min(head.length, (head[0] << 24 | head[1] << 16 | head[2] << 8 | head[3]) >>> 0);
    const brands = [ascii(head, 8, 12)];
    for (let at = 16; at + 4 <= box_end; at += 4) brands.push(ascii(head, at, at + 4));
    if (brands.some((b) => b === 'avif' || b === 'avis')) return 'avif';
    if (brands.some((b) => kHeicBrands.has(b))) return 'heic';
  }
  return null;
}

// The kinds the page takes, as its file box and its messages name them.
export const kTakenKinds = 'JPEG, PNG, WebP, AVIF, GIF or BMP';

// The kind as the page names it: "PNG", or "picture" for one it does not know.
export function kind_name(kind) {
  return kKindNames[kind] ?? 'picture';
}

// The endings of the pictures the page takes and browsers draw.
const kPictureEnding = /^(.*)\.(?:jpe?g|jpe|jfif|pjpeg|pjp|png|apng|gif|webp|bmp|dib|avif|heic|heif|hif|tiff?)$/is;

// `file_name` without a picture's ending: "screenshot.png" is screenshot,
// ".jpeg" is ""; a name without one is kept whole.
export function picture_stem(file_name) {
  const m = kPictureEnding.exec(file_name);
  return m ? m[1] : file_name;
}

// Whether a file of `kind` may go to the converter as it is ("As it is"): a
// JPEG, which it reads; and a file of no kind known here, of which the
// converter then says what it is. Any other picture the page prepares.
export function readable_as_it_is(kind) {
  return kind === 'jpeg' || kind === null;
}
