# Installs the build in BUILD_DIR under a scratch prefix in WORK_DIR, checks
# the installed tree, then builds and runs the documented consumers against
# it: the C++ one through find_package, the C one through pkg-config, and the
# installed command-line host when there is one.

function(run what)
  cmake_parse_arguments(PARSE_ARGV 1 run "" "WORKING_DIRECTORY;OUTPUT" "COMMAND")
  if(NOT run_WORKING_DIRECTORY)
    set(run_WORKING_DIRECTORY ${WORK_DIR})
  endif()
  execute_process(COMMAND ${run_COMMAND} WORKING_DIRECTORY ${run_WORKING_DIRECTORY}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(JOIN run_COMMAND " " shown)
    message(FATAL_ERROR "${what} failed (status ${status}): ${shown}\n--- stdout\n${out}\n--- stderr\n${err}")
  endif()
  if(run_OUTPUT)
    set(${run_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# Fails with message unless the condition in the remaining arguments holds.
function(expect message)
  if(${ARGN})
  else()
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

run("cmake --install" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The module under its real name, with the SONAME and the link-time name as
# links to it, and the SONAME recorded in the file.
set(libdir ${prefix}/${LIBDIR})
expect("${libdir}/${REAL_NAME} is not installed as a file"
  EXISTS ${libdir}/${REAL_NAME} AND NOT IS_SYMLINK ${libdir}/${REAL_NAME})
foreach(link_and_target IN ITEMS "${SONAME}>${REAL_NAME}" "${LINKER_NAME}>${SONAME}")
  string(REPLACE ">" ";" pair "${link_and_target}")
  list(GET pair 0 link)
  list(GET pair 1 target)
  expect("${libdir}/${link} is not a link" IS_SYMLINK ${libdir}/${link})
  file(READ_SYMLINK ${libdir}/${link} points_to)
  expect("${libdir}/${link} points to ${points_to}, not ${target}" points_to STREQUAL target)
endforeach()
if(READELF)
  run("readelf" COMMAND ${READELF} -d ${libdir}/${REAL_NAME} OUTPUT dynamic)
  expect("the installed module's SONAME is not ${SONAME}:\n${dynamic}"
    dynamic MATCHES "\\(SONAME\\)[^\n]*\\[${SONAME}\\]")
endif()
foreach(file IN ITEMS ${INCLUDEDIR}/tarnwick.h ${CMAKEDIR}/tarnwickConfig.cmake
                      ${CMAKEDIR}/tarnwickConfigVersion.cmake ${LIBDIR}/pkgconfig/tarnwick.pc)
  expect("${prefix}/${file} is not installed" EXISTS ${prefix}/${file})
endforeach()

# C++ through find_package, from the installed tree only.
set(cmake_build ${WORK_DIR}/cmake-consumer)
run("configuring the find_package consumer" COMMAND ${CMAKE_COMMAND}
  -S ${EXAMPLES}/cmake -B ${cmake_build} -G ${GENERATOR}
  -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
file(STRINGS ${cmake_build}/CMakeCache.txt found_at REGEX "^tarnwick_DIR:")
expect("find_package found another tarnwick: ${found_at}"
  found_at STREQUAL "tarnwick_DIR:PATH=${prefix}/${CMAKEDIR}")
run("building the find_package consumer" COMMAND ${CMAKE_COMMAND} --build ${cmake_build})
run("running the find_package consumer" COMMAND ${cmake_build}/consumer OUTPUT cxx_out)
if(NOT cxx_out MATCHES "^pxxx = (0\\.[0-9]+)\n$")
  message(FATAL_ERROR "the find_package consumer printed: ${cxx_out}")
endif()
set(cxx_pxxx ${CMAKE_MATCH_1})

# C through pkg-config, with exactly the documented commands.
expect("pkg-config was not found when configuring; install pkg-config" PKG_CONFIG)
set(pc_work ${WORK_DIR}/pkg-config-consumer)
file(COPY ${EXAMPLES}/pkg-config/ DESTINATION ${pc_work})
set(environment PKG_CONFIG_PATH=${libdir}/pkgconfig LD_LIBRARY_PATH=${libdir} CC=${C_COMPILER})
run("pkg-config" COMMAND ${CMAKE_COMMAND} -E env ${environment}
  ${PKG_CONFIG} --modversion tarnwick OUTPUT pc_version)
expect("pkg-config gives version ${pc_version}" pc_version STREQUAL "${VERSION}\n")
run("pkg-config" COMMAND ${CMAKE_COMMAND} -E env ${environment}
  ${PKG_CONFIG} --variable=includedir tarnwick OUTPUT pc_includedir)
string(STRIP "${pc_includedir}" pc_includedir)
file(REAL_PATH "${pc_includedir}" pc_includedir)
file(REAL_PATH "${prefix}/${INCLUDEDIR}" installed_includedir)
expect("pkg-config's includedir ${pc_includedir} is not the installed one"
  pc_includedir STREQUAL installed_includedir)
run("the pkg-config consumer" WORKING_DIRECTORY ${pc_work}
  COMMAND ${CMAKE_COMMAND} -E env ${environment} sh build.sh OUTPUT c_out)
if(NOT c_out MATCHES "pxxx (0\\.[0-9]+)\npxxy 0\\.[0-9]+\npyxx 0\\.[0-9]+\npxyx 0\\.[0-9]+\npxyz 0\\.[0-9]+\n$")
  message(FATAL_ERROR "the pkg-config consumer printed: ${c_out}")
endif()
expect("the two consumers disagree on pxxx: ${cxx_pxxx} and ${CMAKE_MATCH_1}"
  cxx_pxxx STREQUAL CMAKE_MATCH_1)

# The installed host finds the installed module by itself.
if(HOST)
  run("the installed host" COMMAND ${CMAKE_COMMAND} -E env --unset=TARNWICK_LIBRARY
    ${prefix}/${BINDIR}/${HOST} probs 0.3 0.1 0.5 0.2 OUTPUT host_out)
  expect("the installed host printed: ${host_out}" host_out MATCHES "^tau\tt12\t")
endif()

# The manual under share/doc/tarnwick, laid out as in the sources: the
# README, every page of docs/ with its pictures and examples, and the page
# the scan's help sends the reader to, at the path the help names.
if(HOST)
  file(GLOB_RECURSE pages RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/*.md ${SOURCE_DIR}/docs/*.png
    ${SOURCE_DIR}/docs/examples/*)
  foreach(page README.md ${pages})
    expect("${prefix}/${DOCDIR}/${page} is not installed" EXISTS ${prefix}/${DOCDIR}/${page})
    file(SHA256 ${prefix}/${DOCDIR}/${page} installed_hash)
    file(SHA256 ${SOURCE_DIR}/${page} source_hash)
    expect("${prefix}/${DOCDIR}/${page} is not ${SOURCE_DIR}/${page}"
      installed_hash STREQUAL source_hash)
  endforeach()
  run("the installed host's scan help" COMMAND ${CMAKE_COMMAND} -E env --unset=TARNWICK_LIBRARY
    ${prefix}/${BINDIR}/${HOST} scan --help OUTPUT scan_help)
  string(REGEX MATCH "PREFIX/([a-z/]*scan[.]md)" named "${scan_help}")
  expect("the scan's help names no installed page: ${scan_help}" named MATCHES "^PREFIX/")
  expect("the scan's help names ${CMAKE_MATCH_1}, which is not installed"
    EXISTS ${prefix}/${CMAKE_MATCH_1})
endif()

# Its manual page and its bash completion, where man and bash-completion
# look under the prefix, the same files the build wrote.
if(MANUAL_PAGE)
  foreach(installed_and_built IN ITEMS "${MANDIR}/man1/tarnwick.1>${MANUAL_PAGE}"
          "${DATADIR}/bash-completion/completions/tarnwick>${BASH_COMPLETION}")
    string(REPLACE ">" ";" pair "${installed_and_built}")
    list(GET pair 0 installed)
    list(GET pair 1 built)
    expect("${prefix}/${installed} is not installed" EXISTS ${prefix}/${installed})
    file(SHA256 ${prefix}/${installed} installed_hash)
    file(SHA256 ${built} built_hash)
    expect("${prefix}/${installed} is not ${built}" installed_hash STREQUAL built_hash)
  endforeach()
endif()
