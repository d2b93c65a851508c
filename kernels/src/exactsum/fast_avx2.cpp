// The fast path on AVX2 registers: four lanes, blocks of eight elements.
// This unit alone is compiled with -mavx2 (and without FMA: no operation of
// the extraction may be fused); the library picks it at run time where the
// CPU has AVX2 (isa.hpp). Built without those flags, it has no path.
#define KOVREL_ISA_NAMESPACE avx2
#include "fast_path.hpp"

#if defined(__AVX2__)
#  include <immintrin.h>

KOVREL_EXACT_BEGIN

struct Avx2 {
  using vec = __m256d;
  static constexpr int kLanes = 4;
  static vec load(const double *p) { return _mm256_loadu_pd(p); }
  static vec splat(double v) { return _mm256_set1_pd(v); }
  static vec add(vec a, vec b) { return _mm256_add_pd(a, b); }
  static vec sub(vec a, vec b) { return _mm256_sub_pd(a, b); }
  // As the baseline's check: the top 16 bits of the magnitudes as integers.
  using limit_t = __m256i;
  static limit_t make_limit(int m) {
    return _mm256_set1_epi16(static_cast<short>(m > kMaxM ? -1 : ((m + 1023) << 4) - 1));
  }
  static bool fails(vec a, vec b, vec r1a, vec q2a, vec r1b, vec q2b, limit_t limit) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256i top = _mm256_max_epi16(_mm256_castpd_si256(_mm256_andnot_pd(sign, a)),
                                         _mm256_castpd_si256(_mm256_andnot_pd(sign, b)));
    const __m256d high = _mm256_castsi256_pd(_mm256_cmpgt_epi16(top, limit));  // the top word decides the lane
    const __m256d ne = _mm256_or_pd(_mm256_cmp_pd(r1a, q2a, _CMP_NEQ_UQ), _mm256_cmp_pd(r1b, q2b, _CMP_NEQ_UQ));
    return _mm256_movemask_pd(_mm256_or_pd(high, ne)) != 0;
  }
  static constexpr bool kRunInAsm = false;
  static double sum_lanes(vec v) {
    const __m128d h = _mm_add_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
    return _mm_cvtsd_f64(h) + _mm_cvtsd_f64(_mm_unpackhi_pd(h, h));
  }
};

KOVREL_EXACT_END
#endif

namespace kovrel {
namespace exact {
#if defined(__AVX2__)
const FastEpoch kFastEpochAvx2 = &fast_epoch<Avx2>;
#else
const FastEpoch kFastEpochAvx2 = nullptr;
#endif
}  // namespace exact
}  // namespace kovrel
