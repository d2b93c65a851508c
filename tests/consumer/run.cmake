# Steps of the consumer tests, run by CTest as `cmake -D... -P run.cmake`.
#   STEP=install    cmake --install BUILD_DIR into a scratch prefix, then
#                   moved to PREFIX: what is installed must work from
#                   wherever it is put
#   STEP=cmake      configure, build and run project/ against PREFIX
#   STEP=pkgconfig  compile project/consumer.c with the flags of the kovrel.pc
#                   found under PREFIX, as it is, then run it
#   STEP=recipe     configure SOURCE_DIR as the README's install recipe does,
#                   build, install into WORK, check its dependencies
# Other inputs: WORK (scratch dir), GENERATOR, TOOLCHAIN (may be empty),
# C_COMPILER, C_FLAGS and LINK_FLAGS (;-lists), PKG_CONFIG, EMULATOR (the
# ;-list that runs the target's programs; empty natively), SOURCE_DIR,
# CXX_COMPILER, OBJDUMP and EXPECTED (for dependencies.cmake).
cmake_minimum_required(VERSION 3.19)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${shown}")
  endif()
endfunction()

get_filename_component(here "${CMAKE_CURRENT_LIST_FILE}" DIRECTORY)

if(STEP STREQUAL "install")
  set(staged "${PREFIX}.staged")
  file(REMOVE_RECURSE "${PREFIX}" "${staged}")
  run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${staged}")
  file(RENAME "${staged}" "${PREFIX}")

elseif(STEP STREQUAL "cmake")
  file(REMOVE_RECURSE "${WORK}")
  string(REPLACE ";" " " flags "${C_FLAGS}")
  string(REPLACE ";" " " link_flags "${LINK_FLAGS}")
  set(args -S "${here}/project" -B "${WORK}" -G "${GENERATOR}"
      "-DCMAKE_PREFIX_PATH=${PREFIX}" "-DEXPECTED_PREFIX=${PREFIX}"
      "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=${flags}"
      "-DCMAKE_EXE_LINKER_FLAGS=${link_flags}")
  if(TOOLCHAIN)
    list(APPEND args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
  endif()
  run(${CMAKE_COMMAND} ${args})
  run(${CMAKE_COMMAND} --build "${WORK}")
  run(${EMULATOR} "${WORK}/consumer")  # the build tree's run path finds the library

elseif(STEP STREQUAL "pkgconfig")
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  file(GLOB_RECURSE pc "${PREFIX}/*/kovrel.pc")
  list(LENGTH pc count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one kovrel.pc under ${PREFIX}, found: ${pc}")
  endif()
  get_filename_component(pcdir "${pc}" DIRECTORY)
  # Only the installed file is searched, and its prefix is taken as it is:
  # kovrel.pc finds it from where the file lies.
  set(ENV{PKG_CONFIG_LIBDIR} "${pcdir}")
  set(ENV{PKG_CONFIG_PATH} "")
  execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs kovrel
    OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs kovrel failed")
  endif()
  separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
  run("${C_COMPILER}" ${C_FLAGS} "${here}/project/consumer.c" ${pc_flags} ${LINK_FLAGS}
      -o "${WORK}/consumer")
  execute_process(COMMAND "${PKG_CONFIG}" --variable=libdir kovrel
                  OUTPUT_VARIABLE libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(ENV{LD_LIBRARY_PATH} "${libdir}")
  run(${EMULATOR} "${WORK}/consumer")

elseif(STEP STREQUAL "recipe")
  # The README's install recipe, with the packages of the tests and the
  # benchmarks out of reach: it configures, builds and installs without
  # them, and the installed libraries find what they need.
  file(REMOVE_RECURSE "${WORK}")
  run(${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK}/build" -G "${GENERATOR}"
      -DCMAKE_BUILD_TYPE=Release
      -DKOVREL_BUILD_TESTS=OFF -DKOVREL_BUILD_BENCH=OFF -DKOVREL_BUILD_EXAMPLES=OFF
      "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
      -DCMAKE_DISABLE_FIND_PACKAGE_MPFR=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
      -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON)
  run(${CMAKE_COMMAND} --build "${WORK}/build")
  run(${CMAKE_COMMAND} --install "${WORK}/build" --prefix "${WORK}/prefix")
  run(${CMAKE_COMMAND} "-DOBJDUMP=${OBJDUMP}" "-DPREFIX=${WORK}/prefix" "-DEXPECTED=${EXPECTED}"
      -P "${here}/dependencies.cmake")

else()
  message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
