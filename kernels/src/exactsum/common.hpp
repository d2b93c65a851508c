// What every part of the exact sum shares: the bits of a double, the fields
// that decide its way, the compiler's placement attributes, and the
// references the comments cite by number.
//
// References
//  [1] U. Kulisch, W. L. Miranker, "Computer Arithmetic in Theory and
//      Practice", Academic Press, 1981 (the long accumulator).
//  [2] R. M. Neal, "Fast exact summation using small and large
//      superaccumulators", arXiv:1505.05571, 2015: Sec. 2 (the exact sum as
//      an integer), Sec. 3 (small superaccumulator), Sec. 4 (large one).
//  [3] S. M. Rump, T. Ogita, S. Oishi, "Accurate floating-point summation
//      part I: faithful rounding", SIAM J. Sci. Comput. 31(1), 2008:
//      Alg. 3.2 (ExtractScalar) and Lemma 3.3.
//  [4] D. E. Knuth, "The Art of Computer Programming", vol. 2, 3rd ed.,
//      Sec. 4.3.1, Alg. A and S (multiple-precision addition, subtraction).
//  [5] IEEE 754-2008, Sec. 4.3.1 (round to nearest, ties to even) and
//      Sec. 6 (infinities and NaNs).
//  [6] T. J. Dekker, "A floating-point technique for extending the available
//      precision", Numer. Math. 18, 1971 (exact products by splitting).
//  [7] J. R. Shewchuk, "Adaptive precision floating-point arithmetic and fast
//      robust geometric predicates", Discrete Comput. Geom. 18, 1997
//      (nonoverlapping expansions, Grow-Expansion).
//  [8] R. Hettinger, "Full precision summation", CPython's math.fsum
//      (Modules/mathmodule.c, after [7]): the rounding of the partials.
#ifndef KOVREL_EXACTSUM_COMMON_HPP
#define KOVREL_EXACTSUM_COMMON_HPP

#include "../eft.hpp"  // the strict binary64 guard first; SSE2 where the target has it

#include <cstdint>
#include <cstring>

#if defined(__GNUC__)
#  define KOVREL_NOINLINE __attribute__((noinline))
#  define KOVREL_COLD __attribute__((noinline, cold))
#else
#  define KOVREL_NOINLINE
#  define KOVREL_COLD
#endif

// The exact sum's code is compiled for the baseline and once more in each
// translation unit of a wide instruction set (fast_avx2.cpp,
// fast_avx512.cpp), with that set's flags. Each such unit names an inline
// namespace of its own before it includes these headers, so that an inline
// function it compiled with the wider instructions and left out of line
// never stands in for the baseline's copy at link time (one definition per
// name). What the units share crosses between them by C types (isa.hpp).
#if !defined(KOVREL_ISA_NAMESPACE)
#  define KOVREL_ISA_NAMESPACE baseline
#endif
#define KOVREL_EXACT_BEGIN \
  namespace kovrel {       \
  namespace exact {        \
  inline namespace KOVREL_ISA_NAMESPACE {
#define KOVREL_EXACT_END \
  }                      \
  }                      \
  }

KOVREL_EXACT_BEGIN

using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u64 kFraction = (u64{1} << 52) - 1;
constexpr u64 kImplicit = u64{1} << 52;
constexpr u64 kLow32 = 0xffffffffu;
constexpr u64 kSignBit = u64{1} << 63;
constexpr u64 kQuietNaN = 0x7ff8000000000000u;
constexpr u64 kInfinity = 0x7ff0000000000000u;
constexpr unsigned kFieldMask = 0x7ffu;  // the exponent field, once shifted down

inline u64 bits_of(double v) {
  u64 b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
inline double from_bits(u64 b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// The fields of a double's bits b that the ways in index by.
inline unsigned sign_and_field(u64 b) { return static_cast<unsigned>(b >> 52); }       // 12 bits
inline unsigned exponent_field(u64 b) { return static_cast<unsigned>(b >> 52) & kFieldMask; }
inline unsigned sign_and_group(u64 b) { return static_cast<unsigned>(b >> 58); }       // 6 bits
inline unsigned shift_in_group(u64 b) { return static_cast<unsigned>(b >> 52) & 63u; }
inline u64 fraction_plus_implicit(u64 b) { return (b & kFraction) | kImplicit; }

// Whether the sign-and-field j (the top 12 bits) has exponent field 0 (zero,
// subnormal: no implicit bit) or 2047 (inf, NaN): the two fields whose bits
// 1 .. 10 are all clear once 1 is added.
inline bool zero_or_top_field(unsigned j) { return ((j + 1u) & 0x7feu) == 0; }

// What the non-finite elements met so far make of the result, as bits.
constexpr u64 kPlusInf = 1, kMinusInf = 2, kNaN = 4;
inline u64 special_of(u64 b) {  // b: exponent field 2047
  return (b & kFraction) ? kNaN : (b >> 63) ? kMinusInf : kPlusInf;
}

// The fast path and the slot steps stream through x at a few operations an
// element: a hint kPrefetchAhead bytes ahead keeps the reads in flight (no
// effect on any value; a hint past the end of x is never a fault). The
// address is formed as an integer: no pointer past the end of x.
constexpr std::uintptr_t kPrefetchAhead = 4096;
inline void prefetch_ahead(const double *x) {
#if defined(__GNUC__)
  __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<std::uintptr_t>(x) + kPrefetchAhead));
#else
  (void)x;
#endif
}

KOVREL_EXACT_END

#endif  // KOVREL_EXACTSUM_COMMON_HPP
