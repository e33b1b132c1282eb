#!/usr/bin/env bash
# The web page's batch against a native program's one-job --batch, side by
# side in one run: the same 10^6 lines of the twelve functions
# (bench/mix_lines.awk) to `BASELINE --batch --jobs 1` pinned to one core
# and to the page's numerava.batch() in headless Chromium pinned to four
# (its navigator saying four cores), the best of REPEATS runs each, in turn.
# The outputs must be the same; the page must answer at least twice the
# baseline's lines per second. The baseline is the program to beat, such as
# the last release's build (its --batch answers as this one's does).
#
#   bench/web_batch_speed.sh [BASELINE] [SITE] [REPEATS] [CORES]
#     (defaults: build/numerava, build-web/site, 3, 4)
#
# The page's time is taken inside the page, from the call to the answer; the
# native one from the program's start to its exit.
set -euo pipefail
cd "$(dirname "$0")/.."

baseline=$(realpath "${1:-build/numerava}")
site=$(realpath "${2:-build-web/site}")
repeats=${3:-3}
cores=${4:-4}
[[ -x $baseline ]] || { echo "no program at $baseline (build it first)" >&2; exit 2; }
[[ -f $site/index.html ]] || { echo "no site at $site (build it first)" >&2; exit 2; }
[[ -d web/node_modules/playwright-core ]] || { echo "needs playwright-core: (cd web && npm ci)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lines=1000000
awk -v n=$lines -f bench/mix_lines.awk >"$work/lines"

# The baseline on the first core the run may use, the browser on the first
# CORES of them: the two take turns, never running at once.
mapfile -t allowed < <(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }')
((${#allowed[@]} >= cores)) || { echo "needs $cores cores (taskset -c LIST), has ${#allowed[@]}" >&2; exit 2; }
one=${allowed[0]}
four=$(IFS=,; echo "${allowed[*]:0:cores}")

best_native=""
for ((i = 0; i < repeats; i++)); do
  start=$(date +%s%N)
  taskset -c "$one" "$baseline" --batch --jobs 1 <"$work/lines" >"$work/native.out"
  ms=$((($(date +%s%N) - start) / 1000000))
  [[ -z $best_native || $ms -lt $best_native ]] && best_native=$ms
done

NUMERAVA_SITE=$site taskset -c "$four" node --input-type=module - "$work/lines" "$work/web.out" "$repeats" "$cores" <<'JS' >"$work/report"
import { readFileSync, writeFileSync } from 'node:fs';
import { launch, serveSite, settle } from './web/tests/support.mjs';

const [input, output, repeats, cores] = process.argv.slice(2);
const text = readFileSync(input, 'utf8');
const site = await serveSite();
const browser = await launch();
const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
await context.addInitScript((n) => Object.defineProperty(Navigator.prototype, 'hardwareConcurrency', { get: () => n }), Number(cores));
const page = await context.newPage();
await page.goto(site.url);
await settle(page);
await page.evaluate(() => numerava.batch('sine 0.5'));  // the batch files loaded, as after the panel's first use
let best = Infinity;
let result;
for (let i = 0; i < Number(repeats); ++i) {
  const run = await page.evaluate(async (t) => {
    const begin = performance.now();
    const answer = await numerava.batch(t);
    return { ms: performance.now() - begin, ...answer };
  }, text);
  best = Math.min(best, run.ms);
  result = run;
}
writeFileSync(output, result.output);
console.log(`${best.toFixed(0)} ${result.exitCode}`);
await browser.close();
await site.close();
JS
read -r web_ms web_status <"$work/report"
cmp -s "$work/native.out" "$work/web.out" || { echo "the page's answers differ from the baseline's" >&2; exit 1; }
[[ $web_status == 0 ]] || { echo "the page's batch ended with status $web_status" >&2; exit 1; }

awk -v n=$lines -v a="$best_native" -v b="$web_ms" -v c="$cores" 'BEGIN {
  printf "%-40s %8s %14s\n", "10^6 lines of the twelve functions", "ms", "lines/s"
  printf "%-40s %8d %14.0f\n", "baseline --batch --jobs 1, one core", a, n / (a / 1000)
  printf "%-40s %8d %14.0f\n", sprintf("page numerava.batch(), %d cores", c), b, n / (b / 1000)
  printf "page / baseline: %.2f (at least 2)\n", a / b
  exit (a / b >= 2 ? 0 : 1)
}'
