// The page's worker: the photo's preparation, the WebAssembly converter
// and viewer, and the disk writer run here, away from the page's main
// thread, which only hands over the files and draws what comes back. worker_bridge.mjs sends one job
// at a time, { id, job }, and hears { id, answer } or { id, error }. Each
// kind of job is one entry of kJobs: a function of the job that resolves to
// its answer and the buffers that go back with it.
import { load_converter } from './converter.mjs';
import { make_disk_of } from './disk_job.mjs';
import { load_encoder } from './jpeg_encoder.mjs';
import { decode_photo, kScreenHeight, kScreenWidth, prepare } from './prepare.mjs';
import { load_viewer } from './preview.mjs';
import { crop_fits } from '../shared/settings.mjs';

// Compiled as the worker starts, so that the first photo does not wait.
const tools = Promise.all([load_converter(), load_viewer()]);
tools.catch(() => {});  // a failure is told with the first job
const encoder = load_encoder();
encoder.catch(() => {});

// The photos being prepared, decoded once: `key` names each (the page
// numbers its photos). The two used last are kept, so that the photo in
// the page's view stays decoded while others are converted in between.
// Every preparation job brings the file too, so that a worker started
// afresh decodes it again.
const kPhotosKept = 2;
let opened = [];  // { key, photo: a promise of it }, the latest first

async function open_photo(key, file) {
  let found = opened.find((o) => o.key === key);
  if (!found) {
    found = { key, photo: decode_photo(file) };
    found.photo.catch(() => { opened = opened.filter((o) => o !== found); });
    for (const old of opened.splice(kPhotosKept - 1)) old.photo.then((photo) => photo.close(), () => {});
  }
  opened = [found, ...opened.filter((o) => o !== found)];
  return found.photo;
}

// The picture of a program as pixels to draw: red, green, blue and alpha.
function preview_of(viewer, program, frame, scale) {
  const image = viewer.render(program, frame, scale);
  return { width: image.width, height: image.height, pixels: image.data };
}

const kJobs = {
  // { photo: a JPEG file's bytes (a Uint8Array, or a Blob such as a File),
  //   args: the converter's switches, frame, scale }:
  // the converter's exit status, standard output and standard error, what the
  // viewer finds wrong with the output ('' for a program it can show), and
  // the preview of a program at `frame` and `scale`, and `picture`, both
  // frames mixed at 320 by 200. Every conversion runs in a fresh instance of
  // the converter.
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

  // { key, file: the photo's File }: the photo decoded, upright, and kept for
  // the preparations that follow; its width and height. Rejects if the
  // browser cannot draw it.
  async open({ key, file }) {
    const photo = await open_photo(key, file);
    return { answer: { width: photo.width, height: photo.height }, transfer: [] };
  },

  // { key, file, crop, tone, frame, scale }: the photo prepared (see
  // prepare.mjs), the JPEG converted, as `convert` answers, with the
  // prepared `pixels` and `jpeg` (the picture is for the before-and-after
  // view).
  async prepare({ key, file, crop, tone, frame, scale }) {
    const photo = await open_photo(key, file);
    if (!crop_fits(crop, photo.width, photo.height)) throw new Error('the crop is not inside the photo');
    const { pixels, jpeg } = prepare(photo, { crop, tone }, await encoder);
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
