# Makes the binary ATOMS package from the toolbox tree: a copy of the tree
# under the directory name kovrel, its libraries without debug information
# (which names the build's paths), packed into ARCHIVE, alone in its
# directory.
#
# cmake -DTREE=<tree> -DSTAGE=<scratch dir> -DARCHIVE=<archive> -DHELP_JAR=<jar>
#       [-DSTRIP=<strip>] -P make_archive.cmake
if(NOT EXISTS "${HELP_JAR}")
  message(FATAL_ERROR "The package needs the help jar (${HELP_JAR}), which the full host builds: "
                      "install scilab (the full host) and xvfb, then configure again.")
endif()
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
file(COPY "${TREE}/" DESTINATION "${STAGE}/kovrel" USE_SOURCE_PERMISSIONS)
if(STRIP)
  file(GLOB_RECURSE libraries "${STAGE}/kovrel/*.so" "${STAGE}/kovrel/*.so.*" "${STAGE}/kovrel/*.dylib")
  foreach(library IN LISTS libraries)
    execute_process(COMMAND "${STRIP}" --strip-debug "${library}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${STRIP} --strip-debug ${library} failed")
    endif()
  endforeach()
endif()

get_filename_component(atoms_dir "${ARCHIVE}" DIRECTORY)
file(REMOVE_RECURSE "${atoms_dir}")
file(MAKE_DIRECTORY "${atoms_dir}")
if(ARCHIVE MATCHES "\\.zip$")
  set(pack cf "${ARCHIVE}" --format=zip)
else()
  set(pack cfz "${ARCHIVE}" --format=gnutar)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar ${pack} kovrel
  WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "packing ${ARCHIVE} failed")
endif()
message(STATUS "ATOMS package: ${ARCHIVE}")
