// What the browser tests share: the site served on 127.0.0.1, headless
// Chromium, key presses that wait until the program is still, and the native
// program's pipe output for the same keys.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const projectDir = resolve(here, '../..');
export const siteDir = resolve(process.env.NUMERAVA_SITE ?? join(projectDir, 'build-web/site'));
export const nativeProgram = resolve(process.env.NUMERAVA_NATIVE ?? join(projectDir, 'build/numerava'));

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm',
};

// A static server of the site, as any web server would serve it.
export async function serveSite() {
  if (!existsSync(join(siteDir, 'index.html'))) throw new Error(`no site in ${siteDir}: build it first`);
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    const file = join(siteDir, path === '/' ? 'index.html' : path);
    if (!file.startsWith(siteDir) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  if (existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

export async function launch() {
  return chromium.launch({ executablePath: chromiumPath() });
}

// A page at the first screen, with the program waiting for a key.
export async function openPage(browser, site) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.errors = errors;
  await page.goto(site.url);
  await settle(page);
  await page.focus('#screen');
  return page;
}

export async function settle(page) {
  await page.waitForFunction(() => window.numerava && window.numerava.state !== 'busy', null, { timeout: 10000 });
}

// Presses each key (Playwright's names) and waits until the program is still.
export async function press(page, ...keys) {
  for (const key of keys) await page.keyboard.press(key);
  await settle(page);
}

// Types text: each character its key, "\r" Enter.
export async function type(page, text) {
  for (const c of text) await page.keyboard.press(c === '\r' ? 'Enter' : c);
  await settle(page);
}

export const handle = (page) => page.evaluate(() => ({
  state: numerava.state, exitCode: numerava.exitCode, message: numerava.message, text: numerava.screenText(),
}));

// The native program fed `keys` as bytes through a pipe: its plain screens
// (the 25 lines of each), the message after the last, and the exit code.
export function native(keys) {
  const run = spawnSync(nativeProgram, [], { input: Buffer.from(keys, 'latin1'), encoding: 'utf8' });
  const lines = run.stdout.split('\n');
  const screens = [];
  while (lines.length >= 26) screens.push(lines.splice(0, 26).slice(0, 25).join('\n'));
  return { screens, message: lines.join('\n').replace(/\r?\n?$/, ''), exitCode: run.status };
}

export function nativeBatch(input) {
  const run = spawnSync(nativeProgram, ['--batch'], { input: Buffer.from(input, 'utf8') });
  return { output: run.stdout.toString('utf8'), exitCode: run.status };
}

export const blankScreen = Array(25).fill('').join('\n');
