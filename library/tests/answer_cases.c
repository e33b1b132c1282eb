/* A C99 program on the installed library, as a user would build it:
 *
 *   cc -std=c99 answer_cases.c $(pkg-config --cflags --libs numerava) -lpthread
 *
 * Reads cases from standard input, one a line, and writes for each its
 * return code, a tab and the line the call wrote:
 *   answer_cases           each case is FUNCTION<TAB>ARG<TAB>ARG...: numerava_answer
 *   answer_cases --lines   each case is a batch line: numerava_answer_line
 * With --threads N it then answers every case again on N threads at once,
 * each starting at another case, and fails (exit 1, the case on standard
 * error) when any answer differs from the first. On Linux it also fails when
 * the calls changed which signals the process catches. */
#define _POSIX_C_SOURCE 200809L

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <numerava.h>

#define MOST_CASES 4096
#define MOST_ARGS 8

struct Case {
  char *text; /* the input line, its fields split in place */
  char *function;
  const char *args[MOST_ARGS];
  size_t count;
  int code;
  char out[NUMERAVA_LINE_SIZE];
};

static struct Case cases[MOST_CASES];
static size_t caseCount;
static int lines;

static int Answer(const struct Case *c, char *out) {
  if (lines) return numerava_answer_line(c->text, strlen(c->text), out, NUMERAVA_LINE_SIZE);
  return numerava_answer(c->function, c->args, c->count, out, NUMERAVA_LINE_SIZE);
}

static void Split(struct Case *c) {
  char *field = c->text, *tab;
  c->function = field;
  c->count = 0;
  while ((tab = strchr(field, '\t')) != NULL && c->count < MOST_ARGS) {
    *tab = '\0';
    field = tab + 1;
    c->args[c->count++] = field;
  }
}

static int differing;
static pthread_mutex_t differingLock = PTHREAD_MUTEX_INITIALIZER;

static void *AnswerAll(void *start) {
  size_t first = (size_t)start, i;
  char out[NUMERAVA_LINE_SIZE];
  for (i = 0; i < caseCount; ++i) {
    const struct Case *c = &cases[(first + i) % caseCount];
    int code = Answer(c, out);
    if (code != c->code || strcmp(out, c->out) != 0) {
      pthread_mutex_lock(&differingLock);
      ++differing;
      fprintf(stderr, "thread %zu: '%s' gave %d '%s', not %d '%s'\n", first, c->function, code, out, c->code, c->out);
      pthread_mutex_unlock(&differingLock);
    }
  }
  return NULL;
}

/* The process's caught signals, as Linux shows them; "" elsewhere. */
static void CaughtSignals(char *mask, size_t size) {
  char line[256];
  FILE *status = fopen("/proc/self/status", "r");
  mask[0] = '\0';
  if (status == NULL) return;
  while (fgets(line, sizeof line, status) != NULL) {
    if (strncmp(line, "SigCgt:", 7) == 0) {
      strncpy(mask, line, size - 1);
      mask[size - 1] = '\0';
    }
  }
  fclose(status);
}

int main(int argc, char **argv) {
  int threads = 0, i;
  char line[8192], before[256], after[256];
  pthread_t ids[64];
  for (i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--lines") == 0) {
      lines = 1;
    } else if (strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = atoi(argv[++i]);
    } else {
      fprintf(stderr, "usage: %s [--lines] [--threads N] < CASES\n", argv[0]);
      return 2;
    }
  }
  if (threads < 0 || threads > 64) return 2;
  CaughtSignals(before, sizeof before);
  while (caseCount < MOST_CASES && fgets(line, sizeof line, stdin) != NULL) {
    struct Case *c = &cases[caseCount++];
    line[strcspn(line, "\n")] = '\0';
    c->text = malloc(strlen(line) + 1);
    if (c->text == NULL) return 1;
    strcpy(c->text, line);
    if (lines) {
      c->function = c->text;
    } else {
      Split(c);
    }
    c->code = Answer(c, c->out);
    printf("%d\t%s\n", c->code, c->out);
  }
  /* (Before any thread: the C library's threads catch signals of their own.) */
  CaughtSignals(after, sizeof after);
  if (strcmp(before, after) != 0) {
    fprintf(stderr, "the caught signals changed: %s to %s\n", before, after);
    return 1;
  }
  for (i = 0; i < threads; ++i) pthread_create(&ids[i], NULL, AnswerAll, (void *)(size_t)(i * 7));
  for (i = 0; i < threads; ++i) pthread_join(ids[i], NULL);
  return differing == 0 ? 0 : 1;
}
