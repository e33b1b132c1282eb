#!/usr/bin/env bash
# The x87 and the software Ext80 builds on the same random typed arguments,
# COUNT per menu function (default 10^6): the Ext80 bits of every answer, or
# the run-time error number and place, compared one by one.
#
#   bench/compare_builds.sh [COUNT]
#
# Builds build-bits-x87 and build-bits-soft beside the source (Release, no
# tests) and prints, per function, how many answers were alike and how many
# differed; exits 1 if any differed.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-1000000}
for kind in x87 soft; do
  soft=$([[ $kind == soft ]] && echo ON || echo OFF)
  cmake -S . -B "build-bits-$kind" -G Ninja -DNUMERAVA_TESTS=OFF -DNUMERAVA_SOFT_EXT80="$soft" >/dev/null
  cmake --build "build-bits-$kind" --target numerava_answer_bits >/dev/null
done
echo "x87 against software Ext80, $count typed arguments per function:"
time (./build-bits-x87/bench/numerava_answer_bits write "$count" |
  ./build-bits-soft/bench/numerava_answer_bits compare "$count")
