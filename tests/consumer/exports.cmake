# Checks that the shared library LIB defines exactly the kovrel
# functions of kovrel.h in its dynamic symbol table (NM: nm of the toolchain).
#   cmake -DNM=<nm> -DLIB=<libkovrel.so> -P exports.cmake
cmake_minimum_required(VERSION 3.19)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/KovrelDynamicSymbols.cmake)
kovrel_dynamic_symbols(found "${NM}" "${LIB}" --defined-only)
set(expected kovrel_exact_add kovrel_exact_add_products kovrel_exact_from_words kovrel_exact_init kovrel_exact_merge kovrel_exact_round
  kovrel_exact_to_words kovrel_exactdot kovrel_exactsum kovrel_fasttwosum kovrel_fcompsum kovrel_fdcs kovrel_fscs kovrel_twosum)
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "${LIB} exports\n  ${found}\nexpected exactly the kovrel functions of kovrel.h")
endif()
