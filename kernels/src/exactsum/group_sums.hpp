// The fixed-point accumulator: group sums over the whole range of sums and
// products. It is the value of a kovrel_exact, and every way in ends here.
//
// Value. N = sum over G < kGroups of (P[G] - Q[G]) * 2^(64 G) in units of
// u = 2^-2163, with P[G] (positive parts) and Q[G] (negative parts) 128-bit
// entries (lo, hi). Every finite double and every product of two is an
// integer multiple of u [2, Sec. 2]:
//  - a double of exponent field E >= 1 is m 2^(E - 1075) = m 2^(E + 1088) u
//    (m = fraction + 2^52), so it lies in group kSumBase + E / 64 = 17 +
//    E / 64 at shift E mod 64; a subnormal one is 2 m 2^1088 u (m = the
//    fraction): group 17, shift 1. That makes the group and the sign the
//    top 6 bits of the double, the shift the next 6: see window() below;
//  - a product of doubles with fields E1, E2 (E' = max(E, 1)) is
//    m1 m2 2^(E1' + E2' + 13) u, with m1 m2 < 2^106.
// Range: at most 2^62 elements or products, each below 2^2048, sum to less
// than 2^2110 = 2^4273 u in magnitude, and each sign's total too; 68 groups
// hold 4352 bits.
//
// Bound. Every addition is of a value below (2^53 - 1) 2^63 < 2^116 - 2^63
// (a 53-bit integer at a shift below 64; wider values go in as several such
// pieces). After a carry pass every entry is below 2^65, so it takes
// kCarryEvery = 2^12 additions and stays below 2^65 + 2^12 (2^116 - 2^63) <
// 2^128. reserve(k), for k more additions into any one entry, runs a carry
// pass before the count since the last one would pass kCarryEvery; a carry pass moves each hi word into the lo word of
// the group above (the carry into its hi word), which leaves every lo below
// 2^64 and every hi 0 but that of the top group in use (at most 1).
//
// Layout. Groups first_ .. last_ are in use, for both signs; the others hold
// garbage and are zeroed when they come into use, so that init costs
// nothing. Physical entry of sign s and group G (see entry_index()): the
// groups of doubles, 17 .. 48, of sign 0 then sign 1 lie at 17 .. 80 in one
// run, so that an element's top 6 bits index them directly from window();
// the rest of the range lies around them.
//
// Every member is a 64-bit word, so that the accumulator lives in the
// caller's kovrel_exact (an array of uint64_t) as it is.
#ifndef KOVREL_EXACTSUM_GROUP_SUMS_HPP
#define KOVREL_EXACTSUM_GROUP_SUMS_HPP

#include "common.hpp"

KOVREL_EXACT_BEGIN

constexpr int kGroups = 68;
constexpr int kSumBase = 17;               // the group of exponent fields 0 .. 63
constexpr int kSumGroups = 32;             // groups of doubles: 17 .. 48
constexpr unsigned kSumUnitShift = 1088;   // 2^-1075 = 2^1088 u
constexpr unsigned kUnitShift = 1089;      // 2^-1074 = 2^1089 u: the unit of a double
#if defined(KOVREL_EXACTSUM_CARRY_EVERY)   // test builds only: carry passes often
constexpr u64 kCarryEvery = KOVREL_EXACTSUM_CARRY_EVERY;
#else
constexpr u64 kCarryEvery = u64{1} << 12;
#endif
static_assert(kCarryEvery <= (u64{1} << 12), "the bound above allows 2^12 additions between carry passes");

class GroupSums {
 public:
  // The empty sum.
  void clear() {
    first_ = kGroups;
    last_ = kGroups - 1;
    additions_ = 0;
    specials_ = 0;
  }

  // Brings groups a .. b (0 <= a <= b < kGroups) into use, zeroing those
  // not yet in it.
  void bring_into_use(int a, int b) {
    if (empty()) first_ = static_cast<u64>(b) + 1, last_ = static_cast<u64>(b);
    if (static_cast<u64>(a) < first_) zero(a, static_cast<int>(first_)), first_ = static_cast<u64>(a);
    if (static_cast<u64>(b) > last_) zero(static_cast<int>(last_) + 1, b + 1), last_ = static_cast<u64>(b);
  }
  bool empty() const { return first_ > last_; }
  int first() const { return static_cast<int>(first_); }
  int last() const { return static_cast<int>(last_); }

  // Makes room for k more additions (k <= kCarryEvery, but in test builds).
  void reserve(u64 k) {
    if (additions_ + k > kCarryEvery) carry_pass();
    additions_ += k;
  }
  // The room of a fresh carry pass, all of it taken: for one addition per
  // entry of a value below 2^128 - 2^65 (which the bound of reserve() does
  // not cover); the next reserve() makes a carry pass first.
  void reserve_whole_entries() {
    carry_pass();
    additions_ = kCarryEvery;
  }

  // Each entry's hi word into the group above; the value is unchanged.
  KOVREL_NOINLINE void carry_pass() {
    if (!empty()) {
      const int top = last() + 1 < kGroups ? last() + 1 : last();
      bring_into_use(first(), top);
      for (unsigned s = 0; s < 2; ++s)
        for (int g = first(); g < top; ++g) {
          u64 &hi = hi_[entry_index(s, g)];
          const int up = entry_index(s, g + 1);
          const u64 sum = lo_[up] + hi;
          lo_[up] = sum;
          hi_[up] += sum < hi;
          hi = 0;
        }
    }
    additions_ = 0;
  }

  // Entry k += (lo, hi), a value within the bound above. Exact.
  void add_entry(int k, u64 lo, u64 hi) {
    const u64 sum = lo_[k] + lo;
    lo_[k] = sum;
    hi_[k] += hi + (sum < lo);
  }

  // m * 2^p u (m < 2^53, any p < 64 kGroups - 53) into the entries of sign
  // s; one addition. Exact.
  void add_at(unsigned s, u64 m, unsigned p) {
    const int g = static_cast<int>(p >> 6);
    const unsigned sh = p & 63u;
    if (g < first() || g > last()) bring_into_use(g, g);
    add_entry(entry_index(s, g), m << sh, sh ? m >> (64u - sh) : 0);
  }

  // Any double of bits b, exactly, into its window entry (window() below);
  // one addition (none for a zero, inf or NaN, which is noted).
  void add_double(u64 b) {
    const unsigned k = sign_and_group(b);
    const int g = kSumBase + static_cast<int>(k & (kSumGroups - 1));
    if (zero_or_top_field(sign_and_field(b))) {
      if (exponent_field(b) == kFieldMask) {
        specials_ |= special_of(b);
        return;
      }
      if (!(b & kFraction)) return;  // a zero
      if (g < first() || g > last()) bring_into_use(g, g);
      add_window(k, b & kFraction, 1);  // a subnormal: m at shift 1
      return;
    }
    if (g < first() || g > last()) bring_into_use(g, g);
    add_window(k, fraction_plus_implicit(b), shift_in_group(b));
  }

  // Window entry k (sign and group) += m * 2^sh as 128 bits; m < 2^53,
  // sh < 64; one addition. Exact.
  void add_window(unsigned k, u64 m, unsigned sh) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 u128;
    const u128 v = static_cast<u128>(m) * (u64{1} << sh);  // one multiplication: fewer steps than shifts
    const u64 lo = static_cast<u64>(v), hi = static_cast<u64>(v >> 64);
#else
    const u64 lo = m << sh, hi = (m >> 1) >> (63u - sh);  // the bits shifted out, without a shift by 64
#endif
    add_entry(kSumBase + static_cast<int>(k), lo, hi);
  }

  // The entries of doubles as one array indexed by an element's top 6 bits
  // (sign and group, sign_and_group()): entries 17 .. 80. The caller brings
  // the groups it touches into use.
  u64 *window_lo() { return lo_ + kSumBase; }
  u64 *window_hi() { return hi_ + kSumBase; }
  void bring_window_into_use() {
    if (empty()) {  // the window's entries are one run: 2 kSumGroups from kSumBase
      zero_entries(kSumBase, 2 * kSumGroups);
      first_ = kSumBase, last_ = kSumBase + kSumGroups - 1;
      return;
    }
    bring_into_use(kSumBase, kSumBase + kSumGroups - 1);
  }

  void note_specials(u64 sp) { specials_ |= sp; }
  u64 specials() const { return specials_; }

  // The entry (lo, hi) of sign s and group g, g in use.
  u64 lo(unsigned s, int g) const { return lo_[index_table()[s][g]]; }
  u64 hi(unsigned s, int g) const { return hi_[index_table()[s][g]]; }
  // The same for groups of the window (kSumBase <= g < kSumBase +
  // kSumGroups), without the table.
  u64 window_lo(unsigned s, int g) const { return lo_[g + static_cast<int>(s) * kSumGroups]; }
  u64 window_hi(unsigned s, int g) const { return hi_[g + static_cast<int>(s) * kSumGroups]; }

  // Where sign s and group g lie; see Layout above: sign 0's groups 0 .. 48,
  // sign 1's 17 .. 48, sign 0's 49 .. 67, sign 1's 0 .. 16, sign 1's 49 .. 67.
  static constexpr int entry_index(unsigned s, int g) {
    constexpr int kSumTop = kSumBase + kSumGroups;  // 49
    if (s == 0) return g < kSumTop ? g : g + kSumGroups;
    if (g < kSumBase) return g + kSumTop + kSumGroups + (kGroups - kSumTop);
    return g < kSumTop ? g + kSumGroups : g + kGroups;
  }

  // entry_index as a table, for the loops over groups.
  struct IndexTable {
    unsigned char k[2][kGroups];
    constexpr const unsigned char *operator[](unsigned s) const { return k[s]; }
  };
  static constexpr IndexTable make_index_table() {
    IndexTable t{};
    for (unsigned s = 0; s < 2; ++s)
      for (int g = 0; g < kGroups; ++g) t.k[s][g] = static_cast<unsigned char>(entry_index(s, g));
    return t;
  }
  static const IndexTable &index_table() {
    static constexpr IndexTable kTable = make_index_table();
    return kTable;
  }

  // The value of from added to this one (from may be this one).
  void merge(const GroupSums &from);

 private:
  // Groups from .. to - 1 zeroed, both signs: each sign's groups lie in at
  // most three runs of entries (Layout above).
  void zero(int from, int to) {
    constexpr int kSumTop = kSumBase + kSumGroups;
    while (from < to) {
      const int end = from < kSumBase ? (to < kSumBase ? to : kSumBase) : from < kSumTop ? (to < kSumTop ? to : kSumTop) : to;
      zero_entries(entry_index(0, from), end - from);
      zero_entries(entry_index(1, from), end - from);
      from = end;
    }
  }
  // Entries k .. k + count - 1, lo and hi. 16-byte stores where the target
  // has them: GCC turns a loop of zero stores this long into a string
  // instruction, slow to start.
  void zero_entries(int k, int count) {
    int i = 0;
#if KOVREL_SSE2
    // Aligned stores (lo_ and hi_ lie 16 bytes times 68 apart): one that
    // crosses a cache line costs more, and so does each load of a word it
    // wrote while it waits.
    if (count > 0 && (reinterpret_cast<std::uintptr_t>(lo_ + k) & 15u)) lo_[k] = hi_[k] = 0, i = 1;
    __m128i z = _mm_setzero_si128();
#  if defined(__GNUC__)
    __asm__("" : "+x"(z));  // a zero the compiler cannot see: plain stores stay
#  endif
#  if defined(__GNUC__) && !defined(__clang__)
#    pragma GCC unroll 8
#  endif
    for (; i + 2 <= count; i += 2) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(lo_ + k + i), z);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(hi_ + k + i), z);
    }
#endif
    for (; i < count; ++i) lo_[k + i] = hi_[k + i] = 0;
  }

  u64 lo_[2 * kGroups], hi_[2 * kGroups];
  u64 first_, last_;  // the groups in use: none if first_ > last_
  u64 additions_;     // at most this many additions went into any one entry since the last carry pass
  u64 specials_;      // kPlusInf | kMinusInf | kNaN met so far
};

// The layout above, checked: entry_index is one to one onto 0 .. 2 kGroups
// - 1, and the window is what it says.
constexpr bool layout_holds() {
  bool seen[2 * kGroups] = {};
  for (unsigned s = 0; s < 2; ++s)
    for (int g = 0; g < kGroups; ++g) {
      const int k = GroupSums::entry_index(s, g);
      if (k < 0 || k >= 2 * kGroups || seen[k]) return false;
      seen[k] = true;
    }
  for (unsigned s = 0; s < 2; ++s)
    for (int g = 0; g < kSumGroups; ++g)
      if (GroupSums::entry_index(s, kSumBase + g) != kSumBase + static_cast<int>(s) * kSumGroups + g) return false;
  return true;
}
static_assert(layout_holds(), "the group sums' layout");

inline void GroupSums::merge(const GroupSums &from) {
  note_specials(from.specials());
  if (from.empty()) return;
  if (&from == this) {
    // After a carry pass every entry is below 2^65: doubled, one addition.
    carry_pass();
    reserve(1);
    for (unsigned s = 0; s < 2; ++s)
      for (int g = first(); g <= last(); ++g) {
        const int k = entry_index(s, g);
        add_entry(k, lo_[k], hi_[k]);
      }
    return;
  }
  // Each entry of from as its lo word here and its hi word in the group
  // above (the top group's hi word, 0 by the range, in place): two additions
  // below 2^64 an entry.
  const int top = from.last() + 1 < kGroups ? from.last() + 1 : from.last();
  bring_into_use(from.first(), top);
  reserve(2);
  for (unsigned s = 0; s < 2; ++s)
    for (int g = from.first(); g <= from.last(); ++g) {
      add_entry(entry_index(s, g), from.lo(s, g), 0);
      const u64 h = from.hi(s, g);
      if (g + 1 < kGroups) {
        add_entry(entry_index(s, g + 1), h, 0);
      } else {
        add_entry(entry_index(s, g), 0, h);
      }
    }
}

KOVREL_EXACT_END

#endif  // KOVREL_EXACTSUM_GROUP_SUMS_HPP
