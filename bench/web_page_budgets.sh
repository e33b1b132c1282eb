#!/usr/bin/env bash
# The web page's time and size budgets, each figure printed against its
# budget: the first screen (plain, and on a CPU four times slower), the
# longest the page goes without drawing a frame while a 1 MB paste is typed
# into the grid and while the batch panel answers the most it takes (a
# 64 MiB file, a 64 MiB paste, the most text its box shows), and the site's
# size gzipped. Exits 1 when a figure is over its budget.
#
#   bench/web_page_budgets.sh [SITE] [sizes]   (default: build-web/site; "sizes": those alone)
set -euo pipefail
cd "$(dirname "$0")/.."

site=$(realpath "${1:-build-web/site}")
only=${2:-}
[[ -f $site/index.html ]] || { echo "no site at $site (build it first)" >&2; exit 2; }
[[ -d web/node_modules/playwright-core ]] || { echo "needs playwright-core: (cd web && npm ci)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
over=0
row() {  # name, figure, budget, unit
  local mark=""
  awk -v f="$2" -v b="$3" 'BEGIN { exit !(f > b) }' && { mark="  OVER"; over=1; }
  printf '  %-52s %10s %-5s (budget %s)%s\n' "$1" "$2" "$4" "$3" "$mark"
}

echo "the site's size, gzipped"
# What the first screen loads: the page, its style, its modules and the menus' program.
first_screen=" index.html numerava.css numerava.js numerava.wasm page.js keys.js screen.js session.js words.js input.js loading.js batch.js batch_panel.js icon.svg manifest.webmanifest "
first_gz=0
total_gz=0
for file in "$site"/*; do
  name=$(basename "$file")
  gz=$(gzip -9 -c "$file" | wc -c)
  total_gz=$((total_gz + gz))
  [[ $first_screen == *" $name "* ]] && first_gz=$((first_gz + gz))
done
row "what the first screen loads" "$first_gz" 102400 bytes
row "the whole site" "$total_gz" 204800 bytes
[[ $only == sizes ]] && exit $over

# A 64 MiB file of the twelve functions' lines for the panel, its last line cut.
{ awk -v n=4600000 -f bench/mix_lines.awk || true; } | head -c $((64 << 20)) >"$work/lines.txt"

NUMERAVA_SITE=$site node --input-type=module - "$work/lines.txt" <<'JS' >"$work/report"
import { launch, openPage, serveSite, settle } from './web/tests/support.mjs';

const [lines] = process.argv.slice(2);
const site = await serveSite();
const browser = await launch();
const report = (name, figure, budget, unit) => console.log(`${name}\t${figure}\t${budget}\t${unit}`);

// The first screen, the median of five loads each.
for (const [name, rate] of [['the first screen', 1], ['the first screen, CPU four times slower', 4]]) {
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.goto(site.url);
    await settle(page);
    times.push(await page.evaluate(() => numerava.firstScreenMs));
    await page.close();
  }
  report(name, times.sort((a, b) => a - b)[2].toFixed(0), 1000, 'ms');
}

// The longest gap between frames from now until `done` in the page resolves.
const framesWhile = (page, done) => page.evaluate(async (source) => {
  let last = performance.now();
  let worst = 0;
  let running = true;
  const frame = () => {
    const now = performance.now();
    worst = Math.max(worst, now - last);
    last = now;
    if (running) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  await new Promise((resolve) => setTimeout(resolve, 50));
  await (0, eval)(source)();
  running = false;
  return worst;
}, done);
const panelDone = `() => new Promise((resolve) => {
  const status = document.getElementById('batch-status');
  const check = () => (/^(Done|Not answered|Cancelled)/.test(status.textContent) ? resolve() : setTimeout(check, 10));
  check();
})`;

{
  const page = await openPage(browser, site);
  const worst = await framesWhile(page, `async () => {
    const data = new DataTransfer();
    data.setData('text/plain', 'aa0.5\\rxr'.repeat(131072));
    document.getElementById('screen').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
    await new Promise((resolve) => setTimeout(resolve, 1500));
  }`);
  report('the longest frame, a 1 MB paste typed into the grid', worst.toFixed(0), 100, 'ms');
  await page.close();
}
{
  const page = await openPage(browser, site);
  await page.evaluate(() => numerava.batch('sine 0.5'));  // the batch files loaded
  const start = Date.now();
  const [worst] = await Promise.all([
    framesWhile(page, `async () => { await new Promise((resolve) => setTimeout(resolve, 100)); await (${panelDone})(); }`),
    page.setInputFiles('#batch-file', lines),
  ]);
  report('the longest frame, the panel given a 64 MiB file', worst.toFixed(0), 100, 'ms');
  report('  (its answers, in the panel)', ((Date.now() - start) / 1000).toFixed(1), '-', 's');
  await page.close();
}
for (const [name, size, into] of [['a 64 MiB paste', 64 << 20, 'batch-input'], ['the most its box shows (8 KiB)', 1 << 13, 'batch-input']]) {
  const page = await openPage(browser, site);
  await page.evaluate(() => numerava.batch('sine 0.5'));
  // The text and the clipboard's data made before the clock starts (the
  // browser's part of a paste); the page's handling and answers timed.
  await page.evaluate((n) => {
    window.pasted = 'sine 0.5\n'.repeat(Math.floor(n / 9));
    window.clipboard = new DataTransfer();
    window.clipboard.setData('text/plain', window.pasted);
  }, size);
  const worst = await framesWhile(page, `async () => {
    const data = window.clipboard;
    const box = document.getElementById('${into}');
    box.focus();
    if (!box.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }))) {
      await (${panelDone})();
      return;
    }
    box.value = window.pasted;  // what the browser does with a paste it keeps
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    document.getElementById('batch-run').click();
    await (${panelDone})();
  }`);
  report(`the longest frame, the panel given ${name}`, worst.toFixed(0), 100, 'ms');
  await page.close();
}
await browser.close();
await site.close();
JS
echo "the page's time"
while IFS=$'\t' read -r name figure budget unit; do
  if [[ $budget == - ]]; then printf '  %-52s %10s %s\n' "$name" "$figure" "$unit"; else row "$name" "$figure" "$budget" "$unit"; fi
done <"$work/report"
exit $over
