// Strict binary64 for the kernels: libkovrel's results depend on every
// addition being a single binary64 operation rounded to nearest, evaluated as
// written. Every kernel source includes this before any header with
// arithmetic in inline functions (<emmintrin.h> among them).
//
// Clang announces neither -fassociative-math nor -fno-signed-zeros (nor
// -fno-honor-nans, -fno-honor-infinities) by a macro. On x86 the sources
// pin the precise semantics themselves, whatever the command line: from
// here to the end of the translation unit no operation may be reassociated,
// contracted or rewritten on the assumption that zeros are unsigned or
// values finite. Clang 14 cannot pin them on other targets (it ignores
// float_control there), so there it takes the kernels' build flags, which
// come after any other and say so by KOVREL_STRICT_FLAGS. GCC announces each
// of these flags, and the builds it would break are refused below.
#ifndef KOVREL_STRICT_HPP
#define KOVREL_STRICT_HPP

#if defined(__clang__) && (defined(__x86_64__) || defined(__i386__))
#  if defined(__EMMINTRIN_H) || defined(__XMMINTRIN_H)
#    error "strict.hpp must be included before <emmintrin.h>: the intrinsics are plain additions that take the floating-point state where they are defined."
#  endif
#  pragma float_control(precise, on)
#  pragma clang fp reassociate(off) contract(off)
#endif

#include <cfloat>

#if defined(__FAST_MATH__)
#  error "libkovrel must not be built with -ffast-math: it reassociates and folds the error terms to zero."
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#  error "libkovrel must not be built with -ffinite-math-only: infinities and NaNs must propagate."
#endif
#if defined(__ASSOCIATIVE_MATH__)
#  error "libkovrel must not be built with -fassociative-math: it folds the error terms to zero."
#endif
#if defined(__NO_SIGNED_ZEROS__)
#  error "libkovrel must not be built with -fno-signed-zeros: the signs of zero results are part of them."
#endif

#if defined(__clang__) && !(defined(__x86_64__) || defined(__i386__)) && !defined(KOVREL_STRICT_FLAGS)
#  error "libkovrel must not be built by Clang for this target without the flags of its build (-fno-fast-math -ffp-contract=off after all others, and -DKOVREL_STRICT_FLAGS): Clang announces -fno-signed-zeros and -fassociative-math by no macro."
#endif

// KOVREL_ALLOW_EXCESS_PRECISION exists only for the deliberate x87 build that
// shows the tests catching double rounding; never set it otherwise.
#if !defined(KOVREL_ALLOW_EXCESS_PRECISION)
#  if defined(__FLT_EVAL_METHOD__)
#    if __FLT_EVAL_METHOD__ != 0
#      error "libkovrel needs FLT_EVAL_METHOD == 0 (on 32-bit x86: -msse2 -mfpmath=sse)."
#    endif
#  elif !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#    error "libkovrel needs FLT_EVAL_METHOD == 0."
#  endif
#endif

#endif  // KOVREL_STRICT_HPP
