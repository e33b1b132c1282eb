#!/usr/bin/env bash
# The installed library as a C program meets it: installed into a fresh
# prefix by cmake --install, a C99 program built with pkg-config against it,
# and for every command line of the command-line tests (the recorded corpus,
# its texts with blanks, the cases of the answer modes' tests) the program's
# exit code and line, from one thread and then from 16 at once; each batch
# line of the corpus as --batch answers it; and the library's version.
#
#   c_program_test.sh CMAKE BUILD_DIR SOURCE_DIR NUMERAVA CC
set -euo pipefail
cmake=$1 build=$2 source=$3 numerava=$4 cc=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$work/prefix" -name numerava.pc)")
# shellcheck disable=SC2046  # pkg-config's words are meant to be split
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror -o "$work/answer_cases" "$source/library/tests/answer_cases.c" \
  $(pkg-config --cflags --libs numerava) -lpthread
export LD_LIBRARY_PATH
LD_LIBRARY_PATH=$(pkg-config --variable=libdir numerava)

# The command lines, a tab between words.
corpus=$source/app/tests/corpus
{
  tr ' ' '\t' < "$corpus/answers.in" | sed 's/\t\t*/\t/g; s/^\t//; s/\t$//' | grep -v '^$'
  cut -d'|' -f1-3 "$corpus/one_answers.expected" | sed 's/|$//' | tr '|' '\t'
  cat "$source/library/tests/command_lines.tsv"
} > "$work/cases"

# What the command line gives: its exit code and its line (the answer on
# standard output; a run-time error's message, the first line on standard
# error; for 2 the reason after "numerava: ", without the hint).
# (Read with a separator that is no blank, so that empty words stay, and a
# last word that ends the line, so that an empty one before it stays too.)
sed 's/$/\t./' "$work/cases" | tr '\t' '\037' | while IFS=$'\037' read -r -a words; do
  unset 'words[-1]'
  set +e
  "$numerava" "${words[@]}" > "$work/out" 2> "$work/err"
  code=$?
  set -e
  case $code in
    0) text=$(cat "$work/out") ;;
    2) text=$(head -n 1 "$work/err" | sed "s/^numerava: //; s/; try 'numerava --help'\$//") ;;
    *) text=$(head -n 1 "$work/err") ;;
  esac
  printf '%s\t%s\n' "$code" "$text"
done > "$work/expected"

"$work/answer_cases" < "$work/cases" > "$work/got"
diff "$work/expected" "$work/got"
"$work/answer_cases" --threads 16 < "$work/cases" > /dev/null

# The batch's lines, each by itself; the corpus's recorded output is --batch's.
"$work/answer_cases" --lines --threads 16 < "$corpus/answers.in" | cut -f2- > "$work/lines"
diff "$corpus/answers.out" "$work/lines"

cat > "$work/version.c" <<'PROGRAM'
#include <stdio.h>
#include <numerava.h>
int main(void) { return printf("numerava %s\n", numerava_version()) < 0; }
PROGRAM
# shellcheck disable=SC2046
"$cc" -std=c99 -o "$work/version" "$work/version.c" $(pkg-config --cflags --libs numerava)
diff <("$numerava" --version) <("$work/version")
echo "$(wc -l < "$work/cases") command lines and $(wc -l < "$corpus/answers.in") batch lines answered alike"
