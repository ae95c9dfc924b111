# Cross-builds tarnwick.dll for 64-bit Windows with Debian's MinGW-w64
# (g++-mingw-w64-x86-64) and runs the cross-built tests under Wine. On its own
# this file links the legacy C runtime msvcrt.dll, the compiler's default, for
# hosts that run on it (R before 4.2, older MinGW programs):
#
#   cmake --preset windows-msvcrt && cmake --build --preset windows-msvcrt && ctest --preset windows-msvcrt
#
# mingw-w64-x86_64-ucrt.cmake builds on it for the Universal C Runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The C runtime every program and DLL of the build links: msvcrt or ucrt.
set(TARNWICK_WINDOWS_RUNTIME msvcrt)

set(TARNWICK_MINGW_TRIPLET x86_64-w64-mingw32)

# Debian installs each compiler in two thread models; the win32 one needs no
# winpthread DLL at run time, so it comes first where both are installed.
find_program(CMAKE_C_COMPILER NAMES ${TARNWICK_MINGW_TRIPLET}-gcc-win32 ${TARNWICK_MINGW_TRIPLET}-gcc
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TARNWICK_MINGW_TRIPLET}-g++-win32 ${TARNWICK_MINGW_TRIPLET}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TARNWICK_MINGW_TRIPLET}-windres)

# Headers and libraries come from the MinGW-w64 tree only, programs from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TARNWICK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Cross-built test programs run under Wine. Debian's wine64 package puts its
# loader in /usr/lib/wine; the wine package adds /usr/bin/wine.
find_program(TARNWICK_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine
             DOC "Wine loader that runs the cross-built tests")
if(TARNWICK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNWICK_WINE})
endif()
