#!/usr/bin/env bash
# The packages' own tests (debian/tests), run on stand-ins for what they
# test: each fails on a wrong exit status, a wrong answer, a Python of
# py3versions' that lacks the module.
source "$(dirname "$0")/lib.sh"
tests=$root/debian/tests
export AUTOPKGTEST_TMP=$scratch/tmp
mkdir "$AUTOPKGTEST_TMP"

# The program: a stand-in that answers as numerava does, but for one planted
# fault named by FAULT.
standin dpkg-query 'echo 1.1.0'
standin numerava '
case "$*" in
  "sine 0.5") echo " 4.79425538604203E-0001"; [ "${FAULT:-}" = status ] && exit 3; exit 0 ;;
  "ln 0") printf "Runtime error 207 at 0005:0039.\nnumerava: ln: the logarithm of 0\n" >&2; [ "${FAULT:-}" = status-ln ] && exit 0; exit 207 ;;
  --batch) while read -r line; do
             case $line in "sine 0.5") echo " 4.79425538604203E-0001" ;; "ln 0") echo "Runtime error 207 at 0005:0039." ;;
                           "log 2 8") echo " 3.00000000000000E+0000" ;; esac
           done; [ "${FAULT:-}" = status-batch ] && exit 0; exit 207 ;;
  --version) echo "numerava 1.1.0${FAULT:+x}" ;;
esac'
must_pass "program: the stand-in as numerava is" sh "$tests/program"
for fault in status status-ln status-batch version; do
  must_fail "program, planted: $fault" env FAULT=$fault sh "$tests/program"
done

# The library: a compiler stand-in that makes a program of the answer it
# is given.
standin pkg-config 'case "$1" in --modversion) echo 1.1.0 ;; *) echo -lnumerava ;; esac'
standin cc 'out=answer; while [ $# -gt 0 ]; do [ "$1" = -o ] && out=$2; shift; done
printf "#!/bin/sh\necho \"%s\"\nexit %s\n" "${ANSWER:-0 4.79425538604203E-0001 1.1.0}" "${STATUS:-0}" >"$out"; chmod +x "$out"'
standin ldd 'echo "libnumerava.so.1 => /lib/x86_64-linux-gnu/libnumerava.so.1"'
must_pass "library: a program giving the answer" sh "$tests/library"
must_fail "library, planted: a wrong answer" env ANSWER="0 4.79425538604203E-0001 1.0.0" sh "$tests/library"
must_fail "library, planted: exit status 1" env STATUS=1 sh "$tests/library"
standin ldd 'echo "libnumerava.so.1 => /home/user/libnumerava.so.1"'
must_fail "library, planted: a library not the installed one" sh "$tests/library"

# Python: every version py3versions names is asked.
export PYTHON_BIN=$scratch/bin
python_standin() {
  standin "$1" "case \"\$2\" in
  *answers*) echo \"['Runtime error 207 at 0005:0039.', ' 6.90775527898214E+0000']\" ;;
  *) echo \" 4.79425538604203E-0001\" ;;
esac
$2"
}
python_standin python3.11 ''
python_standin python3.12 ''
standin py3versions 'echo python3.11 python3.12'
must_pass "python: each Python with the module" sh "$tests/python"
python_standin python3.12 'exit 1'
must_fail "python, planted: the second Python fails to import it" sh "$tests/python"
standin py3versions 'echo'
must_fail "python, planted: py3versions names none" sh "$tests/python"
finish
