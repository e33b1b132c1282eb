#!/usr/bin/env bash
# The installed library as a CMake project meets it: find_package(numerava
# CONFIG) in a fresh prefix, numerava::numerava from C++ and
# numerava::numerava_static from C, in a project of both languages and in
# one of C alone; and a C program linked with pkg-config --static alone.
# Each gives an answer and a batch line.
#
#   package_test.sh CMAKE BUILD_DIR SOURCE_DIR CXX CXX_FLAGS [CC]
#
# (The user's project takes the build's C++ compiler and flags: a static C++
# library needs the C++ run time it was built against, libc++ or libstdc++.)
set -euo pipefail
cmake=$1 build=$2 source=$3 cxx=$4 cxx_flags=$5 cc=${6:-}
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

# C alone: no C++ compiler in the project, nor on pkg-config's line. (A
# build against libc++ names it, which the C compiler finds only with the
# build's flags: that case is left to the project of both languages.)
if [ -n "$cc" ] && [[ "$cxx_flags" != *libc++* ]]; then
  "$cmake" -S "$source/library/tests/package_c" -B "$work/c_user" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_C_COMPILER="$cc" >/dev/null
  "$cmake" --build "$work/c_user" >/dev/null
  diff <(echo "$expected") <("$work/c_user/static_user")
  command -v pkg-config >/dev/null || exit 0
  pc=$(dirname "$(find "$work/prefix" -name numerava.pc)")
  # shellcheck disable=SC2046  # pkg-config's words are meant to be split
  "$cc" -static -o "$work/pc_user" "$source/library/tests/package/user.c" \
    $(PKG_CONFIG_PATH=$pc pkg-config --static --cflags --libs numerava)
  diff <(echo "$expected") <("$work/pc_user")
fi
