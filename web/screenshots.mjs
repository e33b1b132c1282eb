// The pictures in doc/: the README's answer screen, and the page as a visitor
// sees it at the sine of 0.5 (typed by taps on a phone): on a small phone and
// a large one held upright, on its side, and on a desktop.
// The tests write nothing into the tree; this does, when run:
//   node web/screenshots.mjs   (the site built in build-web/site; NUMERAVA_SITE names another)
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { launch, openPage, phoneUpright, projectDir, serveSite, settle, type } from './tests/support.mjs';

const doc = join(projectDir, 'doc');
mkdirSync(doc, { recursive: true });
const site = await serveSite();
const browser = await launch();

async function answerScreen(options) {
  const page = await openPage(browser, site, options);
  if (options.hasTouch) {
    for (const key of ['a', 'a', '0', '.', '5', 'Enter']) await page.tap(`#touch-keys [data-key="${key}"]`);
    await settle(page);
  } else {
    await page.focus('#screen');
    await type(page, 'aa0.5\r');
  }
  // The blinking prompt as shown, whatever the phase when the picture is taken.
  await page.evaluate(() => document.querySelectorAll('#screen .k').forEach((cell) => cell.classList.remove('k')));
  return page;
}

const desktop = await answerScreen({ viewport: { width: 1280, height: 800 } });
await desktop.locator('#screen').screenshot({ path: join(doc, 'web-answer.png'), animations: 'disabled' });
await desktop.screenshot({ path: join(doc, 'web-desktop.png'), animations: 'disabled' });
for (const [name, width, height] of [['web-phone-small.png', 320, 568], ['web-phone-upright.png', 390, 844],
                                     ['web-phone-side.png', 844, 390]]) {
  const page = await answerScreen({ ...phoneUpright, viewport: { width, height }, deviceScaleFactor: 2 });
  await page.screenshot({ path: join(doc, name), animations: 'disabled' });
}
await browser.close();
await site.close();
console.log(`pictures in ${doc}`);
