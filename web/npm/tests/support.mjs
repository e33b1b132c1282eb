// What the package's tests share: the packed tarball installed into a fresh
// folder as a user installs it, the native program's answers for the same
// words and lines, the command-line cases and random batch input.
import { execFileSync, spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { generator } from '../../tests/generator.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const projectDir = resolve(here, '../../..');
const projectVersion = /project\(numerava VERSION ([0-9.]+)/.exec(readFileSync(join(projectDir, 'CMakeLists.txt'), 'utf8'))[1];
export const tarball = resolve(process.env.NUMERAVA_NPM_TARBALL ?? join(projectDir, `build-web/numerava-${projectVersion}.tgz`));
export const nativeProgram = resolve(process.env.NUMERAVA_NATIVE ?? join(projectDir, 'build/numerava'));

// A fresh folder of a user's project with the tarball installed by npm,
// offline (the package has no dependencies to fetch), and the user's checks
// beside it. Returns the folder and a function that removes it.
export function installedPackage() {
  if (!existsSync(tarball)) throw new Error(`no package at ${tarball}: build the web build's numerava_npm_package`);
  const folder = mkdtempSync(join(tmpdir(), 'numerava-npm-'));
  writeFileSync(join(folder, 'package.json'), JSON.stringify({ name: 'a-user', private: true, type: 'module' }));
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--loglevel=error', tarball],
               { cwd: folder, stdio: ['ignore', 'ignore', 'inherit'] });
  cpSync(join(here, 'user'), folder, { recursive: true });
  return { folder, remove: () => rmSync(folder, { recursive: true, force: true }) };
}

// Runs `script` (a file of the folder) with Node there, `input` as JSON on
// standard input; its standard output read as JSON.
export function runInFolder(folder, script, input = null) {
  const run = spawnSync(process.execPath, [script], {
    cwd: folder, input: JSON.stringify(input), encoding: 'utf8', maxBuffer: 1 << 30,
  });
  if (run.status !== 0) throw new Error(`${script} ended with ${run.status}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

// ---------------------------------------------------------------------------
// The native program
// ---------------------------------------------------------------------------

// `numerava WORDS...`: its exit code and its line (the answer; a run-time
// error's message; for 2 the reason after "numerava: " without the hint),
// and for a run-time error the reason in words on the line under the
// message, after "numerava: FUNCTION: ".
export function nativeAnswer(words) {
  const run = spawnSync(nativeProgram, words, { encoding: 'utf8' });
  const [first = '', second] = run.stderr.split('\n');
  if (run.status === 0) return { code: 0, text: run.stdout.replace(/\n$/, '') };
  if (run.status === 2) return { code: 2, text: first.replace(/^numerava: /, '').replace(/; try 'numerava --help'$/, '') };
  return { code: run.status, text: first, reason: (second ?? '').replace(/^numerava: [^:]*: /, '') };
}

// `numerava --batch` on `input` (text or bytes): its output's bytes, exit
// code and standard error.
export function nativeBatch(input) {
  const run = spawnSync(nativeProgram, ['--batch'], { input, maxBuffer: 1 << 30 });
  return { output: run.stdout, exitCode: run.status, message: run.stderr.toString('utf8') };
}

export const nativeVersion = () => execFileSync(nativeProgram, ['--version'], { encoding: 'utf8' }).trim();

// ---------------------------------------------------------------------------
// The cases
// ---------------------------------------------------------------------------

// Every command line of the command-line tests, each as its words: the
// recorded corpus's batch lines taken as words, the answer modes' recorded
// cases, and the C library's table of command lines (empty words kept).
export function commandLineCases() {
  const corpus = join(projectDir, 'app/tests/corpus');
  const lines = [];
  for (const line of readFileSync(join(corpus, 'answers.in'), 'utf8').split('\n')) {
    const words = line.replace(/ /g, '\t').replace(/\t+/g, '\t').replace(/^\t/, '').replace(/\t$/, '');
    if (words !== '') lines.push(words);
  }
  for (const line of readFileSync(join(corpus, 'one_answers.expected'), 'utf8').split('\n')) {
    if (line !== '') lines.push(line.split('|').slice(0, 3).join('|').replace(/\|$/, '').replace(/\|/g, '\t'));
  }
  for (const line of readFileSync(join(projectDir, 'library/tests/command_lines.tsv'), 'utf8').split('\n')) {
    if (line !== '') lines.push(line);
  }
  return lines.map((line) => line.split('\t'));
}

// Random numbers with a seed, as the page's tests have them.
export { generator } from '../../tests/generator.mjs';

const kNames = ['sine', 'sin', 'SIN', 'Cosine', 'cos', 'tangent', 'tan', 'arcsine', 'asin', 'arccosine', 'acos',
                'arctangent', 'atan', 'power', 'pow', 'log10', 'ln', 'LN', 'log', 'factorial', 'fact', 'prime',
                'sqrt', 'help', 'sinus', '--batch', 'ﬁ'];
const kArguments = ['0', '-0', '1', '-1', '0.5', '.5', '5.', '1e4932', '1e-4940', '1E308', '170', '1754', '1755',
                    '$FF', '$ffffffff', '$100000000', 'abc', '1.5e', '.', '-', '+1', '12345678901', '123456789012',
                    '1234567890123', '3.14159265358979', '2147483647', '2147483648', '-2147483648', '99999',
                    '0,5', 'é', '7é', '€', 'π', '½', '1e19', '1.0e', 'inf', 'nan', '\u00a07', '0x10'];

// An argument of any kind: ordinary, huge, tiny, negative, at a limit, no
// number, non-ASCII, long.
function argument(random) {
  switch (random.below(6)) {
    case 0: return (random.next() * 20 - 10).toFixed(1 + random.below(10));
    case 1: return `${(random.next() * 9 + 1).toFixed(random.below(12))}e${random.below(200) - 100}`;
    case 2: return String(random.below(3000));
    case 3: return 'x'.repeat(random.below(3)) + '9'.repeat(random.below(140));
    default: return random.pick(kArguments);
  }
}

// `count` random lines `FUNCTION ARG...`, with the blanks, tabs, CRs, empty
// lines and wrong counts a file of work may hold; the last line may lack
// its LF.
export function randomLines(seed, count) {
  const random = generator(seed);
  const lines = [];
  const gap = () => random.pick([' ', ' ', ' ', '  ', '\t', ' \t ']);
  for (let i = 0; i < count; ++i) {
    if (random.below(50) === 0) {
      lines.push(random.pick(['', ' ', '\r', '\t\t']));
      continue;
    }
    const words = [random.pick(kNames)];
    const args = random.below(12) === 0 ? random.below(4) : words[0].startsWith('p') || words[0].startsWith('log') && words[0] !== 'log10' ? 2 : 1;
    for (let k = 0; k < args; ++k) words.push(argument(random));
    let line = (random.below(20) === 0 ? gap() : '') + words.map((w, k) => (k ? gap() : '') + w).join('');
    if (random.below(20) === 0) line += gap();
    if (random.below(20) === 0) line += '\r';
    lines.push(line);
  }
  return lines.join('\n') + (random.below(2) ? '\n' : '');
}

// Random bytes in lines: UTF-8 that is and is not, control bytes, a byte
// order mark, lone CRs, NULs.
export function randomBytes(seed, count) {
  const random = generator(seed);
  const bytes = [0xef, 0xbb, 0xbf];
  const pieces = [[0x20], [0x09], [0x0d], [0x00], [0xff], [0xc3], [0xc3, 0xa9], [0xe2, 0x82, 0xac], [0xf0, 0x9f, 0x98, 0x80],
                  [0x80], [0xed, 0xa0, 0x80], [0x7f], [0x1b, 0x5b, 0x41]];
  for (let i = 0; i < count; ++i) {
    const line = [...Buffer.from(`${random.pick(kNames)} ${argument(random)}`)];
    for (let k = random.below(4); k > 0; --k) line.splice(random.below(line.length + 1), 0, ...random.pick(pieces));
    bytes.push(...line, 0x0a);
  }
  return bytes;
}
