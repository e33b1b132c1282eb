// The program's side of the page's device: the keys it is given (typed ahead,
// pasted in slices, Break), its waits, its screens and its end, and what the
// handle for scripts shows of it. The words of an end are words.js's.
import { endWords } from './words.js';
import { bell, clearBellMark, draw, showReadout, speak, speakScreen, forgetSpoken, view } from './screen.js';

export const kNoKey = -2;
export const kBreakKey = -1;

const status = document.getElementById('status');

const session = {
  queue: [],           // keys typed ahead, in order
  breakPending: false,
  waiting: null,       // resolves the program's key wait
  restart: null,       // resolves the wait after an end
  paste: null,         // the text being pasted: { text, at }
  sliceStart: 0,       // when the paste's current slice began
};

// What the handle shows; only this file writes it.
export const shared = {
  state: 'busy',
  exitCode: null,
  message: null,
  bells: 0,
  lastKey: null,       // the last key given to the program: {code, scan}, or "break"
  firstScreenMs: null,
};

// The menus' module, once it is loaded: pcKey reads the program's key table.
let program = null;
export function pcKey(key) {
  return program._numerava_pc_key(key.virtualKey, key.character, key.state);
}

export function giveKey(key) {
  clearBellMark();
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

export function restart() {
  shared.state = 'busy';
  status.textContent = '';
  view.ended = false;
  forgetSpoken();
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

// Text typed as its keys: a paste, or the on-screen keyboard's input.
export function typeText(text) {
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

// The hooks the program's device calls, given the module's own object once
// it exists (the hooks read its memory through it).
export const pageHooks = {
  show(pointer, column, line, text, wait) {
    draw(program.HEAPU16, pointer, column, line, text);
    if (shared.firstScreenMs === null) {
      shared.firstScreenMs = performance.now();
      status.textContent = '';
    }
    if (wait >= 0) {
      view.wait = wait;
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
  bell() {
    ++shared.bells;
    bell();
  },
  yield: () => new Promise((resolve) => setTimeout(resolve, 0)),
  ended(code, message) {
    shared.exitCode = code;
    shared.message = message;
    shared.state = 'ended';
    session.queue.length = 0;
    session.breakPending = false;
    session.paste = null;
    view.wait = -1;
    view.ended = true;
    status.textContent = endWords(code, message, program);
    speak(status.textContent, 'end');
    showReadout();
  },
  waitRestart() {
    return new Promise((resolve) => { session.restart = resolve; });
  },
};

// The menus' module's own object, before it starts.
export function attach(module) {
  program = module;
}

// Whether the program takes keys: its module has started.
let started = false;
export const ready = () => started;
export function markStarted() {
  started = true;
}
