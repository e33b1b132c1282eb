#!/usr/bin/env bash
# The MPI example against the batch: files of every kind the batch must get
# right, answered on 1, 2 and 4 ranks of this machine; each output must be
# byte for byte `numerava --batch`'s, and mpirun's exit status the one it
# exits with.
#
#   examples/mpi_batch_test.sh NUMERAVA PYTHON
#
# NUMERAVA is the program; PYTHON the interpreter that has mpi4py and can
# import the numerava module (PYTHONPATH as it is set; mpirun passes it on).
set -euo pipefail
part=4096
source "$(dirname "$0")/batch_inputs.sh"
# A byte order mark just where the second of two ranks starts: text there.
{ for ((i = 0; i < 100; i++)); do printf 'sine 1\n'; done
  printf '\xef\xbb\xbfsin 0.5\n'; for ((i = 0; i < 98; i++)); do printf 'sine 2\n'; done; printf '\n\n'; } >mark-at-a-rank
cd "$work"

# More ranks than cores where the machine is small; root only when asked.
mpirun=(mpirun --oversubscribe)
[ "$(id -u)" != 0 ] || mpirun+=(--allow-run-as-root)

passed=0 failed=0
for ranks in 1 2 4; do
  for file in in/*; do
    name=${file#in/}
    want=0
    "$numerava" --batch <"$file" >expected 2>/dev/null || want=$?
    got=0
    "${mpirun[@]}" -np "$ranks" "$python" "$here/mpi_batch.py" "$file" out >mpirun.log 2>&1 || got=$?
    if ! cmp -s expected out; then
      echo "FAIL $ranks ranks, $name: the output differs from numerava --batch's"
      tail -n 5 mpirun.log
      failed=$((failed + 1))
    elif [ "$got" != "$want" ]; then
      echo "FAIL $ranks ranks, $name: status $got, numerava --batch's $want"
      failed=$((failed + 1))
    else
      passed=$((passed + 1))
    fi
    rm -f out
  done
done
echo "mpi_batch: $passed passed, $failed failed"
((failed == 0))
