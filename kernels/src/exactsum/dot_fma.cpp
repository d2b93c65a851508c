// The products of the exact dot product with FMA (x86 with AVX2 and FMA,
// chosen at run time: dot_isa.hpp). Only the functions here are compiled
// for those instructions (their target attribute), and they call no inline
// function that other code shares: nothing built for AVX2 can stand in for
// code of the plain SSE2 build.
//
// For a safe pair (dot.hpp), fma(x, y, -p) is x y - p exactly, the very t of
// Dekker's product: the same p and t, so the same bits, in two operations.
#include "../strict.hpp"  // before <immintrin.h>: the intrinsics take the floating-point state where they are defined

#include "dot_isa.hpp"

#if KOVREL_DOT_FMA
#include <immintrin.h>

#include <cstdint>

#define KOVREL_TARGET_FMA __attribute__((target("avx2,fma")))

namespace kovrel {
namespace exact {
namespace {

// The value tests of dot.hpp's safe_lanes, four lanes: 2^-1022 <= |x|, |y| <
// 2^995 and 2^-969 <= |p| < 2^1021; a NaN fails them all.
KOVREL_TARGET_FMA inline __m256d safe4(__m256d a, __m256d b, __m256d pr) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d lo = _mm256_set1_pd(0x1p-1022), hi = _mm256_set1_pd(0x1p995);
  const __m256d plo = _mm256_set1_pd(0x1p-969), phi = _mm256_set1_pd(0x1p1021);
  const __m256d aa = _mm256_andnot_pd(sign, a), ab = _mm256_andnot_pd(sign, b), ap = _mm256_andnot_pd(sign, pr);
  const __m256d in_a = _mm256_and_pd(_mm256_cmp_pd(aa, lo, _CMP_GE_OQ), _mm256_cmp_pd(aa, hi, _CMP_LT_OQ));
  const __m256d in_b = _mm256_and_pd(_mm256_cmp_pd(ab, lo, _CMP_GE_OQ), _mm256_cmp_pd(ab, hi, _CMP_LT_OQ));
  const __m256d in_p = _mm256_and_pd(_mm256_cmp_pd(ap, plo, _CMP_GE_OQ), _mm256_cmp_pd(ap, phi, _CMP_LT_OQ));
  return _mm256_and_pd(_mm256_and_pd(in_a, in_b), in_p);
}

}  // namespace

KOVREL_TARGET_FMA std::int32_t products_fma(const double *x, const double *y, std::int32_t n, double *p, double *t,
                          std::int32_t *rest, std::int32_t *rests) {
  std::int32_t m = 0, r = 0, i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256d a0 = _mm256_loadu_pd(x + i), b0 = _mm256_loadu_pd(y + i);
    const __m256d a1 = _mm256_loadu_pd(x + i + 4), b1 = _mm256_loadu_pd(y + i + 4);
    const __m256d p0 = _mm256_mul_pd(a0, b0), p1 = _mm256_mul_pd(a1, b1);
    if (_mm256_movemask_pd(_mm256_and_pd(safe4(a0, b0, p0), safe4(a1, b1, p1))) == 15) {
      _mm256_storeu_pd(p + m, p0);
      _mm256_storeu_pd(p + m + 4, p1);
      // fma(x, y, -p), -p by its sign bit: Clang's fmsub negates by an
      // fneg that takes the command line's flags whatever the pragmas.
      const __m256d sign = _mm256_set1_pd(-0.0);
      _mm256_storeu_pd(t + m, _mm256_fmadd_pd(a0, b0, _mm256_xor_pd(p0, sign)));
      _mm256_storeu_pd(t + m + 4, _mm256_fmadd_pd(a1, b1, _mm256_xor_pd(p1, sign)));
      m += 8;
      continue;
    }
    for (int k = 0; k < 8; ++k) rest[r++] = i + k;
  }
  for (; i < n; ++i) rest[r++] = i;
  *rests = r;
  return m;
}

}  // namespace exact
}  // namespace kovrel
#endif  // KOVREL_DOT_FMA
