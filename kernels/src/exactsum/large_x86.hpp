// x86 code of the large superaccumulator, beside the portable code of
// large.hpp that it replaces: the emptying of the slots in SSE2 (32- and
// 64-bit x86), and the written-out step of four (x86-64 and 32-bit x86, GCC
// and Clang).
#ifndef KOVREL_EXACTSUM_LARGE_X86_HPP
#define KOVREL_EXACTSUM_LARGE_X86_HPP

namespace kovrel {
namespace exact {

#if KOVREL_SSE2
// The 64 slots of a group, v_k = t0[k] + t1[k] for the exponent fields
// 64 g + k (t1 null: one table), as S = sum of v_k 2^k in (lo, hi); each
// slot is below 2^63, so v_k < 2^64 and S <= (2^64 - 1)^2. Returns whether
// S is nonzero. Groups of no element are the many (most data span a few of
// the 64 groups of a sign): a test of four independent ORs first. Then each
// half of 32 slots, two slots a step: v = a + 2^32 b (a, b < 2^32), and
// A = sum of a 2^k, B = sum of b 2^k (k < 32) are each at most (2^32 - 1)^2
// < 2^64, products of 32-bit halves (pmuludq) with no carry to follow; the
// half is A + 2^32 B, and S = S_low + 2^32 S_high. Exact.
inline bool group_of_slots(const u64 *t0, const u64 *t1, u64 &lo, u64 &hi) {
  const auto load = [](const u64 *q) { return _mm_load_si128(reinterpret_cast<const __m128i *>(q)); };
  __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
  for (unsigned k = 0; k < 64; k += 8) {
    a0 = _mm_or_si128(a0, load(t0 + k));
    a1 = _mm_or_si128(a1, load(t0 + k + 2));
    a2 = _mm_or_si128(a2, load(t0 + k + 4));
    a3 = _mm_or_si128(a3, load(t0 + k + 6));
  }
  if (t1)
    for (unsigned k = 0; k < 64; k += 8) {
      a0 = _mm_or_si128(a0, load(t1 + k));
      a1 = _mm_or_si128(a1, load(t1 + k + 2));
      a2 = _mm_or_si128(a2, load(t1 + k + 4));
      a3 = _mm_or_si128(a3, load(t1 + k + 6));
    }
  const __m128i all = _mm_or_si128(_mm_or_si128(a0, a1), _mm_or_si128(a2, a3));
  lo = hi = 0;
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(all, _mm_setzero_si128())) == 0xffff) return false;
  u64 half_lo[2], half_hi[2];
  for (unsigned h = 0; h < 2; ++h) {
    __m128i a = _mm_setzero_si128(), b = a;
    __m128i w = _mm_set_epi32(0, 2, 0, 1);  // 2^k, 2^(k + 1) for the slots k, k + 1
    for (unsigned k = 32 * h; k < 32 * h + 32; k += 2) {
      __m128i v = load(t0 + k);
      if (t1) v = _mm_add_epi64(v, load(t1 + k));
      a = _mm_add_epi64(a, _mm_mul_epu32(v, w));  // the low halves
      b = _mm_add_epi64(b, _mm_mul_epu32(_mm_srli_epi64(v, 32), w));
      w = _mm_slli_epi64(w, 2);
    }
    u64 pa[2], pb[2];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(pa), a);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(pb), b);
    const u64 sa = pa[0] + pa[1], sb = pb[0] + pb[1];  // A, B
    half_lo[h] = sa + (sb << 32);
    half_hi[h] = (sb >> 32) + (half_lo[h] < sa);
  }
  const u64 up_lo = half_lo[1] << 32, up_hi = half_hi[1] << 32 | half_lo[1] >> 32;
  lo = half_lo[0] + up_lo;
  hi = half_hi[0] + up_hi + (lo < up_lo);
  return true;
}
#endif

#if KOVREL_SLOT_STEP_ASM
// The steps of four elements, written out: each element's value is added to
// its slot in memory (one read-modify-write), whose sign flag is the test of
// the top bit; elements 1 and 3 of a step go to the table Off bytes on
// (0: the same one). An element that meets the slot of one before it in the
// step adds to that one's sum, like the next step's would.
// Steps start while p < last. Returns false with p after the last step if
// all went well, else true with p at the element whose slot showed its top
// bit (its own value in it, those before it done, those after not): the
// sign flag at the end, set only by the tests of the slots (the other exits
// compare p with last, p >= last, and lea leaves the flags alone).
// Registers: 13 (the frame pointer stays free for builds that keep it).
// On 32-bit x86 (below) each element's value is added as two words, the
// high one with the carry, whose sign flag is then the slot's top bit.
#  if KOVREL_SLOT_STEP_I686
template <unsigned Off>
inline bool slots_steps(u64 *t, const double *&p, const double *last) {
  std::uint32_t lo, hi, j;
  bool top;
#    define KOVREL_SLOT_ELEMENT(k, off)                                             \
  "mov " #k "*8+4(%[p]), %[hi]\n\t"                                              \
  "mov " #k "*8(%[p]), %[lo]\n\t"                                                \
  "mov %[hi], %[j]\n\t"                                                          \
  "shr $20, %[j]\n\t" /* j = sign and exponent field */                          \
  "and $0xfffff, %[hi]\n\t"                                                      \
  "or $0x100000, %[hi]\n\t" /* the high word of fraction + 2^52 */               \
  "add %[lo], " off "(%[t],%[j],8)\n\t"                                          \
  "adc %[hi], " off "+4(%[t],%[j],8)\n\t"
  __asm__ volatile(
      "cmp %[last], %[p]\n\t"
      "jae 9f\n\t"
      ".p2align 5\n"
      "1:\n\t"
      "prefetcht0 %c[ahead](%[p])\n\t"  // a hint: never faults
      KOVREL_SLOT_ELEMENT(0, "0")
      "js 9f\n\t"
      KOVREL_SLOT_ELEMENT(1, "%c[off]")
      "js 11f\n\t"
      KOVREL_SLOT_ELEMENT(2, "0")
      "js 12f\n\t"
      KOVREL_SLOT_ELEMENT(3, "%c[off]")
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
      : [p] "+r"(p), [lo] "=&r"(lo), [hi] "=&r"(hi), [j] "=&r"(j), "=@ccs"(top)
      : [t] "r"(t), [last] "rm"(last), [off] "i"(Off), [ahead] "i"(kPrefetchAhead)
      : "memory");
#    undef KOVREL_SLOT_ELEMENT
  return top;
}
#  else
template <unsigned Off>
inline bool slots_steps(u64 *t, const double *&p, const double *last) {
  u64 b0, b1, b2, b3, j0, j1, j2, j3;
  bool top;
  __asm__ volatile(
      "cmp %[last], %[p]\n\t"
      "jae 9f\n\t"
      "jmp 1f\n\t"
      // The loop starts 32 bytes into a 64-byte block, where it was
      // faster than at the start of one (docs/speed.md); jumped over.
      ".p2align 6\n\t"
      ".skip 32, 0xcc\n"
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
#  endif

// x[0 .. n-1] in steps of four from the table(s) at t; the element whose
// slot showed its top bit is taken apart where it is (in the one table whose
// slot j has the top bit: the other's slots stay below 2^63) and the steps
// go on after it. Returns the first element not taken.
template <unsigned Off>
const double *slots_run_steps(u64 *t, const double *x, std::int32_t n, GroupSums &acc) {
  const double *const last = n >= 4 ? x + (n - 3) : x;
  const double *p = x;
  while (slots_steps<Off>(t, p, last)) {
    const u64 b = bits_of(*p);
    const unsigned j = sign_and_field(b);
    LargeSuperaccumulator::spill(t[j] >> 63 ? t : t + kStride, j, b, acc);
    ++p;
  }
  return p;
}

// The count that picks one table or two (large.hpp), then the steps.
inline std::int32_t LargeSuperaccumulator::steps(const double *x, std::int32_t n, GroupSums &acc) {
  u64 *const t = table(0);  // table 1 at t + kStride
  std::int32_t i = 0;
  for (; probed_ < kProbe && i < n; ++i, ++probed_) {
    const u64 b = bits_of(x[i]);
    const unsigned j = sign_and_field(b);
    same_ += j == last_;
    last_ = j;
    step(t, b, acc);
    if (probed_ + 1 == kProbe && kProbeShare * same_ >= kProbe) {
      arm(table(1));
      tables_ = 2;
    }
  }
  const double *const p = tables_ == 2 ? slots_run_steps<kStride * sizeof(u64)>(t, x + i, n - i, acc)
                                       : slots_run_steps<0>(t, x + i, n - i, acc);
  return static_cast<std::int32_t>(p - x);
}
#endif

}  // namespace exact
}  // namespace kovrel

#endif  // KOVREL_EXACTSUM_LARGE_X86_HPP
