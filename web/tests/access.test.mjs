// The page for a keyboard without a mouse and for a screen reader: the way
// out of the grid, what is spoken and when, the grid's text as lines, names
// and headings, axe-core's findings, less motion, and the page's own text.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import {
  axeViolations, handle, native, nativeBatch, openPage, phoneUpright, press, projectDir, settle, type, siteAndBrowser,
} from './support.mjs';

const { site, browser } = await siteAndBrowser();

const focused = (page) => page.evaluate(() => document.activeElement.id);

describe('the way out of the grid', () => {
  test('Ctrl+M leaves the grid, Tab reaches the batch panel, Shift+Tab comes back and the keys are the program\'s again', async () => {
    const page = await openPage(browser, site);
    await type(page, 'ba');
    // Tab and Esc in the grid are the program's.
    await press(page, 'Tab');
    assert.equal(await focused(page), 'screen');
    await press(page, 'Control+m');
    assert.equal(await focused(page), 'keys-help');
    const last = await page.evaluate(() => numerava.lastKey);
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'batch-input');
    await page.keyboard.type('sine 0.5');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'batch-run');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('batch-status').textContent.startsWith('Done'));
    assert.equal(await page.textContent('#batch-output'), nativeBatch('sine 0.5').output);
    // None of those keys reached the program.
    assert.deepEqual(await page.evaluate(() => numerava.lastKey), last);
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'screen');
    await type(page, '2\r10\r');
    assert.equal((await handle(page)).text, native('ba2\r10\r').screens.at(-2));
    await page.close();
  });

  test('a click on the grid gives it the keys again; Enter is still Enter', async () => {
    const page = await openPage(browser, site);
    await type(page, 'aa0.5');
    await press(page, 'Control+m');
    await page.click('#screen');
    assert.equal(await focused(page), 'screen');
    await press(page, 'Enter');
    assert.equal((await handle(page)).text, native('aa0.5\r').screens.at(-2));
    await page.close();
  });

  test('the page says how, where a keyboard user finds it', async () => {
    const page = await openPage(browser, site);
    const help = await page.evaluate(() => {
      const screen = document.getElementById('screen');
      const note = document.getElementById(screen.getAttribute('aria-describedby'));
      return { text: note.textContent.replace(/\s+/g, ' ').trim(), visible: note.getBoundingClientRect().height > 0 };
    });
    assert.ok(help.visible);
    assert.match(help.text, /Ctrl\+M leaves it/);
    assert.match(help.text, /Shift\+Tab/);
    await page.close();
  });
});

describe('screen readers', () => {
  // Everything the live region says, in order.
  async function listeningPage() {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.addInitScript(() => {
      window.spokenTexts = [];
      new MutationObserver((mutations) => {
        const spoken = document.getElementById('spoken');
        if (!spoken || !mutations.some((mutation) => spoken.contains(mutation.target))) return;
        const text = spoken.textContent.trim();
        if (text) window.spokenTexts.push(text);
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
    await page.goto(site.url);
    await settle(page);
    await page.focus('#screen');
    return page;
  }
  const heard = (page) => page.evaluate(() => window.spokenTexts);

  test('each screen the program waits on is spoken once, in reading order', async () => {
    const page = await listeningPage();
    let spoken = await heard(page);
    assert.equal(spoken.length, 1);
    assert.match(spoken[0], /^Numerava: A\. Trigonometry\. B\. Miscellaneous\. Q\. Quit\.$/);
    await type(page, 'a');
    await type(page, 'a');
    await type(page, '0.5');  // typing speaks nothing more
    spoken = await heard(page);
    assert.equal(spoken.length, 3, JSON.stringify(spoken));
    assert.match(spoken[1], /^Enter Function: A\. Sine\. B\. Cosine\..*R\. Return to Main Menu\. Q\. Quit\.$/);
    assert.equal(spoken[2], 'Sine(');
    await type(page, '\r');
    spoken = await heard(page);
    assert.equal(spoken.at(-1), 'Sine(0.5)= 4.79425538604203E-0001. Press any key when ready.');
    for (const keys of ['x', 'r', 'b', 'a', '2\r']) await type(page, keys);
    spoken = await heard(page);
    assert.deepEqual(spoken.slice(4).map((text) => text.split(' ').slice(0, 4).join(' ')),
                     ['Enter Function: A. Sine.', 'Numerava: A. Trigonometry. B.', 'Enter Function: A. Exponentiation.',
                      'Base:', 'Exponent:']);
    await page.close();
  });

  test('the end is spoken, and the next run is spoken again', async () => {
    const page = await listeningPage();
    await type(page, 'bb-5\r');
    let spoken = await heard(page);
    const place = /at ([0-9A-F:]+)\./.exec(native('bb-5\r').message)[1];
    assert.match(spoken.at(-1), new RegExp(`^The program ended on run-time error 207 at ${place}.*Press any key to start again\\.$`));
    await press(page, 'x');
    spoken = await heard(page);
    assert.match(spoken.at(-1), /^Numerava: A\./);
    await page.close();
  });

  test('the grid is read as its 25 lines; its cells are hidden from the reader', async () => {
    const page = await openPage(browser, site);
    await type(page, 'aa0.5\r');
    const { lines, hidden, text } = await page.evaluate(() => ({
      lines: [...document.querySelectorAll('#screen-lines > div')].map((line) => line.textContent),
      hidden: [...document.querySelectorAll('#screen .r')].every((row) => row.getAttribute('aria-hidden') === 'true'),
      text: numerava.screenText(),
    }));
    assert.deepEqual(lines, text.split('\n'));
    assert.ok(hidden);
    const snapshot = await page.accessibility.snapshot({ interestingOnly: true });
    const texts = JSON.stringify(snapshot);
    assert.ok(texts.includes('Sine(0.5)= 4.79425538604203E-0001'), 'the answer line is one piece of text');
    await page.close();
  });

  test('every button has a name; a level-one heading names the page and the project\'s version', async () => {
    const page = await openPage(browser, site, { ...phoneUpright });
    const version = /project\(numerava VERSION ([0-9.]+)/.exec(readFileSync(join(projectDir, 'CMakeLists.txt'), 'utf8'))[1];
    assert.equal((await page.textContent('h1')).replace(/\s+/g, ' ').trim(), `Numerava ${version}`);
    assert.equal(await page.title(), `Numerava ${version}`);
    const unnamed = await page.evaluate(() => [...document.querySelectorAll('button')]
      .filter((button) => !/[A-Za-z0-9]/.test(button.getAttribute('aria-label') ?? button.textContent))
      .map((button) => button.outerHTML));
    assert.deepEqual(unnamed, []);
    await page.close();
  });
});

describe('axe-core finds no violation', () => {
  // Each state on a desktop and on a phone.
  const states = [
    ['the first screen', async () => {}],
    ['a function menu', async (page) => type(page, 'a')],
    ['an answer', async (page) => type(page, 'aa0.5\r')],
    ['a run-time error\'s end', async (page) => type(page, 'bb-5\r')],
    ['the batch panel with answers', async (page) => {
      await page.fill('#batch-input', 'sine 0.5\nln 0\npower 2 10');
      await page.click('#batch-run');
      await page.waitForFunction(() => document.getElementById('batch-status').textContent.startsWith('Done'));
    }],
  ];
  for (const [device, options] of [['desktop', { viewport: { width: 1280, height: 800 } }], ['phone', phoneUpright]]) {
    test(`on a ${device}`, async () => {
      for (const [state, reach] of states) {
        const page = await openPage(browser, site, options);
        await page.focus('#screen');
        await reach(page);
        assert.deepEqual(await axeViolations(page, `${state}, ${device}`), [], state);
        await page.close();
      }
    });
  }
});

describe('less motion', () => {
  // (No key makes the program ring the bell, which the line editor never
  // echoes: its still mark has no test through the keys.)
  test('with reduced motion the blink and the cursor stand still', async () => {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 }, reducedMotion: 'reduce' });
    await page.goto(site.url);
    await settle(page);
    await page.focus('#screen');
    await type(page, 'aa0.5\r');
    const seen = await page.evaluate(async () => {
      const cell = document.querySelectorAll('#screen .r')[23].children[24];
      const colours = new Set();
      const start = performance.now();
      while (performance.now() - start < 700) {
        colours.add(getComputedStyle(cell).color);
        await new Promise((r) => setTimeout(r, 20));
      }
      return { colours: [...colours], cursor: getComputedStyle(document.getElementById('cursor')).animationName };
    });
    assert.deepEqual(seen, { colours: ['rgb(255, 255, 255)'], cursor: 'none' });
    await page.close();
  });
});

describe('the page\'s text', () => {
  // Every line of the page's own text as a user reads it, in every state it
  // has: no doubled stops or commas, no space before one, no doubled blanks.
  test('reads cleanly in every state', async () => {
    const page = await openPage(browser, site, { ...phoneUpright });
    await page.focus('#screen');
    const texts = new Set();
    const collect = async () => {
      for (const text of await page.evaluate(() => {
        const own = [...document.querySelectorAll('h1, h2, p, a, button, label, #batch-status, #readout, #spoken')]
          .filter((element) => element.id !== 'screen-lines');
        return own.map((element) => element.textContent.replace(/\s+/g, ' ').trim())
          .concat([...document.querySelectorAll('[aria-label]')].map((element) => element.getAttribute('aria-label')));
      })) if (text) texts.add(text);
    };
    await collect();
    for (const keys of ['q', 'x', 'bb-5\r', 'x', 'aa0.5\r']) {
      await type(page, keys);
      await collect();
    }
    await press(page, 'Control+c');
    await collect();
    await page.fill('#batch-input', 'sine 0.5');
    await page.click('#batch-run');
    await page.waitForFunction(() => document.getElementById('batch-status').textContent.startsWith('Done'));
    await collect();
    const faults = [...texts].filter((text) => /\.\.(?!\.)|[.,][.,]|\s[.,;:]|\s{2}/.test(text.replace(/\.\.\.$/, '')) &&
                                                !/^(Numerava|Enter Function|Sine)/.test(text));
    assert.deepEqual(faults, []);
    // On a touch screen: taps, not keys; no keyboard chord; the end said
    // once, without "exit code", which is for scripts.
    assert.ok(texts.has('The program ended: you chose Quit. Tap any key to start again.'), [...texts].join('\n'));
    assert.ok([...texts].some((text) => /^The program ended on run-time error 207 at [0-9A-F:]+.*\. Tap any key to start again\.$/.test(text)), [...texts].join('\n'));
    assert.deepEqual([...texts].filter((text) => /exit (code|status)|Ctrl\+|Alt\+|Shift\+Tab/.test(text)), []);
    await page.close();
  });
});
