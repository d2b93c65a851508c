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

#include "group_sums.hpp"

namespace kovrel {
namespace exact {

constexpr std::int32_t kDotBlock = 256;  // pairs a block: p and t, 4 KiB on the stack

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
// xl yh) + xl yl, every operation exact for a safe pair. The SSE2 form takes
// two pairs, the same operations lane by lane.
#if KOVREL_SSE2
inline void two_products(const double *x, const double *y, double *p, double *t) {
  const __m128d split = _mm_set1_pd(134217729.0);
  const __m128d a = _mm_loadu_pd(x), b = _mm_loadu_pd(y);
  const __m128d ca = _mm_mul_pd(split, a), cb = _mm_mul_pd(split, b);
  const __m128d ah = _mm_sub_pd(ca, _mm_sub_pd(ca, a)), bh = _mm_sub_pd(cb, _mm_sub_pd(cb, b));
  const __m128d al = _mm_sub_pd(a, ah), bl = _mm_sub_pd(b, bh);
  const __m128d pr = _mm_mul_pd(a, b);
  __m128d err = _mm_sub_pd(_mm_mul_pd(ah, bh), pr);
  err = _mm_add_pd(err, _mm_mul_pd(ah, bl));
  err = _mm_add_pd(err, _mm_mul_pd(al, bh));
  err = _mm_add_pd(err, _mm_mul_pd(al, bl));
  _mm_storeu_pd(p, pr);
  _mm_storeu_pd(t, err);
}
#endif
inline void two_product(double x, double y, double *p, double *t) {
  const double cx = 134217729.0 * x, cy = 134217729.0 * y;
  const double xh = cx - (cx - x), yh = cy - (cy - y);
  const double xl = x - xh, yl = y - yh;
  const double pr = x * y;
  *p = pr;
  *t = (((xh * yh - pr) + xh * yl) + xl * yh) + xl * yl;
}

// Given pairs x[0 .. n-1], y[0 .. n-1] (n <= kDotBlock), writes Dekker's
// p and t of the safe pairs to p[0 .. m-1], t[0 .. m-1] and returns m; the
// other pairs go into acc the exact integer way. Each x and y read once.
inline std::int32_t split_products(GroupSums &acc, const double *x, const double *y, std::int32_t n, double *p,
                                   double *t) {
  std::int32_t m = 0, i = 0;
#if KOVREL_SSE2
  for (; i + 2 <= n; i += 2) {
    const u64 a0 = bits_of(x[i]), b0 = bits_of(y[i]), a1 = bits_of(x[i + 1]), b1 = bits_of(y[i + 1]);
    if (safe_pair(a0, b0) && safe_pair(a1, b1)) {
      two_products(x + i, y + i, p + m, t + m);
      m += 2;
      continue;
    }
    for (int k = 0; k < 2; ++k) {
      if (safe_pair(k ? a1 : a0, k ? b1 : b0)) {
        two_product(x[i + k], y[i + k], p + m, t + m);
        ++m;
      } else {
        add_product_exact(acc, k ? a1 : a0, k ? b1 : b0);
      }
    }
  }
#endif
  for (; i < n; ++i) {
    const u64 a = bits_of(x[i]), b = bits_of(y[i]);
    if (safe_pair(a, b)) {
      two_product(x[i], y[i], p + m, t + m);
      ++m;
    } else {
      add_product_exact(acc, a, b);
    }
  }
  return m;
}

}  // namespace exact
}  // namespace kovrel

#endif  // KOVREL_EXACTSUM_DOT_HPP
