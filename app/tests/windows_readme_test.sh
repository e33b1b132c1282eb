#!/usr/bin/env bash
# The Windows README's Command Prompt examples, run as written by cmd under
# wine, each command's output (CR LF made LF) against the lines under it.
#
#   app/tests/windows_readme_test.sh NUMERAVA_EXE README_TXT
#
# An example is a line "    C:\numerava> COMMAND" and the indented lines
# under it up to the next command, a blank line or another prompt's line;
# "numerava.exe" alone (the menus) is left out. All run in one batch file in
# a fresh folder with numerava.exe, in order, so a file one makes is there
# for the next and %ERRORLEVEL% is the last command's.
set -euo pipefail
exe=$1 readme=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$exe" "$work/numerava.exe"
prompt='    C:\numerava> '

commands=() expected=()
current=-1
while IFS= read -r line; do
  line=${line%$'\r'}
  if [[ $line == "$prompt"* ]]; then
    command=${line#"$prompt"}
    if [ "$command" = numerava.exe ]; then
      current=-1
      continue
    fi
    commands+=("$command")
    expected+=("")
    current=$((${#commands[@]} - 1))
  elif [ "$current" -ge 0 ] && [[ $line == "    "* && $line != "    PS "* ]]; then
    expected[current]+="${line#    }"$'\n'
  else
    current=-1
  fi
done <"$readme"
((${#commands[@]} >= 8)) || { echo "only ${#commands[@]} examples in $readme"; exit 1; }

{
  printf '@echo off\r\n'
  # The program's standard error with its output, as a console shows both
  # (not for echo, which would write the blank before 2>&1).
  for command in "${commands[@]}"; do
    [[ $command == numerava.exe* ]] && command+=" 2>&1"
    printf '%s\r\necho @@@\r\n' "$command"
  done
} >"$work/examples.bat"
(cd "$work" && { wine cmd /c examples.bat </dev/null 2>/dev/null || true; } | tr -d "\r") >"$work/out.txt"

failed=0
for ((i = 0; i < ${#commands[@]}; i++)); do
  got=$(awk -v n="$i" '/^@@@$/ { k++; next } k == n' "$work/out.txt")
  want=${expected[i]%$'\n'}
  if [ "$got" != "$want" ]; then
    echo "FAIL: C:\\numerava> ${commands[i]}"
    echo "  expected: $(printf '%q' "$want")"
    echo "  got:      $(printf '%q' "$got")"
    failed=1
  fi
done
echo "${#commands[@]} examples, $([ $failed = 0 ] && echo all held || echo some failed)"
exit $failed
