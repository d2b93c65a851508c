# Project-wide options and warning flags.
option(KOVREL_BUILD_TESTS "Build the tests" ON)
option(KOVREL_BUILD_EXAMPLES "Build the example programs" ON)
option(KOVREL_BUILD_GATEWAY "Build kovrelgateway, the classic host plug-in" ON)
option(KOVREL_BUILD_BENCH "Build the benchmarks (needs Google Benchmark)" ON)
option(KOVREL_BUILD_TOOLBOX "Build the Scilab 6 toolbox when scilab-include is found" ON)
option(KOVREL_SANITIZE "Build everything with AddressSanitizer and UBSan" OFF)
# Deliberately wrong arithmetic: builds the kernels for the x87 unit with its
# excess precision, to show that the tests catch double rounding. Never ship it.
option(KOVREL_X87 "Build the kernels with x87 arithmetic (32-bit x86 only; tests must fail)" OFF)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86|X86|x86_64|AMD64|amd64)$")
  set(KOVREL_X86 ON)
else()
  set(KOVREL_X86 OFF)
endif()
if(KOVREL_X86 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(KOVREL_X86_32 ON)
else()
  set(KOVREL_X86_32 OFF)
endif()

if(KOVREL_X87 AND NOT KOVREL_X86_32)
  message(FATAL_ERROR "KOVREL_X87 applies to 32-bit x86 builds only")
endif()

if(MSVC)
  set(KOVREL_WARNINGS /W4)
else()
  set(KOVREL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
endif()

if(KOVREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# kovrel_without_cxx_runtime(target): a library written in C++ that needs
# nothing of the C++ run time (no exceptions, no RTTI, no library calls)
# keeps it out of its dependencies.
function(kovrel_without_cxx_runtime target)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR KOVREL_SANITIZE)
    return()
  endif()
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  if(NOT APPLE)
    target_link_options(${target} PRIVATE LINKER:--as-needed)
  endif()
  if(WIN32)
    target_link_options(${target} PRIVATE -static-libgcc)
  endif()
endfunction()
