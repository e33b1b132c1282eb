# numerava for IBM Z Linux (s390x, big-endian) with Debian's cross compiler
# (g++-s390x-linux-gnu), its tests under qemu-s390x.
set(NUMERAVA_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(NUMERAVA_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
