// Where the wasm comes from under Node: a file beside this one, read from
// disk (Node's fetch reads no file: addresses); any other address fetched.
import { Buffer } from 'node:buffer';
import { readFile } from 'node:fs/promises';

export const wasmBeside = () => new URL('./numerava.wasm', import.meta.url);

export const fetchWasm = (url) => (url.protocol === 'file:' ? readFile(url) : fetch(url));

// ASCII bytes as text: Node's Latin-1 copy, many times faster than its UTF-8 decoder.
export const asciiText = (heap, at, size) => Buffer.from(heap.buffer, at, size).latin1Slice(0, size);
