// Building blocks of the kernels: binary64 operations in a register, the
// magnitude order, and Dekker's fast two-sum in the two schedules the kernels
// use. Every operation below is one IEEE 754 binary64 operation, rounded to
// nearest, evaluated as written; nothing here may be reassociated.
#ifndef KOVREL_EFT_HPP
#define KOVREL_EFT_HPP

#include "strict.hpp"

#if defined(__SSE2_MATH__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#  define KOVREL_SSE2 1
#  include <emmintrin.h>
#else
#  define KOVREL_SSE2 0
#  include <cmath>
#endif

namespace kovrel {
namespace detail {

#if KOVREL_SSE2
// A binary64 value in the low lane of an SSE2 register. The scalar (_sd)
// operations round exactly like C's double arithmetic under FLT_EVAL_METHOD 0;
// writing them out keeps the magnitude test and the selections in the vector
// unit, where they run beside the additions instead of in front of them.
using reg = __m128d;
using mask = __m128d;  // low lane all ones (true) or all zeros (false)

inline reg load(const double *p) { return _mm_load_sd(p); }
inline void store(double *p, reg v) { _mm_store_sd(p, v); }
inline reg make(double v) { return _mm_set_sd(v); }
inline reg add(reg a, reg b) { return _mm_add_sd(a, b); }
inline reg sub(reg a, reg b) { return _mm_sub_sd(a, b); }

// |v|: the sign bit cleared.
inline reg magnitude(reg v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }
// |p| > |q|: ordered strict compare of the magnitudes; false on ties and
// whenever either side is a NaN.
inline mask mag_gt(reg p, reg q) { return _mm_cmplt_pd(magnitude(q), magnitude(p)); }
// m ? a : b, bit for bit.
inline reg select(mask m, reg a, reg b) {
  return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b));
}
// The mask as 0 or 1, for counting.
inline unsigned bit(mask m) { return static_cast<unsigned>(_mm_movemask_pd(m)) & 1u; }
// |p| > |q| as a branch condition; ucomisd is false on unordered operands.
inline bool mag_gt_flag(reg p, reg q) { return _mm_ucomigt_sd(magnitude(p), magnitude(q)) != 0; }
// Keeps the compiler from turning a predicted branch back into a selection.
#  if defined(__GNUC__)
#    define KOVREL_OPAQUE(a, b) __asm__("" : "+x"(a), "+x"(b))
#  else
#    define KOVREL_OPAQUE(a, b) ((void)0)
#  endif
#else
using reg = double;
using mask = bool;

inline reg load(const double *p) { return *p; }
inline void store(double *p, reg v) { *p = v; }
inline reg make(double v) { return v; }
inline reg add(reg a, reg b) { return a + b; }
inline reg sub(reg a, reg b) { return a - b; }
inline mask mag_gt(reg p, reg q) { return std::fabs(p) > std::fabs(q); }
inline reg select(mask m, reg a, reg b) { return m ? a : b; }
inline unsigned bit(mask m) { return m ? 1u : 0u; }
inline bool mag_gt_flag(reg p, reg q) { return mag_gt(p, q); }
#  define KOVREL_OPAQUE(a, b) ((void)0)
#endif

// Ordered fast two-sum, FTS(a, b): if |b| > |a| the pair is exchanged (ties
// and NaNs keep a first), then s = RN(p + q) and t = RN(q - RN(s - p)) over
// the ordered pair (p, q).
// Precondition of the core step: |p| >= |q|, which the ordering provides.
// Exact: s - p and q - (s - p) are exact, so p + q = s + t whenever s is
// finite. [Dekker 1971, Numer. Math. 18, "A floating-point technique for
// extending the available precision", Sec. 5; Muller et al., Handbook of
// Floating-Point Arithmetic, 2nd ed., Sec. 4.3.1]
//
// Two schedules give the same bits; they differ only in where the ordering
// sits on the dependency chain.
//
// Both return the ordering decision: true when the pair was exchanged.
//
// fts_early: order the operands, then subtract. s = a + b is the same value as
// p + q (IEEE addition is commutative), so the sum never waits for the
// magnitude test; the test only has to be ready by the time s is.
inline mask fts_early(reg a, reg b, reg &s, reg &t) {
  const mask swap = mag_gt(b, a);
  const reg p = select(swap, b, a);
  const reg q = select(swap, a, b);
  s = add(a, b);             // = RN(p + q)
  t = sub(q, sub(s, p));     // exact: q - (s - p)
  return swap;
}

// fts_late: compute the error for both orders and pick one at the end; for a
// step whose error is off the critical chain. Same contract and source as
// above: the candidate that is picked is the one whose precondition holds.
inline mask fts_late(reg a, reg b, reg &s, reg &t) {
  const mask swap = mag_gt(b, a);
  s = add(a, b);
  const reg t_ab = sub(b, sub(s, a));  // exact when |a| >= |b|
  const reg t_ba = sub(a, sub(s, b));  // exact when |b| > |a|
  t = select(swap, t_ba, t_ab);
  return swap;
}

// The ordering of a fast two-sum can be decided in two ways with the same bits:
// - Select: data-independent time; the selection is computed beside the sum,
//   but part of its latency stays on the chain (fts_early) or is added at
//   its end (fts_late, for a step whose error is off the chain);
// - Branch: a predicted branch takes the ordering off the chain entirely, as
//   long as the predictions hold (on most data the order of each step is
//   almost always the same).
// Each returns 1 when it exchanged the pair, so that a kernel can count the
// unusual decisions and pick the cheaper way for the next block.
struct Select {
  static unsigned fts(reg a, reg b, reg &s, reg &t) { return bit(fts_early(a, b, s, t)); }
  static unsigned fts_off_chain(reg a, reg b, reg &s, reg &t) { return bit(fts_late(a, b, s, t)); }
};
struct Branch {
  static unsigned fts(reg a, reg b, reg &s, reg &t) {
    unsigned swapped = 0;
    if (mag_gt_flag(b, a)) {
      const reg tmp = a;
      a = b;
      b = tmp;
      swapped = 1;
      KOVREL_OPAQUE(a, b);
    }
    s = add(a, b);
    t = sub(b, sub(s, a));  // exact: |a| >= |b| here
    return swapped;
  }
  static unsigned fts_off_chain(reg a, reg b, reg &s, reg &t) { return fts(a, b, s, t); }
};

// Runs step(policy, i) over i in [0, n) in blocks, starting with branches.
// The step returns how many of its decisions went the unusual way; a block
// with more than `leave` of them (the predictions were failing) moves the
// next block to selections, one with at most `back` moves it back.
// Block boundaries change nothing in the results: every element still gets
// the same operations in index order.
template <class Step>
inline void run_blocks(int32_t n, unsigned leave, unsigned back, Step step) {
  constexpr int32_t kBlock = 256;
  bool branchy = true;
  int32_t i = 0;
  while (i < n) {
    const int32_t end = n - i > kBlock ? i + kBlock : n;
    unsigned unusual = 0;
    if (branchy) {
      for (; i < end; ++i) unusual += step(Branch{}, i);
    } else {
      for (; i < end; ++i) unusual += step(Select{}, i);
    }
    branchy = unusual <= (branchy ? leave : back);
  }
}

}  // namespace detail
}  // namespace kovrel

#endif  // KOVREL_EFT_HPP
