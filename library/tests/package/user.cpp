// numerava.h from C++: one answer and one batch line.
#include <numerava.h>

#include <cstdio>
#include <cstring>

int main() {
  const char* args[] = {"0.5"};
  char out[NUMERAVA_LINE_SIZE];
  int code = numerava_answer("sine", args, 1, out, sizeof out);
  std::printf("%d %s\n", code, out);
  const char line[] = "ln 0\n";
  code = numerava_answer_line(line, std::strlen(line), out, sizeof out);
  std::printf("%d %s\n", code, out);
  return 0;
}
