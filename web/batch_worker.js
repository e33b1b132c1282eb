// The batch panel's worker, after the batch module's own script in one
// worker: the lines of one batch answered off the page's thread, piece by
// piece, with the share done posted as it goes. The page makes a fresh worker
// for each batch and ends it after, which gives its memory back.
/* global NumeravaBatch */
const kPiece = 1 << 18;            // input bytes per call into the module
const kProgressIntervalMs = 100;

self.onmessage = async ({ data: { module, text } }) => {
  const m = await NumeravaBatch({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
  });
  const bytes = new TextEncoder().encode(text);
  const decoder = new TextDecoder();
  const pieces = [];
  const at = m._numerava_batch_begin(kPiece);
  let lastPost = performance.now();
  for (let done = 0; ;) {
    const size = Math.min(kPiece, bytes.length - done);
    m.HEAPU8.set(bytes.subarray(done, done + size), at);
    done += size;
    const last = done === bytes.length;
    const answered = m._numerava_batch_piece(size, last ? 1 : 0);
    if (answered < 0) {
      self.postMessage({ done: true, output: '', exitCode: 2, utf16: true });
      return;
    }
    const start = m._numerava_batch_answers();
    pieces.push(decoder.decode(m.HEAPU8.subarray(start, start + answered)));
    if (last) break;
    if (performance.now() - lastPost >= kProgressIntervalMs) {
      self.postMessage({ progress: done / bytes.length });
      lastPost = performance.now();
    }
  }
  self.postMessage({ done: true, output: pieces.join(''), exitCode: m._numerava_batch_status() });
};
