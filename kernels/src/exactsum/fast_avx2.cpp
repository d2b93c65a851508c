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
  // The lanes masked off are not read. As integers (vpmaskmovq): Clang
  // marks a masked load of doubles with the command line's flags.
  static vec load_first(const double *p, int count) {
    const __m256i lane = _mm256_set_epi64x(3, 2, 1, 0);
    return _mm256_castsi256_pd(_mm256_maskload_epi64(reinterpret_cast<const long long *>(p),
                                                     _mm256_cmpgt_epi64(_mm256_set1_epi64x(count), lane)));
  }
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
#  if defined(__i386__) && defined(__GNUC__)
  // 32-bit x86, 8 vector registers: a block written out in four beside
  // s1, s2, t1, t2, as the baseline's run there (fast_path.hpp); the same
  // operations as take() on the same values.
  static constexpr bool kRunInAsm = true;
  static bool take_run(const double *x, vec s1, vec s2, const limit_t &limit, vec &t1, vec &t2) {
    alignas(32) static const u64 kMagnitude[4] = {~kSignBit, ~kSignBit, ~kSignBit, ~kSignBit};
    vec x0, x1, x2, x3;
    unsigned m, k;
    __asm__(
        "vaddpd (%[p]), %[s1], %[x0]\n\t"
        "vsubpd %[s1], %[x0], %[x0]\n\t"         // q1a
        "vmovupd (%[p]), %[x1]\n\t"
        "vsubpd %[x0], %[x1], %[x1]\n\t"         // r1a = a - q1a
        "vaddpd %[x1], %[s2], %[x2]\n\t"
        "vsubpd %[s2], %[x2], %[x2]\n\t"         // q2a
        "vcmpneqpd %[x2], %[x1], %[x1]\n\t"
        "vmovmskpd %[x1], %[m]\n\t"
        "vaddpd 32(%[p]), %[s1], %[x3]\n\t"
        "vsubpd %[s1], %[x3], %[x3]\n\t"         // q1b
        "vaddpd %[x3], %[x0], %[x0]\n\t"         // q1a + q1b
        "vmovupd 32(%[p]), %[x1]\n\t"
        "vsubpd %[x3], %[x1], %[x3]\n\t"         // r1b = b - q1b
        "vaddpd %[x3], %[s2], %[x1]\n\t"
        "vsubpd %[s2], %[x1], %[x1]\n\t"         // q2b
        "vaddpd %[x1], %[x2], %[x2]\n\t"         // q2a + q2b
        "vcmpneqpd %[x1], %[x3], %[x3]\n\t"
        "vmovmskpd %[x3], %[k]\n\t"
        "or %[k], %[m]\n\t"
        "vmovapd %[mag], %[x1]\n\t"
        "vandpd (%[p]), %[x1], %[x3]\n\t"        // |a|
        "vandpd 32(%[p]), %[x1], %[x1]\n\t"      // |b|
        "vpmaxsw %[x3], %[x1], %[x1]\n\t"
        "vpcmpgtw %[limit], %[x1], %[x1]\n\t"    // the top word decides the lane
        "vmovmskpd %[x1], %[k]\n\t"
        "or %[k], %[m]\n\t"
        : [x0] "=&x"(x0), [x1] "=&x"(x1), [x2] "=&x"(x2), [x3] "=&x"(x3), [m] "=&r"(m), [k] "=&r"(k)
        : [p] "r"(x), [s1] "x"(s1), [s2] "x"(s2), [mag] "m"(kMagnitude), [limit] "m"(limit), "m"(*(const double(*)[8])x));
    if (m) return false;
    t1 = _mm256_add_pd(t1, x0);
    t2 = _mm256_add_pd(t2, x2);
    return true;
  }
#  else
  static constexpr bool kRunInAsm = false;
#  endif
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
