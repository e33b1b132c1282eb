// The page: the program's screen as a grid of text cells, its keys from the
// keyboard (or the buttons on a touch screen), its ends, what a screen reader
// hears, the batch panel and the handle for scripts (window.numerava). The
// program runs in the menus' module; the batch panel's answers come from a
// module of their own in a worker, loaded at the panel's first use.

// The site's version, in every address the page asks for (index.html and the
// service worker say why).
const version = new URL(import.meta.url).search;
// The menus' module compiled while the page sets up (index.html has it on its way already).
const compiled = WebAssembly.compileStreaming(fetch(`numerava.wasm${version}`));
const { consoleKeyOf, isModifier, kCtrl } = await import(`./keys.js${version}`);

const kColumns = 80;
const kLines = 25;
const kBlinkPhaseMs = 267;  // the PC's blink: 16 frames of 60 Hz shown, 16 hidden
const kNoKey = -2;
const kBreakKey = -1;

const screen = document.getElementById('screen');
const frame = document.getElementById('frame');
const cursor = document.getElementById('cursor');
const typing = document.getElementById('typing');
const status = document.getElementById('status');
const spoken = document.getElementById('spoken');
const readout = document.getElementById('readout');
const screenLines = document.getElementById('screen-lines');
const keysHelp = document.getElementById('keys-help');
const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');

// ---------------------------------------------------------------------------
// The screen
// ---------------------------------------------------------------------------

const cells = [];  // the spans, line by line
const shown = new Uint32Array(kColumns * kLines).fill(0xffffffff);  // glyph << 8 | attribute drawn
for (let line = 0; line < kLines; ++line) {
  const row = document.createElement('span');
  row.className = 'r';
  row.setAttribute('aria-hidden', 'true');  // read as lines in #screen-lines
  for (let column = 0; column < kColumns; ++column) row.appendChild(cells[cells.length] = document.createElement('span'));
  screen.appendChild(row);
  screenLines.appendChild(document.createElement('div'));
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
  const before = view.lines;
  view.lines = view.text.split('\n');
  for (let line = 0; line < kLines; ++line) {
    if (view.lines[line] !== before[line]) screenLines.children[line].textContent = view.lines[line];
  }
  placeCursor();
}

function placeCursor() {
  const i = (view.line - 1) * kColumns + (view.column - 1);
  cursor.className = `f${shown[i] & 15}`;
  cursor.style.left = `calc(${view.column - 1} * var(--cw))`;
  cursor.style.top = `calc(${view.line} * var(--ch) - var(--ch) / 8 - var(--ch) / 16)`;
}

// Blinking text shown steady, and the cursor still, where the user asks for
// less motion (the style sheet stops the cursor).
setInterval(() => {
  const hidden = !reducedMotion.matches && Math.floor(performance.now() / kBlinkPhaseMs) % 2 === 1;
  screen.classList.toggle('hidden-phase', hidden);
}, kBlinkPhaseMs / 4);

// Whole-pixel cells, twice as high as wide (the PC's 8 x 16), as large as the
// layout viewport holds with the status line under the grid; 20 px type in
// 12 x 24. The viewport's width is the document's, not the window's: a phone
// widens its window to the page's first layout, and the style sheet's cells
// are the smallest so that this first layout is never wider than the phone.
// Below 8 px the cells are too small to read, and the readout under the grid
// shows the lines that matter in type of a readable size.
const kSmallestCell = 3;
const kReadableCell = 8;
function fit() {
  const root = document.documentElement;
  const padding = 2 * parseFloat(getComputedStyle(document.querySelector('main')).paddingLeft);
  const below = 3 * 24;
  const width = Math.floor(Math.min((root.clientWidth - padding) / kColumns,
                                    (window.innerHeight - padding - below) / (2 * kLines)));
  const cw = Math.max(kSmallestCell, width);
  root.style.setProperty('--cw', `${cw}px`);
  root.style.setProperty('--ch', `${2 * cw}px`);
  root.style.setProperty('--fs', `${cw * 20 / 12}px`);
  readout.hidden = cw >= kReadableCell;
  showReadout();
}

// The bell: a tone and a flash of the screen, or with less motion a still
// mark beside it until the next key.
let audio = null;
function bell() {
  ++shared.bells;
  if (reducedMotion.matches) {
    frame.classList.add('bell-mark');
  } else {
    screen.classList.add('bell');
    setTimeout(() => screen.classList.remove('bell'), 100);
  }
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
  paste: null,         // the text being pasted: { text, at }
  sliceStart: 0,       // when the paste's current slice began
  lastWait: -1,        // what the program last waited for on a shown screen
  spokenKey: null,     // what was last spoken, so that a screen is spoken once
};

// What the handle shows; only the page writes it.
const shared = {
  state: 'busy',
  exitCode: null,
  message: null,
  bells: 0,
  lastKey: null,       // the last key given to the program: {code, scan}, or "break"
  firstScreenMs: null,
};

const handle = Object.freeze({
  get state() { return shared.state; },
  get exitCode() { return shared.exitCode; },
  get message() { return shared.message; },
  get bells() { return shared.bells; },
  get lastKey() { return shared.lastKey && typeof shared.lastKey === 'object' ? { ...shared.lastKey } : shared.lastKey; },
  get firstScreenMs() { return shared.firstScreenMs; },
  screenText: () => view.text,
  batch: (text) => batch(text),
  cancelBatch: () => cancelBatches(),
});
Object.defineProperty(window, 'numerava', { value: handle, enumerable: true });

function giveKey(key) {
  frame.classList.remove('bell-mark');
  if (key === kBreakKey) {
    session.paste = null;  // Break stops a paste too
  } else if (session.paste) {
    session.queue.push(key);  // after the pasted text
    return;
  }
  shared.state = 'busy';
  shared.lastKey = key === kBreakKey ? 'break' : { code: key & 0xff, scan: key >> 8 };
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
  shared.state = 'busy';
  status.textContent = '';
  session.spokenKey = null;
  const resolve = session.restart;
  session.restart = null;
  resolve();
}

// A paste is typed in slices of a few milliseconds' work: between them the
// page draws the screen and takes other keys, Break among them.
const kSliceMs = 8;

// The paste's next key for the program, or kNoKey at its end.
function nextPastedKey() {
  const paste = session.paste;
  while (paste && paste.at < paste.text.length) {
    const code = paste.text.codePointAt(paste.at);
    paste.at += code > 0xffff ? 2 : 1;
    let key;
    if (code === 13 || code === 10) {
      if (code === 13 && paste.text.charCodeAt(paste.at) === 10) ++paste.at;  // CR LF is one line end
      key = { virtualKey: 0x0d, character: 13, state: 0 };
    } else if (code === 9) {
      key = { virtualKey: 0x09, character: 9, state: 0 };
    } else {
      key = { virtualKey: 0, character: code > 0xffff ? 0xffff : code, state: 0 };  // beyond the PC's set
    }
    const pc = pcKey(key);
    if (pc !== kNoKey && pc !== kBreakKey) {
      shared.lastKey = { code: pc & 0xff, scan: pc >> 8 };
      return pc;
    }
  }
  session.paste = null;
  return kNoKey;
}

function takeKey() {
  if (session.breakPending) {
    session.breakPending = false;
    return kBreakKey;
  }
  if (session.paste) {
    if (performance.now() - session.sliceStart >= kSliceMs) return kNoKey;  // the slice is done
    const key = nextPastedKey();
    if (key !== kNoKey) return key;
  }
  return session.queue.length > 0 ? session.queue.shift() : kNoKey;
}

// The program waits: for the next slice of a paste, or for a key.
function waitKey() {
  return new Promise((resolve) => {
    session.waiting = resolve;
    if (!session.paste) {
      shared.state = 'key';
      return;
    }
    setTimeout(() => {
      if (session.waiting !== resolve) return;  // Break came first
      session.sliceStart = performance.now();
      const key = takeKey();
      if (key === kNoKey) {
        shared.state = 'key';
        return;
      }
      session.waiting = null;
      resolve(key);
    }, 0);
  });
}

// The program's side of the device.
const pageHooks = {
  show(pointer, column, line, text, wait) {
    draw(program.HEAPU16, pointer, column, line, text);
    if (shared.firstScreenMs === null) {
      shared.firstScreenMs = performance.now();
      status.textContent = '';
    }
    if (wait >= 0) {
      session.lastWait = wait;
      if (!session.paste) speakScreen(wait);
    }
    showReadout();
  },
  takeKey,
  waitKey,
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
    shared.exitCode = code;
    shared.message = message;
    shared.state = 'ended';
    session.queue.length = 0;
    session.breakPending = false;
    session.paste = null;
    session.lastWait = -1;
    // The run-time error's message ends with its own stop.
    const how = code === 0 ? 'Quit' : code === 255 ? 'Ctrl+Break' : message.replace(/\.$/, '');
    status.textContent = `Ended by ${how}, exit code ${code}. Press any key to start again.`;
    speak(status.textContent, 'end');
    showReadout();
  },
  waitRestart() {
    return new Promise((resolve) => { session.restart = resolve; });
  },
};

// ---------------------------------------------------------------------------
// What a screen reader hears, and the readout under a small grid
// ---------------------------------------------------------------------------

const kMenu = 0;
const kLine = 1;
const kAnswer = 2;

const trimmed = (lines) => lines.map((line) => line.trim().replace(/ {2,}/g, ' ')).filter((line) => line);
// A line as a sentence: a menu's entries and titles end without a stop.
const sentence = (line) => (/[A-Za-z0-9]$/.test(line) ? `${line}.` : line);

// The lines that matter on the screen the program waits on: a menu's title
// and entries, the prompt of the line being read, or the answer and the
// prompt under it.
function linesThatMatter(wait) {
  if (wait === kMenu) return trimmed(view.lines);
  if (wait === kLine) return trimmed([view.lines[view.line - 1].slice(0, view.column - 1)]);
  if (wait === kAnswer) return trimmed(view.lines.slice(15, 24));
  return [];
}

// Each screen once: a menu when it changes, a line's prompt when the line
// starts, every answer.
function speakScreen(wait) {
  let key = null;
  if (wait === kMenu) key = `menu ${view.text}`;
  if (wait === kLine) key = `line ${view.line}`;
  const lines = linesThatMatter(wait);
  if (lines.length > 0) speak(lines.map(sentence).join(' '), key);
}

let spokenParity = false;
function speak(text, key) {
  if (key !== null && key === session.spokenKey) return;
  session.spokenKey = key;
  // A text the same as the last one is still a change that is spoken.
  spokenParity = !spokenParity;
  spoken.textContent = spokenParity ? text : `${text}\u00a0`;
}

function showReadout() {
  if (readout.hidden) return;
  readout.replaceChildren();
  const add = (text) => readout.appendChild(document.createElement('div')).append(text);
  if (shared.state === 'ended') {
    add(status.textContent);
  } else if (session.lastWait === kLine) {
    // The line being typed, with its cursor.
    const text = view.lines[view.line - 1].padEnd(kColumns);
    const from = Math.min(text.search(/\S/) < 0 ? 0 : text.search(/\S/), view.column - 1);
    const line = readout.appendChild(document.createElement('div'));
    const at = document.createElement('span');
    at.className = 'readout-cursor';
    at.textContent = text[view.column - 1] === ' ' ? '\u00a0' : text[view.column - 1];
    line.append(text.slice(from, view.column - 1), at, text.slice(view.column).trimEnd());
  } else {
    for (const line of linesThatMatter(session.lastWait)) add(line);
  }
}

window.addEventListener('resize', fit);
fit();

// ---------------------------------------------------------------------------
// Keys from the keyboard, a paste and the touch keys
// ---------------------------------------------------------------------------

// A console key event as the program's key, or kNoKey.
function pcKey(key) {
  return program._numerava_pc_key(key.virtualKey, key.character, key.state);
}

function typeText(text) {
  if (shared.state === 'ended') {
    restart();
    return;
  }
  if (!text) return;
  if (session.paste) {
    session.paste.text += text;
    return;
  }
  session.paste = { text, at: 0 };
  session.sliceStart = performance.now();
  if (session.waiting) {
    const key = takeKey();
    if (key === kNoKey) return;
    shared.state = 'busy';
    const resolve = session.waiting;
    session.waiting = null;
    resolve(key);
  }
}

function onKeyDown(event) {
  // Ctrl+M is the way out of the grid for a keyboard: the focus goes to the
  // note about it under the grid, from where Tab goes on.
  if (event.ctrlKey && !event.altKey && !event.metaKey && event.code === 'KeyM') {
    event.preventDefault();
    keysHelp.focus();
    return;
  }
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
  if (shared.state === 'ended') {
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

// A touch screen: rows of the keys the program needs, and a tap on the grid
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
// A touch key takes no focus: the on-screen keyboard, if up, stays up.
touchKeys.addEventListener('mousedown', (event) => event.preventDefault());
touchKeys.addEventListener('click', (event) => {
  const name = event.target.dataset?.key;
  if (!name || !ready) return;
  if (name === 'Keyboard') {
    typing.focus();
    return;
  }
  if (shared.state === 'ended') {
    restart();
    return;
  }
  const letter = /^[a-z]$/.test(name);
  const key = touchNames[name] ?? { virtualKey: letter ? name.toUpperCase().charCodeAt(0) : 0, character: name.charCodeAt(0) };
  const pc = pcKey({ state: 0, ...key });
  if (pc !== kNoKey) giveKey(pc);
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
// The menus' module
// ---------------------------------------------------------------------------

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

// Offline and installed: the service worker keeps the site (sw.js), taken
// once the page has loaded, so as not to slow the first screen.
if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
  const register = () => navigator.serviceWorker.register('sw.js').catch(() => {
    // No offline copy (a private window, say): the page works as it is.
  });
  if (document.readyState === 'complete') register(); else window.addEventListener('load', register);
}

// ---------------------------------------------------------------------------
// The batch: a worker of its own for each batch
// ---------------------------------------------------------------------------

// The most a batch takes at once, in bytes of UTF-8. A longer one is refused
// before any work: its answers would outgrow what the page can show and keep.
const kBatchLimit = 64 << 20;
const mebibytes = (bytes) => `${(bytes / (1 << 20)).toFixed(1)} MiB`;

// The batch module's files, as this page's version has them. A file that is
// not that version's (the site changed since the page was loaded) is refused.
let batchFiles = null;
function loadBatch() {
  batchFiles ??= (async () => {
    const digests = document.documentElement.dataset.batch.split(' ');
    const bodies = await Promise.all(['batch_worker.js', 'numerava_batch.js', 'numerava_batch.wasm'].map(async (name, i) => {
      const response = await fetch(`${name}${version}`, { cache: 'no-cache' });
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      const bytes = await response.arrayBuffer();
      if (crypto.subtle) {
        const digest = [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))]
          .map((byte) => byte.toString(16).padStart(2, '0')).join('');
        if (digest !== digests[i]) {
          throw new Error('the site has a new version since this page was loaded; reload the page to answer');
        }
      }
      return bytes;
    }));
    const module = await WebAssembly.compile(bodies[2]);
    const url = URL.createObjectURL(new Blob([bodies[1], '\n', bodies[0]], { type: 'text/javascript' }));
    return { module, url };
  })();
  batchFiles.catch(() => { batchFiles = null; });
  return batchFiles;
}

const batchRuns = new Set();
let onBatchProgress = () => {};

// The next batch's worker, its module instance made while no batch runs.
let spareWorker = null;
function newWorker({ module, url }) {
  const worker = new Worker(url);
  worker.postMessage({ module });
  return worker;
}

async function batch(text) {
  text = String(text);
  // At most three bytes of UTF-8 for each UTF-16 unit: counted only when that might be too many.
  const size = text.length * 3 <= kBatchLimit ? 0 : new Blob([text]).size;
  if (size > kBatchLimit) {
    throw new Error(`the batch takes at most ${mebibytes(kBatchLimit)} at once, and this is ${mebibytes(size)}: ` +
                    'answer it in parts, or with numerava --batch');
  }
  const files = await loadBatch();
  return new Promise((resolve, reject) => {
    const worker = spareWorker ?? newWorker(files);
    spareWorker = null;
    const ended = () => {
      worker.terminate();
      batchRuns.delete(run);
      // The next one after the answer is given, not before.
      setTimeout(() => { spareWorker ??= newWorker(files); }, 0);
    };
    const run = {
      cancel() {
        ended();
        reject(new Error('cancelled'));
      },
    };
    batchRuns.add(run);
    worker.onmessage = ({ data }) => {
      if (!data.done) {
        onBatchProgress(data.progress);
        return;
      }
      ended();
      resolve({ output: new TextDecoder().decode(data.output), exitCode: data.exitCode });
    };
    worker.onerror = (event) => {
      ended();
      reject(new Error(event.message));
    };
    worker.postMessage({ text });
  });
}

function cancelBatches() {
  for (const run of [...batchRuns]) run.cancel();
}

const batchInput = document.getElementById('batch-input');
const batchOutput = document.getElementById('batch-output');
const batchStatus = document.getElementById('batch-status');
const batchRun = document.getElementById('batch-run');
const batchCancel = document.getElementById('batch-cancel');
const batchProgress = document.getElementById('batch-progress');
// What the panel shows of a long output; Copy takes it all.
const kShownAnswers = 1 << 16;
let batchAnswers = '';

batchRun.addEventListener('click', async () => {
  batchStatus.textContent = 'Answering...';
  batchRun.disabled = true;
  batchCancel.hidden = false;
  batchProgress.value = 0;
  onBatchProgress = (share) => {
    batchProgress.hidden = false;
    batchProgress.value = share;
  };
  try {
    const result = await batch(batchInput.value);
    batchAnswers = result.output;
    if (batchAnswers.length > kShownAnswers) {
      const cut = batchAnswers.lastIndexOf('\n', kShownAnswers) + 1;
      batchOutput.textContent = batchAnswers.slice(0, cut);
      const lines = batchAnswers.slice(0, cut).split('\n').length - 1;
      batchStatus.textContent = `exit status ${result.exitCode}; the first ${lines} answers shown, Copy takes them all.`;
    } else {
      batchOutput.textContent = batchAnswers;
      batchStatus.textContent = `exit status ${result.exitCode}`;
    }
  } catch (error) {
    batchStatus.textContent = error.message === 'cancelled' ? 'Cancelled.'
      : `Not answered: ${error.message}.`;
  } finally {
    batchRun.disabled = false;
    batchCancel.hidden = true;
    batchProgress.hidden = true;
  }
});
batchCancel.addEventListener('click', cancelBatches);
document.getElementById('batch-copy').addEventListener('click', async () => {
  try {
    await navigator.clipboard.writeText(batchAnswers);
    batchStatus.textContent = 'Copied.';
  } catch {
    getSelection().selectAllChildren(batchOutput);
    batchStatus.textContent = 'Selected: copy with Ctrl+C.';
  }
});
