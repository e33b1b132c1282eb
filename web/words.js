// The words the page says when the program ends: what ended it, in plain
// words (a run-time error with its number, its place and its reason), and
// how to start it again, by key or by touch.

const coarse = window.matchMedia('(pointer: coarse)');
export const touchFirst = () => coarse.matches;

// The reason the program gives for run-time error `number` at `place` (the
// message's "SSSS:OOOO"), or '' where it has none.
function reasonOf(program, number, place) {
  if (typeof program?._numerava_page_reason !== 'function') return '';
  const [segment, offset] = place.split(':').map((part) => parseInt(part, 16));
  const at = program._numerava_page_reason(number, segment, offset);
  if (!at) return '';
  const heap = program.HEAPU8;
  // The table's general words name a typed text X, which the page has not kept.
  return new TextDecoder().decode(heap.subarray(at, heap.indexOf(0, at))).replace(/^X is /, 'the text typed is ');
}

// The end said once: `code` and `message` as the program ended with them.
export function endWords(code, message, program) {
  const again = touchFirst() ? 'Tap any key to start again.' : 'Press any key to start again.';
  if (code === 0) return `The program ended: you chose Quit. ${again}`;
  if (code === 255) return `The program ended: Break stopped it. ${again}`;
  const found = /Runtime error (\d{3}) at ([0-9A-F]{4}:[0-9A-F]{4})/.exec(message ?? '');
  if (!found) return `The program ended. ${again}`;
  const reason = reasonOf(program, Number(found[1]), found[2]);
  const why = reason ? `: ${reason.replace(/\.$/, '')}` : '';
  return `The program ended on run-time error ${found[1]} at ${found[2]}${why}. ${again}`;
}
