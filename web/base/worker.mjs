// The page's worker: the photo's preparation, the WebAssembly converter
// and viewer, and the disk writer run here, away from the page's main
// thread, which hands over ids and settings and draws what comes back (its
// side is worker_client.mjs). The worker holds what is heavy by the
// photo's id (photo_store.mjs): the file, the pixels decoded, the latest
// program. The page sends notes, { note }, which change what it holds at
// once (a photo added, a name given), and jobs, { id, job }, answered
// { id, answer }, { id, error } or { id, superseded: true }, each with the
// counts of the modules compiled and instantiated; { running: id } tells
// which job has begun. Jobs run one at a time (job_queue.mjs); between its
// steps (decode, prepare, convert, preview) a job gives way to the messages
// that came meanwhile, and stops there if a newer one superseded it.
import { load_converter } from '../conversion/worker/converter.mjs';
import { make_disk_of } from '../disk/worker/disk_job.mjs';
import { line_of, make_job_queue } from './job_queue.mjs';
import { load_encoder } from '../preparation/worker/jpeg_encoder.mjs';
import { make_photo_store } from './photo_store.mjs';
import { decode_photo, kScreenHeight, kScreenWidth, prepare, view_of } from '../preparation/worker/prepare.mjs';
import { load_viewer } from '../conversion/worker/preview.mjs';
import { wasm_counts } from './wasm_module.mjs';
import { crop_fits } from '../preparation/rules/settings.mjs';

// Compiled and instantiated as the worker starts, once for its life, so
// that the first photo does not wait.
const tools = Promise.all([load_converter(), load_viewer()]);
tools.catch(() => {});  // a failure is told with the first job
const encoder = load_encoder();
encoder.catch(() => {});

const store = make_photo_store(decode_photo);
const queue = make_job_queue();
let names_given = 0;  // when each name was given, by the disk writer or typed: of two alike, the first keeps it

class Superseded extends Error {}

// Between two steps of `entry`: the messages waiting come in (a newer job
// of the same photo among them), and the job stops if it is superseded. A
// message to itself gives way to them at once: a timer would, after a few
// steps nested, wait 4 ms each time.
const channel = new MessageChannel();
const give_way = () => new Promise((resolve) => {
  channel.port1.onmessage = resolve;
  channel.port2.postMessage(null);
});

async function step(entry) {
  await give_way();
  if (queue.superseded(entry)) throw new Superseded();
}

// The picture of a program as pixels to draw: red, green, blue and alpha.
function preview_of(viewer, program, frame, scale) {
  const image = viewer.render(program, frame, scale);
  return { width: image.width, height: image.height, pixels: image.data };
}

// JPEG bytes converted as the command line converts them with `-v`: its
// exit status, standard output, standard error and report, what the
// viewer finds wrong with the output ('' for a program it can show), and
// the preview of the program at `frame` and `scale`, and `picture`, both
// frames mixed at 320 by 200. Keeps the program as the photo's latest.
async function convert_for(entry, bytes, { frame, scale }) {
  const [converter, viewer] = await tools;
  await step(entry);
  let result;
  try {
    result = await converter.convert(bytes, ['-v']);
  } catch (error) {
    result = { status: -1, stdout: new Uint8Array(0), stderr: '', report: null, failure: String(error?.message ?? error) };
  }
  await step(entry);
  const problem = result.status === 0 ? viewer.check(result.stdout) : 'the converter refused the photo';
  const preview = problem === '' ? preview_of(viewer, result.stdout, frame, scale) : null;
  const picture = problem === '' ? preview_of(viewer, result.stdout, 'mix', 1) : null;
  store.entry(entry.photo_id).program = problem === '' ? result.stdout.slice() : null;
  return {
    answer: { ...result, problem, preview, picture },
    transfer: [result.stdout.buffer, ...[preview, picture].filter(Boolean).map((p) => p.pixels.buffer)],
  };
}

const kJobs = {
  // { photo_id, view, box }: the photo decoded, upright, and kept while it
  // is in view (`view`); its width and height, and, given `box` (the CSS
  // pixels the page has for it and its device pixel ratio), `view`: an
  // ImageBitmap of the photo at the size the page shows it (view_of), which
  // the page draws and closes. Rejects if the browser cannot draw it.
  async open(entry, { photo_id, view = false, box = null }) {
    const photo = await store.pixels(photo_id, view);
    await step(entry);
    const answer = { width: photo.width, height: photo.height };
    if (box) Object.assign(answer, view_of(photo, box));
    return { answer, transfer: answer.view ? [answer.view] : [] };
  },

  // { photo_id, view, crop, tone, screen, frame, scale }: the photo
  // prepared, its crop of the machine's screen's shape (prepare.mjs), the
  // JPEG converted, answered as convert_for answers, with the prepared
  // `pixels` and `jpeg` (for the before-and-after view). A photo out of
  // view is let go once prepared.
  async prepare(entry, { photo_id, view = false, crop, tone, screen, frame, scale }) {
    const photo = await store.pixels(photo_id, view);
    await step(entry);
    if (!crop_fits(crop, photo.width, photo.height, screen)) throw new Error('the crop is not inside the photo');
    const { pixels, jpeg } = prepare(photo, { crop, tone }, await encoder);
    store.prepared(photo_id);
    const { answer, transfer } = await convert_for(entry, jpeg, { frame, scale });
    return {
      answer: { ...answer, pixels, jpeg, width: kScreenWidth, height: kScreenHeight },
      transfer: [...transfer, pixels.buffer, jpeg.buffer],
    };
  },

  // { photo_id, frame, scale }: the photo's file converted as it is, read
  // here, so that the page's main thread never holds its bytes.
  async convert(entry, { photo_id, frame, scale }) {
    const bytes = new Uint8Array(await store.entry(photo_id).file.arrayBuffer());
    return convert_for(entry, bytes, { frame, scale });
  },

  // { photo_id, frame, scale }: the preview of the photo's latest program.
  async render(entry, { photo_id, frame, scale }) {
    const [, viewer] = await tools;
    await step(entry);
    const { program } = store.entry(photo_id);
    if (!program) throw new Error(`the photo ${photo_id} has no program`);
    const preview = preview_of(viewer, program, frame, scale);
    return { answer: preview, transfer: [preview.pixels.buffer] };
  },

  // { photos: [{ photo_id, state }] in the list's order, disk_name }: the
  // disk of their latest programs (disk_job.mjs). A photo the user has not
  // named is given its recipe's name here, once, and keeps it.
  async disk(entry, { photos, disk_name }) {
    const entries = photos.map(({ photo_id }) => store.entry(photo_id));
    const made = await make_disk_of(photos.map(({ state }, i) => ({
      name: entries[i].name, named: entries[i].named, file_name: entries[i].file.name, state, program: entries[i].program,
    })), disk_name, names_given);
    await step(entry);
    entries.forEach((e, i) => Object.assign(e, { name: made.names[i], named: made.named[i] }));
    names_given = made.names_given;
    // `named` only for the page's worker client, which gives it back to a
    // worker started afresh.
    const { names, named, plans, programs_most, disk } = made;
    return { answer: { names, named, plans, programs_most, disk }, transfer: disk.image ? [disk.image.buffer] : [] };
  },
};

const kNotes = {
  // { photo_id, file, program, name, named }: a photo the page took; all
  // but its file are null but in a worker started afresh for a page that
  // knew them.
  photo({ photo_id, ...known }) {
    store.add(photo_id, known);
    if (known.named !== null) names_given = Math.max(names_given, known.named);
  },
  // { photo_id, name }: the name the user gave the photo's program.
  name({ photo_id, name }) {
    if (store.has(photo_id)) Object.assign(store.entry(photo_id), { name, named: ++names_given });
  },
};

const post = (message, transfer = []) => self.postMessage({ ...message, modules: wasm_counts() }, transfer);

async function run(entry) {
  self.postMessage({ running: entry.id });
  try {
    const job = kJobs[entry.job.kind];
    if (!job) throw new Error(`the worker has no job of the kind ${entry.job.kind}`);
    const { answer, transfer } = await job(entry, entry.job);
    if (queue.superseded(entry)) throw new Superseded();
    post({ id: entry.id, answer }, transfer);
  } catch (error) {
    if (error instanceof Superseded || queue.superseded(entry)) post({ id: entry.id, superseded: true });
    else post({ id: entry.id, error: String(error?.message ?? error) });
  }
}

let running = false;
async function pump() {
  if (running) return;
  running = true;
  for (let entry = queue.next(); entry; entry = queue.next()) await run(entry);
  running = false;
}

self.onmessage = ({ data }) => {
  if (data.note) {
    kNotes[data.note.kind]?.(data.note);
    return;
  }
  const { id, job } = data;
  const entry = {
    id, job, line: line_of(job), photo_id: job.photo_id ?? null, ahead: Boolean(job.ahead), forget: job.kind === 'forget',
  };
  for (const dropped of queue.add(entry)) post({ id: dropped.id, superseded: true });
  // A photo removed from the page: its jobs still waiting were dropped, the
  // one running stops at its next step, and what the worker held of it goes.
  if (entry.forget) {
    store.forget(entry.photo_id);
    post({ id, answer: null });
    return;
  }
  pump();
};
