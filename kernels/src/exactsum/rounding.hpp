// The value of the group sums as a signed magnitude in 64-bit limbs, its
// rounding to (s, e), and the exchange form.
#ifndef KOVREL_EXACTSUM_ROUNDING_HPP
#define KOVREL_EXACTSUM_ROUNDING_HPP

#include "group_sums.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#  include <immintrin.h>  // _addcarry_u64, _subborrow_u64
#endif

namespace kovrel {
namespace exact {

// |N| in 64-bit limbs of units u = 2^-2163, least significant first, and
// N's sign: limbs base .. size - 1 hold it; those below base are zero, those
// from size up too. Limb k has the weight of group k (group_sums.hpp); the
// two above the top group take the carries.
constexpr int kLimbs = kGroups + 2;
struct Magnitude {
  u64 w[kLimbs];
  int base, size;
  bool negative;
};

// Two's complement over the limbs in use: 2^(64 size) minus the magnitude
// (the limbs below base are zero and stay so): the lowest nonzero limb
// negated, the ones above it inverted.
inline void negate(Magnitude &m) {
  int i = m.base;
  while (i < m.size && m.w[i] == 0) ++i;
  if (i == m.size) return;
  m.w[i] = ~m.w[i] + 1;
  for (++i; i < m.size; ++i) m.w[i] = ~m.w[i];
}

// Words with a carry (borrow) in and out, c in {0, 1}: a + b + c and a - b -
// c modulo 2^64. The add-with-carry instructions where the target has them.
#if defined(__x86_64__) && defined(__GNUC__)
inline u64 add_carry(u64 a, u64 b, unsigned char &c) {
  unsigned long long r;
  c = _addcarry_u64(c, a, b, &r);
  return r;
}
inline u64 sub_borrow(u64 a, u64 b, unsigned char &c) {
  unsigned long long r;
  c = _subborrow_u64(c, a, b, &r);
  return r;
}
#else
inline u64 add_carry(u64 a, u64 b, unsigned char &c) {
  const u64 s = a + b, r = s + c;
  c = static_cast<unsigned char>((s < a) | (r < s));
  return r;
}
inline u64 sub_borrow(u64 a, u64 b, unsigned char &c) {
  const u64 d = a - b, r = d - c;
  c = static_cast<unsigned char>((a < b) | (d < c));
  return r;
}
#endif

// Given group sums acc, writes |N| and its sign to out. As numbers in limbs
// of 64 bits, N = LO+ + HI+ - LO- - HI-: the lo words of each sign's groups,
// limb k from group k, and their hi words one limb up [4, Alg. A and S].
// Limb by limb, three chains of carries at once (LO+ + HI+, then - LO-, then
// - HI-), each carry in {0, 1}: after limb last + 1 the words are N mod
// 2^(64 (last + 2)) and c+ - c- - c- is N's sign, 0 or -1, for |N| < 2^(64
// (last + 2)), as each sign's total is. Groups of zero at either end of
// those in use are skipped, two at a test first.
template <class Lo, class Hi>
inline void magnitude_from(int first, int last, Lo lo, Hi hi, Magnitude &out) {
  const auto bits = [&](int g) { return lo(0, g) | hi(0, g) | lo(1, g) | hi(1, g); };
  const auto used2 = [&bits](int g) { return (bits(g) | bits(g + 1)) != 0; };
  while (first < last && !used2(first)) first += 2;
  while (last - 1 > first && !used2(last - 1)) last -= 2;
  while (first <= last && bits(first) == 0) ++first;
  while (last > first && bits(last) == 0) --last;
  if (first > last) return;
  unsigned char cp = 0, cq = 0, ch = 0;
  u64 hp = 0, hq = 0;  // hi of group k - 1
  for (int k = first; k <= last; ++k) {
    const u64 w = add_carry(lo(0, k), hp, cp);
    out.w[k] = sub_borrow(sub_borrow(w, lo(1, k), cq), hq, ch);
    hp = hi(0, k), hq = hi(1, k);
  }
  out.w[last + 1] = sub_borrow(sub_borrow(add_carry(0, hp, cp), 0, cq), hq, ch);
  out.base = first;
  out.size = last + 2;
  out.negative = cp != cq + ch;
  if (out.negative) negate(out);
}

KOVREL_NOINLINE inline void magnitude_of(const GroupSums &acc, Magnitude &out) {
  out.negative = false;
  out.base = out.size = 0;
  if (acc.empty()) return;
  if (acc.first() >= kSumBase && acc.last() < kSumBase + kSumGroups) {  // sums of doubles: the window
    magnitude_from(
        acc.first(), acc.last(), [&acc](unsigned s, int g) { return acc.window_lo(s, g); },
        [&acc](unsigned s, int g) { return acc.window_hi(s, g); }, out);
  } else {
    magnitude_from(
        acc.first(), acc.last(), [&acc](unsigned s, int g) { return acc.lo(s, g); },
        [&acc](unsigned s, int g) { return acc.hi(s, g); }, out);
  }
}

inline int bit_length64(u64 v) {
#if defined(__GNUC__)
  return v ? 64 - __builtin_clzll(v) : 0;
#else
  int l = 0;
  for (; v; v >>= 1) ++l;
  return l;
#endif
}

// The 64 bits of m from bit p up (zeros outside the limbs in use).
inline u64 bits_from(const Magnitude &m, int p) {
  const int i = p >> 6;
  const unsigned sh = static_cast<unsigned>(p) & 63u;
  const auto limb = [&m](int k) { return k >= m.base && k < m.size ? m.w[k] : 0; };
  return sh ? limb(i) >> sh | limb(i + 1) << (64u - sh) : limb(i);
}

// Whether any bit of m below bit p is set.
inline bool any_below(const Magnitude &m, int p) {
  const int i = p >> 6;
  const unsigned sh = static_cast<unsigned>(p) & 63u;
  if (i >= m.base && i < m.size && sh && (m.w[i] << (64u - sh))) return true;
  for (int k = m.base; k < i && k < m.size; ++k)
    if (m.w[k]) return true;
  return false;
}

// Given a magnitude M (units u), RN(M) as the bits of a binary64 magnitude
// (+inf bits if it rounds beyond the largest double), ties to even [5]:
// the last place of the result is 2^cut u with cut = max(L - 53, 1089) for
// the bit length L of M (1089: the unit 2^-1074 of the subnormals). Also
// whether it rounded up (away from zero), and cut.
struct Rounded {
  u64 bits;
  bool up;
  int cut;       // the bits of M below 2^cut are the remainder
  bool nonzero;  // M itself (bits may be 0 when a product's sum underflows)
};

inline Rounded round_magnitude(const Magnitude &m) {
  int i = m.size - 1;
  while (i >= m.base && m.w[i] == 0) --i;
  if (i < m.base) return Rounded{0, false, static_cast<int>(kUnitShift), false};
  const int length = 64 * i + bit_length64(m.w[i]);
  const int cut = length - 53 > static_cast<int>(kUnitShift) ? length - 53 : static_cast<int>(kUnitShift);
  const u64 window = bits_from(m, cut - 1);  // the first bit below, then at most 53 bits
  const u64 mant = window >> 1;
  const bool half = window & 1u;
  const bool up = half && ((mant & 1u) || any_below(m, cut - 1));
  // mant * 2^(cut - 1089 - 1074): with 53 bits, exponent field c + 1 for
  // c = cut - 1089, its top bit adding the 1; below 2^52, a subnormal (c =
  // 0). A carry out of the fraction moves into the exponent, and reaching
  // field 2047 is +inf.
  const int c = cut - static_cast<int>(kUnitShift);
  if (c + 1 >= 2047) return Rounded{kInfinity, up, cut, true};
  return Rounded{(static_cast<u64>(c) << 52) + mant + (up ? 1u : 0u), up, cut, true};
}

// Leaves the remainder M - RN(M) in m, given the rounding r: the bits of M
// below 2^cut when rounded down; 2^cut minus them (and the sign flipped)
// when rounded up. Exact.
inline void remainder_below(Magnitude &m, const Rounded &r) {
  const int limb = r.cut >> 6, bit = r.cut & 63;
  const u64 below = (u64{1} << bit) - 1;
  if (limb < m.base) {
    m.size = m.base;  // nothing below cut (and so not rounded up)
    return;
  }
  if (limb < m.size) {
    m.w[limb] &= below;
    m.size = limb + 1;
  }
  if (r.up) {
    // R = M mod 2^cut > 0 when rounded up: 2^(64 size) - R, then its bits
    // below cut, 2^cut - R.
    negate(m);
    m.w[m.size - 1] &= below;
    m.negative = !m.negative;
  }
}

// The rounded magnitude with the sign of N: an exact zero is +0; a nonzero
// N that rounds to zero (a sum of products below half the smallest
// subnormal: sums of doubles never do) keeps its sign, as IEEE rounding
// does.
inline double with_sign(const Rounded &r, bool negative) {
  if (r.bits == 0 && !r.nonzero) return 0.0;
  return from_bits(r.bits | (negative ? kSignBit : 0));
}

// The result when inf or NaN came in [5, Sec. 6]: NaN in, NaN out;
// inf + (-inf) is invalid; inf + finite = inf. False if none came in.
inline bool special_result(u64 specials, double *s, double *e) {
  if (!specials) return false;
  if ((specials & kNaN) || (specials & (kPlusInf | kMinusInf)) == (kPlusInf | kMinusInf)) {
    *s = from_bits(kQuietNaN);
  } else {
    *s = from_bits(specials & kMinusInf ? kInfinity | kSignBit : kInfinity);
  }
  *e = from_bits(kQuietNaN);
  return true;
}

// Given group sums acc, *s = RN(N) and *e = RN(N - *s); acc is not changed.
// An exact zero is (+0, +0); a sum that rounds beyond the largest double is
// (+-inf, NaN). Out of line: the magnitude's frame is the rounding's own.
KOVREL_NOINLINE inline void round_to(const GroupSums &acc, double *s, double *e) {
  if (special_result(acc.specials(), s, e)) return;
  Magnitude mag;
  magnitude_of(acc, mag);
  const Rounded r = round_magnitude(mag);
  *s = with_sign(r, mag.negative);
  if (r.bits == kInfinity) {
    *e = from_bits(kQuietNaN);
    return;
  }
  remainder_below(mag, r);
  *e = with_sign(round_magnitude(mag), mag.negative);
}

// The exchange form (kovrel.h): N in 32-bit digits w[0 .. 135], w[0 .. 134]
// in [0, 2^32) and w[135] the sign (-1 or 0), then the three specials as 0
// or 1. |N| < 2^4273 < 2^(32 135): the digits of a negative N are those of
// 2^(32 135) + N.
constexpr int kDigits = 2 * kGroups;
constexpr int kExchangeWords = kDigits + 3;

inline void to_words(const GroupSums &acc, i64 *w) {
  Magnitude mag;
  magnitude_of(acc, mag);
  u64 borrow = mag.negative ? 1 : 0;  // two's complement: invert, add one
  for (int d = 0; d < kDigits - 1; ++d) {
    const int k = d >> 1;
    const u64 limb = k >= mag.base && k < mag.size ? mag.w[k] : 0;
    u64 digit = (d & 1 ? limb >> 32 : limb) & kLow32;
    if (mag.negative) {
      digit = (~digit & kLow32) + borrow;
      borrow = digit >> 32;
      digit &= kLow32;
    }
    w[d] = static_cast<i64>(digit);
  }
  w[kDigits - 1] = mag.negative && (mag.base < mag.size) ? -1 : 0;
  const u64 sp = acc.specials();
  w[kDigits] = (sp & kPlusInf) ? 1 : 0;
  w[kDigits + 1] = (sp & kMinusInf) ? 1 : 0;
  w[kDigits + 2] = (sp & kNaN) ? 1 : 0;
}

// Given words w whose digits may each be anything within +-2^62 (a sum of
// up to 2^30 exchange forms), makes acc the group sums of their value:
// carries from digit to digit (|carry| < 2^31), then |N| into the entries
// of its sign, 64 bits an entry. Exact within the range of kovrel.h.
inline void from_words(GroupSums &acc, const i64 *w) {
  acc.clear();
  u64 digits[kDigits];
  i64 carry = 0;
  for (int d = 0; d < kDigits; ++d) {
    // In unsigned arithmetic: any words give some value, never an overflow.
    const u64 v = static_cast<u64>(w[d]) + static_cast<u64>(carry);
    digits[d] = v & kLow32;
    carry = static_cast<i64>(v - digits[d]) / (i64{1} << 32);
  }
  const bool negative = carry < 0;  // N = digits + carry 2^(32 kDigits), |N| below 2^(32 kDigits - 32)
  if (negative) {
    u64 borrow = 1;
    for (int d = 0; d < kDigits; ++d) {
      const u64 v = (~digits[d] & kLow32) + borrow;
      borrow = v >> 32;
      digits[d] = v & kLow32;
    }
  }
  int first = kGroups, last = -1;
  for (int g = 0; g < kGroups; ++g)
    if (digits[2 * g] | digits[2 * g + 1]) {
      if (first == kGroups) first = g;
      last = g;
    }
  if (last >= 0) {
    acc.bring_into_use(first, last);
    for (int g = first; g <= last; ++g)
      acc.add_entry(GroupSums::entry_index(negative ? 1 : 0, g), digits[2 * g] | digits[2 * g + 1] << 32, 0);
  }
  acc.note_specials((w[kDigits] ? kPlusInf : u64{0}) | (w[kDigits + 1] ? kMinusInf : u64{0}) | (w[kDigits + 2] ? kNaN : u64{0}));
}

}  // namespace exact
}  // namespace kovrel

#endif  // KOVREL_EXACTSUM_ROUNDING_HPP
