// The large superaccumulator: one 64-bit slot per sign and exponent field,
// which adds the integer mantissas m < 2^53 of its elements as they come
// [2, Sec. 4]. It lives on the stack for one call of a long array and is
// emptied into the group sums at the end of it.
//
// - Slot j = the top 12 bits of the element (sign, exponent field E), so
//   that the step per element is a shift, a mask, an addition to memory and
//   the test below.
// - One table or two. Elements of spread exponents touch a slot each of
//   thousands, and one table keeps them in half the cache; elements of a
//   few exponents meet their slot again and again, and an addition to a slot
//   waits for the one before on it: with two tables element i goes to table
//   i % 2, two chains through memory instead of one. The written-out x86
//   steps (large_x86.hpp) count the first kProbe elements that come here in
//   a call and pick; the portable step uses two tables. Which slot takes an
//   element changes no value (both tables are emptied).
// - The tables are kStride slots apart, so that they do not meet modulo
//   4 KiB (no false store-to-load conflicts).
// - Bound: every element adds its stored fraction plus 2^52. A slot below
//   2^63 takes one value below 2^53 at a time, which cannot wrap it, and the
//   top bit of the sum is tested at once (in the portable step of four: at
//   most two values a slot a step, the test at its end); then the slot goes
//   into the group sums and starts again at 0 (at least 2^10 additions
//   later). The test on the value just computed is the bound's only cost.
// - The slots of exponent fields 0 (zeros and subnormals: no implicit bit)
//   and 2047 (inf, NaN) start at kArmed = 2^63 - 1, so that any such
//   element sets the top bit at once and is taken apart by spill(): its
//   true value into the group sums, or the special noted.
#ifndef KOVREL_EXACTSUM_LARGE_HPP
#define KOVREL_EXACTSUM_LARGE_HPP

#include "group_sums.hpp"
#include "tuning.hpp"

#include <initializer_list>

#if defined(__x86_64__) && defined(__LP64__) && defined(__GNUC__)
#  define KOVREL_SLOT_STEP_X86_64 1  // the written-out step of large_x86.hpp
#else
#  define KOVREL_SLOT_STEP_X86_64 0
#endif
#if defined(__i386__) && defined(__GNUC__)
#  define KOVREL_SLOT_STEP_I686 1  // the same for 32-bit words
#else
#  define KOVREL_SLOT_STEP_I686 0
#endif
#define KOVREL_SLOT_STEP_ASM (KOVREL_SLOT_STEP_X86_64 || KOVREL_SLOT_STEP_I686)

namespace kovrel {
namespace exact {

constexpr int kSlots = 4096;
constexpr int kStride = kSlots + 16;
constexpr u64 kArmed = (u64{1} << 63) - 1;
constexpr unsigned kArmedSlots[] = {0u, 0x7ffu, 0x800u, 0xfffu};  // fields 0 and 2047, both signs

class LargeSuperaccumulator {
 public:
  // Before the first element: table 0, and table 1 too where the step does
  // not choose.
  void start() {
    arm(table(0));
    tables_ = KOVREL_SLOT_STEP_ASM ? 1 : 2;
    if (tables_ == 2) arm(table(1));
    probed_ = KOVREL_SLOT_STEP_ASM ? 0 : kProbe;
    same_ = 0;
    last_ = ~0u;
  }

  // x[0 .. n-1] into the slots, exactly (with what spills into acc).
  void add(const double *x, std::int32_t n, GroupSums &acc);

  // Every slot into acc, exactly; the tables are spent.
  void empty_into(GroupSums &acc);

  // Table k (0 or 1): 16-byte aligned, as the emptying reads it.
  u64 *table(int k) { return slot_ + k * kStride; }

  // A slot whose top bit is set: a zero, subnormal, inf or NaN of bits b
  // taken apart and the slot re-armed, or a full slot (below 2^63 + 2^53)
  // moved into acc as two pieces below 2^53, its low 52 bits and the rest
  // (two additions). Exact.
  static KOVREL_COLD void spill(u64 *table, unsigned j, u64 b, GroupSums &acc) {
    if (zero_or_top_field(j)) {
      table[j] = kArmed;
      acc.reserve(1);
      acc.add_double(b);
      return;
    }
    const u64 v = table[j];
    const unsigned sign = j >> 11, p = kSumUnitShift + (j & kFieldMask);
    acc.reserve(2);
    acc.add_at(sign, v & kFraction, p);
    acc.add_at(sign, v >> 52, p + 52);
    table[j] = 0;
  }

 private:
  static void arm(u64 *t) {
    std::memset(t, 0, kSlots * sizeof(u64));
    for (unsigned j : kArmedSlots) t[j] = kArmed;
  }

  // The element of bits b on its slot, tested at once.
  static void step(u64 *t, u64 b, GroupSums &acc) {
    const unsigned j = sign_and_field(b);
    const u64 v = t[j] + fraction_plus_implicit(b);
    t[j] = v;
    if (v >> 63) spill(t, j, b, acc);
  }

  // The step of four, portable (below) or written out (large_x86.hpp):
  // x[0 .. n-1] or a prefix of it; returns the elements taken.
  std::int32_t steps(const double *x, std::int32_t n, GroupSums &acc);

  alignas(16) u64 slot_[2 * kStride];
  int tables_;         // in use (cleared and armed): 1 or 2
  int probed_, same_;  // elements counted so far, and those on the slot of the one before
  unsigned last_;      // the slot of the last one counted
};

}  // namespace exact
}  // namespace kovrel

#if KOVREL_SLOT_STEP_ASM || KOVREL_SSE2
#  include "large_x86.hpp"
#endif

namespace kovrel {
namespace exact {

#if !KOVREL_SLOT_STEP_ASM
// The four elements at p after a step whose values showed a top bit set, in
// order, each on its slot as it is now: an element of an armed slot is taken
// apart on its own; a slot that is not armed and has its top bit set moves
// into the group sums (when two elements of the step share it, the first
// does this and the second finds it below 2^63).
KOVREL_COLD inline void spill_step(u64 *slots, const double *p, GroupSums &acc) {
  for (int k = 0; k < 4; ++k) {
    u64 *const t = slots + (k % 2) * kStride;
    const u64 b = bits_of(p[k]);
    const unsigned j = sign_and_field(b);
    if (zero_or_top_field(j) || t[j] >> 63) LargeSuperaccumulator::spill(t, j, b, acc);
  }
}

// Four elements a step into two tables: the four slots are all read before
// any is written, and where elements 0 and 2 (1 and 3) of the step share a
// slot, the second adds to the first's new value, taken from the register.
// So no read waits on, or is caught ahead of, a write of its own step.
inline std::int32_t LargeSuperaccumulator::steps(const double *x, std::int32_t n, GroupSums &acc) {
  u64 *const t = table(0);  // table 1 at t + kStride
  std::int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    prefetch_ahead(x + i);
    const u64 b0 = bits_of(x[i]), b1 = bits_of(x[i + 1]), b2 = bits_of(x[i + 2]), b3 = bits_of(x[i + 3]);
    const unsigned j0 = sign_and_field(b0), j1 = sign_and_field(b1) + kStride;
    const unsigned j2 = sign_and_field(b2), j3 = sign_and_field(b3) + kStride;
    const u64 s0 = t[j0], s1 = t[j1], s2 = t[j2], s3 = t[j3];
    const u64 v0 = s0 + fraction_plus_implicit(b0);
    const u64 v1 = s1 + fraction_plus_implicit(b1);
    const u64 v2 = (j2 == j0 ? v0 : s2) + fraction_plus_implicit(b2);
    const u64 v3 = (j3 == j1 ? v1 : s3) + fraction_plus_implicit(b3);
    t[j0] = v0;
    t[j1] = v1;
    t[j2] = v2;
    t[j3] = v3;
    if ((v0 | v1 | v2 | v3) >> 63) spill_step(t, x + i, acc);
  }
  return i;
}
#endif

inline void LargeSuperaccumulator::add(const double *x, std::int32_t n, GroupSums &acc) {
  const std::int32_t i = steps(x, n, acc);
  const std::int32_t second = tables_ == 2 ? kStride : 0;
  for (std::int32_t k = 0; k < n - i; ++k) step(table(0) + (k % 2) * second, bits_of(x[i + k]), acc);
}

#if !KOVREL_SSE2
// The 64 slots of a group, v_k = t0[k] + t1[k] for the exponent fields
// 64 g + k (t1 null: one table), as S = sum of v_k 2^k in (lo, hi):
// Horner's rule from the top slot down. Each slot is below 2^63, so v_k <
// 2^64 and S <= (2^64 - 1)^2. Returns whether S is nonzero.
inline bool group_of_slots(const u64 *t0, const u64 *t1, u64 &lo, u64 &hi) {
  u64 any = 0;
  for (unsigned k = 0; k < 64; ++k) any |= t0[k] | (t1 ? t1[k] : 0);
  lo = hi = 0;
  if (!any) return false;
  for (unsigned k = 64; k-- > 0;) {
    const u64 v = t0[k] + (t1 ? t1[k] : 0);
    hi = hi << 1 | lo >> 63;
    lo = (lo << 1) + v;
    hi += lo < v;
  }
  return true;
}
#endif

// Every slot into acc: group by group of 64 exponent fields, the group's
// S = sum of v_k 2^k below (2^64 - 1)^2 (group_of_slots) goes into its
// entry, shift 0, as one addition; the carry pass before leaves every entry
// below 2^65, so the sum stays below 2^128 (reserve_whole_entries). Groups
// that no element reached are skipped. Exact.
inline void LargeSuperaccumulator::empty_into(GroupSums &acc) {
  for (int k = 0; k < tables_; ++k)
    for (unsigned j : kArmedSlots) table(k)[j] = 0;  // the armed slots hold nothing
  acc.reserve_whole_entries();
  acc.bring_window_into_use();
  u64 *const lo = acc.window_lo();
  u64 *const hi = acc.window_hi();
  for (unsigned w = 0; w < 2 * kSumGroups; ++w) {  // sign and group: the top 6 bits
    u64 s_lo, s_hi;
    if (!group_of_slots(table(0) + 64 * w, tables_ == 2 ? table(1) + 64 * w : nullptr, s_lo, s_hi)) continue;
    const u64 sum = lo[w] + s_lo;
    lo[w] = sum;
    hi[w] += s_hi + (sum < s_lo);
  }
}

}  // namespace exact
}  // namespace kovrel

#endif  // KOVREL_EXACTSUM_LARGE_HPP
