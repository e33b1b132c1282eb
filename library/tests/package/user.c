/* numerava.h from C, on the static library, beside globals of the program's
   own that share names with the library's insides: only numerava_* reach a
   program from the library, so these link as they would alone. */
#include <numerava.h>

#include <stdio.h>
#include <string.h>

int Console = 1;
int RunTime = 2;
const char *kFunctions = "own";

int main(void) {
  const char *args[] = {"0.5"};
  char out[NUMERAVA_LINE_SIZE];
  int code = numerava_answer("sine", args, 1, out, sizeof out);
  printf("%d %s\n", code, out);
  code = numerava_answer_line("ln 0\n", strlen("ln 0\n"), out, sizeof out);
  printf("%d %s\n", code, out);
  return Console + RunTime != 3 || strcmp(kFunctions, "own") != 0;
}
