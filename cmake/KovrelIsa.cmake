# The exact sum's sources, and the flags of its wide instruction sets.
#
# The fast path has a translation unit of its own for AVX2 and for AVX-512
# (kernels/src/exactsum/fast_avx2.cpp, fast_avx512.cpp), compiled with that
# set's flags and no other unit: the library as a whole keeps the target's
# baseline (SSE2 on x86) and still runs on a CPU without them; it picks the
# path at run time (isa.hpp). No FMA: no operation of the extraction may be
# fused. Clang's AVX-512 cannot be had without its FMA (-mno-fma turns
# AVX-512 off again); its strict pragmas keep every operation unfused, which
# the IR checks of tests/strict hold it to. Off x86, or with another
# compiler, the two units are built without flags and have no path.
set(KOVREL_EXACTSUM_DIR ${PROJECT_SOURCE_DIR}/kernels/src/exactsum)
set(KOVREL_EXACTSUM_SOURCES ${KOVREL_EXACTSUM_DIR}/exactsum.cpp ${KOVREL_EXACTSUM_DIR}/isa.cpp
    ${KOVREL_EXACTSUM_DIR}/fast_avx2.cpp ${KOVREL_EXACTSUM_DIR}/fast_avx512.cpp ${KOVREL_EXACTSUM_DIR}/dot_fma.cpp)
set(KOVREL_AVX2_FLAGS "")
set(KOVREL_AVX512_FLAGS "")
if(KOVREL_X86 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(KOVREL_AVX2_FLAGS -mavx2 -mno-fma)
  set(KOVREL_AVX512_FLAGS -mavx512f -mavx512dq -mavx512bw -mavx512vl)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND KOVREL_AVX512_FLAGS -mno-fma)
  endif()
endif()

# kovrel_isa_flags(target): the wide units of target get their flags.
function(kovrel_isa_flags target)
  set_source_files_properties(${KOVREL_EXACTSUM_DIR}/fast_avx2.cpp TARGET_DIRECTORY ${target}
    PROPERTIES COMPILE_OPTIONS "${KOVREL_AVX2_FLAGS}")
  set_source_files_properties(${KOVREL_EXACTSUM_DIR}/fast_avx512.cpp TARGET_DIRECTORY ${target}
    PROPERTIES COMPILE_OPTIONS "${KOVREL_AVX512_FLAGS}")
endfunction()
