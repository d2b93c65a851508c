// Compile-time guard: libkovrel's results depend on every addition being a
// single binary64 operation rounded to nearest. Refuse builds that would
// silently break that.
#ifndef KOVREL_STRICT_HPP
#define KOVREL_STRICT_HPP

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

#if defined(__clang__)
#  pragma STDC FP_CONTRACT OFF
#endif

#endif  // KOVREL_STRICT_HPP
