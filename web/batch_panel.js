// The batch panel: lines typed or pasted into its box, or a file opened or
// dropped on it, answered as `numerava --batch` answers them; progress and
// Cancel while it works; the answers shown (the first of a long output),
// saved as answers.txt with the bytes --batch writes, or copied. Text too
// large for the box to show without holding up the page is answered as it
// comes, without passing through the box.
import { answerBatch, blobOf, cancelBatches, grouped, sizeText, textOf } from './batch.js';

// The most text the box is given to show: more would hold up the page's
// frames while it lays the text out.
export const kBoxLimit = 1 << 13;
// What the panel shows of a long output; Save and Copy take it all.
const kShownAnswers = 1 << 14;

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

let answers = null;      // the last batch's answers: their bytes, in parts
let answersBlob = null;  // the promise of them in a Blob, once asked for
let busy = false;
let latest = 0;      // which answer() is the panel's now: a later one cancels it

// The first whole lines of the answers' bytes `parts`, as text, and what
// share of them that is.
function firstLines(parts) {
  const total = parts.reduce((sum, part) => sum + part.length, 0);
  const first = new Uint8Array(Math.min(kShownAnswers, total));
  for (let at = 0, i = 0; at < first.length; ++i) {
    const piece = parts[i].subarray(0, first.length - at);
    first.set(piece, at);
    at += piece.length;
  }
  const cut = total > first.length ? first.lastIndexOf(10) + 1 : first.length;
  const more = total > cut ? ` The first ${sizeText(cut)} of the ${sizeText(total)} of answers are shown; Save and Copy take them all.` : '';
  return { text: new TextDecoder().decode(first.subarray(0, cut)), more };
}

// Answers `what` (text or a file), saying so as it goes; a later answer
// cancels it, silenced.
async function answer(what, source) {
  if (busy) cancelBatches();
  const mine = ++latest;
  busy = true;
  status.textContent = `Answering ${source}...`;
  // In view, with Cancel and the progress, however short the window.
  requestAnimationFrame(() => {
    const { top, bottom } = status.getBoundingClientRect();
    if (top < 0 || bottom > innerHeight) status.scrollIntoView({ block: 'nearest' });
  });
  run.disabled = true;
  cancel.hidden = false;
  progress.value = 0;
  answers = answersBlob = null;
  save.disabled = copy.disabled = true;
  output.textContent = '';
  try {
    const result = await answerBatch(what, (share) => {
      if (mine !== latest) return;
      progress.hidden = false;
      progress.value = share;
    });
    if (mine !== latest) return;
    if (result.refusal) {
      status.textContent = `Not answered: ${result.refusal}.`;
    } else {
      const shown = firstLines(result.parts);
      answers = result.parts;
      output.textContent = shown.text;
      save.disabled = copy.disabled = false;
      status.textContent = (result.exitCode === 0 ? 'Done: every line has its answer.'
        : 'Done: some lines have an error in place of an answer.') + shown.more;
    }
  } catch (error) {
    if (mine !== latest) return;
    status.textContent = error.message === 'cancelled' ? 'Cancelled.' : `Not answered: ${error.message}.`;
  } finally {
    if (mine === latest) {
      busy = false;
      run.disabled = false;
      cancel.hidden = true;
      progress.hidden = true;
    }
  }
}

run.addEventListener('click', () => answer(input.value, 'the lines in the box'));
cancel.addEventListener('click', cancelBatches);

// A file's bytes, as they are, read by the workers.
function answerFile(chosen) {
  if (chosen) answer(chosen, `${chosen.name} (${sizeText(chosen.size)})`);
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
  answer(text, `the pasted text (${grouped(text.length)} characters), too long for the box`);
});

// The answers as a Blob for Save and Copy, made once.
const blobOfAnswers = () => (answersBlob ??= blobOf(answers, 'text/plain'));

save.addEventListener('click', async () => {
  if (!answers) return;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(await blobOfAnswers());
  link.download = 'answers.txt';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
});
copy.addEventListener('click', async () => {
  if (!answers) return;
  try {
    // The bytes as they are, decoded by the clipboard, not by the page.
    if (typeof ClipboardItem === 'function') {
      await navigator.clipboard.write([new ClipboardItem({ 'text/plain': blobOfAnswers() })]);
    } else {
      await navigator.clipboard.writeText(await textOf(answers));
    }
    status.textContent = 'Copied.';
  } catch {
    getSelection().selectAllChildren(output);
    status.textContent = 'Selected: copy with Ctrl+C.';
  }
});
