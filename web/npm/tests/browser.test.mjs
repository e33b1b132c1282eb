// The package bundled for the browser by esbuild, as a web developer does,
// and run in headless Chromium from a page of the test's own: on the page's
// thread, in a module worker, and with the wasm moved where only the caller
// knows. Every command-line case and random batch input is held against the
// native program byte for byte.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';

import {
  commandLineCases, installedPackage, nativeAnswer, nativeBatch, randomBytes, randomLines,
} from './support.mjs';

const kRandomLines = Number(process.env.NUMERAVA_NPM_RANDOM_LINES ?? 1e5);
const seed = Number(process.env.NUMERAVA_NPM_SEED ?? Date.now() % 100000);
const kTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Debian's esbuild, as a user's build runs it: the entry and everything it
// imports in one file for the browser.
function bundle(folder, entry, out) {
  execFileSync(process.env.ESBUILD ?? 'esbuild', [entry, '--bundle', '--format=esm', '--platform=browser',
                                                  `--outfile=${out}`, '--log-level=warning'], { cwd: folder });
}

let user;
let server;
let cases;          // the command-line cases
let nativeCases;    // and the native program's outcomes
let browser;
let url;
before(async () => {
  // The native program's answers, once for the page's test and the worker's.
  cases = commandLineCases();
  nativeCases = cases.map(nativeAnswer);
  user = installedPackage();
  const site = join(user.folder, 'site');
  mkdirSync(join(site, 'moved'), { recursive: true });
  bundle(user.folder, 'page_entry.js', join(site, 'page.js'));
  bundle(user.folder, 'worker_entry.js', join(site, 'worker.js'));
  // The wasm beside the bundles, as the package's README says to put it;
  // and a second page whose wasm is elsewhere, given to ready().
  copyFileSync(join(user.folder, 'node_modules/numerava/numerava.wasm'), join(site, 'numerava.wasm'));
  bundle(user.folder, 'page_entry.js', join(site, 'moved/page.js'));
  copyFileSync(join(site, 'numerava.wasm'), join(site, 'assets.wasm'));
  const page = '<!doctype html><meta charset="utf-8"><title>a user\'s page</title><script type="module" src="page.js"></script>';
  writeFileSync(join(site, 'index.html'), page);
  writeFileSync(join(site, 'moved/index.html'), page);

  server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    const file = join(site, path.endsWith('/') ? `${path}index.html` : path);
    if (!file.startsWith(site) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium' });
});
after(async () => {
  await browser?.close();
  server?.close();
  user?.remove();
});

async function openPage(address) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(address);
  await page.waitForFunction(() => typeof window.check === 'function');
  page.errors = errors;
  return page;
}

// The checks' outcomes against the native program's.
function holdAgainstNative(got, input, where) {
  input.cases.forEach((words, i) => {
    const { place, ...outcome } = got.cases[i];
    assert.deepEqual(outcome, nativeCases[i], `${where}, case ${i}: ${JSON.stringify(words)}`);
    if (place !== undefined) assert.equal(`Runtime error ${outcome.code} at ${place}.`, outcome.text);
  });
  for (const [name, given, output] of [['text', input.batchText, got.text],
                                       ['bytes', Buffer.from(input.batchBytes), got.bytes]]) {
    const expected = nativeBatch(given);
    const lines = output.output.split('\n');
    const nativeLines = expected.output.toString('utf8').split('\n');
    const first = lines.findIndex((line, i) => line !== nativeLines[i]);
    assert.equal(first, -1, `${where}, seed ${seed}, ${name}: line ${first + 1} is ${JSON.stringify(lines[first])}, `
                            + `natively ${JSON.stringify(nativeLines[first])}`);
    assert.ok(Buffer.from(output.output, 'utf8').equals(expected.output), `${where}, ${name}: the bytes differ`);
    assert.equal(output.exitCode, expected.exitCode, `${where}, ${name}`);
  }
  console.log(`${where}: ${input.cases.length} command-line cases and `
              + `${got.text.output.split('\n').length - 1 + got.bytes.output.split('\n').length - 1} batch lines answered alike`);
}

describe('bundled by esbuild, in Chromium', () => {
  test(`every command-line case and ${kRandomLines} random batch lines, on the page's thread`, async () => {
    console.log(`seed ${seed} (NUMERAVA_NPM_SEED)`);
    const input = { cases, batchText: randomLines(seed, kRandomLines),
                    batchBytes: randomBytes(seed, kRandomLines / 10) };
    const page = await openPage(url);
    holdAgainstNative(await page.evaluate((given) => window.check(given), input), input, 'page');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the same in a module worker', async () => {
    const input = { cases, batchText: randomLines(seed + 1, kRandomLines / 10),
                    batchBytes: randomBytes(seed + 1, kRandomLines / 100) };
    const page = await openPage(url);
    holdAgainstNative(await page.evaluate((given) => window.checkInWorker(given), input), input, 'worker');
    await page.close();
  });

  test('a wasm the bundle cannot find beside it is given by the caller, by URL or as bytes', async () => {
    const page = await openPage(`${url}moved/`);
    const input = { cases: [['sine', '0.5']], batchText: 'ln 0\n' };
    const missing = await page.evaluate((given) => window.check(given).then(() => 'answered', (e) => e.message), input);
    assert.match(missing, /numerava\.wasm could not be had \(404/);
    const byUrl = await page.evaluate((given) => window.check(given, { wasm: new URL('/assets.wasm', location.href) }), input);
    assert.deepEqual(byUrl.cases, [{ code: 0, text: ' 4.79425538604203E-0001' }]);
    assert.deepEqual(byUrl.text, { output: 'Runtime error 207 at 0005:0039.\n', exitCode: 207 });
    await page.close();

    const other = await openPage(`${url}moved/`);
    const byBytes = await other.evaluate((given) => fetch('/assets.wasm').then((r) => r.arrayBuffer())
      .then((wasm) => window.check(given, { wasm })), input);
    assert.deepEqual(byBytes.cases, [{ code: 0, text: ' 4.79425538604203E-0001' }]);
    await other.close();
  });
});
