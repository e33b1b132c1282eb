// The page on phones: the grid fits the layout viewport at every width from
// 320 px with stable cells, a readout in readable type under cells too small
// to read, and the touch keys alone reach every answer.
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
