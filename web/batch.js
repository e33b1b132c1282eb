// The batch: lines in, the answers `numerava --batch` gives out, on as many
// workers as the machine has cores (navigator.hardwareConcurrency, at least
// one). The input is cut into chunks at line ends; each worker answers one
// chunk at a time with the batch module, and the answers are put together in
// the chunks' order, so that the bytes are those of one --batch run. A worker
// that fails rejects the batch with its reason.
import { loadBatch } from './loading.js';

// The most a batch takes at once, in bytes of UTF-8. A longer one is refused
// before any work: its answers would outgrow what the page can keep.
export const kBatchLimit = 64 << 20;

// Chunks of at least 1 MiB, and about four for each worker, so that a worker
// that meets slow lines holds up no other for long; a smaller batch is one
// chunk on one worker, which costs no more than that worker's start.
const kSmallestChunk = 1 << 20;
const kChunksPerWorker = 4;

export const sizeText = (bytes) => `${bytes.toLocaleString('en-US')} bytes`;
const limitText = () => `${sizeText(kBatchLimit)} (${kBatchLimit >> 20} MiB)`;

// The UTF-8 size of `text`, counted a slice at a time between frames.
async function utf8Size(text) {
  const kSlice = 1 << 22;
  let size = 0;
  for (let from = 0; from < text.length; from += kSlice) {
    if (from > 0) await new Promise((resolve) => setTimeout(resolve, 0));
    const to = Math.min(from + kSlice, text.length);
    for (let i = from; i < to; ++i) {
      const unit = text.charCodeAt(i);
      // A surrogate is half of a four-byte character, or alone three bytes as the encoder's U+FFFD.
      if (unit < 0x80) size += 1; else if (unit < 0x800) size += 2;
      else if ((unit & 0xfc00) === 0xd800 && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) { size += 4; ++i; } else size += 3;
    }
  }
  return size;
}

// The batch's size in bytes, or a refusal that gives both sizes exactly.
export async function checkedSize(input) {
  const size = typeof input === 'string' ? (input.length * 3 <= kBatchLimit ? input.length : await utf8Size(input))
    : input.length;
  if (size > kBatchLimit) throw new Error(tooLarge(size));
  return size;
}

// The refusal of a batch of `size` bytes.
export const tooLarge = (size) => `the batch takes at most ${limitText()} at once, and this is ${sizeText(size)}: ` +
  'answer it in parts, or with numerava --batch';

// The chunks of `input` (a string or bytes), each ending at a line end but
// the last.
function chunksOf(input, workers) {
  const length = input.length;
  const target = Math.max(kSmallestChunk, Math.ceil(length / (workers * kChunksPerWorker)));
  // Input that starts as UTF-16 is refused on its first bytes, which are all
  // the module is given.
  if (typeof input !== 'string' && length >= 2 && ((input[0] === 0xff && input[1] === 0xfe) ||
                                                   (input[0] === 0xfe && input[1] === 0xff))) {
    return [[0, 2]];
  }
  const lineEnd = typeof input === 'string' ? (from) => input.indexOf('\n', from) : (from) => input.indexOf(10, from);
  const chunks = [];
  for (let from = 0; from < length || chunks.length === 0;) {
    let end = from + target >= length ? -1 : lineEnd(from + target - 1);
    end = end < 0 ? length : end + 1;
    chunks.push([from, end]);
    from = end;
  }
  return chunks;
}

const runs = new Set();

// Buffers that held a chunk or its answers, for the next chunks: memory in
// use is filled many times faster than memory the system gives afresh, which
// would cost a worker more than its answers do. At most 32 MiB of them, kept
// for a while after a batch, for the next one, then let go.
const kSparesKeptMs = 30000;
const kSparesMostBytes = 32 << 20;
let spareBuffers = [];
let spareBytes = 0;
let sparesTimer = 0;

function takeBuffer(size) {
  const i = spareBuffers.findIndex((buffer) => buffer.byteLength >= size);
  if (i < 0) return new ArrayBuffer(size);
  const [buffer] = spareBuffers.splice(i, 1);
  spareBytes -= buffer.byteLength;
  return buffer;
}

function giveBack(buffer) {
  if (!(buffer?.byteLength > 0) || spareBytes + buffer.byteLength > kSparesMostBytes) return;
  spareBuffers.push(buffer);
  spareBytes += buffer.byteLength;
}

function keepSparesAWhile() {
  clearTimeout(sparesTimer);
  sparesTimer = setTimeout(() => {
    spareBuffers = [];
    spareBytes = 0;
  }, kSparesKeptMs);
}

const encoder = new TextEncoder();
// Text is encoded a slice at a time: a long text handed to the encoder whole
// is first copied into new memory, which costs five times the encoding.
const kEncodeSlice = 1 << 16;

// The UTF-8 bytes of the input from `from` to `to`, in a spare buffer.
function chunkBytes(input, from, to) {
  if (typeof input !== 'string') {
    const bytes = new Uint8Array(takeBuffer(to - from), 0, to - from);
    bytes.set(input.subarray(from, to));
    return bytes;
  }
  // Most text is ASCII, a byte a unit: room for that, grown when a slice
  // does not fit (encodeInto stops before a character that does not).
  let bytes = new Uint8Array(takeBuffer(to - from));
  let written = 0;
  for (let at = from; at < to;) {
    let end = Math.min(at + kEncodeSlice, to);
    if (end < to && (input.charCodeAt(end - 1) & 0xfc00) === 0xd800) --end;  // a surrogate pair kept whole
    const { read, written: made } = encoder.encodeInto(input.slice(at, end), bytes.subarray(written));
    written += made;
    at += read;
    if (at < end) {
      const grown = new Uint8Array(takeBuffer(Math.max(2 * bytes.length, written + 3 * (to - at))));
      grown.set(bytes.subarray(0, written));
      giveBack(bytes.buffer);
      bytes = grown;
    }
  }
  return new Uint8Array(bytes.buffer, 0, written);
}

// A worker with the batch module's instance made, kept for the next batch
// while none runs.
let spare = null;
function newWorker({ module, url }) {
  const worker = new Worker(url);
  worker.postMessage({ module });
  return worker;
}

// Answers `input`: resolves { parts, exitCode } (the answers' bytes in
// order), with `refusal` too when the input is refused whole (UTF-16), or
// rejects with the reason. `onProgress` hears the share done. With
// `onPart`, each chunk's answers go to onPart(index, bytes) as they come, in
// any order, and their buffer to the next chunks once it returns; `parts` is
// then empty.
export async function answerBatch(input, onProgress = () => {}, onPart = null) {
  await checkedSize(input);
  const files = await loadBatch();
  const cores = Math.max(1, Math.floor(navigator.hardwareConcurrency) || 1);
  const chunks = chunksOf(input, cores);
  const count = Math.min(cores, chunks.length);
  return new Promise((resolve, reject) => {
    const workers = [];
    const results = new Array(chunks.length);
    const done = new Array(chunks.length).fill(0);
    let next = 0;
    let finished = 0;
    let settled = false;
    const sizes = new Array(chunks.length).fill(1);  // each chunk's bytes
    const end = () => {
      settled = true;
      keepSparesAWhile();
      for (const worker of workers) worker.terminate();
      runs.delete(run);
      // The next one after the answer is given, not before.
      setTimeout(() => { spare ??= newWorker(files); }, 0);
    };
    const fail = (error) => {
      if (settled) return;
      end();
      reject(error);
    };
    const run = { cancel: () => fail(new Error('cancelled')) };
    runs.add(run);
    const give = (worker) => {
      if (next >= chunks.length) return;
      const index = next++;
      const [from, to] = chunks[index];
      const bytes = chunkBytes(input, from, to);
      sizes[index] = Math.max(bytes.length, 1);
      // Room for the answers, most often enough: a line's answer is seldom
      // twice its length. Kept for the next chunk only when onPart has read it.
      const buffer = onPart ? takeBuffer(2 * bytes.length + 64) : undefined;
      worker.postMessage({ index, first: index === 0, bytes, buffer }, buffer ? [bytes.buffer, buffer] : [bytes.buffer]);
    };
    const heard = (worker) => ({ data }) => {
      if (settled) return;
      if (data.error) {
        fail(new Error(`a worker of the batch failed: ${data.error}`));
        return;
      }
      if (!data.done) {
        const [from, to] = chunks[data.index];
        done[data.index] = (data.progress / sizes[data.index]) * (to - from);
        onProgress(done.reduce((sum, part) => sum + part, 0) / Math.max(input.length, 1));
        return;
      }
      if (data.refusal) {
        end();
        resolve({ parts: [], exitCode: data.exitCode, refusal: data.refusal });
        return;
      }
      giveBack(data.input);
      if (onPart) {
        onPart(data.index, data.output);
        giveBack(data.output.buffer);
        data.output = null;
      }
      results[data.index] = data;
      if (++finished === chunks.length) {
        end();
        resolve({ parts: onPart ? [] : results.map((result) => result.output),
                  exitCode: results.find((result) => result.exitCode !== 0)?.exitCode ?? 0 });
        return;
      }
      give(worker);
    };
    for (let i = 0; i < count; ++i) {
      const worker = i === 0 && spare ? spare : newWorker(files);
      if (worker === spare) spare = null;
      workers.push(worker);
      worker.onmessage = heard(worker);
      worker.onerror = (event) => {
        event.preventDefault();
        fail(new Error(`a worker of the batch failed: ${event.message || 'it could not run'}`));
      };
      worker.onmessageerror = () => fail(new Error('a worker of the batch failed: its answers could not be read'));
      give(worker);
    }
  });
}

// A chunk's answers (whole lines of UTF-8) as text, made a slice at a time:
// small texts are made in the engine's young memory, already in use, and
// joined without a copy, where one large text would be new memory, slower
// to make than the answers were.
const kTextSlice = 1 << 15;
function textOf(bytes) {
  const decoder = new TextDecoder();
  let text = '';
  for (let at = 0; at < bytes.length; at += kTextSlice) {
    text += decoder.decode(bytes.subarray(at, at + kTextSlice), { stream: true });
  }
  return text + decoder.decode();
}

// The answers as text, as a script reads them: { output, exitCode }, with
// `refusal` when the input was refused. Each chunk's answers are made text
// as they come, while the workers answer the next ones.
export async function batch(text) {
  const texts = [];
  const { exitCode, refusal } = await answerBatch(String(text), undefined, (index, bytes) => {
    texts[index] = textOf(bytes);
  });
  let output = '';
  for (const part of texts) output += part ?? '';
  return refusal ? { output, exitCode, refusal } : { output, exitCode };
}

export function cancelBatches() {
  for (const run of [...runs]) run.cancel();
}
