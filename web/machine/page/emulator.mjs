// The program or disk on an emulated Commodore 64: VICE's cycle-exact x64sc
// core, loaded from core/ only when asked. The core autostarts what it is
// given (a program is loaded and RUN; a disk goes into drive 8 and its first
// file is loaded and RUN) and runs at the display's pace (frame_pacer.mjs),
// hurried through its start until the picture is up.
import { answered_by_worker, keep_core } from '../../app/page/site_worker.mjs';
import { machine_state } from '../rules/c64_screen.mjs';
import { frame_pacer } from './frame_pacer.mjs';

const kCore = new URL('../../core/', import.meta.url);

// The machine's own picture with its full border and no smoothing, keyboard
// keys to the machine rather than to the front end's hotkeys.
const kCoreOptions = [
  'vice_c64_model = "C64 PAL auto"',
  'vice_gfx_colors = "24bit"',
  'vice_vicii_filter = "disabled"',
  'vice_crop = "disabled"',
  'vice_autostart = "enabled"',
  // Drive 8 answers through VICE's virtual drive rather than an emulated
  // 1541 with its own processor: the same files, directory and LOAD, but a
  // picture's 88 blocks load in a moment instead of about a minute.
  'vice_drive_true_emulation = "disabled"',
].join('\n') + '\n';
// The content's file, read anew at every reset: the core tells a program
// from a disk image by its bytes, so one file serves both.
const kContent = '/content';
const kHotkeys = [
  'exit_emulator', 'menu_toggle', 'pause_toggle', 'toggle_fast_forward', 'hold_fast_forward',
  'toggle_slowmotion', 'hold_slowmotion', 'rewind', 'frame_advance', 'reset', 'screenshot',
  'save_state', 'load_state', 'state_slot_increase', 'state_slot_decrease', 'toggle_fullscreen',
  'audio_mute', 'grab_mouse_toggle', 'game_focus_toggle', 'shader_next', 'shader_prev',
  'fps_toggle', 'netplay_game_watch', 'cheat_toggle', 'disk_eject_toggle', 'disk_next', 'disk_prev',
];
const kUserData = '/home/web_user/retroarch/userdata';
const kRetroarchConfig = [
  // Screenshots are the core's frame, not the scaled canvas.
  'video_gpu_screenshot = "false"',
  // With vsync the main loop runs from animation frames, which the page paces.
  'video_vsync = "true"',
  // The program is silent, and a page may not start sound unasked.
  'audio_enable = "false"',
  'menu_driver = "null"',
  'video_font_enable = "false"',
  `core_options_path = "${kUserData}/core.opt"`,
  'global_core_options = "true"',
  ...kHotkeys.map((name) => `input_${name} = "nul"`),
].join('\n') + '\n';

let core_script;

function load_core_script() {
  core_script ??= new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = new URL('vice_x64sc_libretro.js', kCore).href;
    script.onload = () => resolve(window.EJS_Runtime);
    script.onerror = () => { core_script = undefined; reject(new Error('the emulator could not be loaded')); };
    document.head.append(script);
  });
  return core_script;
}

// The core's WebAssembly (6.8 MB) fetched with its progress told to
// `progress(loaded, total)`, and compiled as it arrives: streaming
// compilation runs off the main thread. `compiling()` hears of the last
// byte's arrival.
async function compile_core(progress, compiling) {
  const kept = answered_by_worker();
  const response = await fetch(new URL('vice_x64sc_libretro.wasm', kCore));
  if (!response.ok) throw new Error(`the emulator could not be loaded (${response.status})`);
  // Sent compressed, its length is not that of the bytes that arrive.
  const encoded = (response.headers.get('Content-Encoding') ?? 'identity') !== 'identity';
  const total = encoded ? 0 : Number(response.headers.get('Content-Length')) || 0;
  let loaded = 0;
  const counted = response.body.pipeThrough(new TransformStream({
    transform(chunk, controller) {
      loaded += chunk.length;
      progress(loaded, total);
      controller.enqueue(chunk);
    },
    flush: compiling,
  }));
  const module = await WebAssembly.compileStreaming(new Response(counted, { headers: { 'Content-Type': 'application/wasm' } }));
  // Fetched past the service worker (the machine ran before it was ready):
  // it keeps the core now, from the browser's cache.
  if (!kept) keep_core();
  return module;
}

// Its start (the reset, READY, the autostart's load and RUN) takes about
// 150 frames until the picture is up; it is hurried for at most 20 s of its
// time, for content that shows none. Its memory is not read before its
// second frame: the first sets VICE up, and a snapshot taken before it
// would do that work.
const kHurryFrames = 50 * 20;
const kFirstFrames = 2;

// The core's script and WebAssembly, loaded and compiled before the first
// Run, while the page is idle, where the service worker keeps the core
// (the machine ran on an earlier visit): nothing is fetched from the
// network for a machine that may not run, and the compilation runs off
// the main thread. { state: 'waiting' | 'compiling' | 'ready' | 'failed' }.
let early = { state: 'waiting' };

async function core_kept() {
  if (!('caches' in window)) return false;
  try {
    return Boolean(await caches.match(new URL('vice_x64sc_libretro.wasm', kCore).href));
  } catch {
    return false;  // no storage for this page (a private window may refuse it)
  }
}

function start_early() {
  if (!('requestIdleCallback' in window)) return;
  requestIdleCallback(async () => {
    if (early.state !== 'waiting' || !(await core_kept())) return;
    const script = load_core_script();
    const module = compile_core(() => {}, () => {});
    const begun = { state: 'compiling', script, module };
    early = begun;
    Promise.all([script, module]).then(() => { begun.state = 'ready'; }, () => { begun.state = 'failed'; });
  });
}
start_early();

// How far the early start has come (for the page's figures).
export const early_start = () => early.state;

// Lets the page draw and answer before the next long step.
const next_frame = () => new Promise((resolve) => setTimeout(resolve, 0));

// The steps of the machine's start, as `on_step(step, detail)` hears of
// them: 'fetching' ({ loaded, total } bytes, repeatedly), 'compiling',
// 'starting' (the core's own start, on the main thread: RetroArch and VICE
// set up, and the first frame runs), 'running'.
//
// Starts `content` (a .prg file's bytes, or a .d64 image's) on the emulated
// machine, drawing on `canvas` (whose id must be "canvas", as the core looks
// it up). Resolves to the running machine. A page keeps the one machine it
// starts: a core holds a WebGL context, its memory and its listeners for as
// long as the page lives, so other content is run by load() on the same
// machine, and a machine out of sight is paused rather than stopped.
export async function start_c64(content, canvas, { on_step = () => {}, log = () => {} } = {}) {
  on_step('fetching', { loaded: 0, total: 0 });
  const begun = early.state === 'compiling' || early.state === 'ready' ? early : null;
  early = { state: 'taken' };
  const [EJS_Runtime, module] = await Promise.all(begun ? [begun.script, begun.module.finally(() => on_step('compiling'))] : [
    load_core_script(),
    compile_core((loaded, total) => on_step('fetching', { loaded, total }), () => on_step('compiling')),
  ]);
  on_step('starting');
  await next_frame();
  const pacer = frame_pacer(canvas);
  let core;
  let failed;
  const failure = new Promise((resolve, reject) => { failed = reject; });
  try {
    core = await Promise.race([failure, EJS_Runtime({
      canvas,
      parent: canvas.parentElement,
      noInitialRun: true,
      locateFile: (file) => new URL(file, kCore).href,
      // The module compiled above: instantiated without a second fetch.
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), failed);
        return {};
      },
      print: log,
      printErr: log,
    })]);
  } catch (error) {
    pacer.stop();
    throw error;
  }
  core.FS.mkdirTree(kUserData);
  core.FS.writeFile(`${kUserData}/retroarch.cfg`, kRetroarchConfig);
  core.FS.writeFile(`${kUserData}/core.opt`, kCoreOptions);
  core.FS.writeFile(kContent, content);
  await next_frame();
  core.callMain(['-c', `${kUserData}/retroarch.cfg`, kContent]);
  // Keys that reach the screen (the canvas or its parent, where the core
  // listens) go to the machine's keyboard; the page decides which do.
  core._ejs_set_keyboard_enabled?.(1);
  on_step('running');
  const { frames, on_frame, on_pace, pace, pace_record, pause, resume, step } = pacer;
  const ram = machine_ram(core);
  // The machine's reset and the autostart's load show nothing worth
  // watching: it runs them as fast as the page can until the picture is
  // up, within kHurryFrames.
  const hurry = () => {
    const from = frames();
    pacer.hurry(() => frames() - from >= kHurryFrames ||
      (frames() - from >= kFirstFrames && machine_state(ram()) === 'picture'));
  };
  hurry();
  return {
    frames, on_frame, on_pace, pace, pace_record, pause, resume, step,
    // Runs other content (a program or a disk image): the machine's reset
    // autostarts the file the core was started with, read anew.
    load(next) {
      core.FS.writeFile(kContent, next);
      core._system_restart();
      pacer.resume();
      hurry();
    },
    // The core's last frame as a PNG file's bytes; takes one frame.
    screenshot() {
      try { core.FS.unlink('/screenshot.png'); } catch {}
      core._cmd_take_screenshot();
      pacer.step(1);
      return core.FS.readFile('/screenshot.png');
    },
    // The machine's 64 KB of RAM as it is now (a view: read it at once).
    memory: ram,
  };
}

// The machine's snapshot (VICE's own format) is a run of modules, each a
// 16-byte name, two version bytes and its size (a 32-bit little-endian
// count that includes this 22-byte head); C64MEM's data begins with four
// bytes of the processor port and the cartridge lines, then the RAM.
const kModuleHead = 22;
const kRamInMemModule = 4;
const kRamSize = 0x10000;

// The RAM as the machine's snapshot holds it: { ram, from, to }, a copy of
// the RAM and where the snapshot lies in the core's memory; or null.
function snapshot_ram(core) {
  const [size, at, ok] = core.UTF8ToString(core._save_state_info()).split('|');
  if (ok !== '1') return null;
  const from = Number(at);
  const to = from + Number(size);
  const snapshot = core.HEAPU8.subarray(from, to);
  const name = new TextEncoder().encode('C64MEM\0');
  for (let i = 0; i + kModuleHead + kRamInMemModule + kRamSize <= snapshot.length; i++) {
    if (name.every((b, k) => snapshot[i + k] === b)) {
      const ram = snapshot.slice(i + kModuleHead + kRamInMemModule, i + kModuleHead + kRamInMemModule + kRamSize);
      return { ram, from, to };
    }
  }
  return null;
}

// The RAM is one array in the core's memory: found by the KERNAL's vectors
// at $0314 (whose first word is the IRQ handler $EA31 and the BRK handler
// $FE66) and checked against a snapshot's RAM, it is then read in place. A
// search goes through the whole of the core's memory (tens of
// milliseconds), so none is made before the snapshot shows the KERNAL has
// set its vectors, early in the machine's start; a core where the search
// still fails is read from a snapshot every time.
const kVectors = 0xfe66ea31;
const kVectorsAt = 0x314;
const kSearches = 20;

const vectors_set = (ram) =>
  new DataView(ram.buffer, ram.byteOffset + kVectorsAt, 4).getUint32(0, true) === kVectors;

function machine_ram(core) {
  let found;  // the RAM's place in the core's memory, once known
  let searches = 0;
  // The snapshot's own copy of the RAM matches too, but stays as it was.
  const locate = ({ ram, from, to }) => {
    const heap = core.HEAPU8;
    const words = new Uint32Array(heap.buffer, 0, heap.length >> 2);
    const last = words.length - (kRamSize >> 2);
    for (let i = words.indexOf(kVectors, kVectorsAt >> 2); i >= 0 && i < last; i = words.indexOf(kVectors, i + 1)) {
      const base = i * 4 - kVectorsAt;
      if (base + kRamSize > from && base < to) continue;
      let same = true;
      for (let k = 0; k < kRamSize && same; k++) same = heap[base + k] === ram[k];
      if (same) return base;
    }
    return undefined;
  };
  const in_place = () => core.HEAPU8.subarray(found, found + kRamSize);
  return () => {
    if (found !== undefined) return in_place();
    const snapshot = snapshot_ram(core);
    if (!snapshot) return null;
    if (vectors_set(snapshot.ram) && searches < kSearches) {
      searches += 1;
      found = locate(snapshot);
      if (found !== undefined) return in_place();
    }
    return snapshot.ram;
  };
}
