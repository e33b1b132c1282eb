/* numerava: the calculator's answers inside other programs.
 *
 * The same answers, run-time errors and refusals as the command line
 * (`numerava FUNCTION ARG...`) and the batch (`numerava --batch`), as calls.
 * Usable from C99 and C++; link with `pkg-config --cflags --libs numerava`,
 * or in CMake `find_package(numerava CONFIG)` and `numerava::numerava`.
 *
 * Every call may be made from any number of threads at once: each keeps its
 * state in the call and in its own thread. No call ends the program, raises
 * a signal, takes a signal handler or touches the terminal; each leaves the
 * caller's floating-point environment (rounding, masks, raised flags) as it
 * found it. A run-time error is a return code and a message, nothing more.
 *
 * The texts are bytes as a terminal would send them: ASCII, or UTF-8 for
 * the PC characters the calculator knows; every other byte is dropped as the
 * terminal drops it, and a control byte refuses the text.
 */
#ifndef NUMERAVA_H
#define NUMERAVA_H

#include <stddef.h>

#if defined(_WIN32) && defined(NUMERAVA_BUILDING_DLL)
#define NUMERAVA_API __declspec(dllexport)
#elif defined(__GNUC__) && !defined(_WIN32)
#define NUMERAVA_API __attribute__((visibility("default")))
#else
#define NUMERAVA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A buffer of this many bytes holds every line any call writes, with its
 * NUL, with room to spare: the longest is the prime test's verdict on a
 * text of 126 characters. */
#define NUMERAVA_LINE_SIZE 512

/* The return codes besides 0 (an answer). A caller that tests for < 0 has
 * every failure of the call itself; 1.0.0 returned -1 for both. */
#define NUMERAVA_TOO_LONG (-1)         /* the line and its NUL did not fit in `size` bytes */
#define NUMERAVA_NO_MEMORY (-2)        /* the call could not have the little memory it needs */
#define NUMERAVA_ROUNDED 1             /* numerava_fitted: the text is the value rounded */
#define NUMERAVA_REFUSED 2             /* a text, a name, a count or a value refused */
#define NUMERAVA_NOT_A_NUMBER 106      /* run-time error 106 */
#define NUMERAVA_DIVISION_BY_ZERO 200  /* run-time error 200 */
#define NUMERAVA_OVERFLOW 205          /* run-time error 205 */
#define NUMERAVA_INVALID_OPERATION 207 /* run-time error 207 */

/* The answer that `numerava FUNCTION ARG...` gives for the same words.
 *
 * `function` is a function's name in any case, long or short ("sine",
 * "SIN", "power", "fact"); `args` holds `count` texts, one for each of its
 * prompts, as typed there ("0.5", " 7", "$FF"). Each is a NUL-terminated
 * string (a NULL one is taken as empty); `args` may be NULL when `count` is
 * 0.
 *
 * Returns what the command line's exit code would be, and writes into
 * `out`, without a line end, the line it would write:
 *   0    the answer in its field of 23 characters (" 4.79425538604203E-0001")
 *        or the prime test's verdict ("7 is Prime!", "No decimals!"): its
 *        standard output;
 *   106, 200, 205, 207
 *        a run-time error: its message alone, "Runtime error 207 at
 *        0005:0039.", the number and the place of the failing step;
 *   2    a refusal: the reason the command line gives after "numerava: ",
 *        without its hint to try --help ("sine: X is longer than 12
 *        characters", "unknown function 'sqrt'", "sine takes 1 argument,
 *        not 2").
 * `out` is always NUL-terminated and never written past `size` bytes. When
 * the line and its NUL do not fit in `size` bytes (NUMERAVA_LINE_SIZE
 * always suffice) the call returns NUMERAVA_TOO_LONG with `out` holding the
 * line's first `size - 1` bytes; with `size` 0 it writes nothing. In the
 * unlikely case that it cannot have the little memory it needs, it returns
 * NUMERAVA_NO_MEMORY with `out` empty (-1 until 1.1.0).
 */
NUMERAVA_API int numerava_answer(const char *function, const char *const *args, size_t count, char *out, size_t size);

/* One line of `numerava --batch`: "FUNCTION ARG..." with its fields
 * separated by blanks and tabs.
 *
 * `line` holds `length` bytes (it need not be NUL-terminated); the line ends
 * at its first LF, if it has one, and a CR right before that end is dropped,
 * as the batch drops it. Writes into `out` the line the batch writes for it,
 * without the line end: the answer, the run-time error's message, or
 * "Error: " and the reason for a refusal; an empty line for an empty or
 * blank one. Returns what that line adds to the batch's exit code: 0, the
 * run-time error's number, or 2 for a refusal. `out` and `size` as for
 * numerava_answer, NUMERAVA_TOO_LONG and NUMERAVA_NO_MEMORY included.
 */
NUMERAVA_API int numerava_answer_line(const char *line, size_t length, char *out, size_t size);

/* The text a double becomes at the function's first prompt (the one
 * argument of every function but power and log, whose BASE it is), as
 * numerava_answer_values writes it: the decimal text with the most
 * significant digits that the prompt keeps, 12 characters for the
 * trigonometric functions (their argument passes through a six-byte real
 * of about 12 digits anyway), 64 for a number read at a prompt, 32 for the
 * factorial, 126 for the prime test. The shortest text that reads back as
 * the same double when that fits ("0.1", "1e-7", "5"); else the value
 * correctly rounded (ties to even) to the most digits that fit, in the form
 * that keeps most: plain ("3.1415926536", ".33333333333" without its
 * leading zero) or with an exponent without padding ("2225074e-314").
 *
 * Returns 0 when the text reads back as `value`; NUMERAVA_ROUNDED when it
 * is `value` rounded; NUMERAVA_REFUSED with the reason in `out` for an
 * unknown function ("unknown function 'sqrt'") or an infinity or a NaN
 * ("sine: X is inf, not a finite number"). `out` and `size` as for
 * numerava_answer: NUMERAVA_TOO_LONG when the text and its NUL do not fit
 * (128 bytes always suffice).
 *
 * Computed in integers alone: it touches no floating-point state and takes
 * no lock, and it allocates nothing but for the reason of a refusal: with a
 * known function's name and a finite value it may be called from a signal
 * handler. Any thread may call it at any time.
 */
NUMERAVA_API int numerava_fitted(const char *function, double value, char *out, size_t size);

/* Why run-time error `number` came at `place` ("0005:0039", as its message
 * writes it; the hexadecimal digits in either case), in words: "the
 * logarithm of a number not above zero" for 207 at 0005:0039, "a factorial
 * above 1754!" for 205 at 000A:0014, "X is not a number" for 106 at
 * 0004:002C. The command line's second line after the message says the
 * same with the texts that were typed ("numerava: ln: the logarithm of 0").
 *
 * Returns 0 with the words in `out`; NUMERAVA_REFUSED with `out` empty when
 * the place has no such error (or `place` is of another form). `out` and
 * `size` as for numerava_answer (NUMERAVA_LINE_SIZE always suffice).
 *
 * The words come from a table: the call takes no lock, allocates nothing
 * and touches no floating-point state, so it may be called from any thread
 * and from a signal handler.
 */
NUMERAVA_API int numerava_reason(int number, const char *place, char *out, size_t size);

/* The version of the library, the program's: "1.1.0". A static string. */
NUMERAVA_API const char *numerava_version(void);

#ifdef __cplusplus
}
#endif

#endif /* NUMERAVA_H */
