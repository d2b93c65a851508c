# Checks the stack frames GCC reports for libkovrel (-fstack-usage) against
# what kovrel.h promises: no frame above KOVREL_STACK_MOST bytes, no frame of
# unknown (unbounded) size, and kovrel_exactsum's own frame, the whole of its path for
# arrays of up to 4096 elements but the rounding's, below 4 KiB.
#   cmake -DDIR=<objects of libkovrel> -DHEADER=<kovrel.h> -P stack_frames.cmake
cmake_minimum_required(VERSION 3.19)
file(STRINGS ${HEADER} most REGEX "^#define KOVREL_STACK_MOST [0-9]+")
string(REGEX REPLACE ".* " "" most "${most}")
file(GLOB_RECURSE files ${DIR}/*.su)
if(NOT files)
  message(FATAL_ERROR "no .su files under ${DIR}")
endif()
set(largest 0)
foreach(f IN LISTS files)
  file(STRINGS ${f} lines)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "\t([0-9]+)\t([a-z,]+)$" m "${line}")
    set(bytes ${CMAKE_MATCH_1})
    # "dynamic,bounded": pushes for calls beyond the frame, which GCC
    # bounds and counts in the figure (32-bit x86 passes arguments so).
    if(NOT CMAKE_MATCH_2 MATCHES "^(static|dynamic,bounded)$")
      message(FATAL_ERROR "a frame of unknown size: ${line}")
    endif()
    if(bytes GREATER most)
      message(FATAL_ERROR "a frame above KOVREL_STACK_MOST (${most}): ${line}")
    endif()
    if(line MATCHES ":void kovrel_exactsum\\(" AND bytes GREATER_EQUAL 4096)
      message(FATAL_ERROR "kovrel_exactsum's frame is 4 KiB or more: ${line}")
    endif()
    if(bytes GREATER largest)
      set(largest ${bytes})
    endif()
  endforeach()
endforeach()
message(STATUS "largest frame ${largest} bytes, KOVREL_STACK_MOST ${most}")
