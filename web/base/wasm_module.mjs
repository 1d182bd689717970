// Loading an Emscripten module from a WebAssembly module compiled once: each
// instance gets its memory fresh, without fetching or compiling again.

// `source` is the .wasm file's URL, or its bytes (node reads them itself).
export function compile_wasm(source) {
  return source instanceof URL || typeof source === 'string'
    ? WebAssembly.compileStreaming(fetch(source))
    : WebAssembly.compile(source);
}

// The loader option that instantiates `module`; `fail` hears of a failure.
export function instantiate_from(module, fail) {
  return (imports, receive) => {
    WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), fail);
    return {};
  };
}
