/**
 * numerava's answers for JavaScript: the command line's answer texts and the
 * batch's lines, byte for byte, from the calculator's own code built for
 * WebAssembly. Load it once with `await ready()`; `answer` and `answers` are
 * then synchronous. Nothing is shared between calls but the loaded module.
 */

/** The package's version, the calculator's (`numerava --version`). */
export const version: string;

/** Where the WebAssembly module comes from, for `ready`. */
export type WasmSource =
  | ArrayBuffer
  | ArrayBufferView
  | WebAssembly.Module
  | Response
  | URL
  | string
  | PromiseLike<ArrayBuffer | ArrayBufferView | WebAssembly.Module | Response | URL | string>;

export interface ReadyOptions {
  /**
   * The module's `numerava.wasm` as bytes, a compiled module, a `Response`,
   * or its address (a URL, or a text read against the page's address).
   * Without it the file beside the package's module is loaded (beside the
   * bundle, once bundled), from disk under Node and by `fetch` elsewhere.
   */
  wasm?: WasmSource;
}

/**
 * Loads the WebAssembly module. The first call loads it; later calls give
 * the same promise (their options are not read). A load that fails rejects,
 * and the next call tries again.
 *
 * @example
 * await ready();                                          // numerava.wasm beside the module
 * await ready({ wasm: new URL('/assets/numerava.wasm', location.href) });
 */
export function ready(options?: ReadyOptions): Promise<void>;

/** One argument of a function: the text typed at its prompt, or a number. */
export type Argument = string | number | bigint;

/**
 * The answer `numerava FN ARG...` gives: the 23-character answer field such
 * as `" 4.79425538604203E-0001"`, or the prime test's verdict
 * (`"7 is Prime!"`).
 *
 * `fn` names the function in any case, by its long or short name (`sine` or
 * `sin`, `power` or `pow`, `log BASE X`, `factorial` or `fact`, `prime`...).
 * A text argument is taken as typed at the prompt; a number is written as the
 * text with the most digits its prompt keeps; a bigint as its whole number.
 *
 * @throws {RunTimeError} where the calculator ends with a run-time error
 *   (`ln 0`: 207 at 0005:0039).
 * @throws {RangeError} where the command line refuses the words, with its
 *   reason as the message: an unknown function, a wrong count of arguments,
 *   a text too long for its prompt, empty, or holding a control character,
 *   a number that is NaN or infinite.
 * @throws {TypeError} for an argument that is no text, number or bigint.
 * @throws {Error} before `ready()` has resolved.
 */
export function answer(fn: string, ...args: Argument[]): string;

/**
 * The text a number becomes at argument `position` (0, the default, for the
 * first) of the function, as `answer` and `answers` write it: the decimal
 * text with the most significant digits the prompt keeps (12 characters for
 * the trigonometric functions, whose argument passes through a six-byte real
 * of about 12 digits anyway; 64 for a number the other prompts read; 32 for
 * the factorial, 126 for the prime test). Its shortest text that reads back
 * as the same number where that fits (`"0.1"`, `"1e-7"`), else the number
 * correctly rounded to the most digits that fit (`fitted('sine', Math.PI)`
 * is `"3.1415926536"`).
 *
 * @throws {RangeError} for an unknown function, a position it has no
 *   argument at, or a number that is NaN or infinite
 *   (`"sine: X is inf, not a finite number"`).
 * @throws {TypeError} for a value that is no number.
 */
export function fitted(fn: string, value: number, position?: number): string;

/** One cell of a column: missing when `null`, `undefined` or `NaN`. */
export type Cell = Argument | null | undefined;

/** A column of `answers`: an array, a typed array, any other iterable, or one cell for every row. */
export type Column = readonly Cell[] | ArrayLike<number> | Iterable<Cell> | Cell;

/**
 * The batch's line for each row of the columns, in order: the answer, the
 * run-time error's message (`"Runtime error 207 at 0005:0039."`) or
 * `"Error: "` and the refusal's reason; `null` for a row with a missing
 * cell (missing in, missing out). Column k holds argument k of every row; a
 * single value stands for every row. Numbers are written as `answer` writes
 * them; an infinity gives its refusal in its row.
 *
 * @example
 * answers('power', [2, 3, null], 10);  // [' 1.02400000000000E+0003', ' 5.90490000000000E+0004', null]
 *
 * @throws {RangeError} for an unknown function, a count of columns the
 *   function does not take, or columns of different lengths.
 * @throws {TypeError} for a cell that is no text, number, bigint or missing
 *   value (its row and column named), or a column that is a plain object.
 * @throws {Error} before `ready()` has resolved.
 */
export function answers(fn: string, ...columns: Column[]): (string | null)[];

/** What `numerava --batch` gives for an input. */
export interface BatchResult {
  /** Its standard output: a line for every line in. */
  output: string;
  /** Its exit status: that of the first line that failed, else 0. */
  exitCode: number;
  /** Its standard error, where it writes one: input that is UTF-16 text. */
  message?: string;
}

/**
 * Answers lines `FUNCTION ARG...` exactly as `numerava --batch` does: a
 * text, or its bytes (read as the batch reads them: a UTF-8 byte order mark
 * dropped, UTF-16 refused whole). Loads the module first where `ready()` has
 * not been called. Batches run one after another; a long one lets the
 * caller's other work run between its pieces.
 *
 * @throws {TypeError} (as a rejection) for input that is no text or Uint8Array.
 */
export function batch(text: string | Uint8Array): Promise<BatchResult>;

/** A run-time error: the calculator's numbered end, handed back. */
export class RunTimeError extends Error {
  /** `"RunTimeError"`. */
  name: string;
  /** The error's number, the command line's exit status: 106, 200, 205 or 207. */
  number: number;
  /** Where it arose, as the message says it: `"0005:0039"`. */
  place: string;
  /** Why, in words, as the command line's line under the message says it. */
  reason: string;
}
