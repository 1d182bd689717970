// The page's worker: the photo's preparation, the WebAssembly converter
// and viewer, and the disk writer run here, away from the page's main
// thread, which only hands over the files and draws what comes back. worker_bridge.mjs sends one job
// at a time, { id, job }, and hears { id, answer } or { id, error }. Each
// kind of job is one entry of kJobs: a function of the job that resolves to
// its answer and the buffers that go back with it.
import { load_converter } from '../conversion/worker/converter.mjs';
import { make_disk_of } from '../disk/worker/disk_job.mjs';
import { load_encoder } from '../preparation/worker/jpeg_encoder.mjs';
import { decode_photo, kScreenHeight, kScreenWidth, prepare, view_of } from '../preparation/worker/prepare.mjs';
import { load_viewer } from '../conversion/worker/preview.mjs';
import { crop_fits } from '../preparation/rules/settings.mjs';

// Compiled as the worker starts, so that the first photo does not wait.
const tools = Promise.all([load_converter(), load_viewer()]);
tools.catch(() => {});  // a failure is told with the first job
const encoder = load_encoder();
encoder.catch(() => {});

// The photos decoded, at full size, as the preparation needs them: a
// 24-megapixel photo is 96 MB of pixels, so the worker keeps only the photo
// in the page's view (`view`, for the next change of its settings) and the
// one photo out of view being converted meanwhile (`other`, let go once its
// conversion is done). Each is { key, photo: a promise of its ImageBitmap };
// `key` names the photo (the page numbers its photos). A photo let go is
// decoded again when it comes back: every job brings the file, so that a
// worker started afresh can too. `view_shown` is the page's count of
// photos brought into view for the photo held as `view`: a late job for a
// photo that has left the view does not take its place.
const kept = { view: null, other: null };
let view_shown = -1;

function let_go(slot) {
  const entry = kept[slot];
  kept[slot] = null;
  entry?.photo.then((photo) => photo.close(), () => {});
}

// `shown` is the page's count of photos brought into view when this photo
// is the one in view, null for a photo out of view.
function open_photo(key, file, shown = null) {
  const in_view = shown !== null && shown >= view_shown;
  let found = [kept.view, kept.other].find((entry) => entry?.key === key);
  if (!found) {
    found = { key, photo: decode_photo(file) };
    found.photo.catch(() => {
      for (const slot of Object.keys(kept)) if (kept[slot] === found) kept[slot] = null;
    });
  }
  const slot = in_view ? 'view' : 'other';
  if (in_view) view_shown = shown;
  for (const other of Object.keys(kept)) if (other !== slot && kept[other] === found) kept[other] = null;
  if (kept[slot] !== found) {
    let_go(slot);
    kept[slot] = found;
  }
  return found.photo;
}

// The photo `key` is gone from the page: its pixels go too.
function forget(key) {
  for (const slot of Object.keys(kept)) if (kept[slot]?.key === key) let_go(slot);
}

// The picture of a program as pixels to draw: red, green, blue and alpha.
function preview_of(viewer, program, frame, scale) {
  const image = viewer.render(program, frame, scale);
  return { width: image.width, height: image.height, pixels: image.data };
}

const kJobs = {
  // { photo: a JPEG file's bytes (a Uint8Array, or a Blob such as a File),
  //   args: the converter's switches, frame, scale }:
  // the converter's exit status, standard output, standard error and report,
  // what the viewer finds wrong with the output ('' for a program it can
  // show), and the preview of a program at `frame` and `scale`, and
  // `picture`, both frames mixed at 320 by 200. One instance of the
  // converter serves every conversion.
  async convert({ photo, args, frame, scale }) {
    const [converter, viewer] = await tools;
    const bytes = photo instanceof Blob ? new Uint8Array(await photo.arrayBuffer()) : photo;
    let result;
    try {
      result = await converter.convert(bytes, args);
    } catch (error) {
      result = { status: -1, stdout: new Uint8Array(0), stderr: '', failure: String(error?.message ?? error) };
    }
    const problem = result.status === 0 ? viewer.check(result.stdout) : 'the converter refused the photo';
    const preview = problem === '' ? preview_of(viewer, result.stdout, frame, scale) : null;
    const picture = problem === '' ? preview_of(viewer, result.stdout, 'mix', 1) : null;
    return {
      answer: { ...result, problem, preview, picture },
      transfer: [result.stdout.buffer, ...[preview, picture].filter(Boolean).map((p) => p.pixels.buffer)],
    };
  },

  // { key, file: the photo's File, shown, box }: the photo decoded, upright,
  // and kept for the preparations that follow while it is in view; its width
  // and height, and, given `box` (the CSS pixels the page has for it and its
  // device pixel ratio), `view`: an ImageBitmap of the photo at the size the
  // page shows it (view_of), which the page draws and closes. Rejects if
  // the browser cannot draw it.
  async open({ key, file, shown = null, box = null }) {
    const photo = await open_photo(key, file, shown);
    const answer = { width: photo.width, height: photo.height };
    if (box) Object.assign(answer, view_of(photo, box));
    return { answer, transfer: answer.view ? [answer.view] : [] };
  },

  // { key }: the photo removed from the page; its decoded pixels let go.
  async forget({ key }) {
    forget(key);
    return { answer: null, transfer: [] };
  },

  // { key, file, shown, crop, tone, screen, frame, scale }: the photo
  // prepared, its crop of the machine's screen's shape (see
  // prepare.mjs), the JPEG converted, as `convert` answers, with the
  // prepared `pixels` and `jpeg` (the picture is for the before-and-after
  // view). A photo out of view (`shown` null) is let go once prepared.
  async prepare({ key, file, shown = null, crop, tone, screen, frame, scale }) {
    const photo = await open_photo(key, file, shown);
    if (!crop_fits(crop, photo.width, photo.height, screen)) throw new Error('the crop is not inside the photo');
    const { pixels, jpeg } = prepare(photo, { crop, tone }, await encoder);
    if (kept.other?.key === key) let_go('other');
    const { answer, transfer } = await kJobs.convert({ photo: jpeg, args: ['-v'], frame, scale });
    return {
      answer: { ...answer, pixels, jpeg, width: kScreenWidth, height: kScreenHeight },
      transfer: [...transfer, pixels.buffer, jpeg.buffer],
    };
  },

  // { photos, disk_name, names_given }: the disk of the list's pictures
  // (disk_job.mjs).
  async disk({ photos, disk_name, names_given }) {
    const answer = await make_disk_of(photos, disk_name, names_given);
    return { answer, transfer: answer.disk.image ? [answer.disk.image.buffer] : [] };
  },

  // { program: a program file's bytes, frame, scale }: its preview.
  async render({ program, frame, scale }) {
    const [, viewer] = await tools;
    const preview = preview_of(viewer, program, frame, scale);
    return { answer: preview, transfer: [preview.pixels.buffer] };
  },
};

self.onmessage = async ({ data: { id, job } }) => {
  try {
    const run = kJobs[job?.kind];
    if (!run) throw new Error(`the worker has no job of the kind ${job?.kind}`);
    const { answer, transfer } = await run(job);
    self.postMessage({ id, answer }, transfer);
  } catch (error) {
    self.postMessage({ id, error: String(error?.message ?? error) });
  }
};
