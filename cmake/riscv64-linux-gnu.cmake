# numerava for 64-bit RISC-V Linux with Debian's cross compiler
# (g++-riscv64-linux-gnu), its tests under qemu-riscv64.
set(NUMERAVA_CROSS_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(NUMERAVA_CROSS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
