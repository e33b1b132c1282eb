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
// rejects with the reason. `onProgress` hears the share done.
export async function answerBatch(input, onProgress = () => {}) {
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
    const end = () => {
      settled = true;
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
      if (typeof input === 'string') {
        worker.postMessage({ index, first: index === 0, text: input.slice(from, to) });
      } else {
        const bytes = input.slice(from, to);
        worker.postMessage({ index, first: index === 0, bytes }, [bytes.buffer]);
      }
    };
    const heard = (worker) => ({ data }) => {
      if (settled) return;
      if (data.error) {
        fail(new Error(`a worker of the batch failed: ${data.error}`));
        return;
      }
      if (!data.done) {
        done[data.index] = data.progress;
        onProgress(done.reduce((sum, part) => sum + part, 0) / Math.max(input.length, 1));
        return;
      }
      if (data.refusal) {
        end();
        resolve({ parts: [], exitCode: data.exitCode, refusal: data.refusal });
        return;
      }
      results[data.index] = data;
      if (++finished === chunks.length) {
        end();
        resolve({ parts: results.map((result) => result.output),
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

// The answers as text, as a script reads them: { output, exitCode }, with
// `refusal` when the input was refused.
export async function batch(text) {
  const { parts, exitCode, refusal } = await answerBatch(String(text));
  const decoder = new TextDecoder();
  const output = parts.map((part) => decoder.decode(part, { stream: true })).join('') + decoder.decode();
  return refusal ? { output, exitCode, refusal } : { output, exitCode };
}

export function cancelBatches() {
  for (const run of [...runs]) run.cancel();
}
