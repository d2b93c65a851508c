// The exact sum of an array, rounded once: kovrel_exactsum.
//
// Every finite double is an integer multiple of 2^-1074: x = (-1)^sign * m *
// 2^(p - 1074) with m < 2^53 and p = max(E - 1, 0) for the biased exponent
// field E (E = 0: subnormal, m = the stored fraction; E >= 1: m = fraction +
// 2^52). So the exact sum of n < 2^31 finite doubles is an integer N times
// 2^-1074 with |N| < 2^31 * 2^2098 = 2^2129, and integer additions give it
// exactly, in any order. [Kulisch and Miranker 1981, the long accumulator;
// Neal 2015, arXiv:1505.05571, Sec. 2]
//
// Three ways in, all exact, so that which one takes an element changes no bit
// of the result (and no order of the elements does either):
//  - the fast path: runs of 4 elements split error-free against two
//    extraction constants into parts whose sums in double are exact (below);
//    what fails its checks (an element too large or too small for the
//    constants, inf, NaN) is added alone into the fixed-point sum;
//  - where the fast path keeps failing (exponents spread far apart), for a
//    while the elements go straight into integer accumulators: for arrays of
//    up to 4096 elements the 128-bit sums per sign and group of 64
//    exponents, which are their fixed-point sum too, for longer arrays the
//    large superaccumulator (a slot per sign and exponent);
//  - at the end the fixed-point sum is rounded to s, and N - s to e, each by
//    round to nearest, ties to even [IEEE 754-2008, 4.3.1].
// x is read once, element by element, in one pass; nothing is allocated and
// nothing outlives the call.
// Bounds that hold for every n up to 2^31 - 1 and any data (each stated
// where it is kept): |N| < 2^2129 fits the 68 chunks of the small
// superaccumulator and the 33 groups of the group sums; chunks and group
// sums stay below 2^63 and 2^128 by carry passes; a slot of the large one
// spills before it can wrap; the fast path's sums are exact for epochs of at
// most 2^10 elements.
// Stack: about 67 KiB in all: for long arrays 64.25 KiB the large
// superaccumulator (touched only when used: one of its two tables, 32 KiB,
// cleared then, the other only if it comes into use) and 1 KiB the small
// superaccumulator, for short ones 1 KiB the group sums (cleared group by
// group as they come into use).
#include "kovrel/kovrel.h"

#include "eft.hpp"  // strict binary64 guard; SSE2 where the target has it

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

constexpr u64 kFraction = (u64{1} << 52) - 1;
constexpr u64 kLow32 = 0xffffffffu;
constexpr u64 kSignBit = u64{1} << 63;
constexpr u64 kQuietNaN = 0x7ff8000000000000u;
constexpr u64 kInfinity = 0x7ff0000000000000u;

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

// The position of the unit of a biased exponent field: p = max(E - 1, 0).
inline unsigned position(unsigned biased) { return biased - (biased != 0); }

// Whether the top 12 bits j of a double (sign, exponent field E) have E = 0
// (zero, subnormal: no implicit bit) or E = 2047 (inf, NaN): the two fields
// whose bits 1 .. 10 are all clear once 1 is added.
inline bool odd_field(unsigned j) { return ((j + 1u) & 0x7feu) == 0; }

// ---------------------------------------------------------------------------
// Small superaccumulator: N = sum over i of (c[i][0] - c[i][1]) * 2^(32 i),
// positive parts in c[i][0], negative ones in c[i][1]. Each chunk owns 32 bits of N
// but holds 64, so carries can wait. [Neal 2015, arXiv:1505.05571, Sec. 3]
// 68 chunks own bits 0 .. 2175 > 2129: room for any sum and its sign, and
// for add_raw's pieces up to p = 2080 (its callers stay below 2046).
// Bound: every addition puts one piece below 2^32 into a chunk. A carry pass
// (each chunk down to its 32 bits, the rest into the next one) runs before
// the count of additions since the last one would pass kCarryEvery (callers
// reserve() their additions ahead), so a chunk stays below 2^32 + 2^30 * 2^32
// < 2^63 whatever the count and the data, and c[i][0] - c[i][1] fits an
// int64.
constexpr int kChunks = 68;
#if defined(KOVREL_EXACTSUM_CARRY_EVERY)  // test builds only: carry passes often
constexpr u64 kCarryEvery = KOVREL_EXACTSUM_CARRY_EVERY;
#else
constexpr u64 kCarryEvery = u64{1} << 30;
#endif

struct Fixed {
  u64 c[kChunks][2];  // [chunk][sign]: an element's pieces are 16 bytes apart
  int lo, hi;      // chunks lo .. hi are in use (zeroed when first touched)
  u64 additions;   // since the last carry pass
};

inline void clear(Fixed &f) {
  f.lo = kChunks;
  f.hi = kChunks - 1;
  f.additions = 0;
}

// Brings chunks a .. b (a <= b) into use, zeroing those not yet in it.
inline void widen(Fixed &f, int a, int b) {
  if (f.lo > f.hi) f.lo = b + 1, f.hi = b;  // none in use: as if b + 1 .. b
  for (int i = a; i < f.lo; ++i) f.c[i][0] = f.c[i][1] = 0;
  for (int i = f.hi + 1; i <= b; ++i) f.c[i][0] = f.c[i][1] = 0;
  if (a < f.lo) f.lo = a;
  if (b > f.hi) f.hi = b;
}

// Each chunk of one sign down to its own 32 bits; the value is unchanged.
// The top chunk never exceeds its 32 bits: one sign's total is below 2^2129.
inline void carry_pass(Fixed &f) {
  widen(f, f.lo, kChunks - 1);
  for (int s = 0; s < 2; ++s)
    for (int i = f.lo; i < kChunks - 1; ++i) {
      f.c[i + 1][s] += f.c[i][s] >> 32;
      f.c[i][s] &= kLow32;
    }
  f.additions = 0;
}

// Adds v * 2^p (v < 2^64, p <= 2080) to the chunks of one sign: three pieces
// below 2^32 at chunks p/32 .. p/32 + 2, which must be in use. Exact.
inline void add_raw(Fixed &f, unsigned sign, u64 v, unsigned p) {
  u64 *const c = &f.c[p >> 5][sign];
  const unsigned sh = p & 31u;
  c[0] += (v << sh) & kLow32;
  c[2] += (v >> (32u - sh)) & kLow32;
  c[4] += sh ? v >> (64u - sh) : 0;
}

inline void add_wide(Fixed &f, unsigned sign, u64 v, unsigned p) {
  const int i = static_cast<int>(p >> 5);
  if (i < f.lo || i + 2 > f.hi) widen(f, i, i + 2);
  add_raw(f, sign, v, p);
}

// Makes room for k more additions (the caller's count; k <= kCarryEvery but
// in test builds with a small kCarryEvery).
inline void reserve(Fixed &f, u64 k) {
  if (f.additions + k > kCarryEvery) carry_pass(f);
  f.additions += k;
}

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

struct State {
  Fixed fixed;
  Specials specials;
};

inline void reserve(State &st, u64 k) { reserve(st.fixed, k); }

// Any double, exactly, into the fixed-point sum (inf and NaN noted); one
// addition, reserved by the caller.
inline void add_double(State &st, u64 b) {
  const unsigned ex = static_cast<unsigned>(b >> 52) & 0x7ffu;
  if (ex == 0x7ffu) {
    note_special(st.specials, b);
    return;
  }
  const u64 m = (b & kFraction) | static_cast<u64>(ex != 0) << 52;
  if (m) add_wide(st.fixed, static_cast<unsigned>(b >> 63), m, position(ex));
}

// The fast path and the slot steps stream through x at a few operations an
// element, so that an array that does not fit the caches waits on memory: a
// hint 4 KiB ahead keeps the reads in flight (one a run or step of 4; no
// effect on any value, and a hint past the end of x is never a fault).
// The address is formed as an integer: no pointer past the end of x.
constexpr std::uintptr_t kPrefetchAhead = 4096;  // bytes
inline void prefetch_ahead(const double *x) {
#if defined(__GNUC__)
  __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<std::uintptr_t>(x) + kPrefetchAhead));
#else
  (void)x;
#endif
}

// ---------------------------------------------------------------------------
// Large superaccumulator: one 64-bit slot per sign and exponent field, which
// adds the integer mantissas m < 2^53 of its elements as they come. [Neal
// 2015, arXiv:1505.05571, Sec. 4, "large superaccumulator"]
// - Slot j = the top 12 bits of the element (sign, exponent field E), so
//   that the step per element is a shift, a mask, an addition to memory and
//   the test below.
// - One table or two. Elements of spread exponents touch a slot each of
//   thousands; one table keeps them in half the cache of two (on x86-64,
//   about 20% less time for the benchmark's spread data). Elements of a few
//   exponents meet their slot again and again, and an addition to a slot
//   waits for the one before it; there element i goes to table i % 2, so
//   that runs of one exponent make two chains through memory instead of one
//   (about 20% less time than one table, uniform data).
//   Which: on x86-64, the first kProbe elements that come here in a call go
//   one by one into table 0, counting those on the slot of the one before;
//   if that is 1 in 8 or more, the two tables are used from there on. The
//   other builds use two tables throughout. Which slot takes an element
//   changes no value (the slots of both tables are summed at the end).
// - The tables are kStride slots apart, so that they do not meet modulo
//   4 KiB (no false store-to-load conflicts).
// - The reads of x are hinted 4 KiB ahead, as on the fast path.
// - Every element adds its stored fraction plus 2^52, the implicit bit of a
//   normal double. Bound: a slot below 2^63 takes one value below 2^53 at a
//   time, which cannot wrap it, and the top bit of the sum is tested at once
//   (in the four-element step of the other builds: at most two values in a
//   step, the test at its end); then the slot goes into the fixed-point sum
//   and starts again at 0 (at least 2^10 additions later). This test, on
//   the value just computed, is the only cost of the bound: no counter per
//   slot.
// - The slots of exponent fields 0 (zeros and subnormals: no implicit bit)
//   and 2047 (inf, NaN) start at 2^63 - 1, so that any such element sets the
//   top bit at once and is taken apart by spill(): its true mantissa into the
//   fixed-point sum, or the special noted.
constexpr int kSlots = 4096;
constexpr int kStride = kSlots + 16;
constexpr unsigned kSignSlots = 0x800u;  // the slots of negative elements: j >= 2048
constexpr u64 kImplicit = u64{1} << 52;
constexpr u64 kArmed = (u64{1} << 63) - 1;
constexpr int kProbe = 256;

struct Large {
  // Table 0 at slot + 1, table 1 kStride slots on: the slots of exponent
  // fields 1, 3, ... are 16-byte aligned, as empty_table() reads them.
  alignas(16) u64 slot[2 * kStride + 1];
  int tables;             // in use (cleared and armed): 1 or 2
  int probed, same;       // elements counted so far, and those on the slot of the one before
  unsigned last;          // the slot of the last one counted
};

// Table k (0 or 1) of big.
inline u64 *table(Large &big, int k) { return big.slot + 1 + k * kStride; }
inline const u64 *table(const Large &big, int k) { return big.slot + 1 + k * kStride; }

inline void arm(u64 *table) {
  std::memset(table, 0, kSlots * sizeof(u64));
  for (unsigned j : {0u, 0x7ffu, kSignSlots, kSignSlots + 0x7ffu}) table[j] = kArmed;
}

#if defined(__x86_64__) && defined(__LP64__) && defined(__GNUC__)
#  define KOVREL_SLOTS_ASM 1
#else
#  define KOVREL_SLOTS_ASM 0
#endif

// Before the first element: table 0, and table 1 too where there is no
// choice to make.
inline void start(Large &big) {
  arm(table(big, 0));
  big.tables = KOVREL_SLOTS_ASM ? 1 : 2;
  if (big.tables == 2) arm(table(big, 1));
  big.probed = KOVREL_SLOTS_ASM ? 0 : kProbe;
  big.same = 0;
  big.last = ~0u;
}

// A slot whose top bit is set: a zero, subnormal, inf or NaN taken apart and
// the slot re-armed, or a full slot moved into the fixed-point sum (exact).
#if defined(__GNUC__)
__attribute__((noinline, cold))
#endif
void spill(u64 *table, unsigned j, u64 b, State &st) {
  if (odd_field(j)) {
    table[j] = kArmed;
    reserve(st.fixed, 1);
    add_double(st, b);
    return;
  }
  reserve(st.fixed, 1);
  add_wide(st.fixed, j >> 11, table[j], position(j & 0x7ffu));
  table[j] = 0;
}

inline u64 mantissa_plus_implicit(u64 b) { return (b & kFraction) | kImplicit; }

// The element of bits b on its slot j = b >> 52.
inline void slot_step(u64 *table, u64 b, unsigned j, State &st) {
  const u64 v = table[j] + mantissa_plus_implicit(b);
  table[j] = v;
  if (v >> 63) spill(table, j, b, st);
}

#if KOVREL_SLOTS_ASM
// The steps of four elements, written out: each element's value is added to
// its slot in memory (one read-modify-write), whose sign flag is the test of
// the top bit; elements 1 and 3 of a step go to the table Off bytes on
// (0: the same one). An element that meets the slot of one before it in the
// step adds to that one's sum, like the next step's would. 32 instructions
// a step with the read-ahead hint (the compilers' loop of 4 keeps addresses
// and values on the stack: 46 for GCC 12).
// Steps start while p < last. Returns false with p after the last step if
// all went well, else true with p at the element whose slot showed its top
// bit (its own value in it, those before it done, those after not): the
// sign flag at the end, set only by the tests of the slots (the other exits
// compare p with last, p >= last, and lea leaves the flags alone).
// Registers: 13 (the frame pointer stays free for builds that keep it).
template <unsigned Off>
inline bool slots_steps(u64 *t, const double *&p, const double *last) {
  u64 b0, b1, b2, b3, j0, j1, j2, j3;
  bool top;
  __asm__ volatile(
      "cmp %[last], %[p]\n\t"
      "jae 9f\n\t"
      ".p2align 5\n"
      "1:\n\t"
      "prefetcht0 %c[ahead](%[p])\n\t"  // a hint: never faults
      "mov (%[p]), %[b0]\n\t"
      "mov 8(%[p]), %[b1]\n\t"
      "mov 16(%[p]), %[b2]\n\t"
      "mov 24(%[p]), %[b3]\n\t"
      "mov %[b0], %[j0]\n\t"  // j = sign and exponent field
      "shr $52, %[j0]\n\t"
      "mov %[b1], %[j1]\n\t"
      "shr $52, %[j1]\n\t"
      "mov %[b2], %[j2]\n\t"
      "shr $52, %[j2]\n\t"
      "mov %[b3], %[j3]\n\t"
      "shr $52, %[j3]\n\t"
      "and %[frac], %[b0]\n\t"  // b = fraction + 2^52
      "or %[one], %[b0]\n\t"
      "and %[frac], %[b1]\n\t"
      "or %[one], %[b1]\n\t"
      "and %[frac], %[b2]\n\t"
      "or %[one], %[b2]\n\t"
      "and %[frac], %[b3]\n\t"
      "or %[one], %[b3]\n\t"
      "add %[b0], (%[t],%[j0],8)\n\t"
      "js 9f\n\t"
      "add %[b1], %c[off](%[t],%[j1],8)\n\t"
      "js 11f\n\t"
      "add %[b2], (%[t],%[j2],8)\n\t"
      "js 12f\n\t"
      "add %[b3], %c[off](%[t],%[j3],8)\n\t"
      "js 13f\n\t"
      "add $32, %[p]\n\t"
      "cmp %[last], %[p]\n\t"
      "jb 1b\n\t"
      "jmp 9f\n"
      "11:\n\t"
      "lea 8(%[p]), %[p]\n\t"
      "jmp 9f\n"
      "12:\n\t"
      "lea 16(%[p]), %[p]\n\t"
      "jmp 9f\n"
      "13:\n\t"
      "lea 24(%[p]), %[p]\n"
      "9:\n"
      : [p] "+r"(p), [b0] "=&r"(b0), [b1] "=&r"(b1), [b2] "=&r"(b2), [b3] "=&r"(b3), [j0] "=&r"(j0),
        [j1] "=&r"(j1), [j2] "=&r"(j2), [j3] "=&r"(j3), "=@ccs"(top)
      : [t] "r"(t), [last] "rm"(last), [one] "r"(kImplicit), [frac] "r"(kFraction), [off] "i"(Off),
        [ahead] "i"(kPrefetchAhead)
      : "memory");
  return top;
}

// x[0 .. n-1] in steps of four from the table(s) at t; the element whose
// slot showed its top bit is taken apart where it is (in the one table whose
// slot j has the top bit: the other's slots stay below 2^63) and the steps
// go on after it. Returns the first element not taken.
template <unsigned Off>
const double *slots_run_steps(u64 *t, const double *x, int32_t n, State &st) {
  const double *const last = n >= 4 ? x + (n - 3) : x;
  const double *p = x;
  while (slots_steps<Off>(t, p, last)) {
    const u64 b = bits_of(*p);
    const unsigned j = static_cast<unsigned>(b >> 52);
    spill(t[j] >> 63 ? t : t + kStride, j, b, st);
    ++p;
  }
  return p;
}
#endif

#if !KOVREL_SLOTS_ASM
// The four elements at p after a step whose values showed a top bit set, in
// order, each on its slot as it is now: an element of an armed slot is taken
// apart on its own; a slot that is not armed and has its top bit set moves
// into the fixed-point sum (when two elements of the step share it, the
// first does this and the second finds it below 2^63).
#if defined(__GNUC__)
__attribute__((noinline, cold))
#endif
void spill_step(u64 *slots, const double *p, State &st) {
  for (int k = 0; k < 4; ++k) {
    u64 *const table = slots + (k % 2) * kStride;
    const u64 b = bits_of(p[k]);
    const unsigned j = static_cast<unsigned>(b >> 52);
    if (odd_field(j) || table[j] >> 63) spill(table, j, b, st);
  }
}
#endif

void slots_run(Large &big, const double *x, int32_t n, State &st) {
  u64 *const t = table(big, 0);  // table 1 at t + kStride
  int32_t i = 0;
#if KOVREL_SLOTS_ASM
  // The count that picks one table or two (see above).
  for (; big.probed < kProbe && i < n; ++i, ++big.probed) {
    const u64 b = bits_of(x[i]);
    const unsigned j = static_cast<unsigned>(b >> 52);
    big.same += j == big.last;
    big.last = j;
    slot_step(t, b, j, st);
    if (big.probed + 1 == kProbe && 8 * big.same >= kProbe) {
      arm(table(big, 1));
      big.tables = 2;
    }
  }
  const double *const p = big.tables == 2 ? slots_run_steps<kStride * sizeof(u64)>(t, x + i, n - i, st)
                                          : slots_run_steps<0>(t, x + i, n - i, st);
  i = static_cast<int32_t>(p - x);
#else
  // Four elements a step: the four slots are all read before any is
  // written, and where elements 0 and 2 (1 and 3) of the step share a slot,
  // the second adds to the first's new value, taken from the register. So no
  // read waits on, or is caught ahead of, a write of its own step.
  for (; i + 4 <= n; i += 4) {
    prefetch_ahead(x + i);
    const u64 b0 = bits_of(x[i]), b1 = bits_of(x[i + 1]), b2 = bits_of(x[i + 2]), b3 = bits_of(x[i + 3]);
    const unsigned j0 = static_cast<unsigned>(b0 >> 52), j1 = static_cast<unsigned>(b1 >> 52) + kStride;
    const unsigned j2 = static_cast<unsigned>(b2 >> 52), j3 = static_cast<unsigned>(b3 >> 52) + kStride;
    const u64 s0 = t[j0], s1 = t[j1], s2 = t[j2], s3 = t[j3];
    const u64 v0 = s0 + mantissa_plus_implicit(b0);
    const u64 v1 = s1 + mantissa_plus_implicit(b1);
    const u64 v2 = (j2 == j0 ? v0 : s2) + mantissa_plus_implicit(b2);
    const u64 v3 = (j3 == j1 ? v1 : s3) + mantissa_plus_implicit(b3);
    t[j0] = v0;
    t[j1] = v1;
    t[j2] = v2;
    t[j3] = v3;
    if ((v0 | v1 | v2 | v3) >> 63) spill_step(t, x + i, st);
  }
#endif
  const int32_t second = big.tables == 2 ? kStride : 0;
  for (int k = 0; i < n; ++i, ++k) {
    const u64 b = bits_of(x[i]);
    slot_step(t + (k % 2) * second, b, static_cast<unsigned>(b >> 52), st);
  }
}

// The slots of a table into the fixed-point sum: each is below 2^63 after
// slots_run. The slots of 32 exponent positions at a time (p = p0 + k,
// k < 32) are first added up as S = sum of v * 2^k in 128 bits (hi, lo),
// below 2^63 * 2^32 = 2^95, and go in as two pieces, so that the shifts and
// carries of the chunks come once a group rather than once a slot. Exact.
// With SSE2, two slots a step: v = a + 2^32 b (a, b < 2^32), and
// A = sum of a * 2^k and B = sum of b * 2^k are each below 2^32 * 2^32 =
// 2^64, products of 32-bit halves (pmuludq) with no carry to follow; then
// S = A + 2^32 B. Else Horner's rule from the top slot down: (hi, lo) =
// 2 (hi, lo) + v.
void empty_table(const u64 *t, State &st) {
  Fixed &f = st.fixed;
  widen(f, 0, kChunks - 1);
  reserve(f, 2 * 2 * 64);
  for (unsigned sign = 0; sign < 2; ++sign)
    for (unsigned p0 = 0; p0 < 2046; p0 += 32) {
      const unsigned j = sign << 11 | (p0 + 1);  // slot of position p0: exponent field p0 + 1
      const unsigned count = p0 + 32 <= 2046 ? 32 : 2046 - p0;  // not the armed slot of 2047; even
      u64 lo = 0, hi = 0;
#if KOVREL_SSE2
      const auto load = [](const u64 *q) { return _mm_load_si128(reinterpret_cast<const __m128i *>(q)); };
      // Groups of no element are the many (most data span a few of the 64
      // groups of a sign): a cheaper test first, four independent ORs.
      __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
      unsigned i = 0;
      for (; i + 8 <= count; i += 8) {
        a0 = _mm_or_si128(a0, load(t + j + i));
        a1 = _mm_or_si128(a1, load(t + j + i + 2));
        a2 = _mm_or_si128(a2, load(t + j + i + 4));
        a3 = _mm_or_si128(a3, load(t + j + i + 6));
      }
      for (; i < count; i += 2) a0 = _mm_or_si128(a0, load(t + j + i));
      const __m128i all = _mm_or_si128(_mm_or_si128(a0, a1), _mm_or_si128(a2, a3));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(all, _mm_setzero_si128())) == 0xffff) continue;
      __m128i a = _mm_setzero_si128(), b = a;
      __m128i w = _mm_set_epi32(0, 2, 0, 1);  // 2^k, 2^(k + 1) for the slots k, k + 1
      for (unsigned k = 0; k < count; k += 2) {
        const __m128i v = load(t + j + k);
        a = _mm_add_epi64(a, _mm_mul_epu32(v, w));  // the low halves
        b = _mm_add_epi64(b, _mm_mul_epu32(_mm_srli_epi64(v, 32), w));
        w = _mm_slli_epi64(w, 2);
      }
      u64 pa[2], pb[2];
      _mm_storeu_si128(reinterpret_cast<__m128i *>(pa), a);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(pb), b);
      const u64 sa = pa[0] + pa[1], sb = pb[0] + pb[1];  // A, B: below 2^64
      lo = sa + (sb << 32);
      hi = (sb >> 32) + (lo < sa);
#else
      for (unsigned k = count; k-- > 0;) {
        const u64 v = t[j + k];
        hi = hi << 1 | lo >> 63;
        lo = (lo << 1) + v;
        hi += lo < v;
      }
#endif
      if (lo | hi) {
        add_raw(f, sign, lo, p0);
        add_raw(f, sign, hi, p0 + 64);
      }
    }
}

// All slots in use into the fixed-point sum.
void slots_empty(const Large &big, State &st) {
  for (int k = 0; k < big.tables; ++k) empty_table(table(big, k), st);
}

// Group sums, the integer way for short arrays, and their fixed-point sum
// there: for each sign and each group of 64 exponent fields (g = E / 64, 32
// groups), the exact sum of m * 2^(E mod 64) over its elements in 128 bits
// (lo, hi), in units of 2^-1075 (half the unit of N, so that E itself is the
// shift: a normal x is m * 2^(E - 1075), a subnormal one 2 m * 2^-1075).
// The table index sign * 32 + g is the element's top 6 bits, so an element
// costs two shifts, a multiplication by 2^(E mod 64), an addition and an
// addition with carry. [after Neal 2015, arXiv:1505.05571, Sec. 3, with
// wider chunks]
// The fast path's sums, the elements of its failed runs, zeros, subnormals,
// inf and NaN come in here too, so nothing else is needed for short arrays.
// Bound: every addition is below 2^53 * 2^63 = 2^116, so an entry below
// 2^64 takes 2^12 of them and stays below 2^64 + 2^12 (2^116 - 2^63) <
// 2^128. A carry pass (hi of group g moved into lo of group g + 1, whose
// weight it has, the carry into hi of g + 1; hi of group 31 into `over`)
// leaves every entry below 2^64, and runs before the count of additions
// since the last one would pass kGroupCarryEvery <= 2^12 (callers
// reserve()). `over` holds each sign's total above 2^(64 * 32) units, below
// 2^33 additions * 2^2099 / 2^2048 < 2^84 for any n < 2^31.
// 1 KiB. The groups first .. last are in use (zeroed when first touched):
// the few additions from the fast path touch a group or two, the direct loop
// brings all of them into use.
constexpr int kGroups = 32;
constexpr u64 kGroupCarryEvery = kCarryEvery < (u64{1} << 12) ? kCarryEvery : u64{1} << 12;

struct Groups {
  u64 lo[2 * kGroups], hi[2 * kGroups];  // [sign * 32 + g]: group g at 2^(64 g), hi 2^64 above lo
  u64 over[2][2];                        // [sign][lo, hi]: at 2^(64 * 32)
  int first, last;                       // the groups in use
  u64 additions;                         // since the last carry pass
  Specials specials;
};

inline void clear(Groups &gs) {
  gs.first = kGroups;
  gs.last = kGroups - 1;
  std::memset(gs.over, 0, sizeof gs.over);
  gs.additions = 0;
}

// Brings groups a .. b (a <= b) into use, zeroing those not yet in it.
// 16-byte stores where the target has them: GCC turns a loop of zero stores
// this long into a string instruction, slow to start.
void widen(Groups &gs, int a, int b) {
  if (gs.first > gs.last) gs.first = b + 1, gs.last = b;  // none in use: as if b + 1 .. b
  const auto zero = [&gs](int from, int to) {  // groups from .. to - 1
#if KOVREL_SSE2
    __m128i z = _mm_setzero_si128();
#  if defined(__GNUC__)
    __asm__("" : "+x"(z));  // a zero the compiler cannot see: plain stores stay
#  endif
    const auto put = [z](u64 *t) { _mm_storeu_si128(reinterpret_cast<__m128i *>(t), z); };
    int g = from;
    for (; g + 2 <= to; g += 2) put(gs.lo + g), put(gs.lo + kGroups + g), put(gs.hi + g), put(gs.hi + kGroups + g);
    for (; g < to; ++g)
#else
    for (int g = from; g < to; ++g)
#endif
      gs.lo[g] = gs.lo[kGroups + g] = gs.hi[g] = gs.hi[kGroups + g] = 0;
  };
  if (a < gs.first) zero(a, gs.first), gs.first = a;
  if (b > gs.last) zero(gs.last + 1, b + 1), gs.last = b;
}

// The carry pass: each sign's hi words one group up; the value is unchanged.
// hi of g + 1 stays below 2^64 - 2^11 (the bound above), so the carry into
// it cannot wrap.
void carry_pass(Groups &gs) {
  widen(gs, 0, kGroups - 1);
  for (unsigned s = 0; s < 2; ++s) {
    u64 *const lo = gs.lo + kGroups * s, *const hi = gs.hi + kGroups * s;
    for (int g = 0; g < kGroups; ++g) {
      u64 &up_lo = g + 1 < kGroups ? lo[g + 1] : gs.over[s][0];
      u64 &up_hi = g + 1 < kGroups ? hi[g + 1] : gs.over[s][1];
      up_lo += hi[g];
      up_hi += up_lo < hi[g];
      hi[g] = 0;
    }
  }
  gs.additions = 0;
}

inline void reserve(Groups &gs, u64 k) {
  if (gs.additions + k > kGroupCarryEvery) carry_pass(gs);
  gs.additions += k;
}

// Entry k += (hi, lo), a value below 2^116 (the bound above). Exact.
inline void add_entry(Groups &gs, unsigned k, u64 lo, u64 hi) {
  const u64 sum = gs.lo[k] + lo;
  gs.lo[k] = sum;
  gs.hi[k] += hi + (sum < lo);
}

// Entry k += m * 2^sh as 128 bits; m < 2^53, sh < 64. Exact (the bound
// above).
inline void add_shifted(Groups &gs, unsigned k, u64 m, unsigned sh) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 u128;
  const u128 v = static_cast<u128>(m) * (u64{1} << sh);  // one multiplication: fewer steps than shifts
  const u64 lo = static_cast<u64>(v), hi = static_cast<u64>(v >> 64);
#else
  const u64 lo = m << sh, hi = (m >> 1) >> (63u - sh);  // the bits shifted out, without a shift by 64
#endif
  add_entry(gs, k, lo, hi);
}

// Exponent field 0 (zero, subnormal) or 2047 (inf, NaN): a subnormal is
// 2 m units at group 0 of its sign (index: the top 6 bits), the others are
// noted.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void add_odd(Groups &gs, u64 b) {
  if ((b >> 52 & 0x7ffu) == 0x7ffu) {
    note_special(gs.specials, b);
  } else if (b & kFraction) {
    add_shifted(gs, static_cast<unsigned>(b >> 58), b & kFraction, 1);
  }
}

// A normal double into the group sums, its group in use; one addition.
inline void add_normal(Groups &gs, u64 b) {
  add_shifted(gs, static_cast<unsigned>(b >> 58), (b & kFraction) | kImplicit, static_cast<unsigned>(b >> 52) & 63u);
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
inline void add_with_high(Groups &gs, u64 b, u64 high) {
  const u64 low = ((b & kFraction) | kImplicit) << (static_cast<unsigned>(b >> 52) & 63u);
  add_entry(gs, static_cast<unsigned>(b >> 58), low, high);
}
inline void add_normal_pair(Groups &gs, __m128i v, u64 b0, u64 b1) {
  const __m128i keep = _mm_set1_epi64x(static_cast<int64_t>((u64{63} << 52) | kFraction));  // sh, fraction
  const __m128d y = _mm_castsi128_pd(_mm_add_epi64(_mm_and_si128(v, keep), _mm_set1_epi64x(int64_t{1011} << 52)));
  add_with_high(gs, b0, static_cast<u64>(_mm_cvttsd_si64(y)));
  add_with_high(gs, b1, static_cast<u64>(_mm_cvttsd_si64(_mm_unpackhi_pd(y, y))));
}
#endif

// Any double into the group sums, its group in use; one addition.
inline void add_in_use(Groups &gs, u64 b) {
  if (odd_field(static_cast<unsigned>(b >> 52))) {
    add_odd(gs, b);
    return;
  }
  add_normal(gs, b);
}

// Any double into the group sums; one addition, reserved by the caller.
inline void add_double(Groups &gs, u64 b) {
  const int g = static_cast<int>(b >> 58) & (kGroups - 1);
  if (g < gs.first || g > gs.last) widen(gs, g, g);
  add_in_use(gs, b);
}

#if KOVREL_SSE2
// Whether p[0 .. 3] are all normal: none has an odd_field(). Tested in the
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

// The direct way: all groups in use, four elements a step.
void groups_run(Groups &gs, const double *x, int32_t n) {
  widen(gs, 0, kGroups - 1);
  while (n > 0) {
    const int32_t len = static_cast<u64>(n) < kGroupCarryEvery ? n : static_cast<int32_t>(kGroupCarryEvery);
    reserve(gs, static_cast<u64>(len));
    const double *p = x, *const end = x + len, *const end4 = x + (len & ~int32_t{3});
    for (; p != end4; p += 4) {
      if (all_normal(p)) {
#if KOVREL_GROUPS_HIGH_BY_CONVERSION
        add_normal_pair(gs, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), bits_of(p[0]), bits_of(p[1]));
        add_normal_pair(gs, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2)), bits_of(p[2]), bits_of(p[3]));
#else
        add_normal(gs, bits_of(p[0]));
        add_normal(gs, bits_of(p[1]));
        add_normal(gs, bits_of(p[2]));
        add_normal(gs, bits_of(p[3]));
#endif
        continue;
      }
      add_in_use(gs, bits_of(p[0]));
      add_in_use(gs, bits_of(p[1]));
      add_in_use(gs, bits_of(p[2]));
      add_in_use(gs, bits_of(p[3]));
    }
    for (; p != end; ++p) add_in_use(gs, bits_of(*p));
    x += len;
    n -= len;
  }
}

// ---------------------------------------------------------------------------
// The fast path: error-free extraction against a bound 2^M on the elements.
// [Rump, Ogita, Oishi 2008, "Accurate floating-point summation part I",
// SIAM J. Sci. Comput. 31(1), Alg. 3.2 (ExtractScalar) and Lemma 3.3]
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
constexpr int kLog2Epoch = 10;
constexpr int32_t kEpoch = int32_t{1} << kLog2Epoch;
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
inline vec vhigh(vec aa, vec ab, limit_t limit) {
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
inline vec vhigh(vec aa, vec ab, limit_t limit) {
  return vor(vnot_le(aa, vsplat(limit)), vnot_le(ab, vsplat(limit)));
}
#endif

// Sum is the fixed-point sum the parts go into: State (its small
// superaccumulator) or Groups, each with reserve() and add_double().
template <class Sum>
class Extractor {
 public:
  explicit Extractor(Sum &st) : st_(st) { set_bound(kMinM); }

  // One epoch: x[0 .. 4 runs - 1], runs <= kEpoch / 4. The runs of 4 that fail
  // the checks go into the fixed-point sum one by one; once more than 1 in 16
  // of the epoch's runs have failed, it stops there. The sums are flushed at
  // the end.
  struct Outcome {
    int32_t runs;  // runs taken: all of them, or fewer if the epoch failed
    bool failing;  // more than 1 run in 16 failed
  };
  // Out of line: inlined into the caller, GCC keeps the sums on the stack.
#if defined(__GNUC__)
  __attribute__((noinline))
#endif
  Outcome run(const double *x, int32_t runs) {
    // At most 4 additions a run, and 2 for each flush: one a run at most
    // (after a raise), and one at the end.
    reserve(st_, 6 * static_cast<u64>(runs) + 2);
    const int32_t most = runs / 16;
    int32_t failed = 0, r = 0;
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
    const vec high = vhigh(vabs(a), vabs(b), limit);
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
    for (double v : {vlo(a), vhi(a), vlo(b), vhi(b)}) add_double(st_, bits_of(v));
    return 1;
  }

  // The sums into the fixed-point sum. Exact: all multiples of u1 (u2)
  // below 2^53 u1 (u2), as above.
  void flush(const Sums &t) {
    const double t1 = vlo(t.t1) + vhi(t.t1), t2 = vlo(t.t2) + vhi(t.t2);
    for (double v : {t1, t2})
      if (bits_of(v) << 1) add_double(st_, bits_of(v));  // zeros add nothing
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

  Sum &st_;
  vec bound_, s1_ = vsplat(0.0), s2_ = vsplat(0.0);
  limit_t limit_;  // bound_ for the check of the fast path
};

// Which way the elements take: kAdaptive in the library; the others force one
// way for the tests, which must give the same bits.
enum class Way { kAdaptive, kFastOnly, kDirectOnly };

// Whether the first run of a try, p[0 .. 3], is sure to fail: a nonzero
// normal element kSpread or more exponent fields below the largest one lies
// below the unit 2^(M + 2k - 105) of the second level (M = the largest one's
// exponent + 1 + kHeadroom), so it is no multiple of it. (Where M is raised
// to kMinM no normal element lies that far below; inf and NaN fail anyway.)
// Such a try is skipped: its outcome is known, and making it costs more.
constexpr unsigned kSpread = 105 - kHeadroom - 2 * kLog2Epoch;
inline bool sure_to_fail(const double *p) {
  unsigned lo = 0x7ffu, hi = 0;
  for (int k = 0; k < 4; ++k) {
    const unsigned e = static_cast<unsigned>(bits_of(p[k]) >> 52) & 0x7ffu;
    if (e == 0) continue;  // zeros pass, subnormals are left to the try
    lo = e < lo ? e : lo;
    hi = e > hi ? e : hi;
  }
  return hi >= lo + kSpread;
}

// The driver: epochs on the fast path, 16 elements long at first and, while
// they go well, doubling up to kEpoch, or with `leap` (short arrays, where
// each epoch's start and flush weigh more) kEpoch long from the second on.
// An epoch in which more than 1 run in 16 failed (any run, in the short
// ones) sends the next elements straight into the integer accumulators,
// first_stretch elements at first and twice as many after each short epoch
// that fails again (up to 2^16), before the next try; a try sure to fail is
// not made. Short arrays start at 1024 (up to 4096 elements, where a failed
// try weighs more), longer ones at 64.
template <class Sum, class Direct>
void sum_all(const double *x, int32_t n, Sum &st, Way way, int32_t first_stretch, bool leap, Direct direct) {
  Extractor<Sum> ex(st);
  int32_t i = 0, epoch = way == Way::kDirectOnly ? 0 : 16, stretch = first_stretch;
  while (n - i >= 4) {
    if (epoch == 0) {  // integer accumulators only
      direct(x + i, n - i);
      return;
    }
    const int32_t len = n - i >= epoch ? epoch : (n - i) & ~int32_t{3};
    const bool skip = epoch == 16 && way == Way::kAdaptive && sure_to_fail(x + i);
    const auto done = skip ? typename Extractor<Sum>::Outcome{0, true} : ex.run(x + i, len / 4);
    i += 4 * done.runs;
    if (done.failing && way == Way::kAdaptive) {
      const int32_t d = n - i < stretch ? n - i : stretch;
      direct(x + i, d);
      i += d;
      if (stretch < (int32_t{1} << 16)) stretch *= 2;
      epoch = 16;
    } else {
      if (epoch < kEpoch) epoch = leap ? kEpoch : 2 * epoch;
      if (len == kEpoch) stretch = first_stretch;
    }
  }
  for (; i < n; ++i) {  // the last 0 to 3
    reserve(st, 1);
    add_double(st, bits_of(x[i]));
  }
}

// ---------------------------------------------------------------------------
// Rounding.

// The magnitude of N in 64-bit limbs, least significant first, and its sign:
// limbs base .. size - 1 hold M = 2^half |N|; those below base are zero,
// those from size up too. 35 limbs: N < 2^2129, and the carry limbs of the
// two ways in below.
constexpr int kLimbs = 35;
struct Magnitude {
  u64 w[kLimbs];
  int base, size;
  int half;  // 1: M is in units of 2^-1075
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

// The small superaccumulator into limbs: d_i = c[i][0] - c[i][1] (|d_i| <
// 2^63), then v = d_i + carry, word = v mod 2^32, carry = (v - word) / 2^32
// (exact). |carry| stays below 2^31 + 2, so v never overflows. Words 2 l and
// 2 l + 1 make limb l (a chunk below lo is zero).
inline void normalise(const Fixed &f, Magnitude &out) {
  out.negative = false;
  out.half = 0;
  if (f.lo > f.hi) {
    out.base = out.size = 0;
    return;
  }
  const int first = f.lo & ~1;
  out.base = first >> 1;
  i64 carry = 0;
  for (int i = first; i <= f.hi; ++i) {
    const i64 v = (i < f.lo ? 0 : static_cast<i64>(f.c[i][0] - f.c[i][1])) + carry;
    const u64 word = static_cast<u64>(v) & kLow32;
    if (i & 1) {
      out.w[i >> 1] |= word << 32;
    } else {
      out.w[i >> 1] = word;
    }
    carry = (v - static_cast<i64>(word)) / (i64{1} << 32);
  }
  // N = words + carry * 2^(32 t), t = hi + 1: the carry in two's complement
  // from word t up, sign-extended through its limb (and the next one when t
  // is odd).
  const int t = f.hi + 1;
  const u64 c = static_cast<u64>(carry);
  if (t & 1) {
    out.w[t >> 1] |= c << 32;
    out.w[(t >> 1) + 1] = static_cast<u64>(carry >> 32);  // arithmetic: the sign
    out.size = (t >> 1) + 2;
  } else {
    out.w[t >> 1] = c;
    out.size = (t >> 1) + 1;
  }
  out.negative = carry < 0;
  if (out.negative) negate(out);
}

// A signed 128-bit accumulator for sums of a few 64-bit words: add and
// subtract them, then take the low limb and keep the rest (floor division
// by 2^64). Exact while the value stays within +-2^127. __int128 where the
// compiler has it, else two words.
struct Wide {
#if defined(__SIZEOF_INT128__)
  __extension__ __int128 v = 0;
  void add(u64 a) { v += a; }
  void sub(u64 a) { v -= a; }
  u64 take() {
    const u64 limb = static_cast<u64>(v);
    v >>= 64;  // arithmetic: floor
    return limb;
  }
#else
  u64 lo = 0;
  i64 hi = 0;
  void add(u64 a) { lo += a, hi += lo < a; }
  void sub(u64 a) { hi -= lo < a, lo -= a; }
  u64 take() {
    const u64 limb = lo;
    lo = static_cast<u64>(hi), hi = hi < 0 ? -1 : 0;
    return limb;
  }
#endif
};

// The group sums into limbs: M = N' = P - Q in units of 2^-1075 (half = 1),
// limb k of it lo of group k plus hi of group k - 1 (both signs), within
// +-2^65, plus the carry, which stays within +-2^2 [Knuth, TAOCP 2, 4.3.1,
// Alg. A and S]. Out of line: inlined, GCC keeps the carries on the stack.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void normalise(const Groups &gs, Magnitude &out) {
  int first = gs.first, last = gs.last;
  const auto bits = [&gs](int g) { return gs.lo[g] | gs.hi[g] | gs.lo[kGroups + g] | gs.hi[kGroups + g]; };
  const auto used = [&bits](int g) { return bits(g) != 0; };
  // Two groups a test, then one: half the branches over the unused ones.
  const auto used2 = [&bits](int g) { return (bits(g) | bits(g + 1)) != 0; };
  while (first < last && !used2(first)) first += 2;
  while (last - 1 > first && !used2(last - 1)) last -= 2;
  while (first <= last && !used(first)) ++first;
  while (last > first && !used(last)) --last;
  const bool over = (gs.over[0][0] | gs.over[0][1] | gs.over[1][0] | gs.over[1][1]) != 0;
  out.negative = false;
  out.half = 1;
  if (first > last && !over) {
    out.base = out.size = 0;
    return;
  }
  if (over) last = kGroups - 1;  // and group 32 above (carry passes brought all into use)
  Wide acc;
  u64 hp = 0, hq = 0;  // hi of group k - 1
  for (int k = first; k <= last; ++k) {
    acc.add(gs.lo[k]), acc.add(hp), acc.sub(gs.lo[kGroups + k]), acc.sub(hq);
    hp = gs.hi[k], hq = gs.hi[kGroups + k];
    out.w[k] = acc.take();
  }
  if (over) {
    acc.add(gs.over[0][0]), acc.add(hp), acc.sub(gs.over[1][0]), acc.sub(hq);
    hp = gs.over[0][1], hq = gs.over[1][1];
    out.w[kGroups] = acc.take();
    last = kGroups;
  }
  acc.add(hp), acc.sub(hq);
  out.w[last + 1] = acc.take();
  // What is left is the sign: |N'| < 2^(64 (last + 2)), as P and Q are.
  out.base = first;
  out.size = last + 2;
  out.negative = acc.take() != 0;
  if (out.negative) negate(out);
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

// The top 64 bits of the magnitude and what lies below them.
struct Top {
  int length;   // bit length L of the magnitude (0: zero)
  u64 window;   // bits L-1 .. L-64 (bit 63 set), zeros below bit 0
  bool sticky;  // any one bit below the window
};

inline Top top_bits(const Magnitude &m) {
  Top t{0, 0, false};
  int i = m.size - 1;
  while (i >= m.base && m.w[i] == 0) --i;
  if (i < m.base) return t;
  const int lw = bit_length64(m.w[i]);
  t.length = 64 * i + lw - m.half;  // of N: M has the same top bits
  // Two limbs from i down give at least 65 bits: w[i] has lw >= 1 bits.
  const u64 w0 = m.w[i], w1 = i - 1 >= m.base ? m.w[i - 1] : 0;
  const unsigned up = static_cast<unsigned>(64 - lw);  // 0 .. 63: bit L-1 to bit 63
  t.window = up ? (w0 << up) | (w1 >> (64 - up)) : w0;
  bool sticky = (w1 << up) != 0;  // bits of w1 below the window
  for (int j = i - 2; j >= m.base && !sticky; --j) sticky = m.w[j] != 0;
  t.sticky = sticky;
  return t;
}

// RN(N * 2^-1074) for a magnitude with top bits t; ties to even. Also whether
// it rounded up (away from zero), and the unit 2^cut of its last place.
struct Rounded {
  u64 bits;  // the binary64 magnitude, +inf on overflow
  bool up;
  int cut;   // the bits of N below 2^cut are the remainder
};

inline Rounded round_top(const Top &t) {
  if (t.length <= 53) {
    // Exact: N < 2^53 units of 2^-1074 has the bits of N (subnormal below
    // 2^52, else exponent field 1).
    return Rounded{t.length ? t.window >> (64 - t.length) : 0, false, 0};
  }
  const u64 mant = t.window >> 11;          // 53 bits, the top one set
  const bool half = (t.window >> 10) & 1u;  // the first bit below
  const bool below = t.sticky || (t.window & 0x3ffu) != 0;
  const bool up = half && (below || (mant & 1u));
  const int cut = t.length - 53;
  // mant * 2^(cut - 1074) has exponent field cut + 1: (cut << 52) plus the
  // implicit bit; a carry out of the fraction moves into the exponent, and
  // reaching field 2047 is +inf (overflow).
  if (cut + 1 >= 2047) return Rounded{kInfinity, up, cut};
  return Rounded{(static_cast<u64>(cut) << 52) + mant + (up ? 1u : 0u), up, cut};
}

// Leaves the remainder N - s: the bits of N below 2^cut when s was rounded
// down; 2^cut minus them (and the sign flipped) when it was rounded up.
inline void remainder_below(Magnitude &m, int cut, bool up) {
  cut += m.half;  // in the units of M
  const int limb = cut >> 6, bit = cut & 63;
  const u64 below = (u64{1} << bit) - 1;
  if (limb < m.base) {
    m.size = m.base;  // nothing below cut (and so not rounded up)
    return;
  }
  if (limb < m.size) {
    m.w[limb] &= below;
    m.size = limb + 1;
  }
  if (up) {
    // R = N mod 2^cut > 0 when rounded up: 2^(64 size) - R, then its bits
    // below cut, 2^cut - R.
    negate(m);
    m.w[m.size - 1] &= below;
    m.negative = !m.negative;
  }
}

inline double with_sign(u64 magnitude, bool negative) {
  return magnitude == 0 ? 0.0 : from_bits(magnitude | (negative ? kSignBit : 0));
}

// The result when inf or NaN came in; false if none did.
inline bool special_result(const Specials &sp, double *s, double *e) {
  if (!sp.any()) return false;
  // IEEE 754: NaN in, NaN out; inf + (-inf) is invalid; inf + finite = inf.
  if (sp.nan || (sp.pos_inf && sp.neg_inf)) {
    *s = from_bits(kQuietNaN);
  } else {
    *s = from_bits(sp.neg_inf ? kInfinity | kSignBit : kInfinity);
  }
  *e = from_bits(kQuietNaN);
  return true;
}

// s = RN(N), e = RN(N - s). Out of line: inlined into the caller, GCC
// spills its state.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void round_out(Magnitude &mag, double *s, double *e) {
  const Rounded r = round_top(top_bits(mag));
  *s = with_sign(r.bits, mag.negative);  // an exact zero is +0
  if (r.bits == kInfinity) {             // rounded beyond the largest double
    *e = from_bits(kQuietNaN);
    return;
  }
  remainder_below(mag, r.cut, r.up);
  *e = with_sign(round_top(top_bits(mag)).bits, mag.negative);
}

// s = RN(exact sum), e = RN(exact sum - s): the group sums for short arrays,
// the large superaccumulator for the direct way if `large`.
void exactsum(const double *x, int32_t n, double *s, double *e, Way way, bool large) {
  Magnitude mag;
  if (!large) {
    Groups gs;
    clear(gs);
    sum_all(x, n, gs, way, 1024, true, [&gs](const double *p, int32_t len) { groups_run(gs, p, len); });
    if (special_result(gs.specials, s, e)) return;
    normalise(gs, mag);
  } else {
    State st;
    clear(st.fixed);
    Large big;  // set up when first needed
    bool armed = false;
    sum_all(x, n, st, way, 64, false, [&](const double *p, int32_t len) {
      if (!armed) start(big), armed = true;
      slots_run(big, p, len, st);
    });
    if (armed) slots_empty(big, st);
    if (special_result(st.specials, s, e)) return;
    normalise(st.fixed, mag);
  }
  round_out(mag, s, e);
}

}  // namespace

#if !defined(KOVREL_EXACTSUM_TESTING)
// See kovrel.h. Short arrays do without the large superaccumulator, whose
// clearing and final scan would cost more than it saves.
extern "C" void kovrel_exactsum(const double *x, int32_t n, double *s, double *e) {
  exactsum(x, n, s, e, Way::kAdaptive, n > 4 * kEpoch);
}
#else
// Test builds only: one way forced (0 adaptive, 1 fast path only, 2 integer
// accumulators only), with the large superaccumulator or without it.
extern "C" void kovrel_exactsum_forced(const double *x, int32_t n, double *s, double *e, int way,
                                       int large) {
  exactsum(x, n, s, e, static_cast<Way>(way), large != 0);
}
#endif
