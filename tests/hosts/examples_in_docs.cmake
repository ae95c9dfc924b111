# Fails unless every example program under EXAMPLES appears verbatim in one
# of DOCS (a ;-separated list; missing files are skipped) or of the pages
# DOCS_DIR/*.md of the manual, so the examples the tests run are the ones
# readers see. The data the examples read (alignments, tables, variant
# calls with their indexes, regions) are inputs, not examples, and are not
# shown.
set(text "")
if(DOCS_DIR)
  file(GLOB pages "${DOCS_DIR}/*.md")
  list(APPEND DOCS ${pages})
endif()
foreach(doc IN LISTS DOCS)
  if(EXISTS "${doc}")
    file(READ "${doc}" content)
    string(APPEND text "${content}")
  endif()
endforeach()
file(GLOB_RECURSE examples LIST_DIRECTORIES FALSE "${EXAMPLES}/*")
list(FILTER examples EXCLUDE REGEX "[.](gz|fa|fasta|phy|csv|tsv|bed|tbi|csi)$")
if(NOT examples)
  message(FATAL_ERROR "no examples under ${EXAMPLES}")
endif()
set(missing)
foreach(example IN LISTS examples)
  file(READ "${example}" body)
  string(FIND "${text}" "${body}" at)
  if(at EQUAL -1)
    list(APPEND missing "${example}")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " shown)
  message(FATAL_ERROR "not shown verbatim in the README or the manual:\n  ${shown}")
endif()
