#!/usr/bin/env bash
# numerava.exe under wine in a real terminal: tmux runs it in an 80 x 25
# window, where wine's console shows the program's cells and takes the keys.
# The main menu in its colours, a sine typed with its blinking key-wait
# prompt, F7 as two presses, Quit; then Ctrl+C and a run-time error, each end
# with its exit code, the console's settings as found (the probe starts the
# program and notes them before and after) and the terminal's modes as found.
#
# Usage: windows_console_e2e.sh PROGRAM.exe PROBE.exe EMULATOR...
set -u
program=$1
probe=$2
shift 2
emulator="$*"
command -v tmux >/dev/null || { echo "no tmux"; exit 1; }

dir=$(mktemp -d)
socket=numerava-windows-e2e-$$-0
starts=0
# The window's shell named: without SHELL, tmux takes the login shell (for a
# system user nologin). bash, which outlives an interrupt its child takes as
# a key, as dash does not: Ctrl+C reaches the shell's process group too.
tmux() { env -u TMUX SHELL=/bin/bash tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux kill-server 2>/dev/null; rm -rf "$dir"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  tmux capture-pane -p | sed 's/^/  | /'
  failures=$((failures + 1))
}

screen() { tmux capture-pane -p "$@"; }
line() { screen | sed -n "${1}p"; }
# Waits for the screen to show a fixed text; wine starts slowly.
shows() {
  for _ in $(seq 300); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
# The exit code as the shell saw it, once the program has ended.
status() {
  for _ in $(seq 150); do
    [ -s "$dir/status" ] && { cat "$dir/status"; return; }
    sleep 0.1
  done
  echo "none"
}
# Starts the program through the probe; or, given a pipe to put before it
# ("printf ... |"), directly, since the probe hands on the console alone.
# Wine's console host, which keeps the terminal's modes, gives them back as
# it ends, a moment after the program: the modes after are taken once they
# are back, or after 5 s.
start() {
  # A server of its own each time: one started on the socket of a server
  # still on its way out meets that server's end.
  tmux kill-server 2>/dev/null
  starts=$((starts + 1))
  socket=numerava-windows-e2e-$$-$starts
  rm -f "$dir/status"
  local run="$emulator $probe $dir/settings $program"
  [ $# -gt 0 ] && run="$1 $emulator $program"
  tmux new-session -d -x 80 -y 25 "stty -g > $dir/before; export WINEDEBUG=-all; $run;
    code=\$?; for i in \$(seq 50); do [ \"\$(stty -g)\" = \"\$(cat $dir/before)\" ] && break; sleep 0.1; done
    stty -g > $dir/after; echo \$code > $dir/status; exec sleep 600"
  [ $# -gt 0 ] || shows "Numerava:" || fail "no main menu"
}
modes_as_found() {
  cmp -s "$dir/before" "$dir/after" || fail "terminal modes not given back"
  [ "$(sed -n 1p "$dir/settings")" = "$(sed -n 2p "$dir/settings")" ] ||
    fail "console settings not given back: $(cat "$dir/settings")"
}

echo "main menu, sine, F7, Quit"
start
[ "$(line 5)" = "                 Numerava:" ] || fail "main menu title: $(line 5)"
[ "$(line 7)" = "     A.   Trigonometry" ] || fail "main menu entry: $(line 7)"
# tmux gives each colour where it changes: blue from the first line on.
colours=$(screen -e | sed -n 1,5p | tr -d '\n')
case $colours in *44m*97m*Numerava:*) ;; *) fail "not bright white on blue: $(printf %q "$colours")" ;; esac
# Each key once its screen is shown: under load, keys typed ahead into
# wine's console have been seen lost.
tmux send-keys a
shows "Arctangent" || fail "no trigonometry menu"
tmux send-keys a
shows "Sine(" || fail "no sine prompt"
tmux send-keys -l 0.5
tmux send-keys Enter
shows "Press any key when ready" || fail "no key-wait prompt"
[ "$(line 16)" = "           Sine(0.5)= 4.79425538604203E-0001" ] || fail "sine answer: $(line 16)"
# Blink drawn by the program: the prompt is seen shown and hidden.
seen_hidden=no
for _ in $(seq 40); do
  [ -z "$(line 24)" ] && { seen_hidden=yes; break; }
  sleep 0.05
done
[ $seen_hidden = yes ] || fail "the key-wait prompt does not blink"
shows "Press any key when ready" || fail "the blinking prompt does not come back"
tmux send-keys Space
shows "Enter Function:" || fail "no trigonometry menu after the answer"
tmux send-keys r
shows "Numerava:" || fail "no main menu after R"
tmux send-keys F7  # 0 redraws the main menu, 41h is "A"
shows "Arctangent" || fail "F7 did not open the trigonometry menu"
tmux send-keys r
shows "Numerava:" || fail "no main menu after R"
tmux send-keys q
[ "$(status)" = 0 ] || fail "Quit: exit code $(status)"
screen | grep -q "Numerava:" && fail "Quit left the menu on the screen"
modes_as_found

echo "Ctrl+C"
start
tmux send-keys C-c
[ "$(status)" = 255 ] || fail "Ctrl+C: exit code $(status)"
[ "$(line 17)" = "$(printf '%54s^C' '')" ] || fail "Ctrl+C: $(line 17)"
modes_as_found

echo "run-time error"
start
tmux send-keys b
shows "Natural Logarithm" || fail "no miscellaneous menu"
tmux send-keys c
shows "Natural log of:" || fail "no natural log prompt"
tmux send-keys 0 Enter
[ "$(status)" = 207 ] || fail "ln 0: exit code $(status)"
screen | grep -q "Answer=Runtime error 207 at [0-9A-F]\{4\}:[0-9A-F]\{4\}\.$" || fail "no message after the label"
modes_as_found

echo "keys from a pipe, the screen on the console"
start "printf 'aa0.5\\r' |"
[ "$(status)" = 255 ] || fail "end of piped keys: exit code $(status)"
screen | grep -qF "Sine(0.5)= 4.79425538604203E-0001" || fail "no answer from piped keys"
screen | grep -qF "Press any key when ready^C" || fail "no ^C after the piped keys"
cmp -s "$dir/before" "$dir/after" || fail "terminal modes not given back"

# A reader that goes away after the first line, as "| head -1" does: the
# program's next write fails (wine gives ERROR_PIPE_NOT_CONNECTED, 233), which
# is the quiet end of a closed pipe: exit code 1 and no message. Before,
# "cannot write to standard output". No console here: the shell's own pipes.
echo "a reader that goes away"
# $1: the input; $2: the first line wanted; the rest: the arguments.
reader_gone() {
  local input=$1 want=$2
  shift 2
  local shown="numerava.exe $* | head -1"
  # shellcheck disable=SC2086
  WINEDEBUG=-all $emulator "$program" "$@" < "$input" 2> "$dir/err" | head -n 1 > "$dir/first"
  local code=${PIPESTATUS[0]}
  [ "$code" = 1 ] || { echo "FAIL: $shown: exit code $code"; failures=$((failures + 1)); }
  [ -s "$dir/err" ] && { echo "FAIL: $shown: $(cat "$dir/err")"; failures=$((failures + 1)); }
  [ "$(cat "$dir/first")" = "$want" ] || { echo "FAIL: $shown: first line '$(cat "$dir/first")'"; failures=$((failures + 1)); }
}
yes 'sin 1' | head -n 100000 > "$dir/lines"
for _ in $(seq 3000); do printf 'aa0.5\r r'; done > "$dir/keys"
reader_gone "$dir/lines" " 8.41470984807897E-0001" --batch
reader_gone "$dir/lines" " 8.41470984807897E-0001" --batch --jobs 2
reader_gone "$dir/keys" ""  # the menu program's screens; the first line is blank

[ $failures = 0 ] && echo "all passed"
exit $((failures > 0))
