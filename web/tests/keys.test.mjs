// The naming of browser keys for the program's key table, under Node alone.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { consoleKeyOf, consoleKeysOfText, isModifier, kAlt, kCtrl, kShift } from '../keys.js';

const event = (key, code, { shift = false, ctrl = false, alt = false } = {}) =>
  ({ key, code, shiftKey: shift, ctrlKey: ctrl, altKey: alt });

describe('consoleKeyOf', () => {
  const cases = [
    ['a letter', event('a', 'KeyA'), { virtualKey: 0x41, character: 0x61, state: 0 }],
    ['Shift and a letter', event('A', 'KeyA', { shift: true }), { virtualKey: 0x41, character: 0x41, state: kShift }],
    ['Ctrl and a letter', event('c', 'KeyC', { ctrl: true }), { virtualKey: 0x43, character: 3, state: kCtrl }],
    ['Ctrl+Shift and a letter', event('Z', 'KeyZ', { ctrl: true, shift: true }),
      { virtualKey: 0x5a, character: 26, state: kCtrl | kShift }],
    ['Ctrl+[', event('[', 'BracketLeft', { ctrl: true }), { virtualKey: 0, character: 27, state: kCtrl }],
    ['Ctrl and a digit without a character', event('2', 'Digit2', { ctrl: true }),
      { virtualKey: 0x32, character: 0, state: kCtrl }],
    ['Alt and a letter by its key', event('ø', 'KeyO', { alt: true }), { virtualKey: 0x4f, character: 0xf8, state: kAlt }],
    ['AltGr (Ctrl+Alt) keeps its character', event('@', 'Digit2', { ctrl: true, alt: true }),
      { virtualKey: 0x32, character: 0x40, state: kCtrl | kAlt }],
    ['a digit', event('7', 'Digit7'), { virtualKey: 0x37, character: 0x37, state: 0 }],
    ['F1', event('F1', 'F1'), { virtualKey: 0x70, character: 0, state: 0 }],
    ['F12 with Alt', event('F12', 'F12', { alt: true }), { virtualKey: 0x7b, character: 0, state: kAlt }],
    ['Enter', event('Enter', 'Enter'), { virtualKey: 0x0d, character: 13, state: 0 }],
    ['the keypad\'s Enter', event('Enter', 'NumpadEnter'), { virtualKey: 0x0d, character: 13, state: 0 }],
    ['Ctrl+Enter is LF', event('Enter', 'Enter', { ctrl: true }), { virtualKey: 0x0d, character: 10, state: kCtrl }],
    ['Backspace', event('Backspace', 'Backspace'), { virtualKey: 0x08, character: 8, state: 0 }],
    ['Ctrl+Backspace is DEL', event('Backspace', 'Backspace', { ctrl: true }),
      { virtualKey: 0x08, character: 127, state: kCtrl }],
    ['Shift+Tab', event('Tab', 'Tab', { shift: true }), { virtualKey: 0x09, character: 9, state: kShift }],
    ['Esc', event('Escape', 'Escape'), { virtualKey: 0x1b, character: 27, state: 0 }],
    ['an arrow', event('ArrowLeft', 'ArrowLeft', { ctrl: true }), { virtualKey: 0x25, character: 0, state: kCtrl }],
    ['the keypad with NumLock off', event('Home', 'Numpad7'), { virtualKey: 0x24, character: 0, state: 0 }],
    ['the keypad with NumLock on', event('7', 'Numpad7'), { virtualKey: 0x67, character: 0x37, state: 0 }],
    ['Ctrl+Pause is Ctrl+Break', event('Pause', 'Pause', { ctrl: true }), { virtualKey: 0x03, character: 0, state: kCtrl }],
    ['Ctrl+Break as Windows names it', event('Cancel', 'Pause', { ctrl: true }),
      { virtualKey: 0x03, character: 0, state: kCtrl }],
    ['a character beyond the Basic Multilingual Plane', event('😀', ''), { virtualKey: 0, character: 0xffff, state: 0 }],
    ['a key without a code (an on-screen keyboard)', event('Backspace', ''), { virtualKey: 0x08, character: 8, state: 0 }],
    ['a dead key', event('Dead', 'BracketLeft'), { virtualKey: 0, character: 0, state: 0 }],
  ];
  for (const [name, given, expected] of cases) {
    test(name, () => assert.deepEqual(consoleKeyOf(given), expected));
  }
});

test('modifiers alone type nothing', () => {
  for (const key of ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock']) assert.ok(isModifier({ key }), key);
  for (const key of ['a', 'Enter', 'F1']) assert.ok(!isModifier({ key }), key);
});

test('text typed as keys: every line end one Enter, tabs Tab', () => {
  const keys = consoleKeysOfText('1\r\n2\r3\n\té😀');
  assert.deepEqual(keys.map((k) => k.character), [0x31, 13, 0x32, 13, 0x33, 13, 9, 0xe9, 0xffff]);
  assert.deepEqual(keys.map((k) => k.virtualKey), [0, 0x0d, 0, 0x0d, 0, 0x0d, 0x09, 0, 0]);
});
