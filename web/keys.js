// A browser's key event as the program's key table reads a Windows console's:
// the virtual key Windows names the physical key by, the character it types
// and the Shift, Ctrl and Alt state. The table itself is the program's; this
// only names the keys. Plain data in and out, so Node tests it as it is.

// The state bits of the console's key events.
export const kShift = 0x10;
export const kCtrl = 0x08;
export const kAlt = 0x02;

// Windows' virtual keys of the keys without a character, by the key's name
// (KeyboardEvent.code, or .key for the keypad's keys with NumLock off).
const kNamedKeys = {
  Backspace: 0x08, Tab: 0x09, Enter: 0x0d, NumpadEnter: 0x0d, Escape: 0x1b,
  PageUp: 0x21, PageDown: 0x22, End: 0x23, Home: 0x24,
  ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28,
  Insert: 0x2d, Delete: 0x2e, Minus: 0xbd, Equal: 0xbb, Pause: 0x13,
  NumpadSubtract: 0x6d, NumpadAdd: 0x6b, NumpadMultiply: 0x6a, NumpadDivide: 0x6f, NumpadDecimal: 0x6e,
};
const kVkCancel = 0x03;  // Ctrl+Break

// The characters the console gives with Ctrl, beside Ctrl+letter's 1 to 26.
const kCtrlCharacters = { '[': 27, '\\': 28, ']': 29, '^': 30, '6': 30, '-': 31, '_': 31, ' ': 32 };
// The characters of the keys that type a control code of their own.
const kKeyCharacters = { Backspace: 8, Tab: 9, Enter: 13, NumpadEnter: 13, Escape: 27 };

const kModifiers = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'NumLock',
                            'ScrollLock', 'Fn', 'FnLock', 'Hyper', 'Super', 'Symbol', 'SymbolLock']);

// A modifier alone, which types nothing.
export function isModifier(event) {
  return kModifiers.has(event.key);
}

function virtualKeyOf(code, key) {
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return m[1].charCodeAt(0);
  m = /^Digit([0-9])$/.exec(code);
  if (m) return m[1].charCodeAt(0);
  m = /^F([0-9]{1,2})$/.exec(code);
  if (m && m[1] >= 1 && m[1] <= 24) return 0x6f + Number(m[1]);
  // The keypad: its cursor keys with NumLock off, its digits with it on.
  if (/^Numpad[0-9]$/.test(code)) return key in kNamedKeys ? kNamedKeys[key] : 0x60 + Number(code[6]);
  if (code in kNamedKeys) return kNamedKeys[code];
  // No code (some on-screen keyboards): the key's name.
  return kNamedKeys[key] ?? 0;
}

// { virtualKey, character, state } of a keydown event; character is a UTF-16
// unit, 0 for a key without one.
export function consoleKeyOf(event) {
  const state = (event.shiftKey ? kShift : 0) | (event.ctrlKey ? kCtrl : 0) | (event.altKey ? kAlt : 0);
  const ctrlOnly = event.ctrlKey && !event.altKey;
  let virtualKey = virtualKeyOf(event.code ?? '', event.key ?? '');
  if (event.ctrlKey && (event.code === 'Pause' || event.key === 'Cancel')) virtualKey = kVkCancel;
  let character = 0;
  const key = event.key ?? '';
  if (key in kKeyCharacters) {
    character = kKeyCharacters[key];
    if (ctrlOnly && key === 'Enter') character = 10;
    if (ctrlOnly && key === 'Backspace') character = 127;
  } else if ([...key].length === 1) {
    const unit = key.length === 1 ? key.charCodeAt(0) : 0xffff;  // beyond the PC's set either way
    if (ctrlOnly && /^[a-zA-Z]$/.test(key)) {
      character = unit & 0x1f;
    } else if (ctrlOnly) {
      character = kCtrlCharacters[key] ?? 0;
    } else {
      character = unit;
    }
  }
  return { virtualKey, character, state };
}

// The keys that typing `text` gives, as console key events: a line end
// (CR, LF or both) is Enter, a tab is Tab, anything else its character.
export function consoleKeysOfText(text) {
  const keys = [];
  for (const part of text.replace(/\r\n?/g, '\n')) {
    if (part === '\n') {
      keys.push({ virtualKey: 0x0d, character: 13, state: 0 });
    } else if (part === '\t') {
      keys.push({ virtualKey: 0x09, character: 9, state: 0 });
    } else {
      keys.push({ virtualKey: 0, character: part.length === 1 ? part.charCodeAt(0) : 0xffff, state: 0 });
    }
  }
  return keys;
}
