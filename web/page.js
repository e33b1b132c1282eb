// The page: the program's screen (screen.js), its keys (input.js) and its
// session (session.js), loaded by loading.js, with the batch panel
// (batch_panel.js) and the handle for scripts, window.numerava.
import { batch, cancelBatches } from './batch.js';
import './batch_panel.js';
import { showTouchKeys, toBatchPanel } from './input.js';
import { keepOffline, startProgram } from './loading.js';
import { fit, view } from './screen.js';
import { attach, markStarted, pageHooks, shared } from './session.js';
import { touchFirst } from './words.js';

// What scripts see: the program's state and last end, its screen as text,
// and the batch. Nothing of it can be written from outside.
const handle = Object.freeze({
  get state() { return shared.state; },
  get exitCode() { return shared.exitCode; },
  get message() { return shared.message; },
  get bells() { return shared.bells; },
  get lastKey() { return shared.lastKey && typeof shared.lastKey === 'object' ? { ...shared.lastKey } : shared.lastKey; },
  get firstScreenMs() { return shared.firstScreenMs; },
  screenText: () => view.text,
  batch: (text) => batch(text),
  cancelBatches: () => cancelBatches(),
});
Object.defineProperty(window, 'numerava', { value: handle, enumerable: true });

// The hints as the visitor holds the page: by touch, no keyboard chord.
function sayHowByTouch() {
  if (!touchFirst() && !document.body.classList.contains('touch')) return;
  document.getElementById('keys-help').textContent =
    'Tap the keys to type, or tap the screen for the on-screen keyboard. Break ends the program.';
  document.getElementById('to-batch-key').textContent = '';
}

document.getElementById('to-batch').addEventListener('click', (event) => {
  event.preventDefault();
  toBatchPanel();
});
showTouchKeys(() => {
  sayHowByTouch();
  fit();
});
sayHowByTouch();
fit();

const program = { page: pageHooks };
attach(program);
startProgram(program).then(markStarted, () => {});
document.getElementById('screen').focus({ preventScroll: true });
keepOffline();
