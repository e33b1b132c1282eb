// The keys the program is given: from the keyboard, a paste, the on-screen
// keyboard's text and the touch keypad; and the page's own two keys, which
// no program key is: Ctrl+M out of the grid, Alt+Shift+B to the batch panel.
import { consoleKeyOf, isModifier, kCtrl } from './keys.js';
import { giveKey, kNoKey, pcKey, ready, restart, shared, typeText } from './session.js';

const screen = document.getElementById('screen');
const typing = document.getElementById('typing');
const keysHelp = document.getElementById('keys-help');
const touchKeys = document.getElementById('touch-keys');

const frameHasFocus = () => document.activeElement === screen || document.activeElement === typing;

// The batch panel, from anywhere on the page.
export function toBatchPanel() {
  const panel = document.getElementById('batch');
  panel.scrollIntoView({ block: 'start' });
  document.getElementById('batch-input').focus({ preventScroll: true });
}
const isPanelKey = (event) => event.altKey && event.shiftKey && !event.ctrlKey && !event.metaKey && event.code === 'KeyB';
document.addEventListener('keydown', (event) => {
  if (!isPanelKey(event)) return;
  event.preventDefault();
  toBatchPanel();
});

function onKeyDown(event) {
  // Ctrl+M is the way out of the grid for a keyboard: the focus goes to the
  // note about it under the grid, from where Tab goes on.
  if (event.ctrlKey && !event.altKey && !event.metaKey && event.code === 'KeyM') {
    event.preventDefault();
    keysHelp.focus();
    return;
  }
  if (isPanelKey(event) || !ready()) return;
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
  // A paste into the batch panel is the panel's, wherever the focus is.
  if (!ready() || !frameHasFocus() || event.target.closest?.('#batch')) return;
  event.preventDefault();
  typeText(event.clipboardData.getData('text/plain'));
});

// A touch screen: the keypad of the keys the program needs, and a tap on the
// grid brings up the on-screen keyboard, whose text arrives as input.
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
const touchNames = {
  Enter: { virtualKey: 0x0d, character: 13 }, Escape: { virtualKey: 0x1b, character: 27 },
  Backspace: { virtualKey: 0x08, character: 8 }, Break: { virtualKey: 0x03, character: 0, state: kCtrl },
};
// A touch key takes no focus: the on-screen keyboard, if up, stays up.
touchKeys.addEventListener('mousedown', (event) => event.preventDefault());
touchKeys.addEventListener('click', (event) => {
  const name = event.target.closest('button')?.dataset.key;
  if (!name || !ready()) return;
  if (name === 'Keyboard') {
    typing.focus();
    return;
  }
  if (shared.state === 'ended') {
    restart();
    return;
  }
  const letter = /^[a-zA-Z]$/.test(name);
  const key = touchNames[name] ?? { virtualKey: letter ? name.toUpperCase().charCodeAt(0) : 0, character: name.charCodeAt(0) };
  const pc = pcKey({ state: 0, ...key });
  if (pc !== kNoKey) giveKey(pc);
});

// The keypad shows on a touch screen, and from the first touch of the grid.
const coarse = window.matchMedia('(pointer: coarse)');
export function showTouchKeys(onShown) {
  const show = () => {
    if (!document.body.classList.contains('touch')) {
      document.body.classList.add('touch');
      touchKeys.hidden = false;
      onShown();
    }
  };
  if (coarse.matches) show();
  screen.addEventListener('touchend', (event) => {
    event.preventDefault();  // no mouse events after it, which would take the focus back to the grid
    show();
    typing.focus();
  });
}
