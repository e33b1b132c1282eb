// The batch panel: lines typed or pasted into its box, or a file opened or
// dropped on it, answered as `numerava --batch` answers them; progress and
// Cancel while it works; the answers shown (the first of a long output),
// saved as answers.txt with the bytes --batch writes, or copied. Text too
// large for the box to show without holding up the page is answered as it
// comes, without passing through the box.
import { answerBatch, cancelBatches, kBatchLimit, sizeText, tooLarge } from './batch.js';

// The most text the box is given to show: more would hold up the page's
// frames while it lays the text out.
export const kBoxLimit = 1 << 15;
// What the panel shows of a long output; Save and Copy take it all.
const kShownAnswers = 1 << 16;

const panel = document.getElementById('batch');
const input = document.getElementById('batch-input');
const output = document.getElementById('batch-output');
const status = document.getElementById('batch-status');
const run = document.getElementById('batch-run');
const cancel = document.getElementById('batch-cancel');
const progress = document.getElementById('batch-progress');
const file = document.getElementById('batch-file');
const save = document.getElementById('batch-save');
const copy = document.getElementById('batch-copy');

let answers = null;  // the last batch's answers: their bytes, in parts
let busy = false;

function showAnswers(parts) {
  answers = parts;
  // The first whole lines of the answers, decoded alone.
  const first = new Uint8Array(Math.min(kShownAnswers, parts.reduce((sum, part) => sum + part.length, 0)));
  let at = 0;
  for (const part of parts) {
    if (at >= first.length) break;
    const piece = part.subarray(0, first.length - at);
    first.set(piece, at);
    at += piece.length;
  }
  const total = parts.reduce((sum, part) => sum + part.length, 0);
  const cut = total > first.length ? first.lastIndexOf(10) + 1 : first.length;
  output.textContent = new TextDecoder().decode(first.subarray(0, cut));
  save.disabled = copy.disabled = false;
  return total > cut ? ` The first ${sizeText(cut)} of the ${sizeText(total)} of answers are shown; Save and Copy take them all.` : '';
}

// Answers `what` (text or bytes), saying so as it goes.
async function answer(what, source) {
  if (busy) cancelBatches();
  busy = true;
  status.textContent = `Answering ${source}...`;
  run.disabled = true;
  cancel.hidden = false;
  progress.value = 0;
  answers = null;
  save.disabled = copy.disabled = true;
  output.textContent = '';
  try {
    const result = await answerBatch(what, (share) => {
      progress.hidden = false;
      progress.value = share;
    });
    if (result.refusal) {
      status.textContent = `Not answered: ${result.refusal}.`;
    } else {
      const more = showAnswers(result.parts);
      status.textContent = (result.exitCode === 0 ? 'Done: every line has its answer.'
        : 'Done: some lines have an error in place of an answer.') + more;
    }
  } catch (error) {
    status.textContent = error.message === 'cancelled' ? 'Cancelled.' : `Not answered: ${error.message}.`;
  } finally {
    busy = false;
    run.disabled = false;
    cancel.hidden = true;
    progress.hidden = true;
  }
}

run.addEventListener('click', () => answer(input.value, 'the lines in the box'));
cancel.addEventListener('click', cancelBatches);

// A file's bytes, as they are.
async function answerFile(chosen) {
  if (!chosen) return;
  const name = `${chosen.name} (${sizeText(chosen.size)})`;
  // A file too large is refused before it is read.
  if (chosen.size > kBatchLimit) {
    status.textContent = `Not answered: ${tooLarge(chosen.size)}.`;
    return;
  }
  answer(new Uint8Array(await chosen.arrayBuffer()), name);
}
file.addEventListener('change', () => {
  answerFile(file.files[0]);
  file.value = '';
});
panel.addEventListener('dragover', (event) => {
  if (!event.dataTransfer.types.includes('Files')) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  panel.classList.add('dropping');
});
panel.addEventListener('dragleave', () => panel.classList.remove('dropping'));
panel.addEventListener('drop', (event) => {
  panel.classList.remove('dropping');
  if (event.dataTransfer.files.length === 0) return;
  event.preventDefault();
  answerFile(event.dataTransfer.files[0]);
});

// A paste larger than the box shows is answered as it came.
input.addEventListener('paste', (event) => {
  const text = event.clipboardData.getData('text/plain');
  if (text.length <= kBoxLimit) return;
  event.preventDefault();
  answer(text, `the pasted text (${text.length.toLocaleString('en-US')} characters), too long for the box`);
});

const answersBlob = () => new Blob(answers, { type: 'text/plain' });
save.addEventListener('click', () => {
  if (!answers) return;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(answersBlob());
  link.download = 'answers.txt';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
});
copy.addEventListener('click', async () => {
  if (!answers) return;
  try {
    // The bytes as they are, decoded by the clipboard, not by the page.
    if (typeof ClipboardItem === 'function') {
      await navigator.clipboard.write([new ClipboardItem({ 'text/plain': answersBlob() })]);
    } else {
      await navigator.clipboard.writeText(await answersBlob().text());
    }
    status.textContent = 'Copied.';
  } catch {
    getSelection().selectAllChildren(output);
    status.textContent = 'Selected: copy with Ctrl+C.';
  }
});
