# Runs the command-line examples of one page of the documentation (DOC: the
# README or a page of the manual under docs/) as written, from the top of the
# source tree: every line `build/default/tarnwick ...` (up to its comment),
# with HOST in place of build/default/tarnwick. Each must succeed and write
# something. The page must then show what it writes, verbatim:
#   - every example whose arguments match SHOWN;
#   - every example whose first line of output the page shows as a line of
#     its own (a page that shows the start of an output shows all of it).
# Examples of a command in PENDING (a ;-separated list) that `HOST --help`
# does not list yet are skipped and named; once the command exists they run.
# REQUIRE: fail when the page has no example to run.
cmake_policy(VERSION 3.25)
file(READ "${DOC}" page)
get_filename_component(name "${DOC}" NAME)
execute_process(COMMAND ${HOST} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tarnwick --help: status ${status}")
endif()
string(REGEX MATCHALL "\nbuild/default/tarnwick [^\n]*" examples "\n${page}")
set(ran 0)
foreach(example IN LISTS examples)
  string(REGEX REPLACE "^\nbuild/default/tarnwick " "" arguments "${example}")
  string(REGEX REPLACE " +#.*$" "" arguments "${arguments}")
  string(REGEX MATCH "^[a-z]+" command "${arguments}")
  if(command IN_LIST PENDING AND NOT help MATCHES "\n  ${command} ")
    message(STATUS "${name}: skipped until the host has the command ${command}: tarnwick ${arguments}")
    continue()
  endif()
  separate_arguments(argv UNIX_COMMAND "${arguments}")
  execute_process(COMMAND ${HOST} ${argv} WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR out STREQUAL "")
    message(FATAL_ERROR "${name}: tarnwick ${arguments}: status ${status}\n${out}\n${err}")
  endif()
  string(REGEX MATCH "^[^\n]*\n" first "${out}")
  string(FIND "\n${page}" "\n${first}" first_shown)
  if((SHOWN AND arguments MATCHES "${SHOWN}") OR NOT first_shown EQUAL -1)
    string(FIND "${page}" "${out}" shown)
    if(shown EQUAL -1)
      message(FATAL_ERROR "${name} does not show what tarnwick ${arguments} writes:\n${out}")
    endif()
  endif()
  math(EXPR ran "${ran} + 1")
endforeach()
if(ran EQUAL 0 AND REQUIRE)
  message(FATAL_ERROR "${name} has no command-line example to run")
endif()
message(STATUS "${name}: ${ran} examples ran")
