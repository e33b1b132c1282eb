// A user's program in TypeScript, type-checked against the package's
// declarations: every call, its results and its errors.
import { answer, answers, batch, fitted, ready, RunTimeError, version } from 'numerava';

await ready();
await ready({ wasm: new URL('./node_modules/numerava/numerava.wasm', import.meta.url) });
const sine: string = answer('sine', 0.5);
const power: string = answer('power', '2', 10n);
const column: (string | null)[] = answers('ln', [2, 0, null, 'x'], );
const broadcast = answers('power', new Float64Array([1, 2]), 2);
const text: string = fitted('sine', Math.PI);
const { output, exitCode, message } = await batch('sin 0.5\nln 0\n');
const fromBytes = await batch(new TextEncoder().encode('prime 7\n'));
try {
  answer('ln', 0);
} catch (error) {
  if (error instanceof RunTimeError) {
    const n: number = error.number;
    const where: string = error.place;
    const why: string = error.reason;
    console.log(n, where, why, error.message);
  }
}
console.log(version.length, sine, power, column, broadcast[0]?.length, text, output, exitCode, message ?? '', fromBytes.exitCode);
