# Sourced by the examples' tests, with their arguments NUMERAVA PYTHON:
# sets $numerava, $python and $here (the examples' folder), and makes in a
# folder $work of its own (taken away at the end) the folder in/ of files of
# every kind the batch must get right, for examples that cut a file into
# parts of about $part bytes; the test is in in/ after it.
numerava=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
python=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
cd "$work/in"
mawk -v n=20000 -f "$here/../bench/mix_lines.awk" >mix
{ cat mix; printf 'ln 0\nfoo\nsine 1 2\nprime 7.5\n\nsine 1\r\n'; cat mix; } >faults
# The first failure decides, in the file's order, whichever part ends first.
{ printf 'sine 1 2\n'; cat mix; printf 'ln 0\n'; } >refusal-then-fault
printf '\xef\xbb\xbfsin 0.5\n\xef\xbb\xbfsin 0.5\nln 0' >mark
# A byte order mark where a part starts is text, as it is to the batch.
{ for ((i = 0; i < part / 8; i++)); do printf 'sine 1\r\n'; done; printf '\xef\xbb\xbfsin 0.5\nsine 2\n'; } >mark-at-a-part
printf '\xff\xfes\0i\0n\0 \0001\0\n\0' >utf16
: >empty
printf '\n\n\n' >blank
printf 'sine 1\nprime 7' >no-final-line-end
{ printf 'sine '; head -c 100000 /dev/zero | tr '\0' '7'; printf '\nsine 0.5\n'; cat mix; } >long-line
