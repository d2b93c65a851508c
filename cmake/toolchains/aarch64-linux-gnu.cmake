# 64-bit ARM Linux, cross-compiled on Debian; the programs run under
# qemu-user (qemu-aarch64), which finds the target's C and C++ run time in
# the cross sysroot /usr/aarch64-linux-gnu. Binary64 arithmetic there is
# strict by itself: no excess precision, and the kernels' build turns off
# the contraction into fused multiply-adds.
#
# KOVREL_AARCH64_COMPILER picks the compilers:
#   gcc    Debian's cross compilers (g++-aarch64-linux-gnu); the default
#          when they are installed
#   clang  clang --target=aarch64-linux-gnu over the same sysroot and the
#          cross binutils (clang, binutils-aarch64-linux-gnu,
#          libstdc++-12-dev-arm64-cross). Debian's cross gcc cannot be
#          installed beside g++-multilib, which the i686 build needs; these
#          packages can.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KOVREL_CROSS_PREFIX aarch64-linux-gnu)
set(KOVREL_SYSROOT /usr/${KOVREL_CROSS_PREFIX})

if(NOT KOVREL_AARCH64_COMPILER)
  find_program(KOVREL_AARCH64_GXX ${KOVREL_CROSS_PREFIX}-g++)
  if(KOVREL_AARCH64_GXX)
    set(KOVREL_AARCH64_COMPILER gcc)
  else()
    set(KOVREL_AARCH64_COMPILER clang)
  endif()
endif()
set(KOVREL_AARCH64_COMPILER ${KOVREL_AARCH64_COMPILER} CACHE STRING "gcc or clang")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOVREL_AARCH64_COMPILER)

if(KOVREL_AARCH64_COMPILER STREQUAL "gcc")
  set(CMAKE_C_COMPILER ${KOVREL_CROSS_PREFIX}-gcc)
  set(CMAKE_CXX_COMPILER ${KOVREL_CROSS_PREFIX}-g++)
elseif(KOVREL_AARCH64_COMPILER STREQUAL "clang")
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${KOVREL_CROSS_PREFIX})
  set(CMAKE_CXX_COMPILER_TARGET ${KOVREL_CROSS_PREFIX})
else()
  message(FATAL_ERROR "KOVREL_AARCH64_COMPILER: gcc or clang, not '${KOVREL_AARCH64_COMPILER}'")
endif()
# The cross binutils, for the archives and the symbol checks.
foreach(tool ar ranlib nm objdump)
  string(TOUPPER ${tool} upper)
  find_program(CMAKE_${upper} ${KOVREL_CROSS_PREFIX}-${tool})
endforeach()

set(CMAKE_FIND_ROOT_PATH ${KOVREL_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages also outside the sysroot: an install of kovrel for the target
# (the consumer tests' prefix) lies elsewhere.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
find_program(KOVREL_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(KOVREL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KOVREL_QEMU_AARCH64} -L ${KOVREL_SYSROOT})
endif()
