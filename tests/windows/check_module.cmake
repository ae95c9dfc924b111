# Reads the PE headers of tarnwick.dll with the cross objdump -p and checks
#   CHECK=exports: the module name tarnwick.dll and the export directory: the
#                  seventeen names and nothing else, with the ordinals 1 to 17
#                  given in byte-wise ascending order of the names;
#   CHECK=imports: the DLLs it imports: KERNEL32 and the system C runtime only
#                  (no MinGW runtime DLL to ship beside it).
# Usage: cmake -DOBJDUMP=<objdump> -DMODULE=<tarnwick.dll> -DCHECK=<check> -P check_module.cmake
cmake_minimum_required(VERSION 3.25)

# The seventeen exports, in the order the public header declares them.
set(header_exports
  findMaxtrixElement caseIprob caseIIprob p0 p1 p2 p4 pxxx pxxy pyxx pxyx pxyz tripleProb
  rndu nextNucleotide simnucleotides main)
# DLLs a module may import and still run on every Windows with nothing beside
# it: the system C runtime (msvcrt.dll, or the Universal CRT and its API sets)
# and KERNEL32.
set(system_dll_pattern "^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")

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
elseif(CHECK STREQUAL "imports")
  string(REGEX MATCHALL "DLL Name: [^\n]+" dll_lines "${headers}")
  set(imports "")
  foreach(dll_line IN LISTS dll_lines)
    string(REGEX REPLACE "^DLL Name: " "" dll "${dll_line}")
    list(APPEND imports "${dll}")
    string(TOLOWER "${dll}" dll_lower)
    if(NOT dll_lower MATCHES "${system_dll_pattern}")
      list(APPEND problems "imports ${dll}, which would have to ship beside the module")
    endif()
  endforeach()
  if(NOT imports)
    list(APPEND problems "no import directory found in the output of ${OBJDUMP} -p")
  endif()
  message(STATUS "imports: ${imports}")
else()
  message(FATAL_ERROR "CHECK must be exports or imports, not '${CHECK}'")
endif()

if(problems)
  list(JOIN problems "\n  " report)
  message(FATAL_ERROR "${MODULE}:\n  ${report}")
endif()
