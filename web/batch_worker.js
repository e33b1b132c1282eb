// The batch panel's worker, after the batch module's own script in one
// worker: the lines of one batch answered off the page's thread, piece by
// piece, with the share done posted as it goes. The page makes a fresh worker
// for each batch and ends it after, which gives its memory back.
/* global NumeravaBatch */
const kPiece = 1 << 18;            // input bytes per call into the module
const kProgressIntervalMs = 100;

// First the compiled module, which the worker makes its instance of at once,
// then the text of the one batch it answers.
let instance = null;
self.onmessage = async ({ data: { module, text } }) => {
  if (module) {
    instance = NumeravaBatch({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((made) => receive(made, module));
        return {};
      },
    });
    return;
  }
  const m = await instance;
  const encoder = new TextEncoder();
  // The answers' bytes gathered in one buffer, grown by doubling, which is
  // handed over rather than copied and which the page decodes once.
  let output = new Uint8Array(2 * text.length + 64);
  let answeredBytes = 0;
  const at = m._numerava_batch_begin(kPiece);
  let lastPost = performance.now();
  // The text written straight into the module's piece, a third of a piece of
  // UTF-16 units at a time (each at most three bytes), a surrogate pair never split.
  for (let done = 0; ;) {
    let end = Math.min(done + Math.floor(kPiece / 3), text.length);
    if (end < text.length && (text.charCodeAt(end - 1) & 0xfc00) === 0xd800) --end;
    const { written } = encoder.encodeInto(text.slice(done, end), m.HEAPU8.subarray(at, at + kPiece));
    done = end;
    const last = done === text.length;
    const answered = m._numerava_batch_piece(written, last ? 1 : 0);
    if (answered < 0) {
      self.postMessage({ done: true, output: new Uint8Array(), exitCode: 2, utf16: true });
      return;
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
      self.postMessage({ progress: done / text.length });
      lastPost = performance.now();
    }
  }
  self.postMessage({ done: true, output: output.subarray(0, answeredBytes), exitCode: m._numerava_batch_status() },
                   [output.buffer]);
};
