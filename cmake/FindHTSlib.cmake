# Finds htslib (Debian: libhts-dev), the library of VCF, BCF, BGZF and
# tabix/CSI indexes: pkg-config's module htslib where pkg-config has it,
# else its header and library on the usual paths. Defines HTSlib_FOUND and
# the imported target HTSlib::HTSlib.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PC_HTSLIB QUIET htslib)
endif()
find_path(HTSlib_INCLUDE_DIR htslib/vcf.h HINTS ${PC_HTSLIB_INCLUDE_DIRS})
find_library(HTSlib_LIBRARY NAMES hts HINTS ${PC_HTSLIB_LIBRARY_DIRS})
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(HTSlib REQUIRED_VARS HTSlib_LIBRARY HTSlib_INCLUDE_DIR
  VERSION_VAR PC_HTSLIB_VERSION)
if(HTSlib_FOUND AND NOT TARGET HTSlib::HTSlib)
  add_library(HTSlib::HTSlib UNKNOWN IMPORTED)
  set_target_properties(HTSlib::HTSlib PROPERTIES
    IMPORTED_LOCATION "${HTSlib_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${HTSlib_INCLUDE_DIR}")
endif()
mark_as_advanced(HTSlib_INCLUDE_DIR HTSlib_LIBRARY)
