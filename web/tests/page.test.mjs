// The page in headless Chromium, driven by real key presses; the screens held
// against the native program's pipe output for the same keys.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { describe, test } from 'node:test';

import {
  blankScreen, handle, native, nativeBatch, openPage, press, settle, siteDir, type, siteAndBrowser,
} from './support.mjs';

const { site, browser } = await siteAndBrowser();

// The keys of `run` typed into a fresh page and piped into the native
// program: the page's screen at the key-wait prompt is the native one.
async function sameAnswerScreen(keys) {
  const page = await openPage(browser, site);
  await type(page, keys);
  const shown = await handle(page);
  const expected = native(keys);
  assert.equal(shown.state, 'key', keys);
  assert.equal(shown.text, expected.screens.at(-2), JSON.stringify(keys));
  await page.close();
  return shown;
}

describe('first screen', () => {
  test('comes in the main menu\'s colours', async () => {
    const page = await openPage(browser, site);
    assert.equal(typeof await page.evaluate(() => numerava.firstScreenMs), 'number');
    const { text, state, exitCode, message } = await handle(page);
    assert.deepEqual([state, exitCode, message], ['key', null, null]);
    assert.match(text.split('\n')[4], /^ {17}Numerava:$/);
    // A letter of the menu bright white on blue, the blank around it light grey on blue.
    const colours = await page.evaluate(() => {
      const rows = document.querySelectorAll('#screen .r');
      const style = (line, column) => getComputedStyle(rows[line - 1].children[column - 1]);
      return [style(5, 18).color, style(5, 18).backgroundColor, style(1, 1).color, style(1, 1).backgroundColor];
    });
    assert.deepEqual(colours, ['rgb(255, 255, 255)', 'rgb(0, 0, 170)', 'rgb(170, 170, 170)', 'rgb(0, 0, 170)']);
    // Whole-pixel cells twice as high as wide.
    const box = await page.evaluate(() => {
      const r = document.querySelector('#screen .r').children[0].getBoundingClientRect();
      return [r.width, r.height];
    });
    assert.ok(Number.isInteger(box[0]) && box[1] === 2 * box[0], `${box}`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

test('from a file: address the page says to serve it from a web server', async () => {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(join(siteDir, 'index.html')).href);
  assert.match(await page.textContent('#status'), /web server/);
  await page.close();
});

describe('menus and functions', () => {
  const runs = [
    ['the trigonometry menu and back', 'a'],
    ['sine', 'aa0.5\r'],
    ['cosine', 'ab-1.25\r'],
    ['tangent', 'ac1e3\r'],
    ['arcsine', 'ad0.3\r'],
    ['arccosine', 'AE-0.75\r'],
    ['arctangent', 'af123456789\r'],
    ['power', 'ba2\r10\r'],
    ['base-10 logarithm', 'bb12345\r'],
    ['natural logarithm', 'bc0.001\r'],
    ['logarithm to a base', 'bd3\r81\r'],
    ['factorial', 'be25\r'],
    ['prime test, prime', 'bf1000003\r'],
    ['prime test, not prime', 'bf999999999999\r'],
    ['prime test, decimals', 'bf2.5\r'],
    ['a key that names no entry redraws the menu', 'axa0.5\r'],
  ];
  for (const [name, keys] of runs) {
    if (keys.endsWith('\r')) {
      test(name, () => sameAnswerScreen(keys));
    }
  }

  test('menus move as the keys say, and letters work in either case', async () => {
    const page = await openPage(browser, site);
    await type(page, 'A');
    assert.match((await handle(page)).text, /Enter Function:[\s\S]*Arctangent/);
    await type(page, 'r');
    assert.match((await handle(page)).text, /Numerava:/);
    await type(page, 'b');
    assert.match((await handle(page)).text, /Prime Test/);
    await type(page, 'R');
    assert.match((await handle(page)).text, /Trigonometry/);
    await page.close();
  });
});

describe('the line editor', () => {
  // Editing keys against the native program's, whose pipe takes the same codes.
  for (const [name, keys] of [
    ['Backspace', 'aa0.55\b\b5\r'],
    ['Ctrl+A clears the line', 'aa123\x01' + '0.5\r'],
    ['Ctrl+D and Ctrl+F recall the last line', 'aa0.25\rxa\x04\x06\r'],
    ['at most 12 characters at the trigonometry prompt', 'aa0.1234567890123\r'],
  ]) {
    test(name, async () => {
      const page = await openPage(browser, site);
      for (const c of keys) {
        const key = { '\r': 'Enter', '\b': 'Backspace', '\x01': 'Control+a', '\x04': 'Control+d', '\x06': 'Control+f' }[c];
        await page.keyboard.press(key ?? c);
      }
      await settle(page);
      assert.equal((await handle(page)).text, native(keys).screens.at(-2));
      await page.close();
    });
  }

  test('Esc clears the line as Ctrl+A does', async () => {
    const page = await openPage(browser, site);
    await type(page, 'aa999');
    await press(page, 'Escape');
    await type(page, '0.5\r');
    assert.equal((await handle(page)).text, native('aa0.5\r').screens.at(-2));
    await page.close();
  });

  test('keys typed ahead are kept in order', async () => {
    const page = await openPage(browser, site);
    // All pressed before the page looks again.
    await page.evaluate(() => {
      const screen = document.getElementById('screen');
      for (const key of ['b', 'a', '2', 'Enter', '8', 'Enter']) {
        screen.dispatchEvent(new KeyboardEvent('keydown', { key, code: /^\d$/.test(key) ? `Digit${key}` : key === 'Enter' ? 'Enter' : `Key${key.toUpperCase()}`, bubbles: true }));
      }
    });
    await settle(page);
    assert.equal((await handle(page)).text, native('ba2\r8\r').screens.at(-2));
    await page.close();
  });

  test('pasted text is typed as its keys, its line ends as Enter', async () => {
    const page = await openPage(browser, site);
    await type(page, 'ba');
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', '3\r\n4\n');
      document.getElementById('screen').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
    });
    await settle(page);
    assert.equal((await handle(page)).text, native('ba3\r4\r').screens.at(-2));
    await page.close();
  });
});

describe('the ends', () => {
  test('Quit: a black screen, exit code 0 for scripts, no message', async () => {
    const page = await openPage(browser, site);
    await type(page, 'q');
    assert.deepEqual(await handle(page), { state: 'ended', exitCode: 0, message: null, text: blankScreen });
    assert.equal(await page.textContent('#status'), 'The program ended: you chose Quit. Press any key to start again.');
    const background = await page.evaluate(() => getComputedStyle(document.querySelector('#screen .r').children[0]).backgroundColor);
    assert.equal(background, 'rgb(0, 0, 0)');
    await page.close();
  });

  // The run-time errors: the message as the native program gives it, written
  // into the screen where the cursor was.
  for (const [name, keys, code, reason] of [
    ['a typed number that is not a number', 'bbabc\r', 106, 'the text typed is not a number'],
    ['the logarithm of a negative number', 'bb-5\r', 207, 'the logarithm of a number not above zero'],
    ['an overflow', 'be1755\r', 205, 'a factorial above 1754!'],
    ['arcsine outside its domain', 'ad2\r', 207, 'the arcsine of a number beyond -1 to 1'],
  ]) {
    test(`run-time error ${code}: ${name}`, async () => {
      const page = await openPage(browser, site);
      await type(page, keys);
      const shown = await handle(page);
      const expected = native(keys);
      assert.equal(expected.exitCode, code);
      assert.deepEqual([shown.state, shown.exitCode, shown.message], ['ended', code, expected.message]);
      const lines = shown.text.split('\n');
      const nativeLines = expected.screens.at(-1).split('\n');
      const at = lines.findIndex((line) => line.includes(expected.message));
      assert.ok(at >= 0, shown.text);
      const column = lines[at].indexOf(expected.message);
      const underneath = nativeLines[at].padEnd(80);
      const overlaid = (underneath.slice(0, column) + expected.message + underneath.slice(column + expected.message.length)).trimEnd();
      assert.equal(lines[at], overlaid);
      lines.splice(at, 1);
      nativeLines.splice(at, 1);
      assert.deepEqual(lines, nativeLines);
      // Said in words, with the number, the place and the reason.
      const place = /at ([0-9A-F]{4}:[0-9A-F]{4})/.exec(expected.message)[1];
      assert.equal(await page.textContent('#status'),
                   `The program ended on run-time error ${code} at ${place}: ${reason}. Press any key to start again.`);
      await page.close();
    });
  }

  for (const [name, breakKey] of [['Ctrl+C', 'Control+c'], ['Ctrl+Break', 'Control+Pause']]) {
    test(`${name} is the Break key: "^C", exit code 255`, async () => {
      const page = await openPage(browser, site);
      await type(page, 'aa0.2');
      await press(page, breakKey);
      const shown = await handle(page);
      // The native program's Break: the end of its input.
      assert.deepEqual({ ...shown, text: undefined }, { state: 'ended', exitCode: 255, message: null, text: undefined });
      assert.equal(shown.text, native('aa0.2').screens.at(-1));
      await page.close();
    });
  }

  test('Ctrl+C with text selected copies and reaches no program', async () => {
    const page = await openPage(browser, site);
    await type(page, 'aa0.5\r');
    // Lines 16 and 17 selected: the text a user copies, line by line.
    const selected = await page.evaluate(() => {
      const rows = document.querySelectorAll('#screen .r');
      getSelection().setBaseAndExtent(rows[15], 0, rows[16], rows[16].childNodes.length);
      return getSelection().toString();
    });
    assert.deepEqual(selected.split('\n').map((line) => line.trimEnd()), ['           Sine(0.5)= 4.79425538604203E-0001', '']);
    await press(page, 'Control+c');
    const shown = await handle(page);
    assert.equal(shown.state, 'key');
    assert.equal(shown.text, native('aa0.5\r').screens.at(-2));
    await page.close();
  });

  test('any key starts the program again at the main menu', async () => {
    const page = await openPage(browser, site);
    const first = (await handle(page)).text;
    await type(page, 'bbabc\r');
    assert.equal((await handle(page)).state, 'ended');
    await press(page, 'x');
    assert.deepEqual(await handle(page), { state: 'key', exitCode: 106, message: (await handle(page)).message, text: first });
    assert.equal(await page.textContent('#status'), '');
    // And the program is whole again: an answer after the restart.
    await type(page, 'aa0.5\r');
    assert.equal((await handle(page)).text, native('aa0.5\r').screens.at(-2));
    await type(page, 'xq');
    assert.deepEqual([(await handle(page)).exitCode, (await handle(page)).message], [0, null]);
    await page.close();
  });
});

describe('the key map', () => {
  // Playwright's key names and what the program receives for each.
  const keys = [
    ['a', { code: 0x61, scan: 0 }], ['Shift+A', { code: 0x41, scan: 0 }], ['Digit7', { code: 0x37, scan: 0 }],
    ['Control+Enter', { code: 10, scan: 0 }],
    ['Backspace', { code: 8, scan: 0 }], ['Escape', { code: 27, scan: 0 }], ['Tab', { code: 9, scan: 0 }],
    ['Shift+Tab', { code: 0, scan: 0x0f }], ['Control+Tab', { code: 0, scan: 0x94 }],
    ['F1', { code: 0, scan: 0x3b }], ['Shift+F1', { code: 0, scan: 0x54 }], ['Control+F1', { code: 0, scan: 0x5e }],
    ['Alt+F1', { code: 0, scan: 0x68 }], ['F10', { code: 0, scan: 0x44 }], ['F11', { code: 0, scan: 0x85 }],
    ['F12', { code: 0, scan: 0x86 }], ['Alt+F12', { code: 0, scan: 0x8c }],
    ['ArrowUp', { code: 0, scan: 0x48 }], ['ArrowLeft', { code: 0, scan: 0x4b }],
    ['Control+ArrowLeft', { code: 0, scan: 0x73 }], ['Home', { code: 0, scan: 0x47 }],
    ['Control+Home', { code: 0, scan: 0x77 }], ['End', { code: 0, scan: 0x4f }], ['PageUp', { code: 0, scan: 0x49 }],
    ['Insert', { code: 0, scan: 0x52 }], ['Delete', { code: 0, scan: 0x53 }],
    ['Alt+q', { code: 0, scan: 0x10 }], ['Alt+m', { code: 0, scan: 0x32 }], ['Alt+1', { code: 0, scan: 0x78 }],
    ['Alt+0', { code: 0, scan: 0x81 }], ['Alt+Minus', { code: 0, scan: 0x82 }],
    ['Control+a', { code: 1, scan: 0 }], ['Control+z', { code: 26, scan: 0 }],
    ['Control+BracketLeft', { code: 27, scan: 0 }], ['Control+2', { code: 0, scan: 0x03 }],
    ['Control+Backspace', { code: 127, scan: 0 }],
  ];
  test('keys, function keys, cursor keys and Alt, with their modifiers', async () => {
    const page = await openPage(browser, site);
    // At the prime test's prompt, which takes 255 characters and drops keys
    // without a character code (Enter, which would end the line, is everywhere else).
    await type(page, 'bf');
    for (const [key, expected] of keys) {
      await press(page, key);
      assert.deepEqual(await page.evaluate(() => numerava.lastKey), expected, key);
    }
    await page.close();
  });

  test('a key with Meta is left to the browser', async () => {
    const page = await openPage(browser, site);
    const before = await page.evaluate(() => numerava.lastKey);
    const prevented = await page.evaluate(() => {
      const event = new KeyboardEvent('keydown', { key: 'a', code: 'KeyA', metaKey: true, bubbles: true, cancelable: true });
      return !document.getElementById('screen').dispatchEvent(event);
    });
    assert.equal(prevented, false);
    assert.deepEqual(await page.evaluate(() => [numerava.state, numerava.lastKey]), ['key', before]);
    await page.close();
  });

  test('characters of code page 437 are typed, others dropped', async () => {
    const page = await openPage(browser, site);
    await type(page, 'bf');
    // As a French keyboard gives them: é is 82h, ñ A4h, the euro sign none;
    // AltGr (Ctrl+Alt on Windows) gives its character as a character.
    await page.evaluate(() => {
      const screen = document.getElementById('screen');
      for (const [key, code, altGr] of [['é', 'Digit2'], ['€', 'KeyE', true], ['ñ', 'Semicolon'], ['@', 'Digit0', true]]) {
        screen.dispatchEvent(new KeyboardEvent('keydown', { key, code, ctrlKey: !!altGr, altKey: !!altGr, bubbles: true }));
      }
    });
    await settle(page);
    assert.match((await handle(page)).text.split('\n')[15], /Enter Integer to Test:éñ@$/);
    await page.close();
  });
});

describe('blink', () => {
  test('the key-wait prompt blinks about twice a second; screenText has it whatever the phase', async () => {
    const page = await openPage(browser, site);
    await type(page, 'aa0.5\r');
    const phases = await page.evaluate(async () => {
      const cell = document.querySelectorAll('#screen .r')[23].children[24];
      const seen = new Set();
      const texts = new Set();
      const start = performance.now();
      while (performance.now() - start < 700) {
        seen.add(getComputedStyle(cell).color);
        texts.add(numerava.screenText().split('\n')[23]);
        await new Promise((r) => setTimeout(r, 20));
      }
      return { colours: [...seen].sort(), texts: [...texts] };
    });
    assert.deepEqual(phases.colours, ['rgb(255, 255, 255)', 'rgba(0, 0, 0, 0)']);
    assert.deepEqual(phases.texts, ['                        Press any key when ready']);
    await page.close();
  });
});

describe('touch and screen readers', () => {
  test('on a touch screen the buttons and the on-screen keyboard type the keys', async () => {
    const context = await browser.newContext({ hasTouch: true, isMobile: true, viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    await page.goto(site.url);
    await settle(page);
    assert.equal(await page.isVisible('#touch-keys'), true);
    await page.tap('#touch-keys [data-key="b"]');
    await page.tap('#touch-keys [data-key="a"]');
    await settle(page);
    // A tap on the grid brings the on-screen keyboard, whose text is typed.
    await page.tap('#screen');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
    await page.keyboard.insertText('25');
    await page.tap('#touch-keys [data-key="Backspace"]');
    await page.tap('#touch-keys [data-key="Enter"]');
    await page.tap('#screen');
    await page.keyboard.insertText('3');
    await page.tap('#touch-keys [data-key="Enter"]');
    await settle(page);
    assert.equal((await handle(page)).text, native('ba2\r3\r').screens.at(-2));
    await page.tap('#touch-keys [data-key="Break"]');
    await settle(page);
    assert.deepEqual([(await handle(page)).state, (await handle(page)).exitCode], ['ended', 255]);
    await context.close();
  });

  test('the answer is announced with the prompt under it', async () => {
    const page = await openPage(browser, site);
    assert.equal(await page.getAttribute('#spoken', 'aria-live'), 'polite');
    await type(page, 'bd3\r81\r');
    assert.equal((await page.textContent('#spoken')).trim(),
                 'Base of log:3. log of:81. 3. Answer= 4.00000000000000E+0000. Press any key when ready.');
    await page.close();
  });
});

describe('the batch', () => {
  const input = [
    'sine 0.5', 'cos 1e10', 'tan 1.5707963267949', 'asin 2', 'acos -1', 'atan 7', 'power 2 0.5', 'pow -8 3',
    'log10 1000', 'ln 0', 'log 2 1024', 'factorial 170', 'fact 1755', 'prime 97', 'prime 1e30', 'nonsense 1',
    'sine', 'sine 1 2', '', '  sine\t0.25  ', 'sine abc', 'sine 0.1234567890123', 'power 10 99999',
    'prime ' + '9'.repeat(300), 'log10 \u00e9', 'sine 0.5\r', 'ln 1\xff',
  ].join('\n');

  test('batch() gives what numerava --batch gives, line for line, with its exit status', async () => {
    const page = await openPage(browser, site);
    for (const text of [input, input + '\n', 'sine 0.5', '', 'prime 7\nlog10 -1\n']) {
      assert.deepEqual(await page.evaluate((t) => numerava.batch(t), text), nativeBatch(text), JSON.stringify(text));
    }
    await page.close();
  });

  test('the panel answers and leaves the menu session where it was', async () => {
    const page = await openPage(browser, site);
    await type(page, 'ba2\r');
    const before = await handle(page);
    await page.fill('#batch-input', 'sine 0.5\npower 2 10');
    await page.click('#batch-run');
    await page.waitForFunction(() => document.getElementById('batch-status').textContent.startsWith('Done'));
    assert.equal(await page.textContent('#batch-output'), nativeBatch('sine 0.5\npower 2 10').output);
    assert.deepEqual(await handle(page), before);
    await page.focus('#screen');
    await type(page, '10\r');
    assert.equal((await handle(page)).text, native('ba2\r10\r').screens.at(-2));
    await page.close();
  });
});
