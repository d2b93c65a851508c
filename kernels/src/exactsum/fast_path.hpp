#ifndef KOVREL_EXACTSUM_FAST_PATH_HPP
#define KOVREL_EXACTSUM_FAST_PATH_HPP

#include "group_sums.hpp"
#include "isa.hpp"
#include "tuning.hpp"

KOVREL_EXACT_BEGIN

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
// Elements more than this many binades below 2^M lie below the unit
// 2^(M + 2k - 105) of the second level (less the headroom).
constexpr int kFarAbove = 105 - kHeadroom - 2 * kLog2Epoch;

inline double pow2(int e) { return from_bits(static_cast<u64>(e + 1023) << 52); }  // normal e only

// The vector operations of the fast path, one set per instruction set: a
// type V with
//   vec, kLanes            a register of kLanes doubles;
//   load, splat, add, sub  IEEE operations lane by lane;
//   limit_t, make_limit(m) the bound 2^M in the form its check takes;
//   fails(a, b, r1a, q2a, r1b, q2b, limit)
//                          whether any lane of a, b is at least 2^M in
//                          magnitude (inf, NaN included) or has r1 != q2
//                          (true on NaN): conservative, and the bound check
//                          free of floating-point operations, so that no
//                          compiler option can change it;
//   sum_lanes(v)           the lanes' sum, in some grouping: exact for the
//                          parts, which add exactly in any grouping;
//   load_first(p, c)       (wide V) p[0 .. c-1] in the first c lanes, +0
//                          in the others, nothing read past p[c - 1].
// The baseline set below (SSE2, or the portable twin); the wide ones in
// fast_avx2.cpp and fast_avx512.cpp.
#if KOVREL_SSE2
struct Sse2 {
  using vec = __m128d;
  static constexpr int kLanes = 2;
  static vec load(const double *p) { return _mm_loadu_pd(p); }
  static vec splat(double v) { return _mm_set1_pd(v); }
  static vec add(vec a, vec b) { return _mm_add_pd(a, b); }
  static vec sub(vec a, vec b) { return _mm_sub_pd(a, b); }
  // The check of two magnitudes per lane on their top 16 bits (sign,
  // exponent, 4 fraction bits) as integers: every |x| < 2^M passes, and from
  // 2^M up (inf, NaN) nothing does.
  using limit_t = __m128i;
  static limit_t make_limit(int m) {
    return _mm_set1_epi16(static_cast<short>(m > kMaxM ? -1 : ((m + 1023) << 4) - 1));
  }
  static bool fails(vec a, vec b, vec r1a, vec q2a, vec r1b, vec q2b, limit_t limit) {
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128i top = _mm_max_epi16(_mm_castpd_si128(_mm_andnot_pd(sign, a)), _mm_castpd_si128(_mm_andnot_pd(sign, b)));
    const __m128d high = _mm_castsi128_pd(_mm_cmpgt_epi16(top, limit));  // the top word decides the lane
    return _mm_movemask_pd(_mm_or_pd(high, _mm_or_pd(_mm_cmpneq_pd(r1a, q2a), _mm_cmpneq_pd(r1b, q2b)))) != 0;
  }
  static double sum_lanes(vec v) { return _mm_cvtsd_f64(v) + _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
#  if defined(__i386__) && defined(__GNUC__) && !defined(__AVX__)
  // 32-bit x86 has 8 vector registers: the constants s1, s2 and the sums
  // t1, t2 take four, and the compiler's schedule of take() for the rest
  // kept sums and parts on the stack. Written out, one run fits in the four
  // left (x0 .. x3): a's parts first, its check folded into a general
  // register, then b's, the bound check on reloaded elements last; SSE2's
  // arithmetic on memory wants it aligned, so the elements come by movupd
  // and the constants from aligned memory. The same operations as take(),
  // on the same values: the parts exactly as there.
  static constexpr bool kRunInAsm = true;
  static bool take_run(const double *x, vec s1, vec s2, const limit_t &limit, vec &t1, vec &t2) {
    alignas(16) static const u64 kMagnitude[2] = {~kSignBit, ~kSignBit};
    vec x0, x1, x2, x3;
    unsigned m, k;
    __asm__(
        "movupd (%[p]), %[x1]\n\t"       // a
        "movapd %[s1], %[x0]\n\t"
        "addpd %[x1], %[x0]\n\t"
        "subpd %[s1], %[x0]\n\t"         // q1a
        "subpd %[x0], %[x1]\n\t"         // r1a
        "movapd %[s2], %[x2]\n\t"
        "addpd %[x1], %[x2]\n\t"
        "subpd %[s2], %[x2]\n\t"         // q2a
        "cmpneqpd %[x2], %[x1]\n\t"
        "movmskpd %[x1], %[m]\n\t"
        "movupd 16(%[p]), %[x3]\n\t"     // b
        "movapd %[s1], %[x1]\n\t"
        "addpd %[x3], %[x1]\n\t"
        "subpd %[s1], %[x1]\n\t"         // q1b
        "addpd %[x1], %[x0]\n\t"         // q1a + q1b
        "subpd %[x1], %[x3]\n\t"         // r1b
        "movapd %[s2], %[x1]\n\t"
        "addpd %[x3], %[x1]\n\t"
        "subpd %[s2], %[x1]\n\t"         // q2b
        "addpd %[x1], %[x2]\n\t"         // q2a + q2b
        "cmpneqpd %[x1], %[x3]\n\t"
        "movmskpd %[x3], %[k]\n\t"
        "or %[k], %[m]\n\t"
        "movupd (%[p]), %[x1]\n\t"
        "movupd 16(%[p]), %[x3]\n\t"
        "andpd %[mag], %[x1]\n\t"        // |a|, |b|
        "andpd %[mag], %[x3]\n\t"
        "pmaxsw %[x3], %[x1]\n\t"
        "pcmpgtw %[limit], %[x1]\n\t"    // the top word decides the lane
        "movmskpd %[x1], %[k]\n\t"
        "or %[k], %[m]\n\t"
        : [x0] "=&x"(x0), [x1] "=&x"(x1), [x2] "=&x"(x2), [x3] "=&x"(x3), [m] "=&r"(m), [k] "=&r"(k)
        : [p] "r"(x), [s1] "x"(s1), [s2] "x"(s2), [mag] "m"(kMagnitude), [limit] "m"(limit), "m"(*(const double(*)[4])x));
    if (m) return false;
    t1 = _mm_add_pd(t1, x0);
    t2 = _mm_add_pd(t2, x2);
    return true;
  }
#  else
  static constexpr bool kRunInAsm = false;
#  endif
};
using Baseline = Sse2;
#else
// The portable twin: the same IEEE operations lane by lane.
struct Portable {
  struct vec {
    double lo, hi;
  };
  static constexpr int kLanes = 2;
  static vec load(const double *p) { return vec{p[0], p[1]}; }
  static vec splat(double v) { return vec{v, v}; }
  static vec add(vec a, vec b) { return vec{a.lo + b.lo, a.hi + b.hi}; }
  static vec sub(vec a, vec b) { return vec{a.lo - b.lo, a.hi - b.hi}; }
  // The magnitudes' bits against those of 2^M, as integers.
  using limit_t = u64;
  static limit_t make_limit(int m) { return m > kMaxM ? 0 : static_cast<u64>(m + 1023) << 52; }
  static unsigned at_least(double v, limit_t limit) { return (bits_of(v) & ~kSignBit) >= limit; }
  static unsigned ne(double a, double b) { return a != b; }
  static bool fails(vec a, vec b, vec r1a, vec q2a, vec r1b, vec q2b, limit_t limit) {
    const unsigned high = at_least(a.lo, limit) | at_least(a.hi, limit) | at_least(b.lo, limit) | at_least(b.hi, limit);
    return (high | ne(r1a.lo, q2a.lo) | ne(r1a.hi, q2a.hi) | ne(r1b.lo, q2b.lo) | ne(r1b.hi, q2b.hi)) != 0;
  }
  static double sum_lanes(vec v) { return v.lo + v.hi; }
  static constexpr bool kRunInAsm = false;
};
using Baseline = Portable;
#endif

// The fast path over epochs of runs of four, its parts flushed into the
// group sums acc, on the registers of V: blocks of 2 V::kLanes elements
// (V::kLanes / 2 runs) are checked at once. A block that fails the checks
// by a few far elements alone takes them apart (take_far); else it goes run
// by run on the baseline's registers (wide V), where each run that fails
// again is taken as the baseline takes it: so every V counts the same
// failed runs, and stops an epoch at the same place but within a block.
// The bound M is the caller's, from epoch to epoch of one call.
template <class V>
class Extractor {
  template <class>
  friend class Extractor;  // the wide ones hand failed blocks to the baseline's

 public:
  using vec = typename V::vec;
  static constexpr int kBlockRuns = V::kLanes / 2;

  Extractor(GroupSums &acc, int m) : acc_(acc) { set_bound(m); }
  int bound() const { return m_; }

  // One epoch: x[0 .. 4 runs - 1], runs <= kEpoch / 4. The runs of 4 that
  // fail the checks go into the fixed-point sum one by one (but for up to
  // kFarFree far elements, which go alone: take_far); once more than 1 in
  // 16 of the epoch's runs have failed, it stops there (and M falls to
  // kMinM: the next epoch starts low and rises to its first run). The sums
  // are flushed at the end.
  FastOutcome run(const double *x, std::int32_t runs) {
    std::int32_t failed = 0;
    const std::int32_t most = runs / 16;
    const std::int32_t r = run_counted(x, runs, failed, most);
    if (failed > most) set_bound(kMinM);
    return FastOutcome{r, failed > most};
  }

  // The same with the count of failed runs and its limit given: returns the
  // runs taken, all of them or up to the one that made failed > most.
  // Out of line: inlined into the caller, GCC keeps the sums on the stack.
  KOVREL_NOINLINE std::int32_t run_counted(const double *x, std::int32_t runs, std::int32_t &failed, std::int32_t most) {
    // The room for each addition is made where it is added: the flushes
    // (2 additions), the failed runs' elements (4); so an epoch that goes
    // well takes 2, and the carry passes come that much more seldom.
    std::int32_t r = 0;
    // The state in locals, so that it stays in registers; the members are
    // brought up to date around the rare failed blocks, which are taken out
    // of line (in the loop, their code made GCC keep two of the sums on the
    // stack: a store and a load in the chain of each).
    vec s1 = s1_, s2 = s2_;
    typename V::limit_t limit = limit_;
    Sums t{V::splat(0.0), V::splat(0.0)};
    while (runs - r >= kBlockRuns) {
      prefetch_ahead(x);
      if (!take_at(x, s1, s2, limit, t)) {
        Sums u = t;  // a copy, so that t itself never leaves the registers
        const std::int32_t done = failed_block(x, u, failed, most);
        t = u;
        s1 = s1_, s2 = s2_, limit = limit_;
        if (done < kBlockRuns) return r + done;  // failed > most: flushed
      }
      r += kBlockRuns, x += 4 * kBlockRuns;
      if (failed > most) break;  // the epoch has failed: the rest is not tried
    }
    if constexpr (kBlockRuns > 1) {
      // The last runs, fewer than a block, as one block whose lanes past
      // them hold +0 (loaded under a mask: nothing past them is read), which
      // passes the checks and adds nothing; if it fails, they go below.
      const std::int32_t left = runs - r;
      if (left > 0 && failed <= most) {
        const int count = 4 * static_cast<int>(left);  // < 2 V::kLanes
        const vec a = V::load_first(x, count < V::kLanes ? count : V::kLanes);
        // The choice on the address and the count, not on the values:
        // Clang marks a choice of doubles with the command line's flags.
        const bool two = count > V::kLanes;
        const vec b = V::load_first(two ? x + V::kLanes : x, two ? count - V::kLanes : 0);
        if (take(a, b, s1, s2, limit, t)) r = runs;
      }
    }
    flush(t);
    if (r < runs && failed <= most) r += on_baseline(x, runs - r, failed, most);  // fewer than a block
    return r;
  }

 private:
  struct Sums {
    vec t1, t2;  // of the q1 and of the q2, kLanes lanes each
  };

  // The block a, b split against the constants into the sums, if all are
  // at most the bound and nothing is left below the second level (r2 = r1 -
  // q2 = 0, i.e. r1 == q2; NaN fails both checks). Else false, t unchanged.
  static bool take(vec a, vec b, vec s1, vec s2, typename V::limit_t limit, Sums &t) {
    const vec q1a = V::sub(V::add(s1, a), s1), q1b = V::sub(V::add(s1, b), s1);
    const vec r1a = V::sub(a, q1a), r1b = V::sub(b, q1b);
    const vec q2a = V::sub(V::add(s2, r1a), s2), q2b = V::sub(V::add(s2, r1b), s2);
    if (V::fails(a, b, r1a, q2a, r1b, q2b, limit)) return false;
    t.t1 = V::add(t.t1, V::add(q1a, q1b));  // exact in any grouping (above)
    t.t2 = V::add(t.t2, V::add(q2a, q2b));
    return true;
  }

  static bool take_at(const double *x, vec s1, vec s2, const typename V::limit_t &limit, Sums &t) {
    if constexpr (V::kRunInAsm) {
      return V::take_run(x, s1, s2, limit, t.t1, t.t2);
    } else {
      return take(V::load(x), V::load(x + V::kLanes), s1, s2, limit, t);
    }
  }

  // A block at x that failed the checks; returns the runs taken of it (all
  // unless failed passed most, in which case t is flushed).
  // First, on any V: if its only faults are a few far elements (take_far
  // below), they go alone and the rest into t: not a failed run.
  // Baseline: one run. Above the bound (but not kFarAbove over a bound
  // already set): flush, raise it and try once more. Else (or failing
  // again) the four one by one, a failed run.
  // Wide V: t flushed, the block's runs on the baseline's registers from the
  // same bound, and the constants taken from the bound it leaves.
  KOVREL_NOINLINE std::int32_t failed_block(const double *x, Sums &t, std::int32_t &failed, std::int32_t most) {
    if (take_far(x, t)) return kBlockRuns;
    if (kBlockRuns > 1) {
      flush(t);  // the baseline's runs make room for their own additions
      t = Sums{V::splat(0.0), V::splat(0.0)};
      return on_baseline(x, kBlockRuns, failed, most);
    }
    const vec a = V::load(x), b = V::load(x + V::kLanes);
    const double top = top_finite(x);
    // A raise of kFarAbove or more binades from a bound already set would
    // put the elements it was set for below the new unit of the second
    // level (they would all fail after it): an outlier that far up goes
    // one by one with its run instead, and the bound stays.
    if (top > bound_ && (m_ == kMinM || bound_for(top) < m_ + kFarAbove)) {
      flush(t);
      t = Sums{V::splat(0.0), V::splat(0.0)};
      set_bound(bound_for(top));
      if (take(a, b, s1_, s2_, limit_, t)) return 1;
    }
    acc_.reserve(4);
    for (int k = 0; k < 4; ++k) acc_.add_double(bits_of(x[k]));
    ++failed;
    return 1;
  }

  // Far elements: inf, NaN and, where a bound is set, finite elements
  // whose bound would lie kFarAbove or more binades above it (2^(M +
  // kFarAbove - 1 - kHeadroom) and up; raising the bound to them is not
  // done, above). If the block x[0 .. 2 V::kLanes - 1] has some, no more
  // than far_left_, and with them replaced by +0 passes the checks: they go
  // into the group sums alone (inf and NaN noted), the rest into t, and
  // far_left_ counts them off; true. Else false, nothing changed. So a pair
  // of huge elements that cancel, or a NaN, costs an epoch a few additions
  // and not a failed run; many of them fail runs as before (and the epoch:
  // the bound starts again from the next run). On every V the same blocks
  // of four pass this way: a wide block passes iff each of its runs does.
  bool take_far(const double *x, Sums &t) {
    if (far_left_ == 0) return false;  // the epoch's free ones are spent
    constexpr int kCount = 2 * V::kLanes;
    double rest[kCount];
    unsigned far = 0;
    int count = 0;
    for (int k = 0; k < kCount; ++k) {
      const u64 bits = bits_of(x[k]);
      const bool is_far = (bits & ~kSignBit) >= far_from_;
      far |= static_cast<unsigned>(is_far) << k;
      count += is_far;
      rest[k] = from_bits(is_far ? 0 : bits);  // the choice on the bits (Clang marks one on doubles)
    }
    if (far == 0 || count > far_left_) return false;
    if (!take(V::load(rest), V::load(rest + V::kLanes), s1_, s2_, limit_, t)) return false;
    acc_.reserve(static_cast<u64>(count));
    for (int k = 0; k < kCount; ++k)
      if (far >> k & 1u) acc_.add_double(bits_of(x[k]));
    far_left_ -= count;
    return true;
  }

  // Runs of x on the baseline's registers, from this bound and with the
  // epoch's far elements left; the constants then from the bound it leaves.
  std::int32_t on_baseline(const double *x, std::int32_t runs, std::int32_t &failed, std::int32_t most) {
    Extractor<Baseline> base(acc_, m_);
    base.far_left_ = far_left_;
    const std::int32_t done = base.run_counted(x, runs, failed, most);
    far_left_ = base.far_left_;
    set_bound(base.bound());
    return done;
  }

  // The sums into the fixed-point sum. Exact: all multiples of u1 (u2)
  // below 2^53 u1 (u2), as above.
  void flush(const Sums &t) {
    acc_.reserve(2);
    const double t1 = V::sum_lanes(t.t1), t2 = V::sum_lanes(t.t2);
    if (bits_of(t1) << 1) acc_.add_double(bits_of(t1));  // zeros add nothing
    if (bits_of(t2) << 1) acc_.add_double(bits_of(t2));
  }

  // M for a largest magnitude t: 2^(M - kHeadroom) > t, within range.
  static int bound_for(double t) {
    const int e = static_cast<int>(bits_of(t) >> 52) - 1023;  // t >= 0, finite
    const int m = e + 1 + kHeadroom;
    return m < kMinM ? kMinM : m;
  }

  void set_bound(int m) {
    m_ = m;
    limit_ = V::make_limit(m);
    const int far = m + kFarAbove - 1 - kHeadroom;  // > kMinM: normal
    far_from_ = m == kMinM || far > 1023 ? kInfinity : static_cast<u64>(far + 1023) << 52;
    if (m > kMaxM) {  // too large for the constants: everything goes one by one
      bound_ = -1.0;
      return;
    }
    bound_ = pow2(m);
    s1_ = V::splat(1.5 * pow2(m + kLog2Epoch));
    s2_ = V::splat(1.5 * pow2(m + 2 * kLog2Epoch - 53));
  }

  // The largest finite magnitude of x[0 .. 3] (0 if none).
  static double top_finite(const double *x) {
    double top = 0.0;
    for (int k = 0; k < 4; ++k) {
      const u64 bits = bits_of(x[k]) & ~kSignBit;
      if (bits < kInfinity && from_bits(bits) > top) top = from_bits(bits);
    }
    return top;
  }

  GroupSums &acc_;
  int m_;
  double bound_;  // 2^M, or -1 where M is too large for the constants
  u64 far_from_;  // the magnitudes' bits from which an element is far (take_far)
  int far_left_ = kFarFree;  // far elements the epoch may still take alone
  vec s1_ = V::splat(0.0), s2_ = V::splat(0.0);
  typename V::limit_t limit_;  // 2^M for the check of the fast path
};

// One epoch of the fast path on V's registers from the bound *m, which it
// updates: what the driver calls through a pointer (isa.hpp).
template <class V>
FastOutcome fast_epoch(kovrel_exact *acc, int *m, const double *x, std::int32_t runs) {
  Extractor<V> ex(*reinterpret_cast<GroupSums *>(acc), *m);
  const FastOutcome out = ex.run(x, runs);
  *m = ex.bound();
  return out;
}

KOVREL_EXACT_END

#endif  // KOVREL_EXACTSUM_FAST_PATH_HPP
