# FindMPFR: GNU MPFR and the GMP it is built on.
#
# Result variables: MPFR_FOUND, MPFR_VERSION, MPFR_INCLUDE_DIRS, MPFR_LIBRARIES.
# Imported target: MPFR::MPFR (links GMP as well).
# Cache variables: MPFR_INCLUDE_DIR, MPFR_LIBRARY, GMP_INCLUDE_DIR, GMP_LIBRARY.
#
# Multiarch: with CMAKE_LIBRARY_ARCHITECTURE set (i386-linux-gnu in the i686
# toolchain) the searches look in lib/<arch> and include/<arch> first, where
# Debian puts libmpfr-dev:i386, libgmp-dev:i386 and the per-architecture
# gmp.h. A test program is then compiled and linked with the project's flags
# (-m32 there), so that libraries of the wrong architecture are refused here
# and not at link time.
include(FindPackageHandleStandardArgs)
include(CheckCSourceCompiles)
include(CMakePushCheckState)

find_path(MPFR_INCLUDE_DIR mpfr.h)
find_path(GMP_INCLUDE_DIR gmp.h)
find_library(MPFR_LIBRARY NAMES mpfr libmpfr)
find_library(GMP_LIBRARY NAMES gmp libgmp)

if(MPFR_INCLUDE_DIR AND EXISTS ${MPFR_INCLUDE_DIR}/mpfr.h)
  file(STRINGS ${MPFR_INCLUDE_DIR}/mpfr.h _mpfr_version_line
       REGEX "^#define[ \t]+MPFR_VERSION_STRING[ \t]+\"[^\"]+\"")
  string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" MPFR_VERSION "${_mpfr_version_line}")
  unset(_mpfr_version_line)
endif()

if(MPFR_INCLUDE_DIR AND GMP_INCLUDE_DIR AND MPFR_LIBRARY AND GMP_LIBRARY)
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_INCLUDES ${MPFR_INCLUDE_DIR} ${GMP_INCLUDE_DIR})
  set(CMAKE_REQUIRED_LIBRARIES ${MPFR_LIBRARY} ${GMP_LIBRARY})
  set(CMAKE_REQUIRED_QUIET ON)
  check_c_source_compiles([[
#include <mpfr.h>
int main(void) {
  mpfr_t x;
  mpfr_init2(x, 53);
  mpfr_set_d(x, 1.0, MPFR_RNDN);
  mpfr_subnormalize(x, 0, MPFR_RNDN);
  mpfr_clear(x);
  return 0;
}
]] MPFR_LINKS)
  cmake_pop_check_state()
endif()

find_package_handle_standard_args(MPFR
  REQUIRED_VARS MPFR_LIBRARY GMP_LIBRARY MPFR_INCLUDE_DIR GMP_INCLUDE_DIR MPFR_LINKS
  VERSION_VAR MPFR_VERSION)

if(MPFR_FOUND)
  set(MPFR_INCLUDE_DIRS ${MPFR_INCLUDE_DIR} ${GMP_INCLUDE_DIR})
  set(MPFR_LIBRARIES ${MPFR_LIBRARY} ${GMP_LIBRARY})
  if(NOT TARGET MPFR::GMP)
    add_library(MPFR::GMP UNKNOWN IMPORTED)
    set_target_properties(MPFR::GMP PROPERTIES
      IMPORTED_LOCATION ${GMP_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${GMP_INCLUDE_DIR})
  endif()
  if(NOT TARGET MPFR::MPFR)
    add_library(MPFR::MPFR UNKNOWN IMPORTED)
    set_target_properties(MPFR::MPFR PROPERTIES
      IMPORTED_LOCATION ${MPFR_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${MPFR_INCLUDE_DIR}
      INTERFACE_LINK_LIBRARIES MPFR::GMP)
  endif()
endif()
mark_as_advanced(MPFR_INCLUDE_DIR MPFR_LIBRARY GMP_INCLUDE_DIR GMP_LIBRARY)
