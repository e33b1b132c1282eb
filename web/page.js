// The page: the program's screen as a grid of text cells, its keys from the
// keyboard (or the buttons on a touch screen), its ends, the batch panel and
// the handle for scripts (window.numerava). The program runs in one module
// instance, the batch panel's answers in another, both of one compiled wasm.
import { consoleKeyOf, consoleKeysOfText, isModifier, kCtrl } from './keys.js';

const kColumns = 80;
const kLines = 25;
const kBlinkPhaseMs = 267;  // the PC's blink: 16 frames of 60 Hz shown, 16 hidden
const kNoKey = -2;
const kBreakKey = -1;

const screen = document.getElementById('screen');
const cursor = document.getElementById('cursor');
const typing = document.getElementById('typing');
const status = document.getElementById('status');
const answer = document.getElementById('answer');

// ---------------------------------------------------------------------------
// The screen
// ---------------------------------------------------------------------------

const cells = [];  // the spans, line by line
const shown = new Uint32Array(kColumns * kLines).fill(0xffffffff);  // glyph << 8 | attribute drawn
for (let line = 0; line < kLines; ++line) {
  const row = document.createElement('span');
  row.className = 'r';
  for (let column = 0; column < kColumns; ++column) row.appendChild(cells[cells.length] = document.createElement('span'));
  screen.appendChild(row);
}

const view = {
  text: Array(kLines).fill('').join('\n'),  // the pipe's form of what is shown
  lines: Array(kLines).fill(''),
  column: 1,
  line: 1,
};

function draw(heap, pointer, column, line, text) {
  const base = pointer >> 1;
  for (let i = 0; i < kColumns * kLines; ++i) {
    const glyph = heap[base + 2 * i];
    const attribute = heap[base + 2 * i + 1];
    const key = glyph << 8 | attribute;
    if (shown[i] === key) continue;
    shown[i] = key;
    const cell = cells[i];
    cell.textContent = String.fromCharCode(glyph);
    cell.className = `f${attribute & 15} b${attribute >> 4 & 7}${attribute & 128 ? ' k' : ''}`;
  }
  view.column = column;
  view.line = line;
  view.text = text.slice(0, -2);  // 25 lines, each with its line end, then an empty line
  view.lines = view.text.split('\n');
  placeCursor();
}

function placeCursor() {
  const i = (view.line - 1) * kColumns + (view.column - 1);
  cursor.className = `f${shown[i] & 15}`;
  cursor.style.left = `calc(${view.column - 1} * var(--cw))`;
  cursor.style.top = `calc(${view.line} * var(--ch) - var(--ch) / 8 - var(--ch) / 16)`;
}

setInterval(() => {
  screen.classList.toggle('hidden-phase', Math.floor(performance.now() / kBlinkPhaseMs) % 2 === 1);
}, kBlinkPhaseMs / 4);

// Whole-pixel cells, twice as high as wide (the PC's 8 x 16), as large as the
// window holds with the status line under the grid; 20 px type in 12 x 24.
function fit() {
  const below = 3 * 24;
  const width = Math.floor(Math.min((window.innerWidth - 16) / kColumns, (window.innerHeight - 16 - below) / (2 * kLines)));
  const cw = Math.max(4, width);
  document.documentElement.style.setProperty('--cw', `${cw}px`);
  document.documentElement.style.setProperty('--ch', `${2 * cw}px`);
  document.documentElement.style.setProperty('--fs', `${cw * 20 / 12}px`);
}
window.addEventListener('resize', fit);
fit();

let audio = null;
function bell() {
  ++handle.bells;
  screen.classList.add('bell');
  setTimeout(() => screen.classList.remove('bell'), 100);
  try {
    audio ??= new AudioContext();
    const tone = audio.createOscillator();
    const gain = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 800;
    gain.gain.value = 0.05;
    tone.connect(gain).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.1);
  } catch {
    // No sound here: the flash is the bell.
  }
}

// ---------------------------------------------------------------------------
// The program's keys and ends
// ---------------------------------------------------------------------------

const session = {
  queue: [],           // keys typed ahead, in order
  breakPending: false,
  waiting: null,       // resolves the program's key wait
  restart: null,       // resolves the wait after an end
};

const handle = {
  state: 'busy',
  exitCode: null,
  message: null,
  bells: 0,
  lastKey: null,       // the last key given to the program: {code, scan}, or "break"
  firstScreenMs: null,
  screenText: () => view.text,
  batch: (text) => batch(text),
};
window.numerava = handle;

function giveKey(key) {
  handle.state = 'busy';
  handle.lastKey = key === kBreakKey ? 'break' : { code: key & 0xff, scan: key >> 8 };
  if (session.waiting) {
    const resolve = session.waiting;
    session.waiting = null;
    resolve(key);
  } else if (key === kBreakKey) {
    session.breakPending = true;
  } else {
    session.queue.push(key);
  }
}

function restart() {
  handle.state = 'busy';
  status.textContent = '';
  const resolve = session.restart;
  session.restart = null;
  resolve();
}

// The program's side of the device.
const pageHooks = {
  show(pointer, column, line, text, isAnswer) {
    draw(program.HEAPU16, pointer, column, line, text);
    if (handle.firstScreenMs === null) {
      handle.firstScreenMs = performance.now();
      status.textContent = '';
    }
    if (isAnswer) announce();
  },
  takeKey() {
    if (session.breakPending) {
      session.breakPending = false;
      return kBreakKey;
    }
    return session.queue.length > 0 ? session.queue.shift() : kNoKey;
  },
  waitKey() {
    handle.state = 'key';
    return new Promise((resolve) => { session.waiting = resolve; });
  },
  discardKeys() {
    session.queue.length = 0;
    session.breakPending = false;
  },
  takeBreak() {
    const pending = session.breakPending;
    session.breakPending = false;
    return pending;
  },
  bell,
  yield: () => new Promise((resolve) => setTimeout(resolve, 0)),
  ended(code, message) {
    handle.exitCode = code;
    handle.message = message;
    handle.state = 'ended';
    session.queue.length = 0;
    session.breakPending = false;
    const how = code === 0 ? 'Quit' : code === 255 ? 'Ctrl+Break' : message;
    status.textContent = `Ended by ${how}, exit code ${code}. Press any key to start again.`;
  },
  waitRestart() {
    return new Promise((resolve) => { session.restart = resolve; });
  },
};

// The lines of an answer screen that hold the prompts and the answer.
function announce() {
  answer.textContent = view.lines.slice(15, 23).map((line) => line.trim()).filter((line) => line).join('. ');
}

// A console key event as the program's key, or kNoKey.
function pcKey(key) {
  return program._numerava_pc_key(key.virtualKey, key.character, key.state);
}

function typeText(text) {
  if (handle.state === 'ended') {
    restart();
    return;
  }
  for (const key of consoleKeysOfText(text)) {
    const pc = pcKey(key);
    if (pc !== kNoKey && pc !== kBreakKey) giveKey(pc);
  }
}

function onKeyDown(event) {
  if (!ready) return;
  // An on-screen keyboard's keys come as the text they type.
  if (event.isComposing || event.key === 'Unidentified' || event.key === 'Process') return;
  // The PC has no Meta key: with it (Command, the Windows key) the key is the
  // browser's or the system's, Command+C and Command+V among them.
  if (isModifier(event) || event.metaKey) return;
  const ctrlOnly = event.ctrlKey && !event.altKey;
  // Ctrl+V pastes, and the paste types its text.
  if (ctrlOnly && event.code === 'KeyV') return;
  // With text selected, Ctrl+C copies it and reaches no program.
  if (ctrlOnly && event.code === 'KeyC' && !document.getSelection().isCollapsed) return;
  event.preventDefault();
  if (handle.state === 'ended') {
    restart();
    return;
  }
  const pc = pcKey(consoleKeyOf(event));
  if (pc !== kNoKey) giveKey(pc);
}

for (const target of [screen, typing]) target.addEventListener('keydown', onKeyDown);
document.addEventListener('paste', (event) => {
  if (!ready || !frameHasFocus()) return;
  event.preventDefault();
  typeText(event.clipboardData.getData('text/plain'));
});
function frameHasFocus() {
  return document.activeElement === screen || document.activeElement === typing;
}

// A touch screen: a row of the keys the program needs, and a tap on the grid
// brings up the on-screen keyboard, whose text arrives as input.
typing.addEventListener('input', (event) => {
  if (event.inputType === 'deleteContentBackward') {
    giveKey(pcKey({ virtualKey: 0x08, character: 8, state: 0 }));
  } else if (event.inputType === 'insertLineBreak') {
    typeText('\n');
  } else if (event.data) {
    typeText(event.data);
  }
  typing.value = '';
});
const touchKeys = document.getElementById('touch-keys');
const touchNames = {
  Enter: { virtualKey: 0x0d, character: 13 }, Escape: { virtualKey: 0x1b, character: 27 },
  Backspace: { virtualKey: 0x08, character: 8 }, Break: { virtualKey: 0x03, character: 0, state: kCtrl },
};
touchKeys.addEventListener('click', (event) => {
  const name = event.target.dataset?.key;
  if (!name || !ready) return;
  if (name === 'Keyboard') {
    typing.focus();
    return;
  }
  if (handle.state === 'ended') {
    restart();
    return;
  }
  const key = touchNames[name] ?? { virtualKey: name.toUpperCase().charCodeAt(0), character: name.charCodeAt(0) };
  const pc = pcKey({ state: 0, ...key });
  if (pc !== kNoKey) giveKey(pc);
  screen.focus();
});
const coarse = window.matchMedia('(pointer: coarse)');
function showTouchKeys() { touchKeys.hidden = false; }
if (coarse.matches) showTouchKeys();
screen.addEventListener('touchend', (event) => {
  event.preventDefault();  // no mouse events after it, which would take the focus back to the grid
  showTouchKeys();
  typing.focus();
});

// ---------------------------------------------------------------------------
// The module instances
// ---------------------------------------------------------------------------

// The wasm compiled once, for both instances.
const compiled = WebAssembly.compileStreaming(fetch('numerava.wasm'));
compiled.catch((error) => { status.textContent = `The program could not be loaded: ${error}`; });
function instantiateWasm(imports, receive) {
  compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)));
  return {};
}

// The instance's own object: the hooks read its memory through it.
const program = { page: pageHooks, instantiateWasm };
let ready = false;
NumeravaModule(program).then(() => { ready = true; }, (error) => {
  status.textContent = `The program could not start: ${error}`;
});
screen.focus();

// ---------------------------------------------------------------------------
// The batch: its own instance, made at the first use
// ---------------------------------------------------------------------------

let batchInstance = null;

async function batch(text) {
  batchInstance ??= NumeravaModule({ noInitialRun: true, instantiateWasm });
  const m = await batchInstance;
  const bytes = new TextEncoder().encode(String(text));
  const pointer = m._malloc(Math.max(bytes.length, 1));
  m.HEAPU8.set(bytes, pointer);
  const exitCode = m._numerava_batch(pointer, bytes.length);
  m._free(pointer);
  const start = m._numerava_batch_output();
  const output = new TextDecoder().decode(m.HEAPU8.subarray(start, start + m._numerava_batch_output_size()));
  return { output, exitCode };
}

const batchInput = document.getElementById('batch-input');
const batchOutput = document.getElementById('batch-output');
const batchStatus = document.getElementById('batch-status');
document.getElementById('batch-run').addEventListener('click', async () => {
  batchStatus.textContent = 'Answering...';
  const result = await batch(batchInput.value);
  batchOutput.textContent = result.output;
  batchStatus.textContent = `exit status ${result.exitCode}`;
});
document.getElementById('batch-copy').addEventListener('click', async () => {
  try {
    await navigator.clipboard.writeText(batchOutput.textContent);
    batchStatus.textContent = 'Copied.';
  } catch {
    getSelection().selectAllChildren(batchOutput);
    batchStatus.textContent = 'Selected: copy with Ctrl+C.';
  }
});
