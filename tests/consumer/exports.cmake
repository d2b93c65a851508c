# Checks that the shared library LIB defines exactly the five kovrel
# functions in its dynamic symbol table (NM: nm of the toolchain).
#   cmake -DNM=<nm> -DLIB=<libkovrel.so> -P exports.cmake
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND "${NM}" -D --defined-only "${LIB}"
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D --defined-only ${LIB} failed")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(found "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; functions are of type T.
  if(line MATCHES "^[0-9a-fA-F]* *T ([^ ]+)$")
    list(APPEND found "${CMAKE_MATCH_1}")
  else()
    list(APPEND found "${line}")
  endif()
endforeach()
list(SORT found)
set(expected kovrel_fasttwosum kovrel_fcompsum kovrel_fdcs kovrel_fscs kovrel_twosum)
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "${LIB} exports\n  ${found}\nexpected exactly the five kovrel functions")
endif()
