// numerava for JavaScript: the command line's answers and the batch's lines
// from the program's own code built for WebAssembly. `ready()` loads it once;
// then `answer` and `answers` are plain calls, and `batch` a promise.
import NumeravaPackage from './numerava.js';
import { asciiText, fetchWasm, wasmBeside } from '#wasm';

export const version = '@PROJECT_VERSION@';

// A run-time error of an answer: its message is the command line's first
// line, "Runtime error 207 at 0005:0039.".
export class RunTimeError extends Error {
  constructor(message, number, place, reason) {
    super(message);
    this.name = 'RunTimeError';
    this.number = number;
    this.place = place;
    this.reason = reason;
  }
}

// The module's outcomes of one answer.
const kAnswer = 0;
const kRunTimeError = 1;
const kMisused = 3;
// A cell's size that says it is a number, or missing.
const kNumber = -1;
const kMissing = -2;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

let module = null;    // the instance, once ready
let loading = null;   // the promise of the first ready() that has not failed

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

function whereBeside() {
  try {
    return wasmBeside();
  } catch {
    throw new Error('numerava: this bundle does not know its own address (no import.meta.url); '
                    + 'pass the wasm to ready({ wasm }) as bytes or a URL');
  }
}

// The compiled wasm from what the caller gave: bytes, a compiled module, a
// Response, an address, or nothing (the file beside the module).
async function compiled(given) {
  let wasm = await given;
  if (wasm instanceof WebAssembly.Module) return wasm;
  if (wasm === undefined || wasm === null) wasm = whereBeside();
  if (typeof wasm === 'string') wasm = new URL(wasm, globalThis.location?.href ?? whereBeside());
  if (wasm instanceof URL) wasm = await fetchWasm(wasm);
  if (typeof Response === 'function' && wasm instanceof Response) {
    if (!wasm.ok) throw new Error(`numerava: numerava.wasm could not be had (${wasm.status} ${wasm.statusText} from ${wasm.url})`);
    wasm = await wasm.arrayBuffer();
  }
  if (wasm instanceof ArrayBuffer || ArrayBuffer.isView(wasm)) return WebAssembly.compile(wasm);
  throw new TypeError('numerava: ready({ wasm }) takes bytes, a WebAssembly.Module, a Response or a URL');
}

// The instance of the compiled wasm, with the module's JavaScript around it.
async function instantiated(wasm) {
  let failed;
  const failure = new Promise((_, reject) => { failed = reject; });
  const made = NumeravaPackage({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm), failed);
      return {};
    },
  });
  return Promise.race([made, failure]);
}

/**
 * Loads the WebAssembly module; the other calls work once it has resolved.
 * The first call loads it, later ones give the same promise.
 */
export function ready({ wasm } = {}) {
  loading ??= compiled(wasm).then(instantiated).then(
    (made) => { module = made; },
    (error) => { loading = null; throw error; });
  return loading;
}

function loaded() {
  if (module === null) throw new Error('numerava: await ready() before the first answer');
  return module;
}

// ---------------------------------------------------------------------------
// Texts into the module and out of it
// ---------------------------------------------------------------------------

// Writes the texts into the module's input buffer, one after another; each
// text's size in bytes in `sizes` (which may be longer: its other entries
// stay).
function writeTexts(m, texts, sizes, at = 0) {
  let room = 0;
  for (const text of texts) room += 3 * text.length;
  let where = m._numerava_npm_input(room);
  const heap = m.HEAPU8;
  for (let i = 0; i < texts.length; ++i) {
    const { written } = encoder.encodeInto(texts[i], heap.subarray(where, where + 3 * texts[i].length));
    sizes[at + i] = written;
    where += written;
  }
}

// The module's `size` bytes at `at` as text: whole lines of UTF-8, most
// often all ASCII, which has a faster road.
function textAt(m, at, size) {
  if (m._numerava_npm_ascii(at, size)) return asciiText(m.HEAPU8, at, size);
  return decoder.decode(m.HEAPU8.subarray(at, at + size));
}

function output(m, size = m._numerava_npm_output_size()) {
  return textAt(m, m._numerava_npm_output(), size);
}

// What a value is as an argument: a text, or a number the module writes as
// its prompt keeps it; `null` for a missing one (null, undefined, NaN).
function argumentOf(value, where) {
  if (typeof value === 'string') return value;
  if (typeof value === 'number') return Number.isNaN(value) ? null : value;
  if (typeof value === 'bigint') return String(value);
  if (value === null || value === undefined) return null;
  throw new TypeError(`numerava: ${where} is ${typeof value === 'object' ? 'an object' : `a ${typeof value}`}, `
                      + 'not a number or a text');
}

// ---------------------------------------------------------------------------
// The calls
// ---------------------------------------------------------------------------

function checkFunction(fn) {
  if (typeof fn !== 'string') throw new TypeError('numerava: the function is named by a text, such as "sine"');
}

/**
 * The answer the command line gives for `numerava FN ARG...`.
 */
export function answer(fn, ...args) {
  checkFunction(fn);
  const m = loaded();
  // Of the arguments only the first two are read, as the command line reads
  // them; the count is all the others tell.
  const texts = [fn];
  for (let i = 0; i < args.length; ++i) {
    if (typeof args[i] === 'number') continue;  // NaN too: the module refuses it as it refuses "nan"
    const text = argumentOf(args[i], `argument ${i + 1}`);
    if (text === null) throw new TypeError(`numerava: argument ${i + 1} is ${args[i]}, not a number or a text`);
    if (i < 2) texts.push(text);
  }
  const sizes = new Int32Array(texts.length);
  writeTexts(m, texts, sizes);
  let text = 1;
  const cell = (i) => {
    if (i >= args.length || typeof args[i] === 'number') return [kNumber, args[i] ?? 0];
    return [sizes[text++], 0];
  };
  const [size0, value0] = cell(0);
  const [size1, value1] = cell(1);
  const outcome = m._numerava_npm_answer(sizes[0], args.length, size0, value0, size1, value1);
  const line = output(m);
  if (outcome === kAnswer) return line;
  if (outcome === kRunTimeError) {
    const at = m._numerava_npm_reason();
    const reason = decoder.decode(m.HEAPU8.subarray(at, at + m._numerava_npm_reason_size()));
    const [, place] = /at ([0-9A-F]{4}:[0-9A-F]{4})/.exec(line);
    throw new RunTimeError(line, m._numerava_npm_status(), place, reason);
  }
  throw new RangeError(line);
}

/**
 * The text a number becomes at argument `position` (0 for the first) of the
 * function, as answer() and answers() write it.
 */
export function fitted(fn, value, position = 0) {
  checkFunction(fn);
  if (typeof value !== 'number') throw new TypeError('numerava: fitted() writes a number');
  if (!Number.isInteger(position) || position < 0) throw new RangeError('numerava: the position is 0, 1...');
  const m = loaded();
  const named = [0];
  writeTexts(m, [fn], named);
  if (m._numerava_npm_fitted(named[0], position, value) === 2) throw new RangeError(output(m));
  return output(m);
}

// The rows of one call into the module at a time.
const kRows = 8192;

// A column as given: an array, a typed array or another iterable (not a
// text); null for a single value, which stands for every row.
function columnOf(value, index) {
  if (Array.isArray(value) || (ArrayBuffer.isView(value) && !(value instanceof DataView))) return value;
  if (typeof value === 'object' && value !== null && typeof value[Symbol.iterator] === 'function') {
    return Array.from(value);
  }
  if (typeof value === 'object' && value !== null) {
    throw new TypeError(`numerava: column ${index + 1} is an object; pass an array, a typed array or one value`);
  }
  return null;
}

/**
 * The batch's line for each row of the columns.
 */
export function answers(fn, ...columns) {
  checkFunction(fn);
  const m = loaded();
  const given = columns.map(columnOf);
  let rows = 1;
  let sized = -1;
  for (let c = 0; c < given.length; ++c) {
    if (given[c] === null) continue;
    if (sized >= 0 && given[c].length !== rows) {
      throw new RangeError(`numerava: column ${c + 1} has ${given[c].length} rows, column ${sized + 1} ${rows}`);
    }
    rows = given[c].length;
    sized = c;
  }
  // An unknown function or a wrong count of columns is the whole call's:
  // the module says so of a row of empty texts.
  const named = [0];
  writeTexts(m, [fn], named);
  if (m._numerava_npm_answer(named[0], columns.length, 0, 0, 0, 0) === kMisused) throw new RangeError(output(m));

  const count = columns.length;
  const result = new Array(rows);
  for (let start = 0; start < rows; start += kRows) {
    const end = Math.min(rows, start + kRows);
    const texts = [fn];
    const kinds = new Int32Array((end - start) * count);
    const numbers = new Float64Array((end - start) * count);
    for (let row = start; row < end; ++row) {
      for (let c = 0; c < count; ++c) {
        const at = (row - start) * count + c;
        const value = given[c] === null ? columns[c] : given[c][row];
        const cell = argumentOf(value, `row ${row} of column ${c + 1}`);
        if (cell === null) {
          kinds[at] = kMissing;
        } else if (typeof cell === 'number') {
          kinds[at] = kNumber;
          numbers[at] = cell;
        } else {
          kinds[at] = texts.length;  // its place among the texts, for now
          texts.push(cell);
        }
      }
    }
    const textSizes = new Int32Array(texts.length);
    writeTexts(m, texts, textSizes);
    for (let at = 0; at < kinds.length; ++at) if (kinds[at] > 0) kinds[at] = textSizes[kinds[at]];
    const valuesAt = m._numerava_npm_values(kinds.length) / 8;
    m.HEAPF64.set(numbers, valuesAt);
    m.HEAP32.set(kinds, m._numerava_npm_sizes() / 4);
    const lines = output(m, m._numerava_npm_answers(textSizes[0], count, end - start)).split('\n');
    for (let row = start; row < end; ++row) {
      let missing = false;
      for (let c = 0; c < count; ++c) missing ||= kinds[(row - start) * count + c] === kMissing;
      result[row] = missing ? null : lines[row - start];
    }
  }
  return result;
}

// Input bytes per call into the module, and the pieces between which the
// batch lets the caller's other work run (a MiB of input, a few ms).
const kPiece = 1 << 18;
const kPiecesAtOnce = 4;

// Lets other work run (timers, events): a macrotask, without the clamping
// of nested timeouts.
function yieldToOthers() {
  if (typeof setImmediate === 'function') return new Promise((done) => setImmediate(done));
  return new Promise((done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { channel.port1.close(); done(); };
    channel.port2.postMessage(null);
  });
}

let batches = Promise.resolve();  // one batch at a time: the module holds one

// The last batch's buffer of answers, for the next one while the engine has
// not taken it back: memory the system gives afresh costs more to fill the
// first time than the copy into it.
let spareAnswers = null;

function answersBuffer(size) {
  const spare = spareAnswers?.deref();
  if (spare !== undefined && spare.length >= size) return spare;
  return new Uint8Array(size);
}

async function runBatch(input) {
  await ready();
  const m = module;
  const bytes = typeof input === 'string' ? null : input;
  const length = bytes === null ? input.length : bytes.length;
  const at = m._numerava_batch_begin(kPiece);
  // The answers' bytes gathered in one buffer, grown by doubling, and made
  // text once at the end: a text joined piece by piece costs the engine
  // more to join, collect and flatten than the module takes to answer.
  let answers = answersBuffer(Math.min(2 * length + 64, 1 << 26));
  let size = 0;
  let ascii = true;
  for (let done = 0, pieces = 1; ; ++pieces) {
    let written;
    if (bytes === null) {
      // As many UTF-16 units as fit the piece as UTF-8 (encodeInto stops
      // before a character that does not), a surrogate pair never split.
      let end = Math.min(done + kPiece, length);
      if (end < length && (input.charCodeAt(end - 1) & 0xfc00) === 0xd800) --end;
      const { read, written: made } = encoder.encodeInto(input.slice(done, end), m.HEAPU8.subarray(at, at + kPiece));
      written = made;
      done += read;
    } else {
      written = Math.min(kPiece, length - done);
      m.HEAPU8.set(bytes.subarray(done, done + written), at);
      done += written;
    }
    const last = done === length;
    const made = m._numerava_batch_piece(written, last ? 1 : 0);
    if (made < 0) {
      return { output: '', exitCode: 2,
               message: 'numerava: standard input is UTF-16 text; the batch reads ASCII or UTF-8\n' };
    }
    const from = m._numerava_batch_answers();
    ascii &&= m._numerava_npm_ascii(from, made) !== 0;
    if (size + made > answers.length) {
      const grown = new Uint8Array(Math.max(2 * answers.length, size + made));
      grown.set(answers.subarray(0, size));
      answers = grown;
    }
    answers.set(m.HEAPU8.subarray(from, from + made), size);
    size += made;
    if (last) break;
    if (pieces % kPiecesAtOnce === 0) await yieldToOthers();
  }
  spareAnswers = new WeakRef(answers);
  // Whole lines of UTF-8, most often all ASCII, which has a faster road.
  const output = ascii ? asciiText(answers, 0, size) : decoder.decode(answers.subarray(0, size));
  return { output, exitCode: m._numerava_batch_status() };
}

/**
 * Answers lines `FUNCTION ARG...` exactly as `numerava --batch` does.
 */
export function batch(text) {
  if (typeof text !== 'string' && !(text instanceof Uint8Array)) {
    return Promise.reject(new TypeError('numerava: batch() takes a text or a Uint8Array of its bytes'));
  }
  const run = batches.then(() => runBatch(text));
  batches = run.catch(() => {});
  return run;
}
