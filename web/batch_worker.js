// A worker of the batch, after the batch module's own script in one worker:
// chunks of the input answered off the page's thread, one at a time, piece
// by piece, with the part done posted as it goes. A chunk comes as its UTF-8
// bytes, with a buffer for its answers when the page has one to spare; both
// go back with the answers, so that the next chunk fills memory already in
// use rather than memory the system must give afresh. The first chunk is the
// input's start, whose first bytes may be a byte order mark. Any failure is
// posted as an error, so that the page always hears how a chunk ended.
/* global NumeravaBatch */
const kPiece = 1 << 18;            // input bytes per call into the module
const kProgressIntervalMs = 100;

let instance = null;

// The answers of one chunk, as bytes, and its exit status.
function answerChunk(m, { index, first, bytes, buffer }) {
  const size = bytes.length;
  // The answers' bytes gathered in one buffer, grown by doubling, which is
  // handed over rather than copied.
  let output = new Uint8Array(buffer ?? new ArrayBuffer(2 * size + 64));
  let answeredBytes = 0;
  const at = m._numerava_batch_begin_chunk(kPiece, first ? 1 : 0);
  let lastPost = performance.now();
  for (let done = 0; ;) {
    const end = Math.min(done + kPiece, size);
    m.HEAPU8.set(bytes.subarray(done, end), at);
    const written = end - done;
    done = end;
    const last = done === size;
    const answered = m._numerava_batch_piece(written, last ? 1 : 0);
    if (answered < 0) {
      const refusal = m.UTF8ToString(m._numerava_batch_utf16_refusal()).trimEnd();
      return { index, done: true, output: new Uint8Array(), exitCode: 2, refusal, input: bytes.buffer };
    }
    const start = m._numerava_batch_answers();
    if (answeredBytes + answered > output.length) {
      const grown = new Uint8Array(Math.max(2 * output.length, answeredBytes + answered));
      grown.set(output.subarray(0, answeredBytes));
      output = grown;
    }
    output.set(m.HEAPU8.subarray(start, start + answered), answeredBytes);
    answeredBytes += answered;
    if (last) break;
    if (performance.now() - lastPost >= kProgressIntervalMs) {
      self.postMessage({ index, progress: done });
      lastPost = performance.now();
    }
  }
  return { index, done: true, output: output.subarray(0, answeredBytes), exitCode: m._numerava_batch_status(),
           input: bytes.buffer };
}

const failed = (error) => self.postMessage({ error: String(error?.message ?? error) });
self.addEventListener('unhandledrejection', (event) => failed(event.reason));

// First the compiled module, which the worker makes its instance of at once,
// then the chunks, one at a time.
self.onmessage = ({ data }) => {
  if (data.module) {
    instance = NumeravaBatch({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(data.module, imports).then((made) => receive(made, data.module), failed);
        return {};
      },
    });
    instance.catch(failed);
    return;
  }
  instance.then((m) => {
    const result = answerChunk(m, data);
    self.postMessage(result, [result.input, result.output.buffer]);
  }).catch(failed);
};
