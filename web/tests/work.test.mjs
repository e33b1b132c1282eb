// Long work: a paste of any size typed in slices that leave the page
// answering and Break working; a real Ctrl+V; the batch on the machine's
// cores with progress, Cancel and its memory given back; a worker that fails;
// too large a batch refused at once; the handle closed to writes.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { handle, native, nativeBatch, openPage, plantedSite, press, settle, type, siteAndBrowser } from './support.mjs';

const { site, browser } = await siteAndBrowser();

// The page's workers: every one that started has ended but at most one,
// the next batch's, made fresh after the last batch. Returns how many ended.
// (Playwright hears of a worker's end a moment after it.)
function watchWorkers(page) {
  const started = [];
  const ended = new Set();
  page.on('worker', (worker) => {
    started.push(worker);
    worker.on('close', () => ended.add(worker));
  });
  return {
    async allEndedButTheSpare(atLeast = 0) {
      for (let i = 0; i < 250 && (started.length - ended.size > 1 || ended.size < atLeast); ++i) await page.waitForTimeout(20);
      assert.ok(started.length - ended.size <= 1, `${started.length - ended.size} workers left`);
      assert.ok(page.workers().length <= 1, `${page.workers().length} workers`);
      return ended.size;
    },
  };
}

// A page whose navigator says the machine has `cores` cores.
async function pageWithCores(cores, target = site) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript((n) => Object.defineProperty(Navigator.prototype, 'hardwareConcurrency', { get: () => n }), cores);
  const page = await context.newPage();
  await page.goto(target.url);
  await settle(page);
  return { page, context };
}

// Text pasted into the element `target`: `text`, or `size` bytes of x made in the page.
const pasteInto = (page, target, text, size = 0) => page.evaluate(([id, t, n]) => {
  const data = new DataTransfer();
  data.setData('text/plain', n ? 'x'.repeat(n) : t);
  document.getElementById(id).dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
}, [target, text, size]);
const paste = (page, text) => pasteInto(page, 'screen', text);
const pasteIntoPanel = (page, text, size) => pasteInto(page, 'batch-input', text, size);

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

  test('of 1 MB leaves the page taking keys while it types, and Break ends it', async () => {
    const page = await openPage(browser, site);
    await paste(page, round.repeat((1 << 20) / round.length));
    // Frames are drawn while it types (the benchmark times them).
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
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

describe('the batch on the machine\'s cores', () => {
  test('shows its progress, leaves the page answering, and Cancel ends it and its workers', async () => {
    const page = await openPage(browser, site);
    const workers = watchWorkers(page);
    // Lines of the longest work a line has (1754 products), a few seconds' worth.
    // Pasted: too long for the box, it is answered as it comes.
    await pasteIntoPanel(page, 'factorial 1754\n'.repeat(3e5));
    await page.waitForFunction(() => document.getElementById('batch-progress').value > 0);
    assert.equal(await page.isVisible('#batch-progress'), true);
    assert.ok(page.workers().length >= 1);
    // The page's own thread is free: a key reaches the program meanwhile.
    await page.focus('#screen');
    await type(page, 'a');
    assert.match((await handle(page)).text, /Arctangent/);
    await page.click('#batch-cancel');
    assert.equal(await page.textContent('#batch-status'), 'Cancelled.');
    await page.waitForFunction(() => !document.getElementById('batch-run').disabled);
    await workers.allEndedButTheSpare();
    // And the panel answers again.
    await page.fill('#batch-input', 'power 2 10');
    await page.click('#batch-run');
    await page.waitForFunction(() => document.getElementById('batch-status').textContent.startsWith('Done'));
    assert.equal(await page.textContent('#batch-output'), nativeBatch('power 2 10').output);
    await page.close();
  });

  // As many workers as the batch has chunks, up to the machine's cores; each
  // ends with the batch, giving its memory back.
  const many = 'sine 0.5\nln 0\npower 2 10\nfactorial 30\nprime 97\n'.repeat(1e5);  // 4.4 MB: five chunks or more
  const few = 'sine 0.5\nln 0\n'.repeat(5e4);  // 700 kB: one chunk
  for (const [cores, input, workersEach] of [[4, many, 4], [2, many, 2], [1, many, 1], [4, few, 1], [0, few, 1]]) {
    test(`${cores} cores, ${input.length} bytes: ${workersEach} workers, the answers those of one --batch`, async () => {
      const { page, context } = await pageWithCores(cores);
      const workers = watchWorkers(page);
      const expected = nativeBatch(input);
      for (let batch = 1; batch <= 2; ++batch) {
        assert.deepEqual(await page.evaluate((t) => numerava.batch(t), input), expected);
        assert.equal(await workers.allEndedButTheSpare(workersEach * batch), workersEach * batch);
      }
      await context.close();
    });
  }

  // A chunk that starts with the bytes of a byte order mark is no input's start.
  test('a line of a later chunk that starts as a byte order mark is kept', async () => {
    const { page, context } = await pageWithCores(4);
    const input = `${'sine 0.5\n'.repeat(3e5)}\ufeffsine 0.5\n${'ln 2\n'.repeat(3e5)}`;
    assert.deepEqual(await page.evaluate((t) => numerava.batch(t), input), nativeBatch(input));
    await context.close();
  });

  // Text of characters of two, three and four bytes: the chunks outgrow the
  // room the page makes for ASCII, and a surrogate pair straddles the end of
  // the first slice the page encodes (256 Ki units).
  test('text of many-byte characters is answered as its UTF-8 bytes are', async () => {
    const { page, context } = await pageWithCores(4);
    const lines = ['sine 0.5', 'sin\u00e9 1', 'ln \u20ac', 'x\u{1F600}y 2', '\u{1F600}', 'power 2 10'];
    const lead = 'sine 0.5\n'.repeat(7281);
    let input = `${lead}${'x'.repeat((1 << 18) - 1 - lead.length)}\u{1F600} 1\n`;  // its name said back
    for (let i = 0; input.length < 3e6; ++i) input += `${lines[i % lines.length]}\n`;
    assert.deepEqual(await page.evaluate((t) => numerava.batch(t), input), nativeBatch(input));
    await context.close();
  });

  // A worker that throws, as it starts or on a chunk, rejects the batch with
  // its reason, the panel says it, and no worker is left.
  for (const [name, plant] of [
    ['on its third chunk', (worker) => worker.replace(/function answerChunk\(m, \{ index[^}]*\}\) \{/,
                                                      '$&\n  if (index === 2) throw new Error(\'planted\');')],
    ['as it starts', (worker) => `throw new Error('planted');\n${worker}`],
  ]) {
    test(`a worker that throws ${name} rejects the batch with the reason`, async (t) => {
      const planted = await plantedSite(plant);
      t.after(planted.close);
      const { page, context } = await pageWithCores(4, planted);
      const workers = watchWorkers(page);
      const rejected = await page.evaluate((text) => numerava.batch(text).then(() => 'settled', (error) => error.message), many);
      assert.match(rejected, /^a worker of the batch failed: .*planted/);
      await workers.allEndedButTheSpare();
      await pasteIntoPanel(page, many);
      await page.waitForFunction(() => document.getElementById('batch-status').textContent.startsWith('Not answered'));
      assert.match(await page.textContent('#batch-status'), /^Not answered: a worker of the batch failed: .*planted/);
      await context.close();
    });
  }

  // A worker that ends without a word (closed here; crashed or out of memory
  // alike) as it is given the third chunk: the page learns of it from the
  // lock the worker held, rejects the batch, and ends the other workers.
  test('a worker that ends silently mid-batch rejects the batch with the reason', async (t) => {
    const planted = await plantedSite((worker) => worker.replace(/self\.onmessage = \(\{ data \}\) => \{/,
                                                                  '$&\n  if (data.index === 2) { self.close(); return; }'));
    t.after(planted.close);
    const { page, context } = await pageWithCores(4, planted);
    const workers = watchWorkers(page);
    const outcome = (text) => page.evaluate((t) => {
      // A batch that never settles fails here rather than hanging the test.
      const guard = new Promise((resolve) => setTimeout(() => resolve('unsettled after 60 s'), 60000));
      return Promise.race([numerava.batch(t).then(() => 'answered', (error) => error.message), guard]);
    }, text);
    assert.equal(await outcome(many), 'a worker of the batch failed: it ended before its answers were given (closed, or out of memory)');
    await workers.allEndedButTheSpare();
    // The panel says it, and answers again afterwards (a batch of one chunk).
    await pasteIntoPanel(page, many);
    await page.waitForFunction(() => document.getElementById('batch-status').textContent.startsWith('Not answered'));
    assert.equal(await page.textContent('#batch-status'),
                 'Not answered: a worker of the batch failed: it ended before its answers were given (closed, or out of memory).');
    assert.deepEqual(await page.evaluate((t) => numerava.batch(t), few), nativeBatch(few));
    await context.close();
  });

  // What the page's own thread does with a large batch (a pasted text, a
  // file, the answers shown, saved and read by a script), it does a slice at
  // a time: no call that encodes, decodes, reads or copies the input or the
  // answers is given more than a quarter megabyte of them.
  test('the page\'s own thread takes a large batch a slice at a time', async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
    await context.addInitScript(() => {
      window.largest = {};
      const note = (name, size) => { window.largest[name] = Math.max(window.largest[name] ?? 0, size); };
      const wrap = (proto, name, sizeOf) => {
        const call = proto[name];
        proto[name] = function (...args) { note(name, sizeOf(this, ...args)); return call.apply(this, args); };
      };
      wrap(TextEncoder.prototype, 'encode', (_, text = '') => text.length);
      wrap(TextEncoder.prototype, 'encodeInto', (_, text) => text.length);
      wrap(TextDecoder.prototype, 'decode', (_, bytes) => bytes?.byteLength ?? 0);
      wrap(Blob.prototype, 'arrayBuffer', (blob) => blob.size);
      wrap(Blob.prototype, 'text', (blob) => blob.size);
      wrap(Uint8Array.prototype, 'slice', (array, from = 0, to = array.length) => Math.min(to, array.length) - from);
      wrap(Uint8Array.prototype, 'set', (_, from) => from.length);
      window.Blob = new Proxy(Blob, {
        construct(target, [parts = [], ...rest]) {
          for (const part of parts) if (!(part instanceof target)) note('new Blob', part.length ?? part.byteLength);
          return Reflect.construct(target, [parts, ...rest]);
        },
      });
    });
    const page = await context.newPage();
    await page.goto(site.url);
    await settle(page);
    await page.evaluate(() => numerava.batch('sine 0.5'));  // the batch's files loaded
    await page.evaluate(() => { window.largest = {}; });
    const size = 8 << 20;
    const text = 'sine 0.5\nln 0\n'.repeat(size / 14);
    await pasteIntoPanel(page, text);
    await page.waitForFunction(() => document.getElementById('batch-status').textContent.startsWith('Done'));
    await Promise.all([page.waitForEvent('download'), page.click('#batch-save')]);
    await page.evaluate(() => { document.getElementById('batch-status').textContent = ''; });
    await page.setInputFiles('#batch-file', { name: 'lines.txt', mimeType: 'text/plain', buffer: Buffer.from(text) });
    await page.waitForFunction(() => document.getElementById('batch-status').textContent.startsWith('Done: some'));
    const output = await page.evaluate((t) => numerava.batch(t).then((answer) => answer.output.length), text);
    assert.equal(output, nativeBatch(text).output.length);
    const largest = await page.evaluate(() => window.largest);
    for (const [call, most] of Object.entries(largest)) assert.ok(most <= 1 << 18, `${call} given ${most} at once`);
    assert.ok(largest.encodeInto > 0 && largest.decode > 0 && largest['new Blob'] > 0, JSON.stringify(largest));
    await context.close();
  });

  test('a batch larger than it takes is refused at once, with both sizes exact', async () => {
    const page = await openPage(browser, site);
    const refusal = (text) => page.evaluate((t) => numerava.batch(t).then(() => null, (error) => error.message), text);
    assert.equal(await refusal('sine 0.5\n'.repeat(8e6)),
                 'the batch takes at most 67,108,864 bytes (64 MiB) at once, and this is 72,000,000 bytes: ' +
                 'answer it in parts, or with numerava --batch');
    // One byte over, counted as UTF-8: a two-byte character at the end.
    assert.match(await refusal(`${'x'.repeat((64 << 20) - 1)}\u00e9`), /this is 67,108,865 bytes:/);
    assert.equal(page.workers().length, 0);
    // The limit itself is taken.
    const limit = 'x'.repeat(64 << 20);
    assert.deepEqual(await page.evaluate((t) => numerava.batch(t), limit), nativeBatch(limit));
    // The panel says it too, of a paste that never reaches its box.
    await pasteIntoPanel(page, '', 65 << 20);
    await page.waitForFunction(() => document.getElementById('batch-status').textContent.startsWith('Not answered'));
    assert.match(await page.textContent('#batch-status'),
                 /^Not answered: the batch takes at most 67,108,864 bytes \(64 MiB\) at once, and this is 68,157,440 bytes/);
    assert.equal(await page.inputValue('#batch-input'), '');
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
