# The common part of the toolchain files for Linux machines that Debian's
# cross compilers (g++-TRIPLE) build for: each sets NUMERAVA_CROSS_TRIPLE,
# CMAKE_SYSTEM_PROCESSOR, NUMERAVA_CROSS_QEMU and, where qemu's default
# processor will not do, NUMERAVA_CROSS_QEMU_CPU; then includes this. None of
# these machines has the x87: Ext80 is the software implementation. The tests
# run under qemu's user-mode emulator (qemu-user), with the target's
# libraries from /usr/TRIPLE.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${NUMERAVA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${NUMERAVA_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${NUMERAVA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(NUMERAVA_QEMU NAMES ${NUMERAVA_CROSS_QEMU} ${NUMERAVA_CROSS_QEMU}-static)
if(NUMERAVA_QEMU)
  if(NUMERAVA_CROSS_QEMU_CPU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${NUMERAVA_QEMU} -cpu ${NUMERAVA_CROSS_QEMU_CPU} -L /usr/${NUMERAVA_CROSS_TRIPLE})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${NUMERAVA_QEMU} -L /usr/${NUMERAVA_CROSS_TRIPLE})
  endif()
endif()
