# numerava for 64-bit little-endian MIPS Linux (the n64 ABI) with Debian's cross compiler
# (g++-mips64el-linux-gnuabi64), its tests under qemu-mips64el.
set(NUMERAVA_CROSS_TRIPLE mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(NUMERAVA_CROSS_QEMU qemu-mips64el)
# Debian's baseline, MIPS64 release 2: qemu's default (5KEf) keeps neither
# the rounding mode nor the flags that a program sets in its FCSR.
set(NUMERAVA_CROSS_QEMU_CPU MIPS64R2-generic)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
