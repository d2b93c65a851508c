// Building blocks of the kernels: binary64 operations in a register, the
// magnitude order, and Dekker's fast two-sum in the two schedules the kernels
// use. Every operation below is one IEEE 754 binary64 operation, rounded to
// nearest, evaluated as written; nothing here may be reassociated.
#ifndef KOVREL_EFT_HPP
#define KOVREL_EFT_HPP

#include "strict.hpp"

#include <cstdint>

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
#  if defined(__x86_64__) || defined(_M_X64)
// |p| > |q| as a branch condition, on the bits in the integer unit: shifted
// left by one (the sign dropped), the bits of two magnitudes compare as
// unsigned integers the way the magnitudes compare, zeros of either sign
// equal, when neither is a NaN. A NaN compares above every number here,
// where the vector compare is false: either way the sum and error of the
// fast two-sum are NaNs (the bits of the NaN may differ with the order
// when both operands are NaNs). The test leaves the vector unit to the
// additions (docs/speed.md).
inline uint64_t bits_shl1(reg v) {
  return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_castpd_si128(v))) << 1;
}
inline bool mag_gt_flag(reg p, reg q) { return bits_shl1(p) > bits_shl1(q); }
#  else
// |p| > |q| as a branch condition; ucomisd is false on unordered operands.
inline bool mag_gt_flag(reg p, reg q) { return _mm_ucomigt_sd(magnitude(p), magnitude(q)) != 0; }
#  endif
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
//   the same for long runs of elements).
// Each returns 1 when it exchanged the pair, so that a kernel can count the
// failed predictions and pick the cheaper way for the next block.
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

// The failed predictions of one ordering, estimated: given each decision in
// index order, returns 1 when it differs from the decision before (`last`
// starts as the one expected for the first element). A run of the same
// decision, whichever way it goes, is what a predictor gets right; a
// decision that flips at random with probability p fails about p of its
// predictions and changes about 2p(1 - p) of the time.
struct Changes {
  unsigned last;
  unsigned operator()(unsigned now) {
    const unsigned changed = now ^ last;
    last = now;
    return changed;
  }
};

// When a block moves from branches to selections and back: a block in which
// more than `leave` decisions changed moves the next block to selections,
// one with at most `back` moves it back.
struct Switch {
  unsigned leave, back;
};

constexpr int32_t kBlock = 256;

template <class... Policies, class Step>
inline unsigned run_block(int32_t &i, int32_t end, Step &step) {
  unsigned changed = 0;
  for (; i < end; ++i) changed += step(Policies{}..., i);
  return changed;
}

// Runs step(policy, i) over i in [0, n) in blocks of kBlock, starting with
// branches. The step returns how many of its decisions changed, which moves
// the next block by `to`. Block boundaries change nothing in the results:
// every element still gets the same operations in index order.
template <class Step>
inline void run_blocks(int32_t n, Switch to, Step step) {
  bool branchy = true;
  for (int32_t i = 0; i < n;) {
    const int32_t end = n - i > kBlock ? i + kBlock : n;
    const unsigned changed = branchy ? run_block<Branch>(i, end, step) : run_block<Select>(i, end, step);
    branchy = changed <= (branchy ? to.leave : to.back);
  }
}

// The same for a step with two groups of decisions, a schedule for each:
// step(first, rest, i) returns the changed decisions of the first group
// plus 2^16 times those of the rest, which move the next block's schedule
// of the first group by `to_first` and of the rest by `to_rest`.
template <class Step>
inline void run_blocks(int32_t n, Switch to_first, Switch to_rest, Step step) {
  bool first_branchy = true, rest_branchy = true;
  for (int32_t i = 0; i < n;) {
    const int32_t end = n - i > kBlock ? i + kBlock : n;
    const unsigned changed =
        first_branchy
            ? (rest_branchy ? run_block<Branch, Branch>(i, end, step) : run_block<Branch, Select>(i, end, step))
            : (rest_branchy ? run_block<Select, Branch>(i, end, step) : run_block<Select, Select>(i, end, step));
    first_branchy = (changed & 0xffffu) <= (first_branchy ? to_first.leave : to_first.back);
    rest_branchy = (changed >> 16) <= (rest_branchy ? to_rest.leave : to_rest.back);
  }
}

}  // namespace detail
}  // namespace kovrel

#endif  // KOVREL_EFT_HPP
