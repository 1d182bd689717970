// What the converter found, in words for someone who has never seen a JPEG
// library's message: its report's fields (the converter's own call, see
// converter.mjs), the library's messages told by what they are about.
import { kind_name, kTakenKinds } from '../../photos/rules/photo_kind.mjs';

// The machine's 16 colours, by colour code.
const kColourNames = [
  'black', 'white', 'red', 'cyan', 'purple', 'green', 'blue', 'yellow',
  'orange', 'brown', 'light red', 'dark grey', 'grey', 'light green', 'light blue', 'light grey',
];

// The JPEG library's messages that a photo can bring, by what they are
// about (the report's `problem`). A picture of another kind (a PNG, a GIF)
// never reaches the converter as it is: the page prepares it, or says why it
// cannot (cannot_draw).
const kLibraryWords = {
  empty: 'The file is empty.',
  not_jpeg: `This file is not a JPEG photo. The page takes photos and pictures in ${kTakenKinds} ` +
    '(HEIC where this browser draws it): choose one of those.',
  colour_conversion:
    'This JPEG stores its colours as CMYK, for printing, which the converter cannot read as it is. ' +
      'Turn "As it is" off and the page prepares it into ordinary (RGB) colours.',
  too_large: 'The picture is larger than any JPEG can be read: more than 65500 pixels on one side.',
  cut_short: 'The file ends early, as if cut off; the missing part of the picture is filled with plain colour.',
  damaged: 'Part of the file is damaged; the picture may show wrong blocks.',
  no_image: 'The file holds no picture.',
  memory:
    'The photo needs more memory to decode than this browser gives the page (a progressive JPEG keeps the whole picture). Try a smaller photo.',
  unsupported: 'This is a kind of JPEG (such as lossless or 12-bit) that the converter cannot read.',
};

// The converter's own refusal, from the header, of a progressive (or other
// multi-scan) JPEG whose decoding would need more memory than it allows:
// a few hundred bytes can claim billions of pixels.
function too_large(bytes) {
  const gigabytes = (Number(bytes) / 1e9).toFixed(1);
  return `The photo claims to be far larger than it is, or is too large to convert here: ` +
    `decoding it would take ${gigabytes} GB of memory, more than the converter allows (about 1 GB), ` +
    `so nothing was converted. If it is a real photo, make it smaller, or save it as an ordinary ` +
    `(not progressive) JPEG, first.`;
}

// The converter's own refusals of a JPEG whose decoding would be work without
// end: more scans (passes over the picture) than any encoder writes, or a
// claimed size that the file's bytes are far too few to fill.
const kTooManyScans =
  'This JPEG is stored in more than 500 passes over the picture, far more than any camera or program ' +
  'writes: it is damaged, or made to keep a converter busy, so nothing was converted.';

function too_little_data(width, height) {
  return `The file claims a picture of ${width} by ${height} pixels but holds far too little data for one: ` +
    'it is damaged, or made to keep a converter busy, so nothing was converted.';
}

const kUnknownFailure =
  'The file could not be read as a photo: it is damaged or of a kind the converter does not handle.';

// A file whose damaged data the library first warned of and then could not
// read on: no picture came of it, so the warning's "wrong blocks" would
// speak of none.
const kDamagedRefused =
  'The file is damaged: part of its picture data is scrambled or missing, so nothing was converted.';

// The library's warnings that speak of the picture decoded from damaged
// data: true only where a picture came of it.
const kAboutThePicture = new Set(['damaged', 'cut_short']);

// The converter's report and exit status as sentences, each { text, kind }
// with kind 'info', 'warning' or 'error', in the order the converter's
// messages come. For a `prepared` photo the page says itself what size the
// converter got.
export function explain(report, status, { prepared = false } = {}) {
  const notes = [];
  const refusal = report?.refusal ?? null;
  // The library's warning about data that the converter then refused to
  // decode at all would say "the picture may show wrong blocks" of no
  // picture.
  const unread = refusal?.kind === 'scans' || refusal?.kind === 'work';
  const damaged = status !== 0 && kAboutThePicture.has(report?.first_warning?.problem);
  const warning = report?.first_warning && !unread && !damaged
    ? { kind: status === 0 ? 'warning' : 'error', text: library_words(report.first_warning) }
    : null;
  if (warning && report.first_warning_in_header) notes.push(warning);
  if (report?.header_read) {
    if (!prepared) {
      const kind = report.bits_per_pixel === 8 ? 'in shades of grey' : 'in colour';
      notes.push({ kind: 'info', text: `The photo is ${report.width} by ${report.height} pixels, ${kind}.` });
    }
    if (warning && !report.first_warning_in_header) notes.push(warning);
  }
  if (refusal) {
    const text = refusal_words(refusal, report);
    notes.push({ kind: 'error', text: damaged && text === kUnknownFailure ? kDamagedRefused : text });
  }
  if (status === 0 && report?.converted) {
    if (report.shrunk) {
      // The converter rounds down: 0% is a picture shrunk below 1%.
      const share = report.percent === 0 ? 'less than 1%' : `${report.percent}%`;
      notes.push({ kind: 'info', text: `It is shrunk to ${share} of its size to fit the screen of 320 by 200 pixels.` });
    }
    notes.push({ kind: 'info', text: `The background colour of the picture is ${kColourNames[report.background]}.` });
    if (!report.shrunk && !prepared) {
      notes.push({ kind: 'info', text: 'It is not larger than the screen, so it is shown at its own size, at the top left, on black.' });
    }
  }
  if (status !== 0 && !notes.some((n) => n.kind === 'error')) {
    notes.push({ kind: 'error', text: damaged ? kDamagedRefused : kUnknownFailure });
  }
  return notes;
}

function library_words(message) {
  return kLibraryWords[message.problem] ?? kUnknownFailure;
}

function refusal_words(refusal, report) {
  switch (refusal.kind) {
    case 'allocation': return too_large(refusal.store_bytes);
    case 'scans': return kTooManyScans;
    case 'work': return too_little_data(report.width, report.height);
    case 'library': return library_words(refusal.message);
    default: return kUnknownFailure;
  }
}

// What the page says of a picture of `kind` (picture_kind's; not a JPEG)
// that this browser cannot draw, so that the page cannot prepare it and the
// converter, which reads JPEG only, cannot take it either: what works
// instead. An iPhone's HEIC is the common one.
export function cannot_draw(kind) {
  if (kind === 'heic') {
    return {
      kind: 'error',
      text: 'This is a HEIC photo, as iPhones store them, and this browser cannot draw it. ' +
        'Share or export it from the phone as a JPEG (an iPhone hands a page a JPEG when you choose ' +
        'the photo from its library), or prepare it with examples/prepare.sh, which reads HEIC.',
    };
  }
  return {
    kind: 'error',
    text: `This is a ${kind_name(kind)} picture that this browser cannot draw (it may be damaged), ` +
      'and the converter reads JPEG only. Save it as a JPEG, or prepare it with examples/prepare.sh, ' +
      'which reads every format ImageMagick does.',
  };
}
