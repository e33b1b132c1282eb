// The page on phones: the grid fits the layout viewport at every width from
// 320 px with stable cells, a readout in readable type beside cells too small
// to read, the keypad in the same arrangement at every size, held either way,
// and the touch keys alone reach every answer with nothing to scroll.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { handle, native, phoneOnItsSide, phoneUpright, settle, siteAndBrowser } from './support.mjs';

const { site, browser } = await siteAndBrowser();

async function phonePage(options) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  await page.goto(site.url);
  await settle(page);
  return { page, context };
}

const layout = (page) => page.evaluate(() => {
  const root = document.documentElement;
  const cell = document.querySelector('#screen .r').children[0].getBoundingClientRect();
  const grid = document.getElementById('screen').getBoundingClientRect();
  return { clientWidth: root.clientWidth, scrollWidth: root.scrollWidth, cell: [cell.width, cell.height],
           gridLeft: grid.left, gridRight: grid.right, innerWidth: window.innerWidth };
});

describe('the grid fits a phone', () => {
  const sizes = [[320, 568], [360, 740], [390, 844], [412, 915], [600, 960], [568, 320], [740, 360], [844, 390], [915, 412]];
  for (const [width, height] of sizes) {
    test(`${width} x ${height}: no sideways scrolling, the same cells on every load`, async () => {
      const { page, context } = await phonePage({ ...phoneUpright, viewport: { width, height } });
      const seen = [];
      for (let load = 0; load < 3; ++load) {
        if (load > 0) {
          await page.reload();
          await settle(page);
        }
        const shown = await layout(page);
        assert.ok(shown.scrollWidth <= shown.clientWidth, `scrolls sideways: ${JSON.stringify(shown)}`);
        assert.ok(shown.gridLeft >= 0 && shown.gridRight <= shown.clientWidth, JSON.stringify(shown));
        assert.equal(shown.clientWidth, width, 'the layout viewport is the phone\'s width');
        assert.equal(shown.cell[1], 2 * shown.cell[0]);
        seen.push(shown.cell[0]);
      }
      assert.deepEqual(seen, [seen[0], seen[0], seen[0]]);
      console.log(`${width} x ${height}: ${seen[0]} px cells`);
      await context.close();
    });
  }

  test('pinch-zoom is not blocked', async () => {
    const { page, context } = await phonePage(phoneUpright);
    const viewport = await page.getAttribute('meta[name=viewport]', 'content');
    assert.doesNotMatch(viewport, /user-scalable\s*=\s*(no|0)|maximum-scale/);
    await context.close();
  });
});

describe('the readout under small cells', () => {
  const readout = (page) => page.evaluate(() => {
    const element = document.getElementById('readout');
    const style = getComputedStyle(element);
    return {
      visible: !element.hidden && element.getBoundingClientRect().height > 0,
      fontSize: parseFloat(style.fontSize),
      lines: [...element.children].map((line) => line.textContent),
      cursor: element.querySelector('.readout-cursor') !== null,
    };
  });

  test('upright: the line being typed with its cursor, then the answer and the prompt, in 16 px type or more', async () => {
    const { page, context } = await phonePage(phoneUpright);
    await page.tap('#touch-keys [data-key="a"]');
    await page.tap('#touch-keys [data-key="a"]');
    await page.tap('#touch-keys [data-key="0"]');
    await page.tap('#touch-keys [data-key="."]');
    await settle(page);
    let shown = await readout(page);
    assert.ok(shown.visible && shown.fontSize >= 16, JSON.stringify(shown));
    assert.deepEqual(shown.lines, ['Sine(0.\u00a0']);
    assert.ok(shown.cursor);
    await page.tap('#touch-keys [data-key="5"]');
    await page.tap('#touch-keys [data-key="Enter"]');
    await settle(page);
    shown = await readout(page);
    assert.deepEqual(shown.lines, ['Sine(0.5)= 4.79425538604203E-0001', 'Press any key when ready']);
    await context.close();
  });

  test('a desktop window with readable cells has none', async () => {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(site.url);
    await settle(page);
    assert.equal((await readout(page)).visible, false);
    await page.close();
  });

  test('on its side the cells are readable or the readout is there', async () => {
    const { page, context } = await phonePage(phoneOnItsSide);
    const { cell } = await layout(page);
    assert.equal((await readout(page)).visible, cell[0] < 8, `${cell[0]} px cells`);
    await context.close();
  });
});

describe('touch keys', () => {
  // Taps alone, from the main menu to the answer, held against the native
  // program given the same keys.
  for (const [name, taps, keys] of [
    ['the sine of 0.5', ['a', 'a', '0', '.', '5', 'Enter'], 'aa0.5\r'],
    ['the power 2^10', ['b', 'a', '2', 'Enter', '1', '0', 'Enter'], 'ba2\r10\r'],
    ['a number with an exponent and a sign', ['b', 'b', '1', 'e', '+', '3', 'Enter'], 'bb1e+3\r'],
    ['a hexadecimal number', ['b', 'e', '$', '1', '0', 'Enter'], 'be$10\r'],
    ['a negative number, edited', ['a', 'b', '-', '2', '9', 'Backspace', 'Enter'], 'ab-29\b\r'],
  ]) {
    test(`by taps: ${name}`, async () => {
      const { page, context } = await phonePage(phoneUpright);
      for (const key of taps) await page.tap(`#touch-keys [data-key="${key}"]`);
      await settle(page);
      assert.equal((await handle(page)).text, native(keys).screens.at(-2));
      await context.close();
    });
  }

  test('a tap on a touch key leaves the focus where it was, so the on-screen keyboard stays up', async () => {
    const { page, context } = await phonePage(phoneUpright);
    await page.tap('#screen');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
    await page.tap('#touch-keys [data-key="b"]');
    await page.tap('#touch-keys [data-key="7"]');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
    await context.close();
  });
});

// Where the keys stand, in CSS px of the layout viewport.
const keyBoxes = (page) => page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#touch-keys button')]
  .map((button) => {
    const box = button.getBoundingClientRect();
    return [button.dataset.key, { left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: box.width, height: box.height }];
  })));

describe('the keypad', () => {
  const sizes = [[320, 480], [320, 568], [360, 740], [390, 844], [412, 915], [600, 960], [768, 1024],
                 [568, 320], [667, 375], [740, 360], [844, 390], [932, 430], [1280, 800]];
  for (const [width, height] of sizes) {
    test(`${width} x ${height}: the digits in a numeric pad, the other keys beside and above, each key 44 px or more`, async () => {
      const { page, context } = await phonePage({ ...phoneUpright, viewport: { width, height } });
      const keys = await keyBoxes(page);
      const rows = [['7', '8', '9'], ['4', '5', '6'], ['1', '2', '3'], ['0', '.']];
      // Each row level and in order, each below the one before; the columns aligned.
      for (const [i, row] of rows.entries()) {
        for (const key of row) assert.equal(keys[key].top, keys[row[0]].top, `${key} in the row of ${row[0]}`);
        for (let j = 1; j < row.length; ++j) assert.ok(keys[row[j]].left > keys[row[j - 1]].right - 1, `${row[j]} right of ${row[j - 1]}`);
        if (i > 0) assert.ok(keys[row[0]].top >= keys[rows[i - 1][0]].bottom, `${row[0]} below ${rows[i - 1][0]}`);
      }
      for (const column of [['7', '4', '1', '0'], ['9', '6', '3', '.']]) {
        for (const key of column) assert.equal(keys[key].left, keys[column[0]].left, `${key} under ${column[0]}`);
      }
      for (const column of [['8', '5', '2']]) {
        for (const key of column) assert.equal(keys[key].left, keys[column[0]].left, `${key} under ${column[0]}`);
      }
      // The signs, $ and E beside the pad, the editing keys beside them, the menu letters above.
      for (const key of ['-', '+', 'E', '$']) assert.ok(keys[key].left >= keys['9'].right, `${key} beside the pad`);
      for (const key of ['Backspace', 'Escape', 'Enter']) assert.ok(keys[key].left >= keys['+'].right, `${key} beside the signs`);
      for (const key of 'abcdefrq') assert.ok(keys[key].bottom <= keys['7'].top, `${key} above the pad`);
      for (const [key, box] of Object.entries(keys)) {
        assert.ok(box.width >= 44 && box.height >= 44, `${key}: ${box.width} x ${box.height}`);
      }
      // Every other control of the page at least 24 px square.
      const small = await page.evaluate(() => [...document.querySelectorAll('a, button, input, textarea, select, progress, [tabindex="0"]')]
        .filter((element) => !element.closest('#touch-keys, [aria-hidden="true"]') && element.getClientRects().length > 0)
        .map((element) => [element.id || element.tagName, element.getBoundingClientRect()])
        .filter(([, box]) => box.width < 24 || box.height < 24)
        .map(([name, box]) => `${name} ${box.width} x ${box.height}`));
      assert.deepEqual(small, []);
      // On its side the keys stand beside the screen.
      const grid = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().toJSON());
      if (width > height) assert.ok(keys.a.left >= grid.right, `keys at ${keys.a.left}, grid to ${grid.right}`);
      await context.close();
    });
  }
});

describe('taps alone, nothing to scroll', () => {
  // Before each tap: the key, Enter and the line being typed (the readout, or
  // the grid's line where the cells are readable) in the viewport, the page
  // where it was.
  const inView = (page, key) => page.evaluate((name) => {
    const within = (element) => {
      const box = element.getBoundingClientRect();
      return box.height > 0 && box.top >= 0 && box.left >= 0 && box.bottom <= innerHeight && box.right <= innerWidth;
    };
    const readout = document.getElementById('readout');
    const typed = readout.hidden ? document.querySelectorAll('#screen .r')[15] : readout;
    return { key: within(document.querySelector(`#touch-keys [data-key="${name}"]`)),
             enter: within(document.querySelector('#touch-keys [data-key="Enter"]')),
             typed: within(typed), scrolled: scrollX !== 0 || scrollY !== 0 };
  }, key);
  for (const [width, height] of [[320, 568], [844, 390], [320, 480], [932, 430]]) {
    for (const [name, taps, keys] of [
      ['the sine of 0.5', ['a', 'a', '0', '.', '5', 'Enter'], 'aa0.5\r'],
      ['the power 2^10', ['b', 'a', '2', 'Enter', '1', '0', 'Enter'], 'ba2\r10\r'],
    ]) {
      test(`${width} x ${height}: ${name}`, async () => {
        const { page, context } = await phonePage({ ...phoneUpright, viewport: { width, height } });
        for (const key of taps) {
          assert.deepEqual(await inView(page, key), { key: true, enter: true, typed: true, scrolled: false }, `before ${key}`);
          await page.tap(`#touch-keys [data-key="${key}"]`);
          await settle(page);
        }
        assert.equal((await handle(page)).text, native(keys).screens.at(-2));
        await context.close();
      });
    }
  }
});

test('on a touch screen the end is said once, in words, with how to start again by a tap', async () => {
  const { page, context } = await phonePage(phoneUpright);
  for (const key of ['b', 'b', '-', '5', 'Enter']) await page.tap(`#touch-keys [data-key="${key}"]`);
  await settle(page);
  // What is shown, without the text kept off the screen for screen readers.
  const shown = await page.evaluate(() => {
    const lines = document.body.innerText.split('\n');
    for (const element of document.querySelectorAll('.offscreen')) {
      for (const line of element.innerText.split('\n')) {
        const at = line ? lines.indexOf(line) : -1;
        if (at >= 0) lines.splice(at, 1);
      }
    }
    return lines.join('\n');
  });
  const place = /at ([0-9A-F:]+)\./.exec(native('bb-5\r').message)[1];
  const said = shown.split('\n').filter((line) => line.includes('ended'));
  assert.equal(said.length, 1, shown);
  assert.match(said[0], new RegExp(`^The program ended on run-time error 207 at ${place}.*\\. Tap any key to start again\\.$`));
  assert.doesNotMatch(shown, /exit (code|status)|Ctrl\+|Alt\+/);
  await page.tap('#touch-keys [data-key="7"]');
  await settle(page);
  assert.match((await handle(page)).text.split('\n')[4], /^ {17}Numerava:$/);
  await context.close();
});
