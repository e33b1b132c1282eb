// Long work: a paste of any size typed in slices that leave the page
// answering and Break working; a real Ctrl+V; the batch in a worker with
// progress, Cancel and its memory given back; too large a batch refused at
// once; the handle closed to writes; the first screen on a slow CPU.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { handle, native, nativeBatch, openPage, press, settle, type, siteAndBrowser } from './support.mjs';

const { site, browser } = await siteAndBrowser();

// The page's longest wait for a timer due every 10 ms, over `ms`.
const latestTimer = (page, ms) => page.evaluate((span) => new Promise((done) => {
  let last = performance.now();
  let worst = 0;
  const start = last;
  const tick = () => {
    const now = performance.now();
    worst = Math.max(worst, now - last);
    last = now;
    if (now - start < span) setTimeout(tick, 10); else done(worst);
  };
  setTimeout(tick, 10);
}), ms);

// The page's workers as they end: the batch's own ends with it, and at most
// the next batch's, fresh, is left. (Playwright hears of a worker's end a
// moment after it.)
function watchWorkers(page) {
  const ended = [];
  page.on('worker', (worker) => worker.on('close', () => ended.push(worker)));
  return {
    async endedWithTheBatch(count) {
      for (let i = 0; i < 100 && ended.length < count; ++i) await page.waitForTimeout(20);
      assert.equal(ended.length, count);
      assert.ok(page.workers().length <= 1, `${page.workers().length} workers`);
    },
  };
}

const paste = (page, text) => page.evaluate((t) => {
  const data = new DataTransfer();
  data.setData('text/plain', t);
  document.getElementById('screen').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
}, text);

describe('a long paste', () => {
  const round = 'aa0.5\rxr';  // the sine of 0.5, back to the main menu

  test('is typed whole: the screens are the native program\'s for the same keys', async () => {
    const page = await openPage(browser, site);
    const keys = `${round.repeat(3000)}ba2\r10\r`;
    await paste(page, keys);
    await settle(page);
    assert.equal((await handle(page)).text, native(keys).screens.at(-2));
    await page.close();
  });

  test('of 1 MB leaves the page answering within 100 ms, drawing, and Break ends it', async () => {
    const page = await openPage(browser, site);
    await paste(page, round.repeat((1 << 20) / round.length));
    const worst = await latestTimer(page, 1500);
    console.log(`1 MB paste: the longest wait for a timer ${worst.toFixed(0)} ms`);
    assert.ok(worst < 100, `${worst} ms`);
    assert.equal(await page.evaluate(() => numerava.state), 'busy');
    await page.focus('#screen');
    await press(page, 'Control+c');
    assert.deepEqual([(await handle(page)).state, (await handle(page)).exitCode], ['ended', 255]);
    // Nothing of the paste is left to start the program again.
    await page.waitForTimeout(100);
    assert.equal((await handle(page)).state, 'ended');
    await page.close();
  });

  test('a real Ctrl+V with text on the clipboard types it', async () => {
    const context = await browser.newContext({ permissions: ['clipboard-read', 'clipboard-write'] });
    const page = await context.newPage();
    await page.goto(site.url);
    await settle(page);
    await page.focus('#screen');
    await type(page, 'ba');
    await page.evaluate(() => navigator.clipboard.writeText('3\n4\n'));
    await page.focus('#screen');
    await press(page, 'Control+V');
    assert.equal((await handle(page)).text, native('ba3\r4\r').screens.at(-2));
    await context.close();
  });
});

describe('the batch in a worker', () => {
  test('shows its progress, leaves the page answering, and Cancel ends it and its worker', async () => {
    const page = await openPage(browser, site);
    const workers = watchWorkers(page);
    // Lines of the longest work a line has (1754 products), a few seconds' worth.
    await page.evaluate(() => { document.getElementById('batch-input').value = 'factorial 1754\n'.repeat(3e5); });
    await page.click('#batch-run');
    await page.waitForFunction(() => document.getElementById('batch-progress').value > 0);
    assert.equal(await page.isVisible('#batch-progress'), true);
    for (let i = 0; i < 100 && page.workers().length === 0; ++i) await page.waitForTimeout(20);
    assert.equal(page.workers().length, 1);
    // On the page's thread these lines would hold it for seconds; off it, a
    // timer waits no longer than a busy machine makes it.
    const worst = await latestTimer(page, 200);
    console.log(`a batch under way: the longest wait for a timer ${worst.toFixed(0)} ms`);
    assert.ok(worst < 500, `${worst} ms`);
    await page.click('#batch-cancel');
    assert.equal(await page.textContent('#batch-status'), 'Cancelled.');
    await page.waitForFunction(() => !document.getElementById('batch-run').disabled);
    await workers.endedWithTheBatch(1);
    // And the panel answers again.
    await page.fill('#batch-input', 'power 2 10');
    await page.click('#batch-run');
    await page.waitForFunction(() => document.getElementById('batch-status').textContent.startsWith('exit'));
    assert.equal(await page.textContent('#batch-output'), nativeBatch('power 2 10').output);
    await page.close();
  });

  test('its worker ends with the batch, giving its memory back', async () => {
    const page = await openPage(browser, site);
    const workers = watchWorkers(page);
    const input = 'sine 0.5\nln 0\n'.repeat(5e4);
    for (let batch = 1; batch <= 3; ++batch) {
      assert.deepEqual(await page.evaluate((t) => numerava.batch(t), input), nativeBatch(input));
      await workers.endedWithTheBatch(batch);
    }
    await page.close();
  });

  test('a batch larger than it takes is refused at once, saying how much fits', async () => {
    const page = await openPage(browser, site);
    const refusal = await page.evaluate(() => numerava.batch('sine 0.5\n'.repeat(8e6)).then(() => null, (error) => error.message));
    assert.equal(refusal, 'the batch takes at most 64.0 MiB at once, and this is 68.7 MiB: answer it in parts, or with numerava --batch');
    assert.equal(page.workers().length, 0);
    // The panel says it too.
    await page.evaluate(() => { document.getElementById('batch-input').value = 'x'.repeat(65 << 20); });
    await page.click('#batch-run');
    await page.waitForFunction(() => document.getElementById('batch-status').textContent.startsWith('Not answered'));
    assert.match(await page.textContent('#batch-status'), /^Not answered: the batch takes at most 64\.0 MiB at once, and this is 65\.0 MiB/);
    await page.close();
  });
});

test('the handle\'s fields cannot be written from outside', async () => {
  const page = await openPage(browser, site);
  const after = await page.evaluate(() => {
    for (const write of [() => { numerava.state = 'ended'; }, () => { numerava.exitCode = 3; },
                         () => { numerava.batch = null; }, () => { window.numerava = {}; },
                         () => { numerava.lastKey.code = 99; }, () => { delete window.numerava; }]) {
      try { write(); } catch { /* refused */ }
    }
    return [numerava.state, numerava.exitCode, typeof numerava.batch, numerava.lastKey];
  });
  assert.deepEqual(after, ['key', null, 'function', null]);
  await type(page, 'aa0.5\r');
  assert.equal((await handle(page)).text, native('aa0.5\r').screens.at(-2));
  await page.close();
});

test('the first screen within a second, on a CPU four times slower', async () => {
  const times = {};
  for (const [name, rate] of [['plain', 1], ['CPU slowed 4 times', 4]]) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.goto(site.url);
    await settle(page);
    times[name] = await page.evaluate(() => numerava.firstScreenMs);
    console.log(`first screen, ${name}: ${times[name].toFixed(0)} ms`);
    await page.close();
  }
  assert.ok(times['CPU slowed 4 times'] < 1000, `${times['CPU slowed 4 times']} ms`);
});
