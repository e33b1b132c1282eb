// The package's TypeScript declarations as a TypeScript user meets them,
// with Debian's tsc on the installed package: a program using every call
// type-checks, and each misuse in another is an error on its own line.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { after, test } from 'node:test';

import { installedPackage } from './support.mjs';

const user = installedPackage();
after(() => user.remove());

function tsc(file) {
  const run = spawnSync(process.env.TSC ?? 'tsc', ['--noEmit', '--strict', '--target', 'es2022', '--module', 'nodenext',
                                                    '--moduleResolution', 'nodenext', '--lib', 'es2022,dom', file],
                        { cwd: user.folder, encoding: 'utf8' });
  if (run.error) throw run.error;
  return run;
}

test('a program using every call type-checks', () => {
  const run = tsc('example.ts');
  assert.equal(run.stdout, '');
  assert.equal(run.status, 0);
});

test('each misuse is an error', () => {
  const run = tsc('misuse.ts');
  const lines = [...run.stdout.matchAll(/^misuse\.ts\((\d+),\d+\): error/gm)].map((m) => Number(m[1]));
  assert.deepEqual([...new Set(lines)], [5, 6, 7, 8, 9, 10], run.stdout);
});
