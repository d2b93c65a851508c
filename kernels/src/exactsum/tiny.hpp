// The exact sum of a tiny array (n <= kTinyMost) by floating-point partials:
// for a few elements the integer ways' fixed cost (setting up the fast path,
// bringing groups into use, the rounding's scan) is most of the call.
//
// Shewchuk's exact summation [7]: a list of nonoverlapping partials in
// increasing magnitude, each element merged in by two-sums (zeros dropped),
// so that the partials always sum exactly to the elements so far; then the
// partials rounded once from the top down, the half-way case decided by the
// sign of the next partial below (the rounding of CPython's math.fsum [8]).
// Every two-sum is exact as long as nothing overflows: an element that is
// inf or NaN, or a partial, sum or remainder that is not finite, sends the
// array to the integer ways instead (tiny_exactsum returns false), which
// give the same bits for what does not overflow and the right specials for
// what does. So do zero results: (+0, +0).
#ifndef KOVREL_EXACTSUM_TINY_HPP
#define KOVREL_EXACTSUM_TINY_HPP

#include "common.hpp"

namespace kovrel {
namespace exact {

constexpr std::int32_t kTinyMost = 8;  // beyond it, on spread data, the partials cost more than the integer ways

// Given partials p[0 .. m-1], nonzero, nonoverlapping, in increasing
// magnitude, adds v to them exactly and returns their new count (at most
// m + 1): Knuth's two-sum with each partial from the smallest up, the
// rounding errors kept, the running sum last.
inline int add_partial(double *p, int m, double v) {
  int k = 0;
  for (int j = 0; j < m; ++j) {
    const double y = p[j];
    const double hi = v + y;
    const double yy = hi - v;
    const double lo = (v - (hi - yy)) + (y - yy);  // exact: hi + lo == v + y
    if (lo != 0) p[k++] = lo;
    v = hi;
  }
  if (v != 0) p[k++] = v;
  return k;
}

// Given such partials, their exact sum rounded to nearest, ties to even:
// down from the top partial while the running sum is exact; then, if the
// error is exactly half a unit of it and the next partial below has the
// same sign, the tie is broken away from the running sum's value. 0 for
// m = 0; not finite when the rounding overflows.
inline double round_partials(const double *p, int m) {
  if (m == 0) return 0.0;
  double hi = p[--m], lo = 0.0;
  while (m > 0) {
    const double x = hi, y = p[--m];
    hi = x + y;
    lo = y - (hi - x);  // exact: |x| > |y| for nonoverlapping partials
    if (lo != 0) break;
  }
  if (m > 0 && ((lo < 0 && p[m - 1] < 0) || (lo > 0 && p[m - 1] > 0))) {
    const double y = lo * 2, x = hi + y;
    if (x - x != 0) return x;  // overflow: not finite
    if (y == x - hi) hi = x;
  }
  return hi;
}

// Given x[0 .. n-1], 0 < n <= kTinyMost, writes RN(sum) and RN(sum - s) to
// s and e and returns true, or returns false (s, e untouched) when an
// element, a partial, the sum or the remainder is not finite.
inline bool tiny_exactsum(const double *x, std::int32_t n, double *s, double *e) {
  double p[kTinyMost + 2];
  int m = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (exponent_field(bits_of(x[i])) == kFieldMask) return false;
    m = add_partial(p, m, x[i]);
  }
  const double sum = round_partials(p, m);
  if (exponent_field(bits_of(sum)) == kFieldMask) return false;
  m = add_partial(p, m, from_bits(bits_of(sum) ^ kSignBit));  // -sum by its sign bit: Clang 14 gives a unary minus the command line's flags
  const double rest = round_partials(p, m);
  if (exponent_field(bits_of(rest)) == kFieldMask) return false;
  *s = sum + 0.0;  // an exact zero as +0
  *e = rest + 0.0;
  return true;
}

}  // namespace exact
}  // namespace kovrel

#endif  // KOVREL_EXACTSUM_TINY_HPP
