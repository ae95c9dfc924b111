# Reads the PE headers of a cross-built DLL or program with the cross objdump
# and checks
#   CHECK=exports:   the module name tarnwick.dll and the export directory: the
#                    seventeen names and nothing else, with the ordinals 1 to 17
#                    given in byte-wise ascending order of the names;
#   CHECK=imports:   the DLLs it imports: KERNEL32 and the C runtime RUNTIME
#                    only, none of the other runtime's (a module on two
#                    runtimes would have two generators behind rand and two
#                    standard output buffers) and no MinGW runtime DLL to ship
#                    beside it;
#   CHECK=formatter: the printf family that formats the trace lines is the C
#                    runtime's: its entry (msvcrt.dll's printf, the UCRT's
#                    __stdio_common_vfprintf) is imported and MinGW-w64's own
#                    formatter (libmingwex's __mingw_vfprintf, __pformat) is not
#                    linked in, as the module's symbol table shows.
# RUNTIME is msvcrt (msvcrt.dll) or ucrt (ucrtbase.dll through its
# api-ms-win-crt-* API sets).
# Usage: cmake -DOBJDUMP=<objdump> -DMODULE=<file> -DCHECK=<check> [-DRUNTIME=<runtime>]
#              -P check_module.cmake
cmake_minimum_required(VERSION 3.25)

# The seventeen exports, in the order the public header declares them.
set(header_exports
  findMaxtrixElement caseIprob caseIIprob p0 p1 p2 p4 pxxx pxxy pyxx pxyx pxyz tripleProb
  rndu nextNucleotide simnucleotides main)
# The DLLs of each C runtime, in lower case.
set(runtime_dll_pattern_msvcrt "^msvcrt\\.dll$")
set(runtime_dll_pattern_ucrt "^(ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
# The runtime's entry that its printf family formats through.
set(runtime_formatter_msvcrt printf)
set(runtime_formatter_ucrt __stdio_common_vfprintf)
# Symbols of MinGW-w64's own printf family (libmingwex), which formats %f
# with code of its own: "nan" where msvcrt.dll writes "-1.#IND00".
set(mingw_formatter_pattern "^(__mingw_(v|f|vf|s|vs|sn|vsn)?printf|__mingw_pformat|__pformat_[a-z_]+)$")

if(CHECK MATCHES "^(imports|formatter)$" AND NOT RUNTIME MATCHES "^(msvcrt|ucrt)$")
  message(FATAL_ERROR "RUNTIME must be msvcrt or ucrt, not '${RUNTIME}'")
endif()
if(RUNTIME STREQUAL "msvcrt")
  set(other_runtime ucrt)
else()
  set(other_runtime msvcrt)
endif()

execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed: ${status}")
endif()
string(REPLACE ";" "\\;" headers "${headers}")
string(REPLACE "\n" ";" lines "${headers}")

set(problems "")

if(CHECK STREQUAL "exports")
  # Module name, ordinal base and size of the export address table.
  string(REGEX MATCH "\nName[ \t]+[0-9a-fA-F]+ ([^\n]*)" _ "${headers}")
  set(module_name "${CMAKE_MATCH_1}")
  if(NOT module_name STREQUAL "tarnwick.dll")
    list(APPEND problems "module name is '${module_name}', not tarnwick.dll")
  endif()
  string(REGEX MATCH "\nOrdinal Base[ \t]+([0-9]+)" _ "${headers}")
  set(base "${CMAKE_MATCH_1}")
  if(NOT base STREQUAL "1")
    list(APPEND problems "ordinal base is '${base}', not 1")
  endif()
  string(REGEX MATCH "\n[ \t]*Export Address Table[ \t]+([0-9a-fA-F]+)\n" _ "${headers}")
  math(EXPR address_count "0x0${CMAKE_MATCH_1}")

  # "[Ordinal/Name Pointer] Table" lists each name with its index into the
  # export address table, "[   3] main"; newer binutils add the biased
  # ordinal, "[   3] +base[   4] main".
  set(in_names FALSE)
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(in_names TRUE)
    elseif(in_names AND line MATCHES "^[ \t]*\\[ *([0-9]+)\\]( \\+base\\[ *([0-9]+)\\])? +([^ ]+)$")
      if("${CMAKE_MATCH_3}" STREQUAL "")
        math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
      else()
        set(ordinal "${CMAKE_MATCH_3}")
      endif()
      list(APPEND found "${CMAKE_MATCH_4}@${ordinal}")
    elseif(in_names AND line STREQUAL "")
      if(found)
        break()
      endif()
    endif()
  endforeach()

  # CMake sorts strings byte by byte, so caseIIprob precedes caseIprob.
  set(expected_order ${header_exports})
  list(SORT expected_order COMPARE STRING CASE SENSITIVE)
  set(expected "")
  set(ordinal 0)
  foreach(name IN LISTS expected_order)
    math(EXPR ordinal "${ordinal} + 1")
    list(APPEND expected "${name}@${ordinal}")
  endforeach()
  list(SORT found)
  list(SORT expected)
  if(NOT found STREQUAL expected)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${found})
    set(extra ${found})
    list(REMOVE_ITEM extra ${expected})
    list(APPEND problems "exports (name@ordinal) missing: [${missing}], unexpected: [${extra}]")
  endif()
  list(LENGTH header_exports export_count)
  if(NOT address_count EQUAL export_count)
    list(APPEND problems "export address table has ${address_count} entries, not ${export_count}")
  endif()
  message(STATUS "module ${module_name}, exports: ${found}")
elseif(CHECK STREQUAL "imports" OR CHECK STREQUAL "formatter")
  # Each "DLL Name: X" line opens the list of the names imported from X,
  # one a line, "\t<vma>\t <hint> <name>", up to the next blank line.
  set(imports "")
  set(dll "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*DLL Name: (.+)$")
      set(dll "${CMAKE_MATCH_1}")
      list(APPEND imports "${dll}")
      string(MAKE_C_IDENTIFIER "${dll}" key)
      set(names_${key} "")
    elseif(dll AND line MATCHES "^[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+([^ \t]+)$")
      list(APPEND names_${key} "${CMAKE_MATCH_1}")
    elseif(line STREQUAL "")
      set(dll "")
    endif()
  endforeach()
  if(NOT imports)
    list(APPEND problems "no import directory found in the output of ${OBJDUMP} -p")
  endif()

  if(CHECK STREQUAL "imports")
    set(runtime_dlls "")
    foreach(dll IN LISTS imports)
      string(TOLOWER "${dll}" dll_lower)
      if(dll_lower MATCHES "${runtime_dll_pattern_${RUNTIME}}")
        list(APPEND runtime_dlls "${dll}")
      elseif(dll_lower MATCHES "${runtime_dll_pattern_${other_runtime}}")
        list(APPEND problems "imports ${dll}, a DLL of the ${other_runtime} runtime, not ${RUNTIME}")
      elseif(NOT dll_lower STREQUAL "kernel32.dll")
        list(APPEND problems "imports ${dll}, which would have to ship beside it")
      endif()
    endforeach()
    if(imports AND NOT runtime_dlls)
      list(APPEND problems "imports no DLL of the ${RUNTIME} runtime")
    endif()
    message(STATUS "imports: ${imports}")
  else()
    set(importers "")
    foreach(dll IN LISTS imports)
      string(TOLOWER "${dll}" dll_lower)
      string(MAKE_C_IDENTIFIER "${dll}" key)
      if(dll_lower MATCHES "${runtime_dll_pattern_${RUNTIME}}"
         AND "${runtime_formatter_${RUNTIME}}" IN_LIST names_${key})
        list(APPEND importers "${dll}")
      endif()
    endforeach()
    if(NOT importers)
      list(APPEND problems "imports no ${runtime_formatter_${RUNTIME}} from the ${RUNTIME} runtime")
    endif()

    # The symbol table names every function linked in; a DLL stripped of it
    # cannot show what is absent, so it fails too.
    execute_process(COMMAND ${OBJDUMP} -t ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${OBJDUMP} -t ${MODULE} failed: ${status}")
    endif()
    string(REPLACE ";" "\\;" symbols "${symbols}")
    string(REPLACE "\n" ";" symbol_lines "${symbols}")
    set(defined "")
    foreach(line IN LISTS symbol_lines)
      if(line MATCHES "^\\[ *[0-9]+\\]\\(sec +[1-9][0-9]*\\).* ([^ ]+)$")
        list(APPEND defined "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    if(NOT "p1" IN_LIST defined)
      list(APPEND problems "the symbol table does not list p1: stripped, cannot tell what is linked in")
    endif()
    set(mingw_formatter "")
    foreach(symbol IN LISTS defined)
      if(symbol MATCHES "${mingw_formatter_pattern}")
        list(APPEND mingw_formatter "${symbol}")
      endif()
    endforeach()
    if(mingw_formatter)
      list(REMOVE_DUPLICATES mingw_formatter)
      list(JOIN mingw_formatter ", " mingw_formatter)
      list(APPEND problems "links MinGW-w64's own printf family: ${mingw_formatter}")
    endif()
    message(STATUS "${runtime_formatter_${RUNTIME}} imported from: ${importers}")
  endif()
else()
  message(FATAL_ERROR "CHECK must be exports, imports or formatter, not '${CHECK}'")
endif()

if(problems)
  list(JOIN problems "\n  " report)
  message(FATAL_ERROR "${MODULE}:\n  ${report}")
endif()
