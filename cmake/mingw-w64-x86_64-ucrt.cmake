# Cross-builds tarnwick.dll for 64-bit Windows against the Universal C Runtime
# (ucrtbase.dll, reached through the api-ms-win-crt-* API sets), the runtime
# of R 4.2 and later, of python.org's Python and of everything built with
# Visual Studio 2015 or later. Debian's MinGW-w64 targets msvcrt.dll by
# default; this file builds on that toolchain and moves every program and DLL
# of the build to the UCRT:
#
#   cmake --preset windows-ucrt && cmake --build --preset windows-ucrt && ctest --preset windows-ucrt
#
# Two things change. Every compile defines _UCRT, so the MinGW-w64 headers
# declare the UCRT's functions (stdout through __acrt_iob_func, printf through
# __stdio_common_vfprintf). Every link reads a specs file made here from the
# compiler's own, which names -lucrt where the stock one names -lmsvcrt and
# drops -lmoldname: Debian builds libmoldname.a against msvcrt.dll, and the
# UCRT import library carries those names itself.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)

set(TARNWICK_WINDOWS_RUNTIME ucrt)

if(NOT EXISTS ${CMAKE_FIND_ROOT_PATH}/lib/libucrt.a)
  message(FATAL_ERROR "${CMAKE_FIND_ROOT_PATH}/lib/libucrt.a, the UCRT import library, is missing "
                      "(Debian package mingw-w64-x86-64-dev)")
endif()

execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpspecs
                OUTPUT_VARIABLE tarnwick_stock_specs RESULT_VARIABLE tarnwick_specs_status)
if(NOT tarnwick_specs_status EQUAL 0 OR NOT tarnwick_stock_specs MATCHES "-lmsvcrt[ \t\n]")
  message(FATAL_ERROR "${CMAKE_C_COMPILER} -dumpspecs gave no link rule naming -lmsvcrt "
                      "(status ${tarnwick_specs_status}); cannot derive the UCRT link rules")
endif()
string(REGEX REPLACE "-lmsvcrt([ \t\n])" "-lucrt\\1" tarnwick_ucrt_specs "${tarnwick_stock_specs}")
string(REGEX REPLACE "-lmoldname[ \t]*" "" tarnwick_ucrt_specs "${tarnwick_ucrt_specs}")

# Written only when its text changes, so a new configure run relinks nothing.
set(TARNWICK_UCRT_SPECS ${CMAKE_BINARY_DIR}/ucrt.specs)
set(tarnwick_old_specs "")
if(EXISTS ${TARNWICK_UCRT_SPECS})
  file(READ ${TARNWICK_UCRT_SPECS} tarnwick_old_specs)
endif()
if(NOT tarnwick_old_specs STREQUAL tarnwick_ucrt_specs)
  file(WRITE ${TARNWICK_UCRT_SPECS} "${tarnwick_ucrt_specs}")
endif()

set(CMAKE_C_FLAGS_INIT "-D_UCRT")
set(CMAKE_CXX_FLAGS_INIT "-D_UCRT")
set(CMAKE_RC_FLAGS_INIT "-D_UCRT")
foreach(kind IN ITEMS EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-specs=${TARNWICK_UCRT_SPECS}")
endforeach()
