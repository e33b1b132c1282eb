// Offline and installed: after one visit the page loads and answers without
// a network, under any path; a new version of the site replaces the old one
// whole at the next visit, and a page of the old version never takes a file
// of the new one.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { handle, launch, nativeBatch, serveSite, settle, siteDir } from './support.mjs';

let browser;
let work;
before(async () => {
  browser = await launch();
  work = mkdtempSync(join(tmpdir(), 'numerava-site-'));
});
after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

async function controlled(page) {
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((done) => navigator.serviceWorker.addEventListener('controllerchange', done, { once: true }));
    }
  });
}

const mainMenu = async (page) => {
  await settle(page);
  assert.match((await handle(page)).text.split('\n')[4], /^ {17}Numerava:$/);
};
const batchAnswer = (page, text) => page.evaluate((t) => numerava.batch(t), text);

// The site as a new release has it: another version, a changed batch worker.
function release(dir, versionText) {
  const index = readFileSync(join(dir, 'index.html'), 'utf8');
  const oldHash = /data-site="([0-9a-f]+)"/.exec(index)[1];
  const newHash = createHash('sha256').update(versionText).digest('hex').slice(0, 16);
  const worker = `${readFileSync(join(dir, 'batch_worker.js'), 'utf8')}// ${versionText}\n`;
  writeFileSync(join(dir, 'batch_worker.js'), worker);
  const oldDigest = /data-batch="([0-9a-f]+)/.exec(index)[1];
  const newDigest = createHash('sha256').update(worker).digest('hex');
  writeFileSync(join(dir, 'index.html'), index.replaceAll(oldHash, newHash).replace(oldDigest, newDigest)
    .replace(/(<span id="version">)[^<]*/, `$1${versionText}`));
  const sw = readFileSync(join(dir, 'sw.js'), 'utf8');
  writeFileSync(join(dir, 'sw.js'), sw.replaceAll(oldHash, newHash));
  return newHash;
}

test('under a path of its own: after one visit it loads and answers offline, server stopped', async (t) => {
  const context = await browser.newContext();
  const site = await serveSite({ prefix: '/tools/numerava/' });
  t.after(() => Promise.all([context.close(), site.close()]));
  const page = await context.newPage();
  await page.goto(site.url);
  await mainMenu(page);
  await controlled(page);
  const input = 'sine 0.5\npower 2 10\nln 0\n';
  assert.deepEqual(await batchAnswer(page, input), nativeBatch(input));  // the batch files fetched once, online
  await site.close();
  await context.setOffline(true);
  for (const address of [site.url, `${site.url}index.html`]) {
    await page.goto(address);
    await mainMenu(page);
    assert.deepEqual(await batchAnswer(page, input), nativeBatch(input));
  }
});

test('a new version replaces the old at the next visit, whole; a page of the old one refuses the new batch files', async (t) => {
  const dir = join(work, 'site');
  cpSync(siteDir, dir, { recursive: true });
  const context = await browser.newContext();
  const site = await serveSite({ dir, prefix: '/calc/' });
  t.after(() => Promise.all([context.close(), site.close()]));
  const page = await context.newPage();
  await page.goto(site.url);
  await mainMenu(page);
  await controlled(page);
  const oldVersion = await page.textContent('#version');
  // A page of the old version still open when the new one comes.
  const oldPage = await context.newPage();
  await oldPage.goto(site.url);
  await mainMenu(oldPage);

  const newHash = release(dir, '9.9.9-test');
  await page.reload();
  await mainMenu(page);
  assert.equal(await page.textContent('#version'), '9.9.9-test');
  assert.notEqual(oldVersion, '9.9.9-test');
  // The new worker takes over and keeps the new version alone.
  const caches = await page.evaluate(async (hash) => {
    for (let i = 0; i < 1200 && (await caches.keys()).join() !== `numerava-${hash}`; ++i) {
      await new Promise((done) => setTimeout(done, 50));
    }
    return caches.keys();
  }, newHash);
  assert.deepEqual(caches, [`numerava-${newHash}`]);
  // The old page's first batch would take the new release's files: refused.
  await assert.rejects(batchAnswer(oldPage, 'sine 0.5'), /new version since this page was loaded; reload the page to answer/);
  // Offline, the new version.
  await context.setOffline(true);
  await page.reload();
  await mainMenu(page);
  assert.equal(await page.textContent('#version'), '9.9.9-test');
  assert.deepEqual(await batchAnswer(page, 'sine 0.5'), nativeBatch('sine 0.5'));
});
