// A worker of the batch, after the batch module's own script in one worker:
// chunks of the input answered off the page's thread, one at a time, piece
// by piece, with the part done posted as it goes. A chunk is bytes: text the
// page encoded, handed over, or a slice of a file (a Blob) that the worker
// reads itself, so that the page never reads the file; the first is the
// input's start, whose first bytes may be a byte order mark. Any failure is
// posted as an error, so that the page always hears how a chunk ended; and
// the worker holds a lock named by the page for as long as it lives, so that
// the page learns of an end it cannot hear (closed, crashed, out of memory)
// when it is granted that lock.
/* global NumeravaBatch */
const kPiece = 1 << 18;            // input bytes per call into the module
const kRead = 1 << 20;             // a file's bytes read at once
const kProgressIntervalMs = 100;

let instance = null;

// A file's slice a megabyte at a time, the next read under way while the
// last is answered.
async function* readAhead(blob) {
  const read = (from) => blob.slice(from, from + kRead).arrayBuffer();
  for (let at = 0, reading = read(0); at < blob.size;) {
    const bytes = new Uint8Array(await reading);
    if (bytes.length === 0) throw new Error('the file ended before its size');
    at += bytes.length;
    if (at < blob.size) reading = read(at);
    yield bytes;
  }
}

// The answers of one chunk, as bytes, and its exit status, with `refusal`
// when the input is UTF-16.
async function answerChunk(m, { index, first, bytes, blob }) {
  const size = blob ? blob.size : bytes.length;
  // The answers' bytes gathered in one buffer, grown by doubling, which is
  // handed over rather than copied.
  let output = new Uint8Array(3 * size + 64);
  let answeredBytes = 0;
  const at = m._numerava_batch_begin_chunk(kPiece, first ? 1 : 0);
  let lastPost = performance.now();
  let done = 0;
  // Answers the next piece, the last once all is done; false if the input
  // is refused.
  const answerPiece = (piece) => {
    m.HEAPU8.set(piece, at);
    done += piece.length;
    const answered = m._numerava_batch_piece(piece.length, done === size ? 1 : 0);
    if (answered < 0) return false;
    const start = m._numerava_batch_answers();
    if (answeredBytes + answered > output.length) {
      const grown = new Uint8Array(Math.max(2 * output.length, answeredBytes + answered));
      grown.set(output.subarray(0, answeredBytes));
      output = grown;
    }
    output.set(m.HEAPU8.subarray(start, start + answered), answeredBytes);
    answeredBytes += answered;
    if (done < size && performance.now() - lastPost >= kProgressIntervalMs) {
      self.postMessage({ index, progress: done / size });
      lastPost = performance.now();
    }
    return true;
  };
  let answered = size > 0 || answerPiece(new Uint8Array());
  for await (const array of blob ? readAhead(blob) : [bytes]) {
    for (let from = 0; answered && from < array.length; from += kPiece) answered = answerPiece(array.subarray(from, from + kPiece));
    if (!answered) break;
  }
  if (!answered) {
    const refusal = m.UTF8ToString(m._numerava_batch_utf16_refusal()).trimEnd();
    return { index, done: true, output: new Uint8Array(), exitCode: 2, refusal };
  }
  return { index, done: true, output: output.subarray(0, answeredBytes), exitCode: m._numerava_batch_status() };
}

const failed = (error) => self.postMessage({ error: String(error?.message ?? error) });
self.addEventListener('unhandledrejection', (event) => failed(event.reason));

// First the compiled module, which the worker makes its instance of at once,
// and the name of its lock; then the chunks, one at a time.
self.onmessage = ({ data }) => {
  if (data.module) {
    // Held until the worker ends, and said once held: the page asks for it,
    // and gives the first chunk, only then. (Without locks, ready at once.)
    if (navigator.locks) {
      navigator.locks.request(data.lock, () => {
        self.postMessage({ ready: true });
        return new Promise(() => {});
      });
    } else {
      self.postMessage({ ready: true });
    }
    instance = NumeravaBatch({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(data.module, imports).then((made) => receive(made, data.module), failed);
        return {};
      },
    });
    instance.catch(failed);
    return;
  }
  instance.then((m) => answerChunk(m, data)).then((result) => {
    self.postMessage(result, [result.output.buffer]);
  }).catch(failed);
};
