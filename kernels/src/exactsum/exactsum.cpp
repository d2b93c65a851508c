// The exact sum of doubles, rounded once: kovrel_exactsum and the exact
// accumulator kovrel_exact (kovrel.h).
//
// Every finite double is an integer multiple of 2^-1074, and every product
// of two an integer multiple of 2^-2148: sums of them are integers in those
// units, which integer additions give exactly, in any order [1; 2, Sec. 2].
// The accumulator, group_sums.hpp, holds that integer for sums and products
// alike; every way in adds to it exactly, so that which way takes an
// element changes no bit of the result, and neither does any order of the
// elements nor any split of them into pieces:
//  - the fast path (fast_path.hpp): runs of 4 elements split error-free
//    against two extraction constants into parts whose sums in double are
//    exact; what fails its checks is added alone; on the widest registers
//    that the CPU has and KOVREL_ISA allows, picked at the first call
//    (isa.hpp), all of which add the same value;
//  - where the fast path keeps failing (exponents spread far apart), for a
//    while the elements go straight into integer sums: for arrays of up to
//    4096 elements the group sums themselves (direct.hpp), for longer ones
//    the large superaccumulator (large.hpp), a table on the stack for the
//    length of the call, emptied into the group sums at its end;
//  - the rounding (rounding.hpp): N to s, then N - s to e, each by round to
//    nearest, ties to even.
// x is read once, element by element, in one pass; nothing is allocated.
// Stack: the group sums of kovrel_exactsum, 2208 bytes, in its own frame;
// the large superaccumulator, 64.25 KiB, in the frame of add_long() alone;
// the rounding's limbs, 560 bytes, in round_to()'s.
#include "kovrel/kovrel.h"

#include "direct.hpp"
#include "dot.hpp"
#include "fast_path.hpp"
#include "group_sums.hpp"
#include "isa.hpp"
#include "large.hpp"
#include "rounding.hpp"
#include "tiny.hpp"
#include "tuning.hpp"
#include "ways.hpp"

namespace kovrel {
namespace exact {
namespace {

// The first run of a try, p[0 .. 3]. Whether it is sure to fail: a nonzero
// normal element kSpread or more exponent fields below the largest one lies
// below the unit 2^(M + 2k - 105) of the second level (M = the largest one's
// exponent + 1 + kHeadroom), so it is no multiple of it. (Where M is raised
// to kMinM no normal element lies that far below; inf and NaN fail anyway.)
// Such a try is skipped: its outcome is known, and making it costs more.
// Else the bound m is raised as the run's failure would raise it (where its
// largest finite element is at least 2^m: to that element's M), so that
// the try does not start with a failed run; no value depends on the bound.
constexpr unsigned kSpread = 105 - kHeadroom - 2 * kLog2Epoch;
inline bool sure_to_fail(const double *p, Way way, int &m) {
  unsigned lo = kFieldMask, hi = 0, top = 0;
  for (int k = 0; k < 4; ++k) {
    const unsigned e = exponent_field(bits_of(p[k]));
    if (e == 0) continue;  // zeros pass, subnormals are left to the try
    lo = e < lo ? e : lo;
    hi = e > hi ? e : hi;
    top = e > top && e != kFieldMask ? e : top;
  }
  if (way == Way::kAdaptive && hi >= lo + kSpread) return true;
  if (top != 0 && static_cast<int>(top) - 1023 >= m) m = static_cast<int>(top) - 1023 + 1 + kHeadroom;
  return false;
}

// Given x[0 .. n-1], adds them to acc exactly: epochs on the fast path,
// kFirstEpoch elements long at first and, while they go well, doubling up
// to kEpoch, or with `leap` (short arrays, where each epoch's start and
// flush weigh more) kEpoch long from the second on. An epoch in which more
// than 1 run in 16 failed (any run, in the short ones) sends the next
// elements to direct(), first_stretch elements at first and twice as many
// after each short epoch that fails again (up to kStretchMost), before the
// next try; a try sure to fail is not made.
template <class Direct>
inline void add_adaptive(GroupSums &acc, const double *x, std::int32_t n, Way way, std::int32_t first_stretch,
                         bool leap, Direct direct) {
  const FastEpoch fast = fast_epoch_picked();  // isa.hpp
  kovrel_exact *const held = reinterpret_cast<kovrel_exact *>(&acc);
  int m = kMinM;  // the fast path's bound, from epoch to epoch
  std::int32_t i = 0, epoch = way == Way::kDirectOnly ? 0 : kFirstEpoch, stretch = first_stretch;
  while (n - i >= 4) {
    if (epoch == 0) {  // integer accumulators only
      direct(x + i, n - i);
      return;
    }
    const std::int32_t len = n - i >= epoch ? epoch : (n - i) & ~std::int32_t{3};
    const bool skip = epoch == kFirstEpoch && sure_to_fail(x + i, way, m);
    const auto done = skip ? FastOutcome{0, true} : fast(held, &m, x + i, len / 4);
    i += 4 * done.runs;
    if (done.failing && way == Way::kAdaptive) {
      const std::int32_t d = n - i < stretch ? n - i : stretch;
      direct(x + i, d);
      i += d;
      if (stretch < kStretchMost) stretch *= 2;
      epoch = kFirstEpoch;
    } else {
      if (epoch < kEpoch) epoch = leap ? kEpoch : 2 * epoch;
      if (len == kEpoch) stretch = first_stretch;
    }
  }
  for (; i < n; ++i) {  // the last 0 to 3
    acc.reserve(1);
    acc.add_double(bits_of(x[i]));
  }
}

// Short arrays: the integer way is the group sums themselves.
inline void add_short(GroupSums &acc, const double *x, std::int32_t n, Way way) {
  add_adaptive(acc, x, n, way, kShortFirstStretch, true,
               [&acc](const double *p, std::int32_t len) { add_direct(acc, p, len); });
}

// Long arrays: the integer way is the large superaccumulator, set up when
// first needed, in this frame of its own.
KOVREL_NOINLINE void add_long(GroupSums &acc, const double *x, std::int32_t n, Way way) {
  LargeSuperaccumulator big;
  bool started = false;
  add_adaptive(acc, x, n, way, kLongFirstStretch, false, [&](const double *p, std::int32_t len) {
    if (!started) big.start(), started = true;
    big.add(p, len, acc);
  });
  if (started) big.empty_into(acc);
}

inline void add(GroupSums &acc, const double *x, std::int32_t n, Way way, Route route) {
  if (n <= 0) return;
  if (route == Route::kLarge) {
    add_long(acc, x, n, way);
  } else {
    add_short(acc, x, n, way);
  }
}

#if !defined(KOVREL_EXACTSUM_TESTING)  // the entry points' own helpers
inline Route route_for(std::int32_t n) { return n >= kLongFrom ? Route::kLarge : Route::kGroupSums; }

// The exact products x[i] y[i] into acc (dot.hpp): a block at a time, the
// p of its safe pairs and then their t, each as an array by the short
// arrays' ways (the p of a block are the spread of the products, and so
// are the t, some 53 binades lower: apart, each suits the fast path).
inline void add_products(GroupSums &acc, const double *x, const double *y, std::int32_t n) {
  double p[kDotBlock], t[kDotBlock];
  for (std::int32_t i = 0; i < n; i += kDotBlock) {
    const std::int32_t len = n - i < kDotBlock ? n - i : kDotBlock;
    const std::int32_t m = split_products_best(acc, x + i, y + i, len, p, t);
    add_short(acc, p, m, Way::kAdaptive);
    add_short(acc, t, m, Way::kAdaptive);
  }
}
#endif

// The caller's kovrel_exact is the group sums: every member a 64-bit word.
static_assert(sizeof(GroupSums) <= sizeof(kovrel_exact), "the accumulator fits kovrel_exact");
static_assert(alignof(GroupSums) <= alignof(kovrel_exact), "and its alignment");
static_assert(sizeof(kovrel_exact) == KOVREL_EXACT_SIZE, "kovrel_exact has its documented size");
static_assert(kExchangeWords == KOVREL_EXACT_WORDS, "the exchange form has its documented length");
inline GroupSums &sums_of(kovrel_exact *acc) { return *reinterpret_cast<GroupSums *>(acc); }
#if !defined(KOVREL_EXACTSUM_TESTING)
inline const GroupSums &sums_of(const kovrel_exact *acc) { return *reinterpret_cast<const GroupSums *>(acc); }
#endif

}  // namespace

#if defined(KOVREL_EXACTSUM_TESTING)
void add_forced(kovrel_exact *acc, const double *x, std::int32_t n, Way way, Route route) {
  add(sums_of(acc), x, n, way, route);
}
#endif

}  // namespace exact
}  // namespace kovrel

using namespace kovrel::exact;

// See kovrel.h. The test build (KOVREL_EXACTSUM_TESTING) defines none of
// these: it has add_forced() (ways.hpp) and the library the rest.
#if !defined(KOVREL_EXACTSUM_TESTING)
extern "C" void kovrel_exactsum(const double *x, int32_t n, double *s, double *e) {
  if (n > 0 && n <= kTinyMost && tiny_exactsum(x, n, s, e)) return;
  GroupSums acc;
  acc.clear();
  add(acc, x, n, Way::kAdaptive, route_for(n));
  round_to(acc, s, e);
}

extern "C" void kovrel_exactdot(const double *x, const double *y, int32_t n, double *s, double *e) {
  GroupSums acc;
  acc.clear();
  add_products(acc, x, y, n);
  round_to(acc, s, e);
}

extern "C" void kovrel_exact_init(kovrel_exact *acc) { sums_of(acc).clear(); }

extern "C" void kovrel_exact_add(kovrel_exact *acc, const double *x, int32_t n) {
  add(sums_of(acc), x, n, Way::kAdaptive, route_for(n));
}

extern "C" void kovrel_exact_merge(kovrel_exact *acc, const kovrel_exact *from) {
  sums_of(acc).merge(sums_of(from));
}

extern "C" void kovrel_exact_round(const kovrel_exact *acc, double *s, double *e) {
  round_to(sums_of(acc), s, e);
}

extern "C" void kovrel_exact_add_products(kovrel_exact *acc, const double *x, const double *y, int32_t n) {
  add_products(sums_of(acc), x, y, n);
}

extern "C" void kovrel_exact_to_words(const kovrel_exact *acc, int64_t *w) { to_words(sums_of(acc), w); }

extern "C" void kovrel_exact_from_words(kovrel_exact *acc, const int64_t *w) { from_words(sums_of(acc), w); }
#endif
