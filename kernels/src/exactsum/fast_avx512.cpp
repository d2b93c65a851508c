// The fast path on AVX-512 registers: eight lanes, blocks of sixteen
// elements, the checks into mask registers. This unit alone is compiled
// with -mavx512f -mavx512dq -mavx512bw -mavx512vl (and, under GCC, without
// FMA; Clang's AVX-512 needs its FMA on, and its strict pragmas keep every
// operation unfused, which tests/strict checks in the IR); the library
// picks it at run time where the CPU has those and the system saves the
// registers (isa.hpp). Built without those flags, it has no path.
#define KOVREL_ISA_NAMESPACE avx512
#include "fast_path.hpp"

#if defined(__AVX512F__) && defined(__AVX512DQ__) && defined(__AVX512BW__) && defined(__AVX512VL__)
#  define KOVREL_HAS_AVX512 1
#  include <immintrin.h>

KOVREL_EXACT_BEGIN

struct Avx512 {
  using vec = __m512d;
  static constexpr int kLanes = 8;
  static vec load(const double *p) { return _mm512_loadu_pd(p); }
  static vec splat(double v) { return _mm512_set1_pd(v); }
  static vec add(vec a, vec b) { return _mm512_add_pd(a, b); }
  static vec sub(vec a, vec b) { return _mm512_sub_pd(a, b); }
  // The lanes masked off are not read. As integers: Clang marks a masked
  // load of doubles with the command line's flags.
  static vec load_first(const double *p, int count) {
    return _mm512_castsi512_pd(_mm512_maskz_loadu_epi64(static_cast<__mmask8>((1u << count) - 1u), p));
  }
  // The magnitudes' bits as signed 64-bit integers against those of 2^M,
  // less one: every |x| < 2^M passes, and from 2^M up (inf, NaN) nothing
  // does; -1 lets nothing pass.
  using limit_t = __m512i;
  static limit_t make_limit(int m) {
    return _mm512_set1_epi64(m > kMaxM ? -1 : static_cast<long long>((static_cast<u64>(m + 1023) << 52) - 1));
  }
  static bool fails(vec a, vec b, vec r1a, vec q2a, vec r1b, vec q2b, limit_t limit) {
    const __m512i magnitude = _mm512_set1_epi64(static_cast<long long>(~kSignBit));
    const __mmask8 high_a = _mm512_cmpgt_epi64_mask(_mm512_and_si512(_mm512_castpd_si512(a), magnitude), limit);
    const __mmask8 high_b = _mm512_cmpgt_epi64_mask(_mm512_and_si512(_mm512_castpd_si512(b), magnitude), limit);
    // r1 != q2 as r2 = r1 - q2 nonzero (NaN included) in its bits but the
    // sign: no compare instruction, whose builtin Clang 14 marks with the
    // command line's contraction whatever the pragmas (the IR checks).
    const __mmask8 ne_a = _mm512_test_epi64_mask(_mm512_castpd_si512(_mm512_sub_pd(r1a, q2a)), magnitude);
    const __mmask8 ne_b = _mm512_test_epi64_mask(_mm512_castpd_si512(_mm512_sub_pd(r1b, q2b)), magnitude);
    return ((high_a | high_b) | (ne_a | ne_b)) != 0;
  }
  static constexpr bool kRunInAsm = false;
  static double sum_lanes(vec v) {
    // In the registers (a store and the loads of its lanes wait for the
    // store to complete): the halves by the compiler's shuffle (GCC's
    // intrinsics for them warn of an undefined operand).
    const __m256d q = _mm256_add_pd(__builtin_shufflevector(v, v, 0, 1, 2, 3), __builtin_shufflevector(v, v, 4, 5, 6, 7));
    const __m128d h = _mm_add_pd(_mm256_castpd256_pd128(q), _mm256_extractf128_pd(q, 1));
    return _mm_cvtsd_f64(h) + _mm_cvtsd_f64(_mm_unpackhi_pd(h, h));
  }
};

KOVREL_EXACT_END
#else
#  define KOVREL_HAS_AVX512 0
#endif

namespace kovrel {
namespace exact {
#if KOVREL_HAS_AVX512
const FastEpoch kFastEpochAvx512 = &fast_epoch<Avx512>;
#else
const FastEpoch kFastEpochAvx512 = nullptr;
#endif
}  // namespace exact
}  // namespace kovrel
