# numerava for 64-bit little-endian POWER Linux with Debian's cross compiler
# (g++-powerpc64le-linux-gnu), its tests under qemu-ppc64le.
set(NUMERAVA_CROSS_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(NUMERAVA_CROSS_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
