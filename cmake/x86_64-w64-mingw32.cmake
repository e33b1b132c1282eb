# numerava.exe for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model of g++-mingw-w64-x86-64-posix: the tests' threads need it). Its long
# double is the x87's 80-bit format, as on x86-64 Linux. The tests run under
# wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(NUMERAVA_WINE NAMES wine wine64)
if(NUMERAVA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NUMERAVA_WINE})
endif()
