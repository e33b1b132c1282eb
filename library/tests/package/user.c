/* numerava.h from C, on the static library. */
#include <numerava.h>

#include <stdio.h>
#include <string.h>

int main(void) {
  const char *args[] = {"0.5"};
  char out[NUMERAVA_LINE_SIZE];
  int code = numerava_answer("sine", args, 1, out, sizeof out);
  printf("%d %s\n", code, out);
  code = numerava_answer_line("ln 0\n", strlen("ln 0\n"), out, sizeof out);
  printf("%d %s\n", code, out);
  return 0;
}
