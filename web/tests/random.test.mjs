// Random function runs typed into the page, each screen held against the
// native program's pipe output for the same keys from its start.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { generator } from './generator.mjs';
import { handle, native, openPage, press, type, siteAndBrowser } from './support.mjs';

const kRuns = Number(process.env.NUMERAVA_WEB_RANDOM_RUNS ?? 60);

// Arguments of every kind: ordinary, huge, tiny, negative, limits, not numbers.
function argument(random) {
  const kinds = [
    () => (random.next() * 10 - 5).toFixed(1 + Math.floor(random.next() * 6)),
    () => `${(random.next() * 9 + 1).toFixed(3)}e${Math.floor(random.next() * 80 - 40)}`,
    () => String(Math.floor(random.next() * 2000)),
    () => random.pick(['0', '-0', '1', '-1', '0.5', '1e4932', '1e-4940', '170', '1755', '$FF', 'abc', '1.5e', '.',
                       '12345678901', '-2', '3.14159265358979', '1e19', '99999']),
  ];
  return random.pick(kinds)();
}

// The keys of one function run from the main menu: its menu, its key and
// its arguments, each ended by Enter.
function functionRun(random) {
  const [menu, count] = random.pick([['a', 1], ['b', 0]]);
  const entry = random.pick(['a', 'b', 'c', 'd', 'e', 'f']);
  const texts = menu === 'b' && (entry === 'a' || entry === 'd') ? 2 : count || 1;
  let keys = menu + entry;
  for (let i = 0; i < texts; ++i) keys += `${argument(random)}\r`;
  return keys;
}

const { site, browser } = await siteAndBrowser();

test(`${kRuns} random function runs show what the native program shows`, async () => {
  const seed = Number(process.env.NUMERAVA_WEB_SEED ?? Date.now() % 100000);
  console.log(`seed ${seed} (NUMERAVA_WEB_SEED)`);
  const random = generator(seed);
  const page = await openPage(browser, site);
  let session = '';  // the keys since the program last started
  for (let run = 0; run < kRuns; ++run) {
    // Key by key: a run may end the program before its last key (a number
    // refused at its first prompt), and a key after an end starts it again.
    const keys = functionRun(random);
    for (const key of keys) {
      session += key;
      await type(page, key);
      if ((await handle(page)).state === 'ended') break;
    }
    const shown = await handle(page);
    const expected = native(session);
    const where = `seed ${seed}, run ${run}, keys ${JSON.stringify(session)}`;
    if (shown.state === 'key') {
      // At the key-wait prompt; the native program then ended on its input's end.
      assert.equal(expected.exitCode, 255, where);
      assert.equal(shown.text, expected.screens.at(-2), where);
      // Back to the main menu for the next run.
      await type(page, 'xr');
      session += 'xr';
      continue;
    }
    assert.equal(shown.state, 'ended', where);
    assert.deepEqual([shown.exitCode, shown.message], [expected.exitCode, expected.message], where);
    // The screen left, the message where the cursor was.
    const lines = shown.text.split('\n');
    const at = lines.findIndex((line) => line.includes(shown.message));
    const nativeLines = expected.screens.at(-1).split('\n');
    const column = lines[at].indexOf(shown.message);
    const under = nativeLines[at].padEnd(80);
    nativeLines[at] = (under.slice(0, column) + shown.message + under.slice(column + shown.message.length)).trimEnd();
    assert.deepEqual(lines, nativeLines, where);
    await press(page, 'Enter');  // starts it again
    session = '';
  }
  await page.close();
});
