# numerava for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu), its tests under qemu-aarch64.
set(NUMERAVA_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(NUMERAVA_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
