# One guard check over every kernel source, run by CTest as
#   cmake -DCXX=<compiler> "-DFLAGS=<;-list>" -DSOURCE_DIR=<kernels/src>
#         "-DINCLUDES=<;-list of -I...>" -DEXPECT=<refusal|pinned>
#         [-DMESSAGE=<regex>] -P guard.cmake
#   refusal  each source fails to compile with FLAGS, and the compiler's
#            output matches MESSAGE (the guard names the fault)
#   pinned   (Clang) each source compiles with FLAGS, and its optimised LLVM
#            IR carries no fast-math flag on any instruction and no unsafe
#            floating-point attribute on any function: the sources' pragmas
#            hold against the command line
# The sources are listed when the test runs, so a new kernel source is
# covered without an edit here.
cmake_minimum_required(VERSION 3.19)

file(GLOB sources "${SOURCE_DIR}/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no kernel sources in ${SOURCE_DIR}")
endif()
string(REPLACE ";" " " shown_flags "${FLAGS}")

foreach(source IN LISTS sources)
  get_filename_component(name "${source}" NAME)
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
    if(NOT ir MATCHES "= f(add|sub) ")
      message(FATAL_ERROR "${name}: no floating-point addition in its IR; nothing was checked")
    endif()
    # Instruction flags: "fadd nsz double", "fcmp fast olt", "call reassoc ...".
    string(REGEX MATCHALL "[^\n]*= (fadd|fsub|fmul|fdiv|fneg|fcmp|select|call|phi)( (reassoc|nnan|ninf|nsz|arcp|contract|afn|fast))+ [^\n]*"
           flagged "${ir}")
    string(REGEX MATCHALL "\"(unsafe-fp-math|no-nans-fp-math|no-infs-fp-math|no-signed-zeros-fp-math)\"=\"true\""
           attributes "${ir}")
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
