// The pictures in doc/: the README's answer screen, and the whole page on a
// phone held upright, on its side and on a desktop, each at the sine of 0.5.
// The tests write nothing into the tree; this does, when run:
//   node web/screenshots.mjs   (the site built in build-web/site; NUMERAVA_SITE names another)
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { launch, openPage, phoneOnItsSide, phoneUpright, projectDir, serveSite, type } from './tests/support.mjs';

const doc = join(projectDir, 'doc');
mkdirSync(doc, { recursive: true });
const site = await serveSite();
const browser = await launch();

async function answerScreen(options) {
  const page = await openPage(browser, site, options);
  await page.focus('#screen');
  await type(page, 'aa0.5\r');
  // The blinking prompt as shown, whatever the phase when the picture is taken.
  await page.evaluate(() => document.querySelectorAll('#screen .k').forEach((cell) => cell.classList.remove('k')));
  return page;
}

const desktop = await answerScreen({ viewport: { width: 1280, height: 800 } });
await desktop.locator('#screen').screenshot({ path: join(doc, 'web-answer.png'), animations: 'disabled' });
await desktop.screenshot({ path: join(doc, 'web-desktop.png'), animations: 'disabled' });
for (const [name, options] of [['web-phone-upright.png', phoneUpright], ['web-phone-side.png', phoneOnItsSide]]) {
  const page = await answerScreen({ ...options, deviceScaleFactor: 2 });
  await page.screenshot({ path: join(doc, name), animations: 'disabled', fullPage: name.includes('upright') });
}
await browser.close();
await site.close();
console.log(`pictures in ${doc}`);
