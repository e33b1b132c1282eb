#!/usr/bin/env bash
# The Dask example against the batch: files of every kind the batch must get
# right, cut into small parts, answered by a local cluster of two workers and
# by a scheduler's two workers (the parts sent, and read where they are);
# each output must be byte for byte `numerava --batch`'s, and each status the
# one it exits with.
#
#   examples/dask_batch_test.sh NUMERAVA PYTHON
#
# NUMERAVA is the program; PYTHON the interpreter that has Dask's distributed
# scheduler and can import the numerava module (PYTHONPATH as it is set).
set -euo pipefail
part=4096 # every file larger than that spreads over both workers
source "$(dirname "$0")/batch_inputs.sh"
cd "$work"

passed=0 failed=0
# check HOW: OUT_DIR's files and the statuses against --batch's.
check() {
  local file name status
  for file in in/*; do
    name=${file#in/}
    status=0
    "$numerava" --batch <"$file" >"$name.expected" 2>/dev/null || status=$?
    if ! cmp -s "$name.expected" "out/$name"; then
      echo "FAIL $1, $name: the output differs from numerava --batch's"
      failed=$((failed + 1))
    elif ! grep -qx "$name: $status" statuses; then
      echo "FAIL $1, $name: status $(grep "^$name: " statuses || echo none), numerava --batch's $status"
      failed=$((failed + 1))
    else
      passed=$((passed + 1))
    fi
  done
  if [ "$(ls -A out | wc -l)" != "$(ls -A in | wc -l)" ]; then
    echo "FAIL $1: OUT_DIR holds more than the answers: $(ls -A out)"
    failed=$((failed + 1))
  fi
  rm -r out
}

# The local cluster, whose workers read and write the files themselves.
"$python" "$here/dask_batch.py" in out --workers 2 --part-size $part >statuses
check "a local cluster"

# A cluster of its own: a scheduler and two workers on 127.0.0.1, the parts
# sent to them and the answers back, then the same with --shared.
"$python" -m distributed.cli.dask_scheduler --host 127.0.0.1 --port 0 --no-dashboard \
  --scheduler-file scheduler.json >scheduler.log 2>&1 &
pids=$!
trap 'kill $pids 2>/dev/null; rm -rf "$work"' EXIT
for ((i = 0; i < 100; i++)); do
  [ -s scheduler.json ] && break
  sleep 0.1
done
"$python" -m distributed.cli.dask_worker --scheduler-file scheduler.json --nworkers 2 --nthreads 1 \
  --no-dashboard --host 127.0.0.1 >workers.log 2>&1 &
pids="$pids $!"
address=$("$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))["address"])' scheduler.json)
"$python" -c 'import sys, distributed; distributed.Client(sys.argv[1]).wait_for_workers(2, timeout=60)' "$address"
"$python" "$here/dask_batch.py" in out --scheduler "$address" --part-size $part >statuses
check "a scheduler's cluster"
"$python" "$here/dask_batch.py" in out --scheduler "$address" --shared --part-size $part >statuses
check "a scheduler's cluster, --shared"

echo "dask_batch: $passed passed, $failed failed"
((failed == 0))
