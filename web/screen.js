// The program's screen as the page shows it: the 80 x 25 grid of text cells
// with its cursor and blink, fitted to the viewport; the bell; what a screen
// reader hears of each screen; and the readout of the lines that matter
// under cells too small to read.

export const kColumns = 80;
export const kLines = 25;
const kBlinkPhaseMs = 267;  // the PC's blink: 16 frames of 60 Hz shown, 16 hidden

// What the program waits on, as its device says.
export const kMenu = 0;
export const kLine = 1;
export const kAnswer = 2;

const screen = document.getElementById('screen');
const frame = document.getElementById('frame');
const cursor = document.getElementById('cursor');
const spoken = document.getElementById('spoken');
const readout = document.getElementById('readout');
const screenLines = document.getElementById('screen-lines');
const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');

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

// What is shown, as the program last drew it.
export const view = {
  text: Array(kLines).fill('').join('\n'),  // the pipe's form of what is shown
  lines: Array(kLines).fill(''),
  column: 1,
  line: 1,
  wait: -1,      // what the program last waited for on a shown screen
  ended: false,  // the program has ended: the readout gives way to the page's words
};

export function draw(heap, pointer, column, line, text) {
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
// grid's column of the layout holds, with what stands under the grid in the
// viewport's height too (on a touch screen held upright, the status line and
// the keys); 20 px type in 12 x 24. The column's width is the document's, not
// the window's: a phone widens its window to the page's first layout, and
// the style sheet's cells are the smallest so that this first layout is never
// wider than the phone. Below 8 px the cells are too small to read, and the
// readout shows the lines that matter in type of a readable size.
const landscape = window.matchMedia('(orientation: landscape)');
const kSmallestCell = 3;
const kReadableCell = 8;
// The readout's height held for it: a line, or on a screen's side, where it
// stands under the grid, two (an answer and its prompt).
const readoutHeight = () => (landscape.matches && document.body.classList.contains('touch') ? 62 : 36);
export function fit() {
  const root = document.documentElement;
  const column = document.getElementById('screen-column');
  const touch = document.body.classList.contains('touch');
  const headerBottom = column.querySelector('header').getBoundingClientRect().bottom + window.scrollY;
  const below = !touch ? document.getElementById('status').offsetHeight + 8
    : landscape.matches ? 0 : document.getElementById('controls').offsetHeight;
  const height = (withReadout) => window.innerHeight - headerBottom - below - 16 - (withReadout ? readoutHeight() : 0);
  const widthBound = Math.floor(column.clientWidth / kColumns);
  let cw = Math.min(widthBound, Math.floor(height(false) / (2 * kLines)));
  if (cw < kReadableCell) cw = Math.min(widthBound, Math.floor(height(true) / (2 * kLines)));
  cw = Math.max(kSmallestCell, cw);
  root.style.setProperty('--cw', `${cw}px`);
  root.style.setProperty('--ch', `${2 * cw}px`);
  root.style.setProperty('--fs', `${cw * 20 / 12}px`);
  readout.hidden = cw >= kReadableCell;
  showReadout();
}

// The bell: a tone and a flash of the screen, or with less motion a still
// mark beside it until the next key.
let audio = null;
export function bell() {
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

export function clearBellMark() {
  frame.classList.remove('bell-mark');
}

// ---------------------------------------------------------------------------
// What a screen reader hears, and the readout under a small grid
// ---------------------------------------------------------------------------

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

let spokenKey = null;  // what was last spoken, so that a screen is spoken once
let spokenParity = false;
export function speak(text, key) {
  if (key !== null && key === spokenKey) return;
  spokenKey = key;
  // A text the same as the last one is still a change that is spoken.
  spokenParity = !spokenParity;
  spoken.textContent = spokenParity ? text : `${text}\u00a0`;
}

export function forgetSpoken() {
  spokenKey = null;
}

// Each screen once: a menu when it changes, a line's prompt when the line
// starts, every answer.
export function speakScreen(wait) {
  let key = null;
  if (wait === kMenu) key = `menu ${view.text}`;
  if (wait === kLine) key = `line ${view.line}`;
  const lines = linesThatMatter(wait);
  if (lines.length > 0) speak(lines.map(sentence).join(' '), key);
}

// The readout: after an end nothing (the status line under it says the
// end), else the line being typed with its cursor, or the lines that matter.
export function showReadout() {
  if (readout.hidden) return;
  readout.replaceChildren();
  const add = (text) => readout.appendChild(document.createElement('div')).append(text);
  if (view.ended) return;
  if (view.wait === kLine) {
    const text = view.lines[view.line - 1].padEnd(kColumns);
    const from = Math.min(text.search(/\S/) < 0 ? 0 : text.search(/\S/), view.column - 1);
    const line = readout.appendChild(document.createElement('div'));
    const at = document.createElement('span');
    at.className = 'readout-cursor';
    at.textContent = text[view.column - 1] === ' ' ? '\u00a0' : text[view.column - 1];
    line.append(text.slice(from, view.column - 1), at, text.slice(view.column).trimEnd());
  } else {
    for (const line of linesThatMatter(view.wait)) add(line);
  }
}

window.addEventListener('resize', fit);
