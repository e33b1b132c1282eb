// The batch panel's files in and out: reached from the top of the page by a
// link and a key; a file opened or dropped answered byte for byte as
// --batch answers it, UTF-16 refused with its words; the answers saved as
// answers.txt with --batch's bytes, and copied.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { handle, nativeBatchBytes, openPage, siteAndBrowser, type } from './support.mjs';

const { site, browser } = await siteAndBrowser();

const finished = (page) => page.waitForFunction(() => /^(Done|Not answered)/.test(document.getElementById('batch-status').textContent));

// The saved file's bytes.
async function saved(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#batch-save')]);
  assert.equal(download.suggestedFilename(), 'answers.txt');
  return readFileSync(await download.path());
}

describe('a file', () => {
  for (const [name, bytes] of [
    ['with a lone CR, which is no line end', Buffer.from('sine 0.5\rcosine 0.5\nsine 0.5\n')],
    ['with a byte order mark and CR LF line ends', Buffer.from('\ufeffsine 0.5\r\npower 2 10\r\nln 0')],
    ['with bytes that are not UTF-8', Buffer.from([...Buffer.from('ln 1'), 0xff, 10, ...Buffer.from('prime 97\n')])],
    ['empty', Buffer.alloc(0)],
  ]) {
    test(`${name}: --batch's bytes, shown and saved`, async () => {
      const page = await openPage(browser, site);
      const expected = nativeBatchBytes(bytes);
      await page.setInputFiles('#batch-file', { name: 'lines.txt', mimeType: 'text/plain', buffer: bytes });
      await finished(page);
      assert.match(await page.textContent('#batch-status'), /^Done/);
      assert.equal(await page.textContent('#batch-output'), expected.output.toString('utf8'));
      assert.deepEqual(await saved(page), expected.output);
      await page.close();
    });
  }

  test('in UTF-16: the command\'s refusal, nothing to save', async () => {
    const page = await openPage(browser, site);
    const bytes = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('sine 0.5\n', 'utf16le')]);
    const expected = nativeBatchBytes(bytes);
    assert.equal(expected.exitCode, 2);
    await page.setInputFiles('#batch-file', { name: 'wide.txt', mimeType: 'text/plain', buffer: bytes });
    await finished(page);
    assert.equal(await page.textContent('#batch-status'), `Not answered: ${expected.errors.trim()}.`);
    assert.equal(await page.textContent('#batch-output'), '');
    assert.equal(await page.isDisabled('#batch-save'), true);
    await page.close();
  });

  test('dropped on the panel is answered as one opened', async () => {
    const page = await openPage(browser, site);
    const text = 'sine 0.5\rx\npower 2 10\n';
    await page.evaluate((t) => {
      const data = new DataTransfer();
      data.items.add(new File([t], 'dropped.txt', { type: 'text/plain' }));
      const panel = document.getElementById('batch');
      for (const type of ['dragover', 'drop']) panel.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
    }, text);
    await finished(page);
    assert.deepEqual(await saved(page), nativeBatchBytes(Buffer.from(text)).output);
    await page.close();
  });
});

test('a long output shows its first whole lines, and Save gives them all', async () => {
  const page = await openPage(browser, site);
  const bytes = Buffer.from('sine 0.5\nln 0\n'.repeat(1000));
  const expected = nativeBatchBytes(bytes).output;
  await page.setInputFiles('#batch-file', { name: 'lines.txt', mimeType: 'text/plain', buffer: bytes });
  await finished(page);
  const shown = expected.subarray(0, expected.subarray(0, 1 << 14).lastIndexOf(10) + 1);
  assert.equal(await page.textContent('#batch-output'), shown.toString('utf8'));
  assert.match(await page.textContent('#batch-status'),
               new RegExp(`The first ${shown.length.toLocaleString('en-US')} bytes of the ${expected.length.toLocaleString('en-US')} bytes of answers are shown`));
  assert.deepEqual(await saved(page), expected);
  await page.close();
});

test('a paste longer than the box shows is answered as it came, without entering the box', async () => {
  const page = await openPage(browser, site);
  const text = 'sine 0.5\rcosine 1\r\nln 0\n'.repeat(4000);  // 100 kB, a lone CR in each line
  await page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.getElementById('batch-input').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
  await finished(page);
  assert.equal(await page.inputValue('#batch-input'), '');
  assert.deepEqual(await saved(page), nativeBatchBytes(Buffer.from(text)).output);
  await page.close();
});

test('Copy puts the answers on the clipboard', async () => {
  const context = await browser.newContext({ permissions: ['clipboard-read', 'clipboard-write'] });
  const page = await context.newPage();
  await page.goto(site.url);
  const bytes = Buffer.from('sine 0.5\nln 0\nlog 2 1024\n');
  await page.setInputFiles('#batch-file', { name: 'lines.txt', mimeType: 'text/plain', buffer: bytes });
  await finished(page);
  await page.click('#batch-copy');
  await page.waitForFunction(() => document.getElementById('batch-status').textContent === 'Copied.');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), nativeBatchBytes(bytes).output.toString('utf8'));
  await context.close();
});

describe('reached from the top of the page', () => {
  test('by the link in the first view', async () => {
    const page = await openPage(browser, site);
    const link = await page.evaluate(() => {
      const box = document.getElementById('to-batch').getBoundingClientRect();
      return box.top >= 0 && box.bottom <= innerHeight && box.height >= 24;
    });
    assert.ok(link);
    await page.click('#to-batch');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'batch-input');
    await page.close();
  });

  test('by Alt+Shift+B from the grid, which the program does not get', async () => {
    const page = await openPage(browser, site);
    await type(page, 'a');
    const before = await handle(page);
    await page.keyboard.press('Alt+Shift+KeyB');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'batch-input');
    assert.deepEqual(await handle(page), before);
    await page.close();
  });
});
