// The direct way for short arrays: each element straight into its entry of
// the group sums, the entry indexed by its top 6 bits (sign and group), the
// element shifted by the next 6 [after 2, Sec. 3, with wider chunks]: two
// shifts, a multiplication by 2^(E mod 64), an addition and an addition with
// carry. The bound of the entries is the group sums' (group_sums.hpp): a
// normal element adds m 2^sh < 2^116 - 2^63.
#ifndef KOVREL_EXACTSUM_DIRECT_HPP
#define KOVREL_EXACTSUM_DIRECT_HPP

#include "group_sums.hpp"

namespace kovrel {
namespace exact {

// Exponent field 0 (zero, subnormal) or 2047 (inf, NaN): a subnormal is
// m at shift 1 in the first group of its sign (group_sums.hpp), inf and NaN
// are noted.
KOVREL_NOINLINE inline void add_odd(GroupSums &acc, u64 b) {
  if (exponent_field(b) == kFieldMask) {
    acc.note_specials(special_of(b));
  } else if (b & kFraction) {
    acc.add_window(sign_and_group(b), b & kFraction, 1);
  }
}

// A normal double into the group sums, its group in use; one addition.
inline void add_normal(GroupSums &acc, u64 b) {
  acc.add_window(sign_and_group(b), fraction_plus_implicit(b), shift_in_group(b));
}

#if KOVREL_SSE2 && (defined(__x86_64__) || defined(_M_X64))
#  define KOVREL_GROUPS_HIGH_BY_CONVERSION 1
// The same for two normal elements, whose bits are also in v, with the high
// word of each m * 2^sh, floor(m * 2^sh / 2^64), from the vector unit: the
// double with the element's fraction and the exponent field sh + 1011 is
// m * 2^(sh - 64) exactly, in [2^-12, 2^53), and its conversion to an
// integer truncates (no rounding, whatever the mode). The low word,
// m * 2^sh mod 2^64, is one shift. So the 128-bit product, which bounds the
// step on the integer units, is not needed. x86-64 only: the conversion of
// SSE2 to a 64-bit integer needs 64-bit registers.
inline void add_with_high(GroupSums &acc, u64 b, u64 high) {
  const u64 low = fraction_plus_implicit(b) << shift_in_group(b);
  acc.add_entry(kSumBase + static_cast<int>(sign_and_group(b)), low, high);
}
inline void add_normal_pair(GroupSums &acc, __m128i v, u64 b0, u64 b1) {
  const __m128i keep = _mm_set1_epi64x(static_cast<int64_t>((u64{63} << 52) | kFraction));  // sh, fraction
  const __m128d y = _mm_castsi128_pd(_mm_add_epi64(_mm_and_si128(v, keep), _mm_set1_epi64x(int64_t{1011} << 52)));
  add_with_high(acc, b0, static_cast<u64>(_mm_cvttsd_si64(y)));
  add_with_high(acc, b1, static_cast<u64>(_mm_cvttsd_si64(_mm_unpackhi_pd(y, y))));
}
#elif KOVREL_SSE2 && (defined(__i386__) || defined(_M_IX86))
#  define KOVREL_GROUPS_SHIFT_IN_VECTORS 1
// 32-bit x86: a normal element at p into its window entry, the 64-bit
// steps in the vector unit (as general registers, each is two of the seven
// there, with the shifts by up to 63 bits branch-free): m at shift sh, the
// low word m << sh, the high word m >> (64 - sh) (a shift by 64 gives 0:
// sh = 0), the low word added to the entry's and the carry out of it, the
// top bit of (a & b) | ((a | b) & ~sum), with the high word to the
// entry's. The same value as add_normal().
inline void add_normal_at(GroupSums &acc, const double *p) {
  const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
  const __m128i m = _mm_or_si128(_mm_and_si128(b, _mm_set_epi32(0, 0, 0xfffff, -1)), _mm_set_epi32(0, 0, 0x100000, 0));
  const __m128i sh = _mm_and_si128(_mm_srli_epi64(b, 52), _mm_set_epi32(0, 0, 0, 63));
  const __m128i low = _mm_sll_epi64(m, sh);
  const __m128i high = _mm_srl_epi64(m, _mm_sub_epi64(_mm_set_epi32(0, 0, 0, 64), sh));
  std::uint32_t top;
  std::memcpy(&top, reinterpret_cast<const char *>(p) + 4, sizeof top);  // little-endian: sign, exponent
  const unsigned k = top >> 26;  // sign_and_group()
  __m128i *const lo = reinterpret_cast<__m128i *>(acc.window_lo() + k);
  __m128i *const hi = reinterpret_cast<__m128i *>(acc.window_hi() + k);
  const __m128i was = _mm_loadl_epi64(lo);
  const __m128i sum = _mm_add_epi64(was, low);
  const __m128i carry = _mm_srli_epi64(
      _mm_or_si128(_mm_and_si128(was, low), _mm_andnot_si128(sum, _mm_or_si128(was, low))), 63);
  _mm_storel_epi64(lo, sum);
  _mm_storel_epi64(hi, _mm_add_epi64(_mm_loadl_epi64(hi), _mm_add_epi64(high, carry)));
}
#endif

// Any double into the group sums, its group in use; one addition.
inline void add_in_use(GroupSums &acc, u64 b) {
  if (zero_or_top_field(sign_and_field(b))) {
    add_odd(acc, b);
    return;
  }
  add_normal(acc, b);
}

#if KOVREL_SSE2
// Whether p[0 .. 3] are all normal: none has exponent field 0 or 2047. Tested in the
// vector unit, so that the integer units keep to the additions, on the high
// 32 bits of the four, gathered into one register (sign, exponent field at
// bits 20 .. 30): five vector operations for the four. The vector unit is
// busy too (the conversions of add_normal_pair): with the two halves tested
// apart, eight operations, the spread data at n = 1000 took about 5% more.
inline bool all_normal(const double *p) {
  const __m128 a = _mm_loadu_ps(reinterpret_cast<const float *>(p));
  const __m128 b = _mm_loadu_ps(reinterpret_cast<const float *>(p + 2));
  const __m128i high = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  const __m128i field = _mm_and_si128(_mm_add_epi32(high, _mm_set1_epi32(1 << 20)), _mm_set1_epi32(0x7fe << 20));
  return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(field, _mm_setzero_si128()))) == 0;
}
#else
inline bool all_normal(const double *) { return false; }
#endif

// The direct way: x[0 .. n-1] into the window's entries, all of its groups
// in use, four elements a step.
inline void add_direct(GroupSums &acc, const double *x, std::int32_t n) {
  acc.bring_window_into_use();
  while (n > 0) {
    const std::int32_t len = static_cast<u64>(n) < kCarryEvery ? n : static_cast<std::int32_t>(kCarryEvery);
    acc.reserve(static_cast<u64>(len));
    const double *p = x, *const end = x + len, *const end4 = x + (len & ~std::int32_t{3});
    for (; p != end4; p += 4) {
      if (all_normal(p)) {
#if KOVREL_GROUPS_HIGH_BY_CONVERSION
        add_normal_pair(acc, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), bits_of(p[0]), bits_of(p[1]));
        add_normal_pair(acc, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2)), bits_of(p[2]), bits_of(p[3]));
#elif KOVREL_GROUPS_SHIFT_IN_VECTORS
        add_normal_at(acc, p);
        add_normal_at(acc, p + 1);
        add_normal_at(acc, p + 2);
        add_normal_at(acc, p + 3);
#else
        add_normal(acc, bits_of(p[0]));
        add_normal(acc, bits_of(p[1]));
        add_normal(acc, bits_of(p[2]));
        add_normal(acc, bits_of(p[3]));
#endif
        continue;
      }
      add_in_use(acc, bits_of(p[0]));
      add_in_use(acc, bits_of(p[1]));
      add_in_use(acc, bits_of(p[2]));
      add_in_use(acc, bits_of(p[3]));
    }
    for (; p != end; ++p) add_in_use(acc, bits_of(*p));
    x += len;
    n -= len;
  }
}

}  // namespace exact
}  // namespace kovrel

#endif  // KOVREL_EXACTSUM_DIRECT_HPP
