// What a user's program does with the package, the same in Node, in a page
// and in a worker: the command-line cases through answer(), a batch through
// batch(), each outcome in a form the test holds against the native program.
import { answer, batch, ready, RunTimeError, version } from 'numerava';

// One case, the words after `numerava`, as answer() takes them: its exit
// code as the command line would give it and its line.
function caseOutcome([fn, ...args]) {
  try {
    return { code: 0, text: answer(fn, ...args) };
  } catch (error) {
    if (error instanceof RunTimeError) return { code: error.number, text: error.message, place: error.place, reason: error.reason };
    if (error instanceof RangeError) return { code: 2, text: error.message };
    return { code: -1, text: `${error.name}: ${error.message}` };
  }
}

// `input`: { cases: [[fn, ...args]], batchText, batchBytes (an array of byte values) }.
export async function check({ cases = [], batchText = '', batchBytes = [] }, options) {
  await ready(options);
  const text = await batch(batchText);
  const bytes = await batch(new Uint8Array(batchBytes));
  return { version, cases: cases.map(caseOutcome), text, bytes };
}
