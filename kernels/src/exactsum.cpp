// The exact sum of an array, rounded once: kovrel_exactsum.
//
// Every finite double is an integer multiple of 2^-1074: x = (-1)^sign * m *
// 2^(p - 1074) with m < 2^53 and p = max(E - 1, 0) for the biased exponent
// field E (E = 0: subnormal, m = the stored fraction; E >= 1: m = fraction +
// 2^52). So the exact sum of any n < 2^31 finite doubles is an integer N times
// 2^-1074 with |N| < 2^31 * 2^2098 = 2^2129, and integer additions give it
// exactly, in any order. [Kulisch and Miranker 1981, the long accumulator;
// Neal 2015, arXiv:1505.05571, Sec. 2]
#include "kovrel/kovrel.h"

#include "strict.hpp"

#include <cstdint>
#include <cstring>

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u64 kFraction = (u64{1} << 52) - 1;
constexpr u64 kLow32 = 0xffffffffu;

// Small superaccumulator: N = sum over i of (c[0][i] - c[1][i]) * 2^(32 i),
// the positive elements in c[0], the negative ones in c[1]. Each chunk owns
// 32 bits of N but holds 64, so carries wait until the end. [Neal 2015,
// arXiv:1505.05571, Sec. 3, "small superaccumulator"]
// 67 chunks own bits 0 .. 2143 > 2129: room for any sum and its sign.
constexpr int kChunks = 67;

struct Fixed {
  u64 c[2][kChunks];
};

// Adds an element m * 2^p (m < 2^53, p <= 2045) to the chunks of its sign:
// a piece below 2^32 at chunk p/32 and one below 2^52 at the next. Exact.
// Bound: a chunk takes at most one piece per element, so up to kSmallMax =
// 2^11 elements leave every chunk below 2^11 * 2^52 = 2^63.
constexpr int32_t kSmallMax = 2048;
inline void add_element(u64 *chunks, u64 m, unsigned p) {
  u64 *const c = chunks + (p >> 5);
  const unsigned sh = p & 31u;
  c[0] += (m << sh) & kLow32;
  c[1] += m >> (32u - sh);  // = (m * 2^sh) >> 32, no shift by 64
}

// Adds v * 2^p (v < 2^64, p <= 2045): three pieces below 2^32. Exact.
inline void add_wide(u64 *chunks, u64 v, unsigned p) {
  u64 *const c = chunks + (p >> 5);
  const unsigned sh = p & 31u;
  c[0] += (v << sh) & kLow32;
  c[1] += (v >> (32u - sh)) & kLow32;
  c[2] += sh ? v >> (64u - sh) : 0;
}

// The bits of a double (x is only read, once per element).
inline u64 bits_at(const double *p) {
  u64 b;
  std::memcpy(&b, p, sizeof b);
  return b;
}

// The position of the unit of a biased exponent field: p = max(E - 1, 0).
inline unsigned position(unsigned biased) { return biased - (biased != 0); }

// What the non-finite elements met so far make of the result.
struct Specials {
  bool nan = false, pos_inf = false, neg_inf = false;
  bool any() const { return nan || pos_inf || neg_inf; }
};

inline void note_special(Specials &sp, u64 b) {
  if (b & kFraction) {
    sp.nan = true;
  } else if (b >> 63) {
    sp.neg_inf = true;
  } else {
    sp.pos_inf = true;
  }
}

// The magnitude of N in 32-bit words, least significant first, and its sign.
struct Magnitude {
  std::uint32_t w[kChunks];
  bool negative;
};

// Carries the chunks into 32-bit words: d_i = c[0][i] - c[1][i] (|d_i| < 2^63),
// then v = d_i + carry, word = v mod 2^32, carry = (v - word) / 2^32 (exact).
// |carry| stays below 2^31 + 2, so v never overflows.
inline void normalise(const Fixed &acc, Magnitude &out) {
  i64 carry = 0;
  for (int i = 0; i < kChunks; ++i) {
    const i64 v = static_cast<i64>(acc.c[0][i] - acc.c[1][i]) + carry;
    const u64 word = static_cast<u64>(v) & kLow32;
    out.w[i] = static_cast<std::uint32_t>(word);
    carry = (v - static_cast<i64>(word)) / (i64{1} << 32);
  }
  // |N| < 2^2129 < 2^(32 kChunks - 1): carry is 0 or -1 (N negative, in two's
  // complement over the words).
  out.negative = carry < 0;
  if (out.negative) {
    u64 c = 1;
    for (int i = 0; i < kChunks; ++i) {
      const u64 v = u64{~out.w[i]} + c;
      out.w[i] = static_cast<std::uint32_t>(v);
      c = v >> 32;
    }
  }
}

inline int bit_length32(std::uint32_t v) {
  int l = 0;
  while (v) {
    ++l;
    v >>= 1;
  }
  return l;
}

// The top 64 bits of the magnitude and what lies below them.
struct Top {
  int length;  // bit length L of the magnitude (0: zero)
  u64 window;  // bits L-1 .. L-64 (bit 63 set), zeros below bit 0
  bool sticky; // any one bit below the window
};

inline Top top_bits(const Magnitude &m) {
  Top t{0, 0, false};
  int i = kChunks - 1;
  while (i >= 0 && m.w[i] == 0) --i;
  if (i < 0) return t;
  const int lw = bit_length32(m.w[i]);
  t.length = 32 * i + lw;
  // Three words from i down give at least 65 bits: w[i] has lw >= 1 bits.
  const u64 w0 = m.w[i];
  const u64 w1 = i >= 1 ? m.w[i - 1] : 0;
  const u64 w2 = i >= 2 ? m.w[i - 2] : 0;
  const unsigned up = static_cast<unsigned>(64 - 32 - lw);  // 0 .. 31: aligns bit L-1 to bit 63
  const u64 hi = (w0 << 32 | w1);                           // bits 32+lw-1 .. 0 used
  t.window = up ? (hi << up) | (w2 >> (32 - up)) : hi;
  bool sticky = up ? (w2 << (32 + up)) != 0 : w2 != 0;  // bits of w2 left below the window
  for (int j = i - 3; j >= 0 && !sticky; --j) sticky = m.w[j] != 0;
  t.sticky = sticky;
  return t;
}

// RN(N * 2^-1074) for a magnitude with top bits t; ties to even.
// Rounded also tells whether it rounded up (away from zero), and how many
// units of 2^-1074 the last place of the result is worth (2^cut).
struct Rounded {
  u64 bits;       // the binary64 magnitude, +inf on overflow
  bool up;        // N was rounded up to the result
  int cut;        // result = mant * 2^cut units; bits below cut are the remainder
};

inline Rounded round_top(const Top &t) {
  if (t.length <= 53) {
    // N < 2^53 is exact, and its double has the bits of N: subnormal for
    // N < 2^52, else exponent field 1 + (L - 53) ... = N for L <= 53.
    return Rounded{t.length ? t.window >> (64 - t.length) : 0, false, 0};
  }
  const u64 mant = t.window >> 11;             // 53 bits, the top one set
  const bool half = (t.window >> 10) & 1u;     // the first bit below
  const bool below = t.sticky || (t.window & 0x3ffu) != 0;
  const bool up = half && (below || (mant & 1u));
  const int cut = t.length - 53;
  // Exponent field of mant * 2^(cut - 1074) is cut + 1; adding the implicit
  // bit adds one, and a carry out of the fraction moves into the exponent.
  if (cut + 1 >= 2047) return Rounded{u64{0x7ff} << 52, up, cut};
  const u64 bits = (static_cast<u64>(cut) << 52) + mant + (up ? 1u : 0u);
  return Rounded{bits, up, cut};  // bits reaching 0x7ff0... is +inf: overflow
}

inline double from_bits(u64 b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Keeps only the bits of the magnitude below 2^cut (the remainder N - s when
// s was rounded down); when s was rounded up, 2^cut minus them instead.
inline void remainder_below(Magnitude &m, int cut, bool up) {
  if (up) {
    // 2^(32 kChunks) - N, then the bits below cut: = 2^cut - (N mod 2^cut),
    // as N mod 2^cut > 0 when rounded up.
    u64 c = 1;
    for (int i = 0; i < kChunks; ++i) {
      const u64 v = u64{~m.w[i]} + c;
      m.w[i] = static_cast<std::uint32_t>(v);
      c = v >> 32;
    }
    m.negative = !m.negative;
  }
  const int word = cut >> 5, bit = cut & 31;
  if (word < kChunks) {
    m.w[word] &= static_cast<std::uint32_t>((u64{1} << bit) - 1);
    for (int i = word + 1; i < kChunks; ++i) m.w[i] = 0;
  }
}

constexpr u64 kSignBit = u64{1} << 63;
constexpr u64 kQuietNaN = 0x7ff8000000000000u;
constexpr u64 kInfinity = 0x7ff0000000000000u;

// Large superaccumulator: one 64-bit slot per sign and exponent field, which
// adds the integer mantissas m < 2^53 of its elements as they come. [Neal
// 2015, arXiv:1505.05571, Sec. 4, "large superaccumulator"]
// - Slot j = 2 E + sign (E the biased exponent field): +x and -x of one
//   exponent share a cache line, and the two tables, kStride slots apart,
//   do not meet modulo 4 KiB (no false store-to-load conflicts).
// - Element i goes to table i % 2, so that runs of one exponent make two
//   chains through memory instead of one.
// - A slot starts below 2^63 and takes values below 2^53, so it cannot wrap
//   before its top bit is set; when that bit is set after an addition, the
//   slot is moved into the small superaccumulator and starts again at 0 (at
//   least 2^10 additions later). This test, on the value just computed, is
//   the only cost of the bound: no counter per slot.
// - The slots of exponent field 2047 (inf, NaN) start at 2^63 - 1, so that
//   any such element sets the top bit at once and is noted there.
// Stack: 2 tables of 4112 slots, 65.8 KiB, plus the small superaccumulator.
constexpr int kSlots = 4096;
constexpr int kStride = kSlots + 16;
constexpr int kTables = 2;
constexpr unsigned kFirstSpecial = 2 * 0x7ffu;  // slots 4094, 4095
constexpr u64 kArmed = (u64{1} << 63) - 1;

struct Large {
  u64 slot[kTables * kStride];
};

struct State {
  Fixed fixed;
  Specials specials;
};

// Slot of an element: 2 E + sign.
inline unsigned slot_of(u64 b) { return static_cast<unsigned>((b >> 51 & 0xffeu) | b >> 63); }

// A slot whose top bit is set: an inf or NaN noted and the slot re-armed, or
// a full slot moved into the fixed-point sum (add_wide: exact).
#if defined(__GNUC__)
__attribute__((noinline, cold))
#endif
void spill(u64 *table, unsigned j, u64 b, State &st) {
  if (j >= kFirstSpecial) {
    note_special(st.specials, b);
    table[j] = kArmed;
    return;
  }
  add_wide(st.fixed.c[j & 1u], table[j], position(j >> 1));
  table[j] = 0;
}

inline void large_step(u64 *table, const double *p, State &st) {
  const u64 b = bits_at(p);
  const unsigned j = slot_of(b);
  // The implicit bit for every exponent field but 0 (slots 0 and 1).
  const u64 m = (b & kFraction) | static_cast<u64>(j > 1u) << 52;
  const u64 v = table[j] + m;
  table[j] = v;
  if (v >> 63) spill(table, j, b, st);
}

void sum_large(const double *x, int32_t n, State &st) {
  Large big;
  std::memset(&big, 0, sizeof big);
  u64 *const t0 = big.slot, *const t1 = big.slot + kStride;
  for (int k = 0; k < kTables; ++k) {
    big.slot[k * kStride + kFirstSpecial] = kArmed;
    big.slot[k * kStride + kFirstSpecial + 1] = kArmed;
  }
  int32_t i = 0;
  for (; i < n - 1; i += 2) {
    large_step(t0, x + i, st);
    large_step(t1, x + i + 1, st);
  }
  if (i < n) large_step(t0, x + i, st);
  for (int k = 0; k < kTables; ++k) {
    const u64 *const t = big.slot + k * kStride;
    for (unsigned j = 0; j < kFirstSpecial; ++j)
      if (t[j]) add_wide(st.fixed.c[j & 1u], t[j], position(j >> 1));
  }
}

void sum_small(const double *x, int32_t n, State &st) {
  for (int32_t i = 0; i < n; ++i) {
    const u64 b = bits_at(x + i);
    const unsigned ex = static_cast<unsigned>(b >> 52) & 0x7ffu;
    if (ex == 0x7ffu) {
      note_special(st.specials, b);
      continue;
    }
    const u64 normal = ex != 0;
    add_element(st.fixed.c[b >> 63], (b & kFraction) | normal << 52, position(ex));
  }
}

}  // namespace

// kovrel_exactsum: s = RN(exact sum), e = RN(exact sum - s); see kovrel.h.
extern "C" void kovrel_exactsum(const double *x, int32_t n, double *s, double *e) {
  State st;
  std::memset(&st.fixed, 0, sizeof st.fixed);
  if (n <= kSmallMax) {
    sum_small(x, n, st);
  } else {
    sum_large(x, n, st);
  }
  const Specials &sp = st.specials;
  if (sp.any()) {
    // IEEE 754: NaN in, NaN out; inf + (-inf) is invalid; inf + finite = inf.
    if (sp.nan || (sp.pos_inf && sp.neg_inf)) {
      *s = from_bits(kQuietNaN);
    } else {
      *s = from_bits(sp.neg_inf ? kInfinity | kSignBit : kInfinity);
    }
    *e = from_bits(kQuietNaN);
    return;
  }
  Magnitude mag;
  normalise(st.fixed, mag);
  const Rounded r = round_top(top_bits(mag));
  if (r.bits == 0) {  // exact zero: +0, +0
    *s = 0.0;
    *e = 0.0;
    return;
  }
  *s = from_bits(r.bits | (mag.negative ? kSignBit : 0));
  if (r.bits == kInfinity) {  // rounded beyond the largest double
    *e = from_bits(kQuietNaN);
    return;
  }
  remainder_below(mag, r.cut, r.up);
  const Rounded q = round_top(top_bits(mag));
  *e = q.bits == 0 ? 0.0 : from_bits(q.bits | (mag.negative ? kSignBit : 0));
}
