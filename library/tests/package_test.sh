#!/usr/bin/env bash
# The installed library as a CMake project meets it: find_package(numerava
# CONFIG) in a fresh prefix, numerava::numerava from C++ and
# numerava::numerava_static from C, each giving an answer and a batch line.
#
#   package_test.sh CMAKE BUILD_DIR SOURCE_DIR CXX CXX_FLAGS
#
# (The user's project takes the build's C++ compiler and flags: a static C++
# library needs the C++ run time it was built against, libc++ or libstdc++.)
set -euo pipefail
cmake=$1 build=$2 source=$3 cxx=$4 cxx_flags=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
"$cmake" -S "$source/library/tests/package" -B "$work/user" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxx_flags" >/dev/null
"$cmake" --build "$work/user" >/dev/null
expected="0  4.79425538604203E-0001
207 Runtime error 207 at 0005:0039."
diff <(echo "$expected") <(LD_LIBRARY_PATH="$(dirname "$(find "$work/prefix" -name 'libnumerava.so*' | head -n 1)")" \
                          "$work/user/shared_user")
diff <(echo "$expected") <("$work/user/static_user")
# The static one holds the library; the shared one needs it.
if ldd "$work/user/static_user" | grep libnumerava >/dev/null; then echo "static_user links libnumerava.so"; exit 1; fi
ldd "$work/user/shared_user" | grep 'libnumerava\.so\.1 ' >/dev/null
