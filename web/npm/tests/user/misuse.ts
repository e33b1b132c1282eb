// Calls the declarations must refuse, one a line; the test counts tsc's
// errors by line.
import { answer, answers, batch, ready } from 'numerava';

await ready({ wasn: new Uint8Array(8) });
answer(1, 0.5);
answer('sine', true);
const lines: string[] = answers('sine', [0.5]);
batch(['sin 0.5']);
const code: string = (await batch('sin 0.5')).exitCode;
