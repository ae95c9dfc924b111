# Runs the command given after "--" and fails unless it exits with status 0
# and, when given, its output matches EXPECT, its standard output is exactly
# the text of the file EXPECT_FILE, and the file PNG starts with the PNG
# signature. The module's trace lines are part of the output; they are
# kept out of the test log unless the run fails.
#
#   cmake [-DEXPECT=regex] [-DEXPECT_FILE=file] [-DPNG=file] [-DWORKING_DIRECTORY=dir] -P run_checked.cmake -- program args...
set(command)
set(after_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(after_separator)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "no command after --")
endif()
if(NOT WORKING_DIRECTORY)
  set(WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
if(PNG)
  file(REMOVE "${PNG}")
endif()

execute_process(COMMAND ${command}
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
list(JOIN command " " shown)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${shown}: status ${status}\n--- stdout\n${out}\n--- stderr\n${err}")
endif()
if(DEFINED EXPECT AND NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "${shown}: output does not match ${EXPECT}\n--- stdout\n${out}\n--- stderr\n${err}")
endif()
if(DEFINED EXPECT_FILE)
  file(READ "${EXPECT_FILE}" expected)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${shown}: standard output is not the text of ${EXPECT_FILE}\n"
      "--- expected\n${expected}\n--- stdout\n${out}\n--- stderr\n${err}")
  endif()
endif()
if(PNG)
  if(NOT EXISTS "${PNG}")
    message(FATAL_ERROR "${shown} wrote no ${PNG}")
  endif()
  file(READ "${PNG}" signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${PNG} does not start with the PNG signature (${signature})")
  endif()
endif()
message(STATUS "${shown}: ok")
