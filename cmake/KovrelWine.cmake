# Windows builds made on Linux: the programs run under Wine. The toolchain
# names wine as the emulator; this puts a runner in its place,
# <build>/kovrel-wine, used by CTest and by test discovery alike, and by hand:
#   sh build/win/kovrel-wine build/win/tests/kernels/kovrel_kernel_tests.exe
# It runs Wine quietly (WINEDEBUG=-all) in a 32-bit prefix of the build's own,
# KOVREL_WINEPREFIX, starts the Wine server detached from the program's
# output, and puts libkovrel's directory and those of the test stand-ins of
# the host's DLLs (listed in <build>/kovrel-wine.path) on the DLL search path.
# The prefix is made here, at configure time (a few seconds), so that no test
# discovery waits for it; a run that finds it gone makes it again.
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR))
  return()
endif()
list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 KOVREL_WINE_PROGRAM)
get_filename_component(wine_dir ${KOVREL_WINE_PROGRAM} DIRECTORY)
find_program(KOVREL_WINEBOOT NAMES wineboot HINTS ${wine_dir} REQUIRED)
find_program(KOVREL_WINESERVER NAMES wineserver HINTS ${wine_dir} REQUIRED)
find_program(KOVREL_FLOCK NAMES flock REQUIRED)
set(KOVREL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH
    "Wine prefix in which the Windows programs of this build run (made on first use)")

set(KOVREL_WINE_PATH_FILE ${CMAKE_BINARY_DIR}/kovrel-wine.path)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kovrel-wine.sh.in ${CMAKE_BINARY_DIR}/kovrel-wine @ONLY)
file(GENERATE OUTPUT ${KOVREL_WINE_PATH_FILE} CONTENT "$<TARGET_FILE_DIR:kovrel>
$<$<TARGET_EXISTS:kovrel_standin_core>:$<TARGET_FILE_DIR:kovrel_standin_core>>
$<$<TARGET_EXISTS:kovrel_standin_intl>:$<TARGET_FILE_DIR:kovrel_standin_intl>>
")
set(CMAKE_CROSSCOMPILING_EMULATOR /bin/sh ${CMAKE_BINARY_DIR}/kovrel-wine)

if(NOT EXISTS ${KOVREL_WINEPREFIX}/.kovrel-ready)
  message(STATUS "kovrel: making the Wine prefix ${KOVREL_WINEPREFIX}")
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE error)
  if(NOT rc EQUAL 0)
    message(WARNING "kovrel: Wine does not run Windows programs here (${rc}): ${error}")
  endif()
endif()
