// The batch: lines in, the answers `numerava --batch` gives out, on as many
// workers as the machine has cores (at least one). The input, text or a file
// (a Blob), is cut into chunks at line ends; each worker answers a chunk at a
// time (reading a file's itself), and the answers are put together in order,
// the bytes of one --batch run. The page's thread does its part a slice at a
// time, so that it keeps drawing. A worker that fails or ends rejects the
// batch with the reason.
import { loadBatch } from './loading.js';

// The most a batch takes at once, in bytes of UTF-8. A longer one is refused
// before any work: its answers would outgrow what the page can keep.
export const kBatchLimit = 64 << 20;

// Chunks of at least 1 MiB, about four a worker, so that slow lines hold up
// no other worker for long.
const kSmallestChunk = 1 << 20;
const kChunksPerWorker = 4;
// The most the page's thread counts, encodes, copies or decodes in one task.
const kSlice = 1 << 18;

// A count with its thousands grouped (the locale's formatter's first use
// holds up the page).
export const grouped = (count) => String(count).replace(/\B(?=(\d{3})+$)/g, ',');
export const sizeText = (bytes) => `${grouped(bytes)} bytes`;
const limitText = () => `${sizeText(kBatchLimit)} (${kBatchLimit >> 20} MiB)`;

// The refusal of a batch of `size` bytes.
export const tooLarge = (size) => `the batch takes at most ${limitText()} at once, and this is ${sizeText(size)}: ` +
  'answer it in parts, or with numerava --batch';

// Lets the page draw before the next slice of work.
export const nextTask = () => (globalThis.scheduler?.yield ? scheduler.yield()
  : new Promise((resolve) => setTimeout(resolve, 0)));

// The UTF-8 size of `text`, counted a slice at a time (a surrogate pair
// kept whole; a lone one is U+FFFD, as the encoder has it).
async function utf8Size(text) {
  let size = 0;
  for (let from = 0, to; from < text.length; from = to) {
    if (from > 0) await nextTask();
    to = from + kSlice + ((text.charCodeAt(from + kSlice - 1) & 0xfc00) === 0xd800 ? 1 : 0);
    size += new Blob([text.slice(from, to)]).size;
  }
  return size;
}

// The batch's size in bytes, or a refusal giving both sizes exactly.
export async function checkedSize(input) {
  const size = typeof input !== 'string' ? input.size : input.length * 3 <= kBatchLimit ? input.length : await utf8Size(input);
  if (size > kBatchLimit) throw new Error(tooLarge(size));
  return size;
}

const bytesOf = async (blob, from, to) => new Uint8Array(await blob.slice(from, to).arrayBuffer());

// Where the line after byte `at` of `blob` starts: past the next LF, or at
// the end; read a little at a time.
async function lineStartAfter(blob, at) {
  for (let window = 1 << 12; at < blob.size; at += window, window = Math.min(2 * window, kSlice)) {
    const lf = (await bytesOf(blob, at, at + window)).indexOf(10);
    if (lf >= 0) return at + lf + 1;
  }
  return blob.size;
}

// The UTF-8 bytes of text[from, to), encoded a slice at a time into one
// buffer, grown as needed; a surrogate pair never split.
async function encoded(text, from, to) {
  const encoder = new TextEncoder();
  let bytes = new Uint8Array(to - from);
  let written = 0;
  for (let at = from; at < to;) {
    if (at > from) await nextTask();
    let end = Math.min(at + kSlice, to);
    if (end < to && (text.charCodeAt(end - 1) & 0xfc00) === 0xd800) --end;
    const done = encoder.encodeInto(text.slice(at, end), bytes.subarray(written));
    at += done.read;
    written += done.written;
    if (at < end) {
      const grown = new Uint8Array(Math.max(2 * bytes.length, written + 3 * (to - at)));
      grown.set(bytes.subarray(0, written));
      bytes = grown;
    }
  }
  return bytes.subarray(0, written);
}

// The chunks of `input`, [from, to) each, ending at a line end but the last.
async function chunksOf(input, workers) {
  const text = typeof input === 'string';
  const length = text ? input.length : input.size;
  const target = Math.max(kSmallestChunk, Math.ceil(length / (workers * kChunksPerWorker)));
  // UTF-16 is refused on its first two bytes, all the module is given.
  if (!text) {
    const start = await bytesOf(input, 0, 2);
    if (start.length === 2 && ((start[0] === 0xff && start[1] === 0xfe) || (start[0] === 0xfe && start[1] === 0xff))) {
      return [[0, 2]];
    }
  }
  const lineStart = text ? (at) => { const lf = input.indexOf('\n', at); return lf < 0 ? length : lf + 1; }
    : (at) => lineStartAfter(input, at);
  const chunks = [];
  for (let from = 0; from < length || chunks.length === 0;) {
    const end = from + target >= length ? length : await lineStart(from + target - 1);
    chunks.push([from, end]);
    from = end;
  }
  return chunks;
}

// The workers' locks, named apart from other pages'.
const lockPrefix = `numerava-batch-${performance.timeOrigin}-${Math.random().toString(36).slice(2)}`;
let workersMade = 0;

// A worker with the batch module: { worker, ready, gone }. It holds a lock
// for life; once it says so (`ready`), the page asks for the lock too, and
// is granted it only when the worker is gone, whatever ended it: `gone` is
// called then, unless the page ended it. Work is given only once ready.
function newWorker({ module, url }) {
  const lock = `${lockPrefix}-${++workersMade}`;
  const made = { worker: new Worker(url), ended: false, gone: () => {} };
  made.ready = new Promise((resolve) => {
    made.worker.addEventListener('message', ({ data }) => {
      if (!data.ready) return;
      navigator.locks?.request(lock, () => { if (!made.ended) made.gone(); });
      resolve();
    });
  });
  made.worker.postMessage({ module, lock });
  return made;
}
const endWorker = (made) => {
  made.ended = true;
  made.worker.terminate();
};

// A worker kept for the next batch, made after a batch.
let spare = null;
function makeSpare(files) {
  if (spare) return;
  const made = newWorker(files);
  made.gone = () => { if (spare === made) spare = null; };
  spare = made;
}

const runs = new Set();

// Answers `input` (text or a Blob): resolves { parts, exitCode } (the
// answers' bytes in order), with `refusal` when refused whole (UTF-16), or
// rejects with the reason. `onProgress` hears the share done.
export async function answerBatch(input, onProgress = () => {}) {
  let stop = null;
  let cancelled = false;
  const run = { cancel: () => { cancelled = true; stop?.(); } };
  const unlessCancelled = (value) => {
    if (cancelled) throw new Error('cancelled');
    return value;
  };
  runs.add(run);
  try {
    unlessCancelled(await checkedSize(input));
    const files = unlessCancelled(await loadBatch());
    const cores = Math.max(1, Math.floor(navigator.hardwareConcurrency) || 1);
    const chunks = unlessCancelled(await chunksOf(input, cores));
    const length = Math.max(chunks.at(-1)[1], 1);
    return await answerChunks(input, chunks, Math.min(cores, chunks.length), files, (done) => onProgress(done / length),
                              (cancel) => { stop = cancel; });
  } finally {
    runs.delete(run);
  }
}

// The chunks answered on `count` workers, as answerBatch; `onProgress`
// hears how much is done, `cancelWith` gets the call that cancels.
function answerChunks(input, chunks, count, files, onProgress, cancelWith) {
  return new Promise((resolve, reject) => {
    const workers = [];
    const results = new Array(chunks.length);
    const done = new Array(chunks.length).fill(0);
    let next = 0;
    let finished = 0;
    let settled = false;
    const end = () => {
      settled = true;
      for (const made of workers) endWorker(made);
      setTimeout(() => makeSpare(files), 0);
    };
    const fail = (error) => {
      if (settled) return;
      end();
      reject(error);
    };
    const failed = (why) => fail(new Error(`a worker of the batch failed: ${why}`));
    cancelWith(() => fail(new Error('cancelled')));
    const give = async (worker) => {
      if (settled || next >= chunks.length) return;
      const index = next++;
      const [from, to] = chunks[index];
      if (typeof input !== 'string') {
        worker.postMessage({ index, first: index === 0, blob: input.slice(from, to) });
        return;
      }
      const bytes = await encoded(input, from, to);
      if (!settled) worker.postMessage({ index, first: index === 0, bytes }, [bytes.buffer]);
    };
    const heard = (worker) => ({ data }) => {
      if (settled || data.ready) return;
      if (data.error) {
        failed(data.error);
        return;
      }
      if (!data.done) {
        done[data.index] = data.progress * (chunks[data.index][1] - chunks[data.index][0]);
        onProgress(done.reduce((sum, part) => sum + part, 0));
        return;
      }
      if (data.refusal) {
        end();
        resolve({ parts: [], exitCode: data.exitCode, refusal: data.refusal });
        return;
      }
      results[data.index] = data;
      done[data.index] = chunks[data.index][1] - chunks[data.index][0];
      if (++finished === chunks.length) {
        end();
        resolve({ parts: results.map((result) => result.output),
                  exitCode: results.find((result) => result.exitCode !== 0)?.exitCode ?? 0 });
        return;
      }
      give(worker);
    };
    for (let i = 0; i < count; ++i) {
      const made = i === 0 && spare ? spare : newWorker(files);
      if (made === spare) spare = null;
      workers.push(made);
      const { worker } = made;
      made.gone = () => failed('it ended before its answers were given (closed, or out of memory)');
      worker.onmessage = heard(worker);
      worker.onerror = (event) => {
        event.preventDefault();
        failed(event.message || 'it could not run');
      };
      worker.onmessageerror = () => failed('its answers could not be read');
      made.ready.then(() => give(worker));
    }
  });
}

// The text of the bytes `parts`, decoded a slice at a time.
export async function textOf(parts) {
  const decoder = new TextDecoder();
  const texts = [];
  for (const part of parts) {
    for (let from = 0; from < part.length; from += kSlice) {
      if (texts.length > 0) await nextTask();
      texts.push(decoder.decode(part.subarray(from, from + kSlice), { stream: true }));
    }
  }
  return texts.join('') + decoder.decode();
}

// The bytes `parts` in a Blob, copied a slice at a time.
export async function blobOf(parts, type) {
  const pieces = [];
  for (const part of parts) {
    for (let from = 0; from < part.length; from += kSlice) {
      if (pieces.length > 0) await nextTask();
      pieces.push(new Blob([part.subarray(from, from + kSlice)]));
    }
  }
  return new Blob(pieces, { type });
}

// The answers as text, as a script reads them: { output, exitCode }, with
// `refusal` when the input was refused.
export async function batch(text) {
  const { parts, exitCode, refusal } = await answerBatch(String(text));
  const output = await textOf(parts);
  return refusal ? { output, exitCode, refusal } : { output, exitCode };
}

export function cancelBatches() {
  for (const run of [...runs]) run.cancel();
}
