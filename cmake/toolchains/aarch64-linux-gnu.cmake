# 64-bit ARM Linux with Debian's cross compilers (g++-aarch64-linux-gnu); the
# programs run under qemu-user (qemu-aarch64), which finds the target's C and
# C++ run time in the cross compilers' sysroot. Binary64 arithmetic there is
# strict by itself: no excess precision, and the kernels' build turns off
# the contraction into fused multiply-adds.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KOVREL_CROSS_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${KOVREL_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${KOVREL_CROSS_PREFIX}-g++)
set(KOVREL_SYSROOT /usr/${KOVREL_CROSS_PREFIX})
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
