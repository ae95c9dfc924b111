// The C runtime's printf, which writes the trace lines: glibc's on Linux; on
// Windows msvcrt.dll's printf or, in the UCRT build, the UCRT's printf family
// (__stdio_common_vfprintf in ucrtbase.dll). A host on the same runtime shares
// its standard output buffer, so the module's lines and the host's come out
// in call order.
//
// MinGW-w64's <stdio.h> declares printf as a call of MinGW's own formatter
// (libmingwex's __mingw_vfprintf) whenever __USE_MINGW_ANSI_STDIO is 1, and
// libstdc++'s configuration header, which every C++ standard header includes,
// sets it to 1. A translation unit that prints therefore includes <stdio.h>
// through this header and no C++ standard header ahead of it; the Windows
// build defines __USE_MINGW_ANSI_STDIO=0.
#ifndef TARNWICK_MODULE_RUNTIME_PRINTF_HPP
#define TARNWICK_MODULE_RUNTIME_PRINTF_HPP

#include <stdio.h>

#if defined(__MINGW32__) && __USE_MINGW_ANSI_STDIO
#error "printf would be MinGW-w64's own: include this header ahead of C++ standard headers"
#endif

#endif
