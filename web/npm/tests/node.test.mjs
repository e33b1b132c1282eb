// The packed package under Node, as a user meets it: installed by npm into a
// fresh folder, imported by its name, and held against the native program
// byte for byte on every command-line case and on random batch input.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import {
  commandLineCases, generator, installedPackage, nativeAnswer, nativeBatch, nativeVersion, randomBytes, randomLines, runInFolder,
} from './support.mjs';

const kRandomLines = Number(process.env.NUMERAVA_NPM_RANDOM_LINES ?? 1e5);
const seed = Number(process.env.NUMERAVA_NPM_SEED ?? Date.now() % 100000);

let user;
let packageDir;
let numerava;  // the installed package, imported here as well
before(async () => {
  user = installedPackage();
  packageDir = join(user.folder, 'node_modules/numerava');
  numerava = await import(pathToFileURL(join(packageDir, 'index.js')));
  await numerava.ready();
});
after(() => user?.remove());

// A copy of the package's module with none of the others' state: a new
// address of the same file is a new instance.
let instances = 0;
const freshInstance = () => import(`${pathToFileURL(join(packageDir, 'index.js'))}?instance=${++instances}`);

describe('installed with npm', () => {
  test('answers from a one-line program, as the README shows', () => {
    const printed = execFileSync(process.execPath, ['-e',
      "import('numerava').then(async m => { await m.ready?.(); console.log(m.answer('sine', '0.5')) })"],
    { cwd: user.folder, encoding: 'utf8' });
    assert.equal(printed, ' 4.79425538604203E-0001\n');
  });

  test('is an ES module of the program\'s version, with no dependencies and nothing run at install', () => {
    const manifest = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
    assert.equal(manifest.name, 'numerava');
    assert.equal(`numerava ${manifest.version}`, nativeVersion());
    assert.equal(numerava.version, manifest.version);
    assert.equal(manifest.type, 'module');
    assert.equal(manifest.license, 'MIT');
    assert.equal(manifest.engines.node, '>=20');
    assert.equal(manifest.exports['.'].types, './index.d.ts');
    for (const field of ['dependencies', 'optionalDependencies', 'peerDependencies', 'scripts', 'bin']) {
      assert.equal(manifest[field], undefined, field);
    }
    assert.deepEqual(readdirSync(packageDir).sort(), ['LICENSE', 'README.md', 'index.d.ts', 'index.js', 'numerava.js',
                                                      'numerava.wasm', 'package.json', 'wasm_node.js', 'wasm_web.js']);
  });
});

describe('the same bytes as the native program', () => {
  test(`every command-line case, and ${kRandomLines} random batch lines as text and as bytes`, () => {
    console.log(`seed ${seed} (NUMERAVA_NPM_SEED)`);
    const cases = commandLineCases();
    const batchText = randomLines(seed, kRandomLines);
    const batchBytes = randomBytes(seed, kRandomLines / 10);
    const got = runInFolder(user.folder, 'run_checks.js', { cases, batchText, batchBytes });

    assert.equal(got.cases.length, cases.length);
    cases.forEach((words, i) => {
      const { place, ...outcome } = got.cases[i];
      assert.deepEqual(outcome, nativeAnswer(words), `case ${i}: ${JSON.stringify(words)}`);
      if (place !== undefined) assert.equal(`Runtime error ${outcome.code} at ${place}.`, outcome.text);
    });
    console.log(`${cases.length} command-line cases answered alike`);

    for (const [name, input, output] of [['text', batchText, got.text], ['bytes', Buffer.from(batchBytes), got.bytes]]) {
      const expected = nativeBatch(input);
      const lines = Buffer.from(output.output, 'utf8').toString('latin1').split('\n');
      const nativeLines = expected.output.toString('latin1').split('\n');
      const first = lines.findIndex((line, i) => line !== nativeLines[i]);
      assert.equal(first, -1, `seed ${seed}, ${name}: line ${first + 1} is ${JSON.stringify(lines[first])}, `
                              + `natively ${JSON.stringify(nativeLines[first])}`);
      assert.ok(Buffer.from(output.output, 'utf8').equals(expected.output), `${name}: the bytes differ`);
      assert.equal(output.exitCode, expected.exitCode, name);
      console.log(`${lines.length - 1} batch lines from ${name} answered alike`);
    }
  });

  test('input as it comes: a byte order mark, UTF-16, lines across pieces, a line without its end', async () => {
    const inputs = [
      Buffer.from('\xef\xbb\xbfsin 0.5\r\nln 0\n', 'latin1'),
      Buffer.from('\xff\xfes\x00i\x00n\x00', 'latin1'),
      Buffer.from('\xfe\xff\x00s', 'latin1'),
      Buffer.from(`sine ${'1'.repeat(300000)}\nprime ${' '.repeat(200000)}7\n`.repeat(2)),
      Buffer.from('sin 0.5\nfact 5'),
      Buffer.from(`${'sin 0.5\n'.repeat(20000)}\u00e9 \u20ac\n`),
      Buffer.alloc(0),
    ];
    for (const input of inputs) {
      const native = nativeBatch(input);
      const expected = { output: native.output.toString('utf8'), exitCode: native.exitCode };
      if (native.message !== '') expected.message = native.message;
      const where = JSON.stringify(input.subarray(0, 40).toString('latin1'));
      assert.deepEqual(await numerava.batch(new Uint8Array(input)), expected, where);
      // As a text too, where the bytes are one.
      if (Buffer.from(input.toString('utf8')).equals(input)) assert.deepEqual(await numerava.batch(input.toString('utf8')), expected, where);
    }
  });
});

describe('answer', () => {
  const cases = [
    // [words, what answer() gives or throws]
    [['sine', '0.5'], ' 4.79425538604203E-0001'],
    [['sine', 0.5], ' 4.79425538604203E-0001'],
    [['SIN', '  0.5  '], ' 4.79425538604203E-0001'],
    [['power', 2, '10'], ' 1.02400000000000E+0003'],
    [['prime', 7n], '7 is Prime!'],
    [['prime', 2147483647], '2147483647 is Prime!'],
    [['ln', 0], { name: 'RunTimeError', number: 207, place: '0005:0039', message: 'Runtime error 207 at 0005:0039.',
                  reason: 'the logarithm of 0' }],
    [['fact', 1755], { name: 'RunTimeError', number: 205, place: '000A:0014', reason: 'the factorial of 1755, above 1754!' }],
    [['sine', '0,5'], { name: 'RunTimeError', number: 106, place: '0004:002C', reason: "X '0,5' is not a number" }],
    [['sine', '1234567890123'], { name: 'RangeError', message: "sine: '1234567890123' is longer than the 12 characters the prompt keeps; try 123456789e4" }],
    [['sine', ''], { name: 'RunTimeError', number: 106, reason: "X '' is not a number" }],
    [['sine', NaN], { name: 'RangeError', message: 'sine: X is nan, not a finite number' }],
    [['power', 2, -Infinity], { name: 'RangeError', message: 'power: EXPONENT is -inf, not a finite number' }],
    [['power', NaN, 1, 2], { name: 'RangeError', message: 'power takes 2 arguments, not 3' }],
    [['sine', Math.PI], '-9.42522687501224E-0012'],
    [['ln', ''], { name: 'RangeError', message: 'ln: X is empty' }],
    [['sine', 'a\tb'], { name: 'RangeError', message: 'sine: X holds a control character' }],
    [['sine'], { name: 'RangeError', message: 'sine takes 1 argument, not 0' }],
    [['sine', 1, 2, 3], { name: 'RangeError', message: 'sine takes 1 argument, not 3' }],
    [['sqrt', 2], { name: 'RangeError', message: "unknown function 'sqrt'" }],
    [['sine', null], { name: 'TypeError' }],
    [['sine', undefined], { name: 'TypeError' }],
    [['sine', true], { name: 'TypeError' }],
    [['sine', { valueOf: () => 0.5 }], { name: 'TypeError' }],
    [[Symbol('sine'), 0.5], { name: 'TypeError' }],
    [[undefined, 0.5], { name: 'TypeError' }],
  ];
  for (const [words, expected] of cases) {
    test(`${words.map((w) => (typeof w === 'symbol' ? 'Symbol' : typeof w === 'bigint' ? `${w}n` : JSON.stringify(w) ?? 'undefined')).join(' ')}`, () => {
      if (typeof expected === 'string') {
        assert.equal(numerava.answer(...words), expected);
        return;
      }
      assert.throws(() => numerava.answer(...words), (error) => {
        assert.equal(error.name, expected.name);
        assert.ok(error instanceof Error);
        if (expected.name === 'RunTimeError') assert.ok(error instanceof numerava.RunTimeError);
        for (const key of Object.keys(expected)) assert.equal(error[key], expected[key], key);
        return true;
      });
    });
  }

  test('before ready() says to await it, and works once it has', async () => {
    const fresh = await freshInstance();
    assert.throws(() => fresh.answer('sine', 0.5), /await ready\(\)/);
    assert.throws(() => fresh.answers('sine', [0.5]), /await ready\(\)/);
    await fresh.ready();
    assert.equal(fresh.answer('sine', 0.5), ' 4.79425538604203E-0001');
  });
});

describe('answers', () => {
  const cases = [
    [['sine', [Infinity, -Infinity, NaN]], ['Error: sine: X is inf, not a finite number', 'Error: sine: X is -inf, not a finite number', null]],
    [['ln', [2, 0, 'x', null, undefined, NaN, 1]],
     [' 6.93147180559945E-0001', 'Runtime error 207 at 0005:0039.', 'Runtime error 106 at 0005:0037.', null, null, null,
      ' 0.00000000000000E+0000']],
    [['power', [2, 3, null], 10], [' 1.02400000000000E+0003', ' 5.90490000000000E+0004', null]],
    [['power', 2, new Float64Array([1, 2])], [' 2.00000000000000E+0000', ' 4.00000000000000E+0000']],
    [['prime', new Int32Array([7, 8])], ['7 is Prime!', '8 is not Prime!']],
    [['sine', new Set(['0.5'])], [' 4.79425538604203E-0001']],
    [['sine', ['1234567890123']], ['Error: sine: X is longer than 12 characters']],
    [['ln', ['', ' ', 'x'.repeat(127)]], ['Error: ln: X is empty', 'Error: ln: X is blank', 'Error: ln: X is longer than 126 characters']],
    [['sine', []], []],
    [['sine', 0.5], [' 4.79425538604203E-0001']],
    [['sine', [1, 2], [3, 4]], { name: 'RangeError', message: 'sine takes 1 argument, not 2' }],
    [['sqrt', [2]], { name: 'RangeError', message: "unknown function 'sqrt'" }],
    [['power', [1, 2], [1, 2, 3]], { name: 'RangeError', message: 'numerava: column 2 has 3 rows, column 1 2' }],
    [['sine', [0.5, true]], { name: 'TypeError', message: 'numerava: row 1 of column 1 is a boolean, not a number or a text' }],
    [['sine', { a: [0.5] }], { name: 'TypeError' }],
    [[42, [0.5]], { name: 'TypeError' }],
  ];
  for (const [words, expected] of cases) {
    test(`${words[0]} over ${words.slice(1).map((c) => c?.constructor?.name ?? String(c)).join(', ')}`, () => {
      if (Array.isArray(expected)) {
        assert.deepEqual(numerava.answers(...words), expected);
        return;
      }
      assert.throws(() => numerava.answers(...words), expected);
    });
  }

  test('a long column of numbers gives, row by row, the batch\'s line for the number\'s text', async () => {
    // Longer than one call into the module, mixed with texts and gaps.
    const column = Array.from({ length: 20000 }, (_, i) => (i % 97 === 0 ? null : i % 3 ? (i - 10000) / 997 : String(i)));
    const got = numerava.answers('ln', column);
    const lines = column.map((value) => `ln ${typeof value === 'number' ? String(value) : value ?? ''}`).join('\n');
    const { output } = await numerava.batch(lines);
    const expected = output.split('\n');
    column.forEach((value, i) => assert.equal(got[i], value === null ? null : expected[i], `row ${i}: ${value}`));
  });
});

describe('fitted', () => {
  // [function, argument, the most characters its prompt keeps]
  const prompts = [['sine', 0, 12], ['arctangent', 0, 12], ['ln', 0, 64], ['log', 0, 12], ['log', 1, 64],
                   ['power', 0, 64], ['power', 1, 64], ['factorial', 0, 32], ['prime', 0, 126]];
  const random = generator(seed);
  const values = [Math.PI, -Math.E, 1 / 3, 0.1 + 0.2, 5e-324, -1.7976931348623157e308, 2 ** 60, -0, 0, 1e-7, 123456789012.5];
  for (let i = 0; i < 300; ++i) values.push((random.next() - 0.5) * 10 ** (random.below(40) - 20));

  test('a number is answered as the text it is fitted to, which fits its prompt', () => {
    let checkedNatively = 0;
    for (const [fn, position, keeps] of prompts) {
      for (const [k, value] of values.entries()) {
        const text = numerava.fitted(fn, value, position);
        assert.ok(text.length <= keeps, `${fn} ${position}: ${value} as ${text}`);
        // Where a text that reads back as the value fits, the fitted one is such a text.
        if (String(value).replace('e+', 'e').length <= keeps) assert.equal(Number(text), value, `${fn}: ${value} as ${text}`);
        const args = position === 0 ? [value] : [2, value];
        const texts = position === 0 ? [text] : ['2', text];
        if (fn === 'log' || fn === 'power') args.length === 1 && args.push(2) && texts.push('2');
        const outcome = (words) => { try { return numerava.answer(...words); } catch (error) { return `${error.name} ${error.message}`; } };
        assert.equal(outcome([fn, ...args]), outcome([fn, ...texts]), `${fn} ${args}`);
        if (k % 40 === 0) {
          const native = nativeAnswer([fn, ...texts]);
          assert.equal(outcome([fn, ...args]), native.code === 0 ? native.text : outcome([fn, ...texts]));
          ++checkedNatively;
        }
      }
    }
    console.log(`${values.length} values at ${prompts.length} prompts, ${checkedNatively} of them natively`);
  });

  test('refuses what has no text', () => {
    assert.throws(() => numerava.fitted('sine', Infinity), { name: 'RangeError', message: 'sine: X is inf, not a finite number' });
    assert.throws(() => numerava.fitted('sqrt', 1), { name: 'RangeError', message: "unknown function 'sqrt'" });
    assert.throws(() => numerava.fitted('sine', 1, 1), { name: 'RangeError', message: 'sine has no argument 2' });
    assert.throws(() => numerava.fitted('sine', '1'), TypeError);
  });
});

describe('ready', () => {
  const wasmFile = () => join(packageDir, 'numerava.wasm');
  const bytes = () => readFileSync(wasmFile());
  const given = [
    ['bytes', () => new Uint8Array(bytes())],
    ['an ArrayBuffer', () => { const b = bytes(); return b.buffer.slice(b.byteOffset, b.byteOffset + b.length); }],
    ['a compiled module', () => WebAssembly.compile(bytes())],
    ['a file URL', () => pathToFileURL(wasmFile())],
    ['a Response', () => new Response(bytes(), { headers: { 'Content-Type': 'application/wasm' } })],
  ];
  for (const [name, wasm] of given) {
    test(`takes the wasm as ${name}`, async () => {
      const fresh = await freshInstance();
      await fresh.ready({ wasm: await wasm() });
      assert.equal(fresh.answer('ln', 0.5), numerava.answer('ln', 0.5));
    });
  }

  test('a wasm that cannot be had rejects, and the next call tries again', async () => {
    const fresh = await freshInstance();
    await assert.rejects(fresh.ready({ wasm: new Uint8Array([0, 97, 115, 109, 9]) }), WebAssembly.CompileError);
    await assert.rejects(fresh.ready({ wasm: pathToFileURL(join(packageDir, 'missing.wasm')) }), { code: 'ENOENT' });
    await assert.rejects(fresh.ready({ wasm: new Response('', { status: 404 }) }), /could not be had \(404/);
    await assert.rejects(fresh.ready({ wasm: 42 }), TypeError);
    await fresh.ready();
    assert.equal(fresh.answer('sine', 0.5), ' 4.79425538604203E-0001');
  });

  test('is one load: the calls after the first give its promise', async () => {
    const fresh = await freshInstance();
    const first = fresh.ready();
    assert.equal(fresh.ready({ wasm: new Uint8Array(1) }), first);
    await first;
  });
});

describe('batch', () => {
  test('loads the module itself where ready() was not called', async () => {
    const fresh = await freshInstance();
    assert.deepEqual(await fresh.batch('sin 0.5\n'), { output: ' 4.79425538604203E-0001\n', exitCode: 0 });
  });

  test('batches at once each get their own answers', async () => {
    const inputs = ['sin 0.5\n'.repeat(30000), 'ln 0\nsin 1\n'.repeat(20000), 'prime 7\n'];
    const got = await Promise.all(inputs.map((input) => numerava.batch(input)));
    got.forEach((result, i) => {
      const expected = nativeBatch(inputs[i]);
      assert.deepEqual(result, { output: expected.output.toString('utf8'), exitCode: expected.exitCode });
    });
  });

  test('lets the caller\'s other work run while a long batch is answered', async () => {
    // Several MiB of input: the batch stops between its pieces.
    let ran = 0;
    let running = true;
    const tick = () => { ++ran; if (running) setImmediate(tick); };
    setImmediate(tick);
    const work = numerava.batch('sin 0.5\n'.repeat(1e6));
    await work;
    running = false;
    assert.ok(ran >= 4, `other work ran ${ran} times`);
  });

  test('takes only a text or a Uint8Array', async () => {
    for (const input of [42, null, ['sin 0.5'], new Uint16Array(2)]) {
      await assert.rejects(numerava.batch(input), TypeError);
    }
  });
});
