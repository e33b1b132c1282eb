// Where the wasm comes from in a browser or a worker: the address beside the
// module (in a bundle, beside the bundle), fetched.
export const wasmBeside = () => new URL('./numerava.wasm', import.meta.url);

export const fetchWasm = (url) => fetch(url);

const decoder = new TextDecoder();
// ASCII bytes as text.
export const asciiText = (heap, at, size) => decoder.decode(heap.subarray(at, at + size));
