# One guard check over every kernel source, run by CTest as
#   cmake -DCXX=<compiler> "-DFLAGS=<;-list>" -DSOURCE_DIR=<kernels/src>
#         "-DINCLUDES=<;-list of -I...>" -DEXPECT=<refusal|pinned>
#         [-DMESSAGE=<regex>] [-DAVX2_FLAGS=<;-list>] [-DAVX512_FLAGS=<;-list>]
#         -P guard.cmake
#   refusal  each source fails to compile with FLAGS, and the compiler's
#            output matches MESSAGE (the guard names the fault)
#   pinned   (Clang) each source compiles with FLAGS, and its optimised LLVM
#            IR carries no fast-math flag on any instruction and no unsafe
#            floating-point attribute on any function it defines with
#            floating-point arithmetic: the sources' pragmas
#            hold against the command line
# The sources are listed when the test runs, so a new kernel source is
# covered without an edit here. The units of a wide instruction set
# (exactsum/fast_avx2.cpp, fast_avx512.cpp) get that set's flags after
# FLAGS, as in the build: without them they hold no code to check.
cmake_minimum_required(VERSION 3.19)

file(GLOB_RECURSE sources "${SOURCE_DIR}/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no kernel sources in ${SOURCE_DIR}")
endif()
string(REPLACE ";" " " shown_flags "${FLAGS}")

set(base_flags ${FLAGS})
set(checked 0)
foreach(source IN LISTS sources)
  get_filename_component(name "${source}" NAME)
  set(FLAGS ${base_flags})
  if(name STREQUAL "fast_avx2.cpp")
    list(APPEND FLAGS ${AVX2_FLAGS})
  elseif(name STREQUAL "fast_avx512.cpp")
    list(APPEND FLAGS ${AVX512_FLAGS})
  endif()
  string(REPLACE ";" " " shown_flags "${FLAGS}")
  if(EXPECT STREQUAL "refusal")
    execute_process(COMMAND "${CXX}" ${FLAGS} ${INCLUDES} -fsyntax-only "${source}"
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(rc EQUAL 0)
      message(FATAL_ERROR "${name} compiles with ${shown_flags}; it must be refused")
    endif()
    if(NOT out MATCHES "${MESSAGE}")
      message(FATAL_ERROR "${name} fails with ${shown_flags}, but not by the guard (\"${MESSAGE}\"):\n${out}")
    endif()
    message(STATUS "${name}: refused")
  elseif(EXPECT STREQUAL "pinned")
    execute_process(COMMAND "${CXX}" ${FLAGS} ${INCLUDES} -O2 -S -emit-llvm -o - "${source}"
      RESULT_VARIABLE rc OUTPUT_VARIABLE ir ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name} does not compile with ${shown_flags}:\n${err}")
    endif()
    if(NOT ir MATCHES "= f(add|sub|mul|div|neg|cmp) |@llvm\\.fma")
      # The rounding of the exact sum works on the bits alone; a wide unit
      # without arithmetic was compiled without its flags.
      if(name MATCHES "^fast_")
        message(FATAL_ERROR "${name}: no floating-point arithmetic in its IR; nothing was checked")
      endif()
      message(STATUS "${name}: no floating-point arithmetic")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    # Instruction flags: "fadd nsz double", "fcmp fast olt", "call reassoc ...".
    string(REGEX MATCHALL "[^\n]*= (fadd|fsub|fmul|fdiv|fneg|fcmp|select|call|phi)( (reassoc|nnan|ninf|nsz|arcp|contract|afn|fast))+ [^\n]*"
           flagged "${ir}")
    # Function attributes: those of the functions defined here that do
    # floating-point arithmetic (a declaration, getenv's say, or a function
    # of integer code alone takes the command line's, and changes nothing:
    # inlined, such a function's attributes give way to its caller's).
    set(attributes "")
    string(REPLACE ";" "<semicolon>" listed "${ir}")
    string(REPLACE "\ndefine " ";define " chunks "${listed}")
    set(groups "")
    foreach(chunk IN LISTS chunks)
      if(NOT chunk MATCHES "^define [^\n]* (#[0-9]+) [^#\n]*{")
        continue()
      endif()
      set(group ${CMAKE_MATCH_1})
      string(FIND "${chunk}" "\n}\n" end)
      string(SUBSTRING "${chunk}" 0 ${end} body)
      if(body MATCHES "= (fadd|fsub|fmul|fdiv|fneg|fcmp) |@llvm\\.fma")
        list(APPEND groups ${group})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES groups)
    foreach(group IN LISTS groups)
      string(REGEX MATCH "\nattributes ${group} = {[^\n]*" line "${ir}")
      string(REGEX MATCHALL "\"(unsafe-fp-math|no-nans-fp-math|no-infs-fp-math|no-signed-zeros-fp-math)\"=\"true\""
             unsafe "${line}")
      list(APPEND attributes ${unsafe})
    endforeach()
    if(flagged OR attributes)
      list(LENGTH flagged count)
      list(SUBLIST flagged 0 5 shown)
      string(REPLACE ";" "\n  " shown "${shown}")
      message(FATAL_ERROR "${name} with ${shown_flags}: ${count} operations with fast-math flags, "
                          "function attributes ${attributes}\n  ${shown}")
    endif()
    message(STATUS "${name}: precise")
  else()
    message(FATAL_ERROR "unknown EXPECT '${EXPECT}'")
  endif()
endforeach()
if(EXPECT STREQUAL "pinned" AND checked EQUAL 0)
  message(FATAL_ERROR "no source with floating-point arithmetic in its IR; nothing was checked")
endif()
