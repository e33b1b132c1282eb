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
  const pieces = [];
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
    pieces.push(m.HEAPU8.slice(start, start + answered));
    answeredBytes += answered;
    if (last) break;
    if (performance.now() - lastPost >= kProgressIntervalMs) {
      self.postMessage({ progress: done / text.length });
      lastPost = performance.now();
    }
  }
  // The answers' bytes in one buffer, handed over rather than copied, which
  // the page decodes once: no string is built, joined and copied here.
  const output = new Uint8Array(answeredBytes);
  let offset = 0;
  for (const piece of pieces) {
    output.set(piece, offset);
    offset += piece.length;
  }
  self.postMessage({ done: true, output, exitCode: m._numerava_batch_status() }, [output.buffer]);
};
