# 32-bit x86 Windows with Debian's mingw-w64 cross compilers; the tests run
# under Wine. All binary64 arithmetic in SSE2 registers, as on the target.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KOVREL_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KOVREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOVREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KOVREL_MINGW_PREFIX}-windres)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
# No mingw run time DLLs (libgcc, libstdc++, libwinpthread) to ship next to
# the programs and DLLs: each takes its own copy; the system DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_FIND_ROOT_PATH /usr/${KOVREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(KOVREL_WINE NAMES wine)
if(KOVREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KOVREL_WINE})
endif()
