// Loading an Emscripten module from a WebAssembly module compiled once: each
// instance gets its memory fresh, without fetching or compiling again. The
// worker counts what it compiled and instantiated, and tells the page: the
// modules are compiled once for the page's life, and a count that grows
// shows where that stopped holding.

const counts = { compiled: 0, instantiated: 0 };

// How many modules this worker has compiled and instantiated so far.
export const wasm_counts = () => ({ ...counts });

// `source` is the .wasm file's URL, or its bytes (node reads them itself).
export function compile_wasm(source) {
  counts.compiled += 1;
  return source instanceof URL || typeof source === 'string'
    ? WebAssembly.compileStreaming(fetch(source))
    : WebAssembly.compile(source);
}

// The loader option that instantiates `module`; `fail` hears of a failure.
export function instantiate_from(module, fail) {
  return (imports, receive) => {
    counts.instantiated += 1;
    WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), fail);
    return {};
  };
}
