// The released site as a user meets it: unpacked under a sub-path of a static
// host, served on 127.0.0.1, opened in headless Chromium; its first screen is
// the main menu and the sine of 0.5 is answered. Every request must stay
// under the sub-path and be answered.
// Usage: node .ci/site_check.mjs WWW-ROOT SUB-PATH (e.g. /tools/numerava/)
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { extname, join, resolve } from 'node:path';
import { execFileSync } from 'node:child_process';

// playwright-core as the page's own tests have it (web/package-lock.json).
const require = createRequire(new URL('../web/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [root, prefix] = [resolve(process.argv[2]), process.argv[3]];
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm' };
const failures = [];

const server = createServer((request, response) => {
  let path = decodeURIComponent(new URL(request.url, 'http://host').pathname);
  if (path.endsWith('/')) path += 'index.html';
  const file = join(root, path);
  // (The browser asks for the host's icon by itself.)
  if (!path.startsWith(prefix) && path !== '/favicon.ico') failures.push(`a request outside ${prefix}: ${path}`);
  if (!file.startsWith(root) || !existsSync(file) || !statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
  response.end(readFileSync(file));
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const url = `http://127.0.0.1:${server.address().port}${prefix}`;

const executablePath = process.env.CHROMIUM ??
  execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
const browser = await chromium.launch({ executablePath });
try {
  const page = await browser.newPage();
  page.on('pageerror', (error) => failures.push(`page error: ${error.message}`));
  page.on('response', (r) => { if (r.status() >= 400 && !r.url().endsWith('/favicon.ico')) failures.push(`${r.status()} for ${r.url()}`); });
  const screenHas = (text) => page.waitForFunction(
    (t) => (document.querySelector('#screen')?.innerText ?? '').replace(/\u00a0/g, ' ').includes(t),
    text, { timeout: 15000 });
  await page.goto(url);
  await screenHas('A.   Trigonometry');
  console.log(`${url}: the main menu`);
  await page.focus('#screen');
  for (const key of ['a', 'a', '0', '.', '5', 'Enter']) await page.keyboard.press(key);
  await screenHas('Sine(0.5)= 4.79425538604203E-0001');
  console.log(`${url}: Sine(0.5)= 4.79425538604203E-0001`);
} catch (error) {
  failures.push(error.message);
} finally {
  await browser.close();
  server.close();
}
if (failures.length) {
  console.log(failures.join('\n'));
  process.exit(1);
}
