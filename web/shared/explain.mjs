// What the converter's lines mean, in words for someone who has never seen a
// JPEG library's message. The converter's own texts are matched exactly.
import { kind_name } from './photo_kind.mjs';

// The machine's 16 colours, by colour code.
const kColourNames = [
  'black', 'white', 'red', 'cyan', 'purple', 'green', 'blue', 'yellow',
  'orange', 'brown', 'light red', 'dark grey', 'grey', 'light green', 'light blue', 'light grey',
];

// The JPEG library's messages that a photo can bring, most specific first.
// A picture of another kind (a PNG, a GIF) never reaches the converter as
// it is: the page prepares it, or says why it cannot (cannot_draw).
const kLibraryMessages = [
  [/^Empty input file$/, 'The file is empty.'],
  [/^Not a JPEG file/, 'This file is not a JPEG photo. Choose a .jpg file, as cameras and phones write them.'],
  [/^Unsupported color conversion request$/,
    'This JPEG stores its colours as CMYK, for printing, which the converter cannot read as it is. ' +
      'Turn "As it is" off and the page prepares it into ordinary (RGB) colours.'],
  [/^Maximum supported image dimension is/, 'The picture is larger than any JPEG can be read: more than 65500 pixels on one side.'],
  [/^Premature end of JPEG file$/, 'The file ends early, as if cut off; the missing part of the picture is filled with plain colour.'],
  [/^Corrupt JPEG data/, 'Part of the file is damaged; the picture may show wrong blocks.'],
  [/^JPEG datastream contains no image$/, 'The file holds no picture.'],
  [/^Insufficient memory/,
    'The photo needs more memory to decode than this browser gives the page (a progressive JPEG keeps the whole picture). Try a smaller photo.'],
  [/^Unsupported JPEG process/, 'This is a kind of JPEG (such as lossless or 12-bit) that the converter cannot read.'],
];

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

// The converter's standard error and exit status as sentences, each
// { text, kind } with kind 'info', 'warning' or 'error'. For a `prepared`
// photo the page says itself what size the converter got.
export function explain(stderr, status, { prepared = false } = {}) {
  const notes = [];
  // The library's warnings about data that the converter then refused to
  // decode at all: "the picture may show wrong blocks" of no picture.
  const warnings = [];
  let refused = false;
  for (const line of stderr.split('\n').map((l) => l.replace(/\r$/, '')).filter(Boolean)) {
    let m;
    if ((m = /^(\d+)x(\d+)x(\d+)$/.exec(line))) {
      if (prepared) continue;
      const kind = m[3] === '8' ? 'in shades of grey' : 'in colour';
      notes.push({ kind: 'info', text: `The photo is ${m[1]} by ${m[2]} pixels, ${kind}.` });
    } else if ((m = /^Scaling to (\d+)%$/.exec(line))) {
      // The converter rounds down: 0% is a picture shrunk below 1%.
      const share = m[1] === '0' ? 'less than 1%' : `${m[1]}%`;
      notes.push({ kind: 'info', text: `It is shrunk to ${share} of its size to fit the screen of 320 by 200 pixels.` });
    } else if ((m = /^got bkg (\d+)$/.exec(line))) {
      notes.push({ kind: 'info', text: `The background colour of the picture is ${kColourNames[Number(m[1])]}.` });
    } else if ((m = /^can't allocate (\d+) bytes of memory$/.exec(line))) {
      notes.push({ kind: 'error', text: too_large(m[1]) });
    } else if (/^more than \d+ scans, bailing out$/.test(line)) {
      notes.push({ kind: 'error', text: kTooManyScans });
      refused = true;
    } else if ((m = /^too little data for a (\d+)x(\d+) picture, bailing out$/.exec(line))) {
      notes.push({ kind: 'error', text: too_little_data(m[1], m[2]) });
      refused = true;
    } else if (/^(reduction done|creating image|writing to stdout|done)$/.test(line)) {
      // Progress; the picture itself says that.
    } else {
      const known = kLibraryMessages.find(([pattern]) => pattern.test(line));
      const note = { kind: status === 0 ? 'warning' : 'error', text: known ? known[1] : kUnknownFailure };
      notes.push(note);
      warnings.push(note);
    }
  }
  if (refused) notes.splice(0, notes.length, ...notes.filter((n) => !warnings.includes(n)));
  if (status === 0 && !stderr.includes('Scaling to') && !prepared) {
    notes.push({ kind: 'info', text: 'It is not larger than the screen, so it is shown at its own size, at the top left, on black.' });
  }
  if (status !== 0 && !notes.some((n) => n.kind === 'error')) {
    notes.push({ kind: 'error', text: kUnknownFailure });
  }
  return notes;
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
