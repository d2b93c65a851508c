// Exact products into the accumulator: the exact dot product.
//
// A product of doubles x = mx 2^(ex - 1075), y = my 2^(ey - 1075) (ex, ey
// the exponent fields, E' = max(E, 1), m the integer mantissas) is
// mx my 2^(ex' + ey' + 13) u in the accumulator's unit u = 2^-2163
// (group_sums.hpp), with mx my < 2^106: it always fits, and two additions of
// 53-bit pieces put it in exactly (add_product_exact()).
// Most products take a faster way: Dekker's product [6, Sec. 5], p =
// RN(x y) and t = x y - p, both doubles, exactly, then the p of a block and
// the t of it go into the accumulator as two arrays by the exact sum's own
// ways (fast path, group sums). Dekker's product is exact when nothing
// overflows or underflows in it; kept here by the exponent fields alone
// (safe_pair()):
//  - 1 <= ex, ey <= 2018: both normal, and |x|, |y| < 2^996, so that the
//    splitting product (2^27 + 1) x cannot overflow;
//  - ex + ey >= 1076: every partial product of the halves is a multiple of
//    2^(ex + ey - 2150) >= 2^-1074 with at most 52 bits, so none underflows
//    or rounds, and t is exact;
//  - ex + ey <= 3067: |x y| < 2^(ex + ey - 2044) <= 2^1023, so p is finite.
// Every other pair (zeros, subnormals, products near either end of the
// range, inf and NaN) goes the exact integer way, or is noted as a special.
// Which way a pair takes changes no bit: both are exact.
#ifndef KOVREL_EXACTSUM_DOT_HPP
#define KOVREL_EXACTSUM_DOT_HPP

#include "dot_isa.hpp"
#include "group_sums.hpp"
#include "isa.hpp"

namespace kovrel {
namespace exact {

constexpr std::int32_t kDotBlock = 1024;  // pairs a block: p and t, 16 KiB on the stack

// Whether Dekker's product of the doubles of bits a, b is exact (above).
inline bool safe_pair(u64 a, u64 b) {
  const unsigned ea = exponent_field(a), eb = exponent_field(b);
  return ea - 1u < 2018u && eb - 1u < 2018u && ea + eb - 1076u <= 3067u - 1076u;
}

// Given any doubles of bits a, b, adds their product x y to acc exactly by
// the IEEE rules of the product [5, Sec. 6]: NaN for a NaN or for 0 times
// inf, +-inf for inf times a nonzero (sign of the product), else the
// finite product, a zero adding nothing. Two additions, reserved here.
inline void add_product_exact(GroupSums &acc, u64 a, u64 b) {
  const unsigned ea = exponent_field(a), eb = exponent_field(b);
  const u64 ma = a & kFraction, mb = b & kFraction;
  const bool zero_a = ea == 0 && ma == 0, zero_b = eb == 0 && mb == 0;
  const unsigned sign = static_cast<unsigned>((a ^ b) >> 63);
  if (ea == kFieldMask || eb == kFieldMask) {
    const bool nan = (ea == kFieldMask && ma) || (eb == kFieldMask && mb) || zero_a || zero_b;
    acc.note_specials(nan ? kNaN : sign ? kMinusInf : kPlusInf);
    return;
  }
  if (zero_a || zero_b) return;
  const u64 fa = ma | static_cast<u64>(ea != 0) << 52, fb = mb | static_cast<u64>(eb != 0) << 52;
  const unsigned p = (ea ? ea : 1u) + (eb ? eb : 1u) + 13u;
  // fa fb < 2^106 as 53-bit halves, from 26- and 27-bit pieces: the
  // products of 32-bit halves would do too; these need no 128-bit type.
  const u64 a1 = fa >> 26, a0 = fa & ((u64{1} << 26) - 1);
  const u64 b1 = fb >> 27, b0 = fb & ((u64{1} << 27) - 1);
  // fa fb = a1 b1 2^53 + (a1 b0 2^26 + a0 b1 2^27) + a0 b0, each term below
  // 2^54 2^53: the middle sum below 2^81, so split it at bit 53 too.
  const u64 low = a0 * b0;                     // < 2^53
  const u64 mid1 = a1 * b0, mid2 = a0 * b1;    // < 2^54 each
  const u64 mid_lo = ((mid1 << 26) & ((u64{1} << 53) - 1)) + ((mid2 << 27) & ((u64{1} << 53) - 1));
  u64 lo = low + mid_lo;                        // < 2^55
  u64 hi = a1 * b1 + (mid1 >> 27) + (mid2 >> 26) + (lo >> 53);  // mid1 2^26 / 2^53, mid2 2^27 / 2^53
  lo &= (u64{1} << 53) - 1;
  acc.reserve(2);
  if (lo) acc.add_at(sign, lo, p);
  if (hi) acc.add_at(sign, hi, p + 53);  // below 2^53: fa fb < 2^106
}

// Dekker's product of a safe pair: *p = RN(x y), *t = x y - *p exactly.
// Veltkamp's split v = vh + vl into halves of 26 and 27 bits: c = (2^27 +
// 1) v, vh = c - (c - v), vl = v - vh [6]; then t = ((xh yh - p) + xh yl +
// xl yh) + xl yl, every operation exact for a safe pair. The SSE2 form
// (product_errors) is the same operations lane by lane.
inline void two_product(double x, double y, double *p, double *t) {
  const double cx = 134217729.0 * x, cy = 134217729.0 * y;
  const double xh = cx - (cx - x), yh = cy - (cy - y);
  const double xl = x - xh, yl = y - yh;
  const double pr = x * y;
  *p = pr;
  *t = (((xh * yh - pr) + xh * yl) + xl * yh) + xl * yl;
}

#if KOVREL_SSE2
// Whether the two pairs of a, b are safe, tested on the values (x, y and
// p = RN(x y)) rather than on their exponent fields: 2^-1022 <= |x|, |y| <
// 2^995 give 1 <= ex, ey <= 2017; since 2^(ex + ey - 2046) <= |x y| <
// 2^(ex + ey - 2044) and RN is monotone, |p| >= 2^-969 gives ex + ey >=
// 1076 and |p| < 2^1021 gives ex + ey <= 3066. So these imply the
// conditions above, and reject only a few safe pairs besides, which then go
// the integer way. A NaN fails every ordered comparison.
inline __m128d safe_lanes(__m128d a, __m128d b, __m128d pr) {
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d lo = _mm_set1_pd(0x1p-1022), hi = _mm_set1_pd(0x1p995);
  const __m128d plo = _mm_set1_pd(0x1p-969), phi = _mm_set1_pd(0x1p1021);
  const __m128d aa = _mm_andnot_pd(sign, a), ab = _mm_andnot_pd(sign, b), ap = _mm_andnot_pd(sign, pr);
  const __m128d in_a = _mm_and_pd(_mm_cmpge_pd(aa, lo), _mm_cmplt_pd(aa, hi));
  const __m128d in_b = _mm_and_pd(_mm_cmpge_pd(ab, lo), _mm_cmplt_pd(ab, hi));
  const __m128d in_p = _mm_and_pd(_mm_cmpge_pd(ap, plo), _mm_cmplt_pd(ap, phi));
  return _mm_and_pd(_mm_and_pd(in_a, in_b), in_p);
}

// Dekker's t of two safe pairs a, b with p = RN(a b).
inline __m128d product_errors(__m128d a, __m128d b, __m128d pr) {
  const __m128d split = _mm_set1_pd(134217729.0);
  const __m128d ca = _mm_mul_pd(split, a), cb = _mm_mul_pd(split, b);
  const __m128d ah = _mm_sub_pd(ca, _mm_sub_pd(ca, a)), bh = _mm_sub_pd(cb, _mm_sub_pd(cb, b));
  const __m128d al = _mm_sub_pd(a, ah), bl = _mm_sub_pd(b, bh);
  __m128d err = _mm_sub_pd(_mm_mul_pd(ah, bh), pr);
  err = _mm_add_pd(err, _mm_mul_pd(ah, bl));
  err = _mm_add_pd(err, _mm_mul_pd(al, bh));
  return _mm_add_pd(err, _mm_mul_pd(al, bl));
}
#endif

// One pair: Dekker's p and t appended at p[m], t[m] if it is safe (m + 1
// returned), else its product into acc the exact integer way (m returned).
inline std::int32_t take_pair(GroupSums &acc, double x, double y, double *p, double *t, std::int32_t m) {
  const u64 a = bits_of(x), b = bits_of(y);
  if (!safe_pair(a, b)) {
    add_product_exact(acc, a, b);
    return m;
  }
  two_product(x, y, p + m, t + m);
  return m + 1;
}

// Given pairs x[0 .. n-1], y[0 .. n-1] (n <= kDotBlock), writes Dekker's
// p and t of the safe pairs to p[0 .. m-1], t[0 .. m-1] and returns m; the
// other pairs go into acc the exact integer way. Each x and y read once.
// With SSE2, four pairs a step, tested together; a step with a pair that
// is not safe goes pair by pair.
inline std::int32_t split_products(GroupSums &acc, const double *x, const double *y, std::int32_t n, double *p,
                                   double *t) {
  std::int32_t m = 0, i = 0;
#if KOVREL_SSE2
  for (; i + 4 <= n; i += 4) {
    const __m128d a0 = _mm_loadu_pd(x + i), b0 = _mm_loadu_pd(y + i);
    const __m128d a1 = _mm_loadu_pd(x + i + 2), b1 = _mm_loadu_pd(y + i + 2);
    const __m128d p0 = _mm_mul_pd(a0, b0), p1 = _mm_mul_pd(a1, b1);
    if (_mm_movemask_pd(_mm_and_pd(safe_lanes(a0, b0, p0), safe_lanes(a1, b1, p1))) == 3) {
      _mm_storeu_pd(p + m, p0);
      _mm_storeu_pd(p + m + 2, p1);
      _mm_storeu_pd(t + m, product_errors(a0, b0, p0));
      _mm_storeu_pd(t + m + 2, product_errors(a1, b1, p1));
      m += 4;
      continue;
    }
    for (int k = 0; k < 4; ++k) m = take_pair(acc, x[i + k], y[i + k], p, t, m);
  }
#endif
  for (; i < n; ++i) m = take_pair(acc, x[i], y[i], p, t, m);
  return m;
}

#if KOVREL_DOT_FMA
// Whether the products take products_fma(): the fast path picked is a wide
// one (isa.hpp: the CPU has AVX2 or AVX-512, the system keeps their
// registers, KOVREL_ISA allows it) and the CPU has FMA. Decided at each
// block from the pick, which is made once; the FMA test once too (threads
// that race there find the same answer).
inline bool products_by_fma() {
  if (fast_epoch_picked() == kFastEpochBaseline) return false;
  static int fma = -1;  // no guarded static: the library has no C++ run time
  int v = __atomic_load_n(&fma, __ATOMIC_RELAXED);
  if (v < 0) {
    __builtin_cpu_init();
    v = __builtin_cpu_supports("fma") ? 1 : 0;
    __atomic_store_n(&fma, v, __ATOMIC_RELAXED);
  }
  return v != 0;
}
#endif

// split_products() by products_fma() where it is chosen, the pairs it
// leaves taken one by one. Same contract.
inline std::int32_t split_products_best(GroupSums &acc, const double *x, const double *y, std::int32_t n, double *p,
                                        double *t) {
#if KOVREL_DOT_FMA
  if (products_by_fma()) {
    std::int32_t rest[kDotBlock], rests = 0;
    std::int32_t m = products_fma(x, y, n, p, t, rest, &rests);
    for (std::int32_t k = 0; k < rests; ++k) m = take_pair(acc, x[rest[k]], y[rest[k]], p, t, m);
    return m;
  }
#endif
  return split_products(acc, x, y, n, p, t);
}

}  // namespace exact
}  // namespace kovrel

#endif  // KOVREL_EXACTSUM_DOT_HPP
