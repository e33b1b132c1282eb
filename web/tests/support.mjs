// What the browser tests share: the site served on 127.0.0.1, headless
// Chromium, key presses that wait until the program is still, and the native
// program's pipe output for the same keys.
import { execFileSync, spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import { createServer } from 'node:http';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after } from 'node:test';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const projectDir = resolve(here, '../..');
export const siteDir = resolve(process.env.NUMERAVA_SITE ?? join(projectDir, 'build-web/site'));
export const nativeProgram = resolve(process.env.NUMERAVA_NATIVE ?? join(projectDir, 'build/numerava'));

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// A static server of the site, as any web server would serve it: from `dir`
// under the path `prefix`, on `port` (any free one by default). `served`
// counts the requests it answered.
export async function serveSite({ dir = siteDir, prefix = '/', port = 0 } = {}) {
  if (!existsSync(join(dir, 'index.html'))) throw new Error(`no site in ${dir}: build it first`);
  const served = [];
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    if (!path.startsWith(prefix)) {
      response.writeHead(404).end();
      return;
    }
    const rest = path.slice(prefix.length);
    const file = join(dir, rest === '' ? 'index.html' : rest);
    if (!file.startsWith(dir) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    served.push(rest);
    // Each request answered with the file as it is now, as a server of a
    // changing site does when the browser asks again.
    response.writeHead(200, { 'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream',
                              'Cache-Control': 'no-cache' });
    response.end(readFileSync(file));
  });
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((done) => server.listen(port, '127.0.0.1', done));
  const close = () => new Promise((done) => {
    server.close(done);
    for (const socket of sockets) socket.destroy();
  });
  return { url: `http://127.0.0.1:${server.address().port}${prefix}`, port: server.address().port, served, close };
}

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  if (existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

export async function launch() {
  return chromium.launch({ executablePath: chromiumPath() });
}

// The site served and Chromium started for a test file, both ended after it.
export async function siteAndBrowser() {
  const site = await serveSite();
  const browser = await launch();
  after(async () => {
    await browser.close();
    await site.close();
  });
  return { site, browser };
}

// A phone held upright and on its side, in Chromium's mobile emulation.
export const phoneUpright = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
export const phoneOnItsSide = { viewport: { width: 844, height: 390 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

// axe-core's violations on the page as it is now, each logged with its state.
export async function axeViolations(page, state) {
  await page.addScriptTag({ path: join(here, '../node_modules/axe-core/axe.min.js') });
  const violations = await page.evaluate(async () => (await axe.run(document)).violations.map((v) => ({
    id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')),
  })));
  console.log(`axe-core, ${state}: ${violations.length} violations${violations.length ? ` ${JSON.stringify(violations)}` : ''}`);
  return violations;
}

// A page at the first screen, with the program waiting for a key.
export async function openPage(browser, site, options = { viewport: { width: 1280, height: 800 } }) {
  const page = await browser.newPage(options);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.errors = errors;
  await page.goto(site.url);
  await settle(page);
  if (!options.hasTouch) await page.focus('#screen');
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
  const run = spawnSync(nativeProgram, [], { input: Buffer.from(keys, 'latin1'), encoding: 'utf8', maxBuffer: 1 << 30 });
  const lines = run.stdout.split('\n');
  const screens = [];
  while (lines.length >= 26) screens.push(lines.splice(0, 26).slice(0, 25).join('\n'));
  return { screens, message: lines.join('\n').replace(/\r?\n?$/, ''), exitCode: run.status };
}

export function nativeBatch(input) {
  const run = spawnSync(nativeProgram, ['--batch'], { input: Buffer.from(input, 'utf8'), maxBuffer: 1 << 30 });
  return { output: run.stdout.toString('utf8'), exitCode: run.status };
}

export const blankScreen = Array(25).fill('').join('\n');

// A copy of the site with its batch worker changed by `plant` (the page's
// digest of it changed too), served; close() ends the server and removes it.
export async function plantedSite(plant) {
  const dir = mkdtempSync(join(tmpdir(), 'numerava-planted-'));
  cpSync(siteDir, dir, { recursive: true });
  const worker = plant(readFileSync(join(dir, 'batch_worker.js'), 'utf8'));
  writeFileSync(join(dir, 'batch_worker.js'), worker);
  const index = readFileSync(join(dir, 'index.html'), 'utf8');
  const oldDigest = /data-batch="([0-9a-f]+)/.exec(index)[1];
  writeFileSync(join(dir, 'index.html'), index.replace(oldDigest, createHash('sha256').update(worker).digest('hex')));
  const served = await serveSite({ dir });
  return { ...served, close: async () => { await served.close(); rmSync(dir, { recursive: true, force: true }); } };
}

// The native program's --batch given `bytes` as they are: its output's bytes,
// its errors and its exit status.
export function nativeBatchBytes(bytes) {
  const run = spawnSync(nativeProgram, ['--batch'], { input: bytes, maxBuffer: 1 << 30 });
  return { output: run.stdout, errors: run.stderr.toString('utf8'), exitCode: run.status };
}
