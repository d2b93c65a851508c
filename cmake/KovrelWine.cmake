# Windows builds made on Linux: the programs run under Wine. The toolchain
# names wine as the emulator; this puts a runner in its place,
# <build>/kovrel-wine, used by CTest and by test discovery alike, and by hand:
#   sh build/win/kovrel-wine build/win/tests/kernels/kovrel_kernel_tests.exe
# It runs Wine quietly (WINEDEBUG=-all) in a 32-bit prefix of the build's own,
# KOVREL_WINEPREFIX, which the first run creates (a few seconds; concurrent
# runs wait for it), starts the Wine server detached from the program's
# output, and puts libkovrel's directory and those of the test stand-ins of
# the host's DLLs on the DLL search path (WINEPATH).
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

configure_file(${CMAKE_CURRENT_LIST_DIR}/kovrel-wine.sh.in
               ${CMAKE_BINARY_DIR}/kovrel-wine.sh.in @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/kovrel-wine
     INPUT ${CMAKE_BINARY_DIR}/kovrel-wine.sh.in)
set(CMAKE_CROSSCOMPILING_EMULATOR /bin/sh ${CMAKE_BINARY_DIR}/kovrel-wine)
