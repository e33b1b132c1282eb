// The checks under Node, as a user's program runs them: the input as JSON on
// standard input, the outcomes as JSON on standard output.
import { readFileSync } from 'node:fs';
import { check } from './checks.js';

process.stdout.write(JSON.stringify(await check(JSON.parse(readFileSync(0, 'utf8')))));
