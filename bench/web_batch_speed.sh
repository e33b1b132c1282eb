#!/usr/bin/env bash
# The web page's batch against the native program's, side by side in one run:
# the same 10^5 lines "sine X" (X random in [-10, 10] with six decimals) to
# `numerava --batch` and to the page's numerava.batch() in headless Chromium,
# the best of REPEATS runs each, in turn. The outputs must be the same; the
# page must keep at least 0.6 of the native lines per second.
#
#   bench/web_batch_speed.sh [NUMERAVA] [SITE] [REPEATS]
#     (defaults: build/numerava, build-web/site, 3)
#
# The page's time is taken inside the page, from the call to the answer; the
# native one from the program's start to its exit.
set -euo pipefail
cd "$(dirname "$0")/.."

numerava=$(realpath "${1:-build/numerava}")
site=$(realpath "${2:-build-web/site}")
repeats=${3:-3}
[[ -x $numerava ]] || { echo "no program at $numerava (build it first)" >&2; exit 2; }
[[ -f $site/index.html ]] || { echo "no site at $site (build it first)" >&2; exit 2; }
[[ -d web/node_modules/playwright-core ]] || { echo "needs playwright-core: (cd web && npm ci)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lines=100000
awk -v n=$lines 'BEGIN { srand(20261224); for (i = 0; i < n; i++) printf "sine %.6f\n", rand() * 20 - 10 }' >"$work/sine"

NUMERAVA_SITE=$site node --input-type=module - "$work/sine" "$work/web.out" "$repeats" "$numerava" <<'EOF' >"$work/report"
import { readFileSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { launch, openPage, serveSite } from './web/tests/support.mjs';

const [input, output, repeats, numerava] = process.argv.slice(2);
const text = readFileSync(input, 'utf8');
const site = await serveSite();
const browser = await launch();
const page = await openPage(browser, site);
let webBest = Infinity;
let nativeBest = Infinity;
let result;
for (let i = 0; i < Number(repeats); ++i) {
  // In turn, so that a busy machine slows both alike.
  const start = process.hrtime.bigint();
  execFileSync(numerava, ['--batch'], { input: text, maxBuffer: 1 << 28 });
  nativeBest = Math.min(nativeBest, Number(process.hrtime.bigint() - start) / 1e6);
  const run = await page.evaluate(async (t) => {
    const begin = performance.now();
    const answer = await numerava.batch(t);
    return { ms: performance.now() - begin, ...answer };
  }, text);
  webBest = Math.min(webBest, run.ms);
  result = run;
}
writeFileSync(output, result.output);
console.log(`${nativeBest.toFixed(0)} ${webBest.toFixed(0)} ${result.exitCode}`);
await browser.close();
site.close();
EOF
read -r native_ms web_ms web_status <"$work/report"
"$numerava" --batch <"$work/sine" >"$work/native.out"
cmp -s "$work/native.out" "$work/web.out" || { echo "the page's answers differ from the native program's" >&2; exit 1; }
[[ $web_status == 0 ]] || { echo "the page's batch ended with status $web_status" >&2; exit 1; }

awk -v n=$lines -v a="$native_ms" -v b="$web_ms" 'BEGIN {
  printf "%-24s %8s %14s\n", "10^5 lines of sine X", "ms", "lines/s"
  printf "%-24s %8d %14.0f\n", "numerava --batch", a, n / (a / 1000)
  printf "%-24s %8d %14.0f\n", "page numerava.batch()", b, n / (b / 1000)
  printf "page / native: %.2f (at least 0.6)\n", a / b
  exit (a / b >= 0.6 ? 0 : 1)
}'
