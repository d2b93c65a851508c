#ifndef KOVREL_EXACTSUM_FAST_PATH_HPP
#define KOVREL_EXACTSUM_FAST_PATH_HPP

#include "group_sums.hpp"
#include "tuning.hpp"

#include <initializer_list>

namespace kovrel {
namespace exact {

// The fast path: error-free extraction against a bound 2^M on the elements
// [3, Alg. 3.2 (ExtractScalar) and Lemma 3.3].
//
// With sigma = 1.5 * 2^(M+k) (k >= 2) and |x| <= 2^M, sigma + x lies inside
// the binade [2^(M+k), 2^(M+k+1)), so
//   q = RN(RN(sigma + x) - sigma)  is exact, a multiple of u = 2^(M+k-52),
//                                  with |q - x| <= u/2;
//   r = RN(x - q)                  is exact: the rounding error of sigma + x.
// Two levels: (q1, r1) against sigma1 = 1.5 * 2^(M+k) and (q2, r2) of r1
// against sigma2 = 1.5 * 2^(M2+k) with M2 = M + k - 53 (|r1| <= 2^M2); then
// x = q1 + q2 + r2 exactly, and r2 = 0 whenever x is a multiple of
// u2 = 2^(M + 2k - 105), i.e. for every |x| >= 2^(M + 2k - 53).
// Sums: over at most 2^k elements, in any order and grouping, the partial
// sums of the q1 are multiples of u1 below 2^k (2^M + u1/2) < 2^(M+k+1) =
// 2^53 u1, so every addition is exact; likewise for the q2. The elements of
// an epoch (2^k elements at most, between two flushes) with r2 = 0 thus sum
// exactly to T1 + T2, two doubles that go into the fixed-point sum.
// Range: M + k <= 1023 keeps sigma1 and the sums finite; M + 2k - 53 >= -1022
// keeps sigma2 normal (then u2 <= 2^-1074 at the lowest M: nothing is left).
constexpr int kHeadroom = 1;  // M = exponent of the largest element + 1 + this
constexpr int kMinM = -1022 + 53 - 2 * kLog2Epoch;
constexpr int kMaxM = 1023 - kLog2Epoch;

inline double pow2(int e) { return from_bits(static_cast<u64>(e + 1023) << 52); }  // normal e only

#if KOVREL_SSE2
using vec = __m128d;
inline vec vload(const double *p) { return _mm_loadu_pd(p); }
inline vec vsplat(double v) { return _mm_set1_pd(v); }
inline vec vadd(vec a, vec b) { return _mm_add_pd(a, b); }
inline vec vsub(vec a, vec b) { return _mm_sub_pd(a, b); }
inline vec vabs(vec a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
inline vec vor(vec a, vec b) { return _mm_or_pd(a, b); }
inline vec vne(vec a, vec b) { return _mm_cmpneq_pd(a, b); }  // true on NaN
inline bool vany(vec m) { return _mm_movemask_pd(m) != 0; }
inline double vlo(vec a) { return _mm_cvtsd_f64(a); }
inline double vhi(vec a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a, a)); }
// The bound check of two magnitudes per lane, on their top 16 bits (sign,
// exponent, 4 fraction bits) as integers: every |x| < 2^M passes, and from
// 2^M up (inf, NaN) nothing does. Conservative, and free of floating-point
// operations, so that no compiler option can change it.
using limit_t = __m128i;
inline limit_t make_limit(int m) {
  return _mm_set1_epi16(static_cast<short>(m > kMaxM ? -1 : ((m + 1023) << 4) - 1));
}
inline vec lanes_above(vec aa, vec ab, limit_t limit) {
  const __m128i top = _mm_max_epi16(_mm_castpd_si128(aa), _mm_castpd_si128(ab));
  return _mm_castsi128_pd(_mm_cmpgt_epi16(top, limit));  // the top word decides the lane
}
#else
// The portable twin: the same IEEE operations lane by lane.
struct vec {
  double lo, hi;
};
inline vec vload(const double *p) { return vec{p[0], p[1]}; }
inline vec vsplat(double v) { return vec{v, v}; }
inline vec vadd(vec a, vec b) { return vec{a.lo + b.lo, a.hi + b.hi}; }
inline vec vsub(vec a, vec b) { return vec{a.lo - b.lo, a.hi - b.hi}; }
inline double abs1(double v) { return from_bits(bits_of(v) & ~kSignBit); }
inline vec vabs(vec a) { return vec{abs1(a.lo), abs1(a.hi)}; }
inline vec vor(vec a, vec b) {
  return vec{from_bits(bits_of(a.lo) | bits_of(b.lo)), from_bits(bits_of(a.hi) | bits_of(b.hi))};
}
inline double flag(bool t) { return from_bits(t ? ~u64{0} : 0); }
inline vec vnot_le(vec a, vec b) { return vec{flag(!(a.lo <= b.lo)), flag(!(a.hi <= b.hi))}; }
inline vec vne(vec a, vec b) { return vec{flag(a.lo != b.lo), flag(a.hi != b.hi)}; }
inline bool vany(vec m) { return (bits_of(m.lo) | bits_of(m.hi)) != 0; }
inline double vlo(vec a) { return a.lo; }
inline double vhi(vec a) { return a.hi; }
// The bound check of two magnitudes per lane: above 2^M, or NaN.
using limit_t = double;
inline limit_t make_limit(int m) { return m > kMaxM ? -1.0 : pow2(m); }
inline vec lanes_above(vec aa, vec ab, limit_t limit) {
  return vor(vnot_le(aa, vsplat(limit)), vnot_le(ab, vsplat(limit)));
}
#endif

// The fast path over epochs of runs of four, its parts flushed into the
// group sums acc.
class Extractor {
 public:
  explicit Extractor(GroupSums &acc) : acc_(acc) { set_bound(kMinM); }

  // One epoch: x[0 .. 4 runs - 1], runs <= kEpoch / 4. The runs of 4 that fail
  // the checks go into the fixed-point sum one by one; once more than 1 in 16
  // of the epoch's runs have failed, it stops there. The sums are flushed at
  // the end.
  struct Outcome {
    std::int32_t runs;  // runs taken: all of them, or fewer if the epoch failed
    bool failing;  // more than 1 run in 16 failed
  };
  // Out of line: inlined into the caller, GCC keeps the sums on the stack.
#if defined(__GNUC__)
  __attribute__((noinline))
#endif
  Outcome run(const double *x, std::int32_t runs) {
    // At most 4 additions a run, and 2 for each flush: one a run at most
    // (after a raise), and one at the end.
    acc_.reserve(6 * static_cast<u64>(runs) + 2);
    const std::int32_t most = runs / 16;
    std::int32_t failed = 0, r = 0;
    // The state in locals, so that it stays in registers; the members are
    // brought up to date around the rare failed runs, which are taken out
    // of line (in the loop, their code made GCC keep two of the sums on the
    // stack: a store and a load in the chain of each).
    vec s1 = s1_, s2 = s2_;
    limit_t limit = limit_;
    Sums t{vsplat(0.0), vsplat(0.0)};
    while (r < runs) {
      prefetch_ahead(x);
      const vec a = vload(x), b = vload(x + 2);
      if (!take(a, b, s1, s2, limit, t)) {
        Sums u = t;  // a copy, so that t itself never leaves the registers
        failed += failed_run(a, b, u);
        t = u;
        s1 = s1_, s2 = s2_, limit = limit_;
      }
      ++r, x += 4;
      if (failed > most) break;  // the epoch has failed: the rest is not tried
    }
    flush(t);
    // Many failures: the bound may be far above the elements now; the next
    // epoch starts low and rises to its first run.
    if (failed > most) set_bound(kMinM);
    return Outcome{r, failed > most};
  }

 private:
  struct Sums {
    vec t1, t2;  // of the q1 and of the q2, two lanes each
  };

  // The run a, b split against the constants into the sums, if all four are
  // at most the bound and nothing is left below the second level (r2 = r1 -
  // q2 = 0, i.e. r1 == q2; NaN fails both checks). Else false, t unchanged.
  static bool take(vec a, vec b, vec s1, vec s2, limit_t limit, Sums &t) {
    const vec q1a = vsub(vadd(s1, a), s1), q1b = vsub(vadd(s1, b), s1);
    const vec r1a = vsub(a, q1a), r1b = vsub(b, q1b);
    const vec q2a = vsub(vadd(s2, r1a), s2), q2b = vsub(vadd(s2, r1b), s2);
    const vec high = lanes_above(vabs(a), vabs(b), limit);
    if (vany(vor(high, vor(vne(r1a, q2a), vne(r1b, q2b))))) return false;
    t.t1 = vadd(t.t1, vadd(q1a, q1b));  // exact in any grouping (above)
    t.t2 = vadd(t.t2, vadd(q2a, q2b));
    return true;
  }

  // A run that failed the checks. Above the bound: flush, raise it and try
  // once more. Else (or failing again) the four one by one: returns 1 then,
  // 0 if the second try took them.
#if defined(__GNUC__)
  __attribute__((noinline))
#endif
  int failed_run(vec a, vec b, Sums &t) {
    if (above(a, b, vlo(bound_))) {
      flush(t);
      t = Sums{vsplat(0.0), vsplat(0.0)};
      set_bound(bound_for(top_finite(a, b)));
      if (take(a, b, s1_, s2_, limit_, t)) return 0;
    }
    for (double v : {vlo(a), vhi(a), vlo(b), vhi(b)}) acc_.add_double(bits_of(v));
    return 1;
  }

  // The sums into the fixed-point sum. Exact: all multiples of u1 (u2)
  // below 2^53 u1 (u2), as above.
  void flush(const Sums &t) {
    const double t1 = vlo(t.t1) + vhi(t.t1), t2 = vlo(t.t2) + vhi(t.t2);
    for (double v : {t1, t2})
      if (bits_of(v) << 1) acc_.add_double(bits_of(v));  // zeros add nothing
  }

  // M for a largest magnitude t: 2^(M - kHeadroom) > t, within range.
  static int bound_for(double t) {
    const int e = static_cast<int>(bits_of(t) >> 52) - 1023;  // t >= 0, finite
    const int m = e + 1 + kHeadroom;
    return m < kMinM ? kMinM : m;
  }

  void set_bound(int m) {
    limit_ = make_limit(m);
    if (m > kMaxM) {  // too large for the constants: everything goes one by one
      bound_ = vsplat(-1.0);
      return;
    }
    bound_ = vsplat(pow2(m));
    s1_ = vsplat(1.5 * pow2(m + kLog2Epoch));
    s2_ = vsplat(1.5 * pow2(m + 2 * kLog2Epoch - 53));
  }

  // The largest finite magnitude of the run (0 if none).
  static double top_finite(vec a, vec b) {
    double top = 0.0;
    for (double v : {vlo(a), vhi(a), vlo(b), vhi(b)}) {
      const u64 bits = bits_of(v) & ~kSignBit;
      if (bits < kInfinity && from_bits(bits) > top) top = from_bits(bits);
    }
    return top;
  }
  static bool above(vec a, vec b, double bound) { return top_finite(a, b) > bound; }

  GroupSums &acc_;
  vec bound_, s1_ = vsplat(0.0), s2_ = vsplat(0.0);
  limit_t limit_;  // bound_ for the check of the fast path
};

}  // namespace exact
}  // namespace kovrel

#endif  // KOVREL_EXACTSUM_FAST_PATH_HPP
