# Installation: the module with its SONAME and version links, the header, a
# CMake package (find_package(tarnwick) gives tarnwick::tarnwick), a
# pkg-config file and, when it is built, the command-line host.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TARNWICK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/tarnwick
    CACHE STRING "Where tarnwickConfig.cmake is installed, below the prefix")

install(TARGETS tarnwick EXPORT tarnwickTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tarnwick.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The module needs nothing beyond the C runtime, so the exported targets are
# the whole package file.
install(EXPORT tarnwickTargets
  FILE tarnwickConfig.cmake
  NAMESPACE tarnwick::
  DESTINATION ${TARNWICK_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tarnwickConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tarnwickConfigVersion.cmake
  DESTINATION ${TARNWICK_INSTALL_CMAKEDIR})

# The pkg-config file names the prefix relative to its own directory, so the
# tree still works when `cmake --install --prefix` puts it somewhere else.
set(pc_directory ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
function(tarnwick_pc_path variable directory)
  if(IS_ABSOLUTE "${directory}")
    set(${variable} "${directory}" PARENT_SCOPE)
  else()
    set(${variable} "\${prefix}/${directory}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${pc_directory}")
  set(TARNWICK_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH pc_to_prefix /prefix/${pc_directory} /prefix)
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(TARNWICK_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
endif()
tarnwick_pc_path(TARNWICK_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
tarnwick_pc_path(TARNWICK_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarnwick.pc.in ${PROJECT_BINARY_DIR}/tarnwick.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tarnwick.pc DESTINATION ${pc_directory})

# The inference library, which the command-line host links, beside the
# module it calls; installed, it finds the module in its own directory. Its
# header is the documentation of its C entries for programs that call them.
if(TARGET tarnwick_inference)
  set_target_properties(tarnwick_inference PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS tarnwick_inference LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/inference/include/tarnwick_inference.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

# The host finds the installed module and inference library relative to its
# own directory.
if(TARGET tarnwick_cli)
  install(TARGETS tarnwick_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The manual, README.md and the pages of docs/ with their pictures and
# example programs, under share/doc/tarnwick as in the sources (so that
# their links hold), where the help and the manual page send the reader.
if(TARGET tarnwick_cli)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR}
    FILES_MATCHING PATTERN "*.md" PATTERN "*.png" REGEX "/docs/examples/")
endif()

# Its manual page and its bash completion, where man and bash-completion look
# under the prefix.
if(TARNWICK_MANUAL_PAGE)
  install(FILES ${TARNWICK_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${TARNWICK_BASH_COMPLETION}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tarnwick)
endif()
