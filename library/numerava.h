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

/* The return codes besides 0 (an answer) and -1 (the line did not fit). */
#define NUMERAVA_REFUSED 2             /* a text, a name or a count refused */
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
 * always suffice) the call returns -1 with `out` holding the line's first
 * `size - 1` bytes; with `size` 0 it writes nothing. -1 is also what a call
 * returns in the unlikely case that it cannot have the little memory it
 * needs, with `out` empty.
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
 * numerava_answer, -1 included.
 */
NUMERAVA_API int numerava_answer_line(const char *line, size_t length, char *out, size_t size);

/* The version of the library, the program's: "1.1.0". A static string. */
NUMERAVA_API const char *numerava_version(void);

#ifdef __cplusplus
}
#endif

#endif /* NUMERAVA_H */
