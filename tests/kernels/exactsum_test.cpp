// kovrel_exactsum without a reference implementation (this file also runs on
// Windows and i686): the hard cases by bits, the same bits from every way
// through the code and from every order of the elements, the limits of its
// accumulators, and what it reads.
//
// add_forced is the same source built for the tests with one way forced (fast
// path only, integer accumulators only; the group sums or the large
// superaccumulator) and a carry pass of the group sums every few additions,
// so that each way and the carry passes are exercised on the same data: all
// exact, they must agree with the library bit for bit. The tests of
// ExactsumPath run once for each instruction set of the fast path
// (force_isa); one that this build or this CPU lacks is skipped, with the
// reason.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/expect.hpp"
#include "../support/guarded.hpp"
#include "../support/samples.hpp"
#include "edge_cases.hpp"

// The largest count takes 16 GiB of address space and some seconds: 64-bit
// Linux only, and not in the sanitizer build (a minute there).
#if defined(__SANITIZE_ADDRESS__)
#  define KOVREL_TEST_SANITIZED 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define KOVREL_TEST_SANITIZED 1
#  endif
#endif
#if defined(__linux__) && UINTPTR_MAX > 0xffffffffu && !defined(KOVREL_TEST_SANITIZED)
#  include <sys/mman.h>
#  include <unistd.h>
#  define KOVREL_TEST_HUGE_ARRAY 1
#endif

#include "exactsum/ways.hpp"

namespace kovrel {
namespace test {

void PrintTo(const ExactCase &c, std::ostream *os) { *os << c.name; }

namespace {

using exact::Route;
using exact::Way;

struct Variant {
  const char *name;
  Way way;
  Route route;
};
const Variant kVariants[] = {
    {"adaptive, group sums", Way::kAdaptive, Route::kGroupSums},
    {"adaptive, large accumulator", Way::kAdaptive, Route::kLarge},
    {"fast path only", Way::kFastOnly, Route::kGroupSums},
    {"group sums only", Way::kDirectOnly, Route::kGroupSums},
    {"large accumulator only", Way::kDirectOnly, Route::kLarge},
};

Out exact(const std::vector<double> &x) { return run(&kovrel_exactsum, x); }
Out forced(const Variant &v, const double *x, std::int32_t n) {
  Out o{kNaN, kNaN};
  kovrel_exact acc;
  kovrel_exact_init(&acc);
  exact::add_forced(&acc, x, n, v.way, v.route);
  kovrel_exact_round(&acc, &o.s, &o.e);
  return o;
}
Out forced(const Variant &v, const std::vector<double> &x) {
  return forced(v, x.data(), static_cast<std::int32_t>(x.size()));
}

// Every way gives the library's bits on x.
void expect_all_ways_agree(const std::vector<double> &x, const std::string &what) {
  const Out want = exact(x);
  for (const Variant &v : kVariants) EXPECT_SAME_OUT(forced(v, x), want) << what << ", " << v.name;
}

class ExactEdge : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactEdge, MatchesTableByBitsInEveryWay) {
  const ExactCase &c = GetParam();
  EXPECT_SAME_OUT(exact(c.x), c.want) << "x = " << describe(c.x);
  for (const Variant &v : kVariants) EXPECT_SAME_OUT(forced(v, c.x), c.want) << v.name;
}

INSTANTIATE_TEST_SUITE_P(Table, ExactEdge, ::testing::ValuesIn(kExactCases), ByName());

// The fast path's instruction sets, forced one by one in the test build.
struct Path {
  const char *name;
  exact::Isa isa;
};
void PrintTo(const Path &p, std::ostream *os) { *os << p.name; }
const Path kPaths[] = {{"Baseline", exact::Isa::kBaseline}, {"Avx2", exact::Isa::kAvx2}, {"Avx512", exact::Isa::kAvx512}};

class ExactsumPath : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    if (const char *why = exact::force_isa(GetParam().isa)) GTEST_SKIP() << GetParam().name << " not run: " << why;
  }
};

INSTANTIATE_TEST_SUITE_P(Isa, ExactsumPath, ::testing::ValuesIn(kPaths), ByName());

// The table of hard cases on this path in every way, as given and with the
// elements spread over 64 (+0 between them, which changes no sum: a zero sum
// is +0 whatever the zeros' signs), so that the wide blocks hold them.
TEST_P(ExactsumPath, MatchesTheExactTableByBitsInEveryWay) {
  for (const ExactCase &c : kExactCases) {
    std::vector<double> spread(64, 0.0);
    for (std::size_t i = 0; i < c.x.size() && c.x.size() <= 16; ++i) spread[4 * i + i % 4] = c.x[i];
    for (const Variant &v : kVariants) {
      EXPECT_SAME_OUT(forced(v, c.x), c.want) << c.name << ", " << v.name;
      if (c.x.size() <= 16) {
        EXPECT_SAME_OUT(forced(v, spread), c.want) << c.name << " spread, " << v.name;
      }
    }
  }
}

// A wide block that fails the checks goes run by run: an element above the
// bound (which raises it), one with bits below the second level (which
// fails its run: the unit there is 2^-84 for these data), and one so far
// above that the bound is not raised, at every place of three blocks of 16,
// and the first two together; and an epoch that stops inside
// a block: the long arrays' epoch of 64 elements from element 48 allows 1
// failed run, and runs 1 and 2 of its first block fail.
TEST_P(ExactsumPath, BlocksFailingAtEveryPlace) {
  Rng r(seed_from_env(), "exactsum/blocks");
  std::vector<double> calm;
  for (int i = 0; i < 96; ++i) calm.push_back(r.with_exponent(r.in(-3, -1)));
  for (int at = 0; at < 48; ++at) {
    std::vector<double> x = calm;
    x[static_cast<std::size_t>(at)] = 0x1.8p40;
    expect_all_ways_agree(x, "raise at " + std::to_string(at));
    x = calm;
    x[static_cast<std::size_t>(at)] = 0x1.3p-100;
    expect_all_ways_agree(x, "low bits at " + std::to_string(at));
    x[static_cast<std::size_t>(at + 13)] = -0x1p44;
    expect_all_ways_agree(x, "low bits at " + std::to_string(at) + ", raise 13 later");
    // An outlier too far above the bound to raise it to (taken alone
    // beside the rest of its block, the bound kept), and its negative 29
    // later; then with bits below the second level beside the first, so
    // that its block fails with it taken out too.
    x = calm;
    x[static_cast<std::size_t>(at)] = 0x1.8p900;
    x[static_cast<std::size_t>(at + 29)] = -0x1.8p900;
    expect_all_ways_agree(x, "outliers at " + std::to_string(at) + " and 29 later");
    x[static_cast<std::size_t>(at ^ 1)] = 0x1.3p-100;
    expect_all_ways_agree(x, "outliers at " + std::to_string(at) + " and 29 later, low bits beside");
    // inf and NaN are taken alone too.
    x = calm;
    x[static_cast<std::size_t>(at)] = kInf;
    x[static_cast<std::size_t>(at + 29)] = at % 2 ? kNaN : -kInf;
    expect_all_ways_agree(x, "inf at " + std::to_string(at) + ", NaN or -inf 29 later");
  }
  // More far elements than an epoch takes alone (one in every 7, from
  // every start): past the first few their runs fail, and so does the
  // epoch, the bound starting again.
  for (int start = 0; start < 7; ++start) {
    std::vector<double> x = calm;
    for (int i = start; i < 96; i += 7) x[static_cast<std::size_t>(i)] = (i % 2 ? 0x1.8p900 : -0x1.4p950);
    expect_all_ways_agree(x, "far elements every 7 from " + std::to_string(start));
  }
  std::vector<double> x(512);
  for (double &v : x) v = r.with_exponent(r.in(-3, -1));
  x[53] = x[57] = 0x1p-100;
  expect_all_ways_agree(x, "epoch failing inside a block");
}

// Lengths around the fast path's runs of 4, its blocks (8 elements on AVX2,
// 16 on AVX-512) and epochs (64, 128, ... 1024 elements; on short arrays 16,
// then 1024), the switch to the large superaccumulator (4096).
TEST_P(ExactsumPath, WaysAgreeByBitsOnEveryLength) {
  Rng r(seed_from_env(), "exactsum/ways");
  const int lengths[] = {1, 2, 3, 4, 5, 7, 8, 12, 15, 16, 17, 20, 24, 28, 31, 32, 36, 63, 64, 65, 68,
                         191, 192, 193, 1023, 1024, 1025, 1040, 1041, 4095, 4096, 4097, 4101, 9000};
  for (int n : lengths)
    for (int special : {0, 0, 1}) {
      expect_all_ways_agree(mixed_array(r, static_cast<std::size_t>(n), special),
                            "n = " + std::to_string(n) + ", specials " + std::to_string(special) + "%");
    }
  // Calm data that the fast path takes whole, with one element far out.
  for (int n : {100, 3000, 20000}) {
    std::vector<double> x;
    for (int i = 0; i < n; ++i) x.push_back(r.with_exponent(r.in(-3, 0)));
    expect_all_ways_agree(x, "calm, n = " + std::to_string(n));
    x[static_cast<std::size_t>(n / 2)] = 0x1.8p900;
    x[static_cast<std::size_t>(n / 3)] = 0x1p-1000;
    expect_all_ways_agree(x, "calm with outliers, n = " + std::to_string(n));
  }
}

TEST_P(ExactsumPath, WaysAgreeOnTheSampleSets) {
  for (const ArraySet &set : array_sets(seed_from_env()))
    for (std::size_t i = 0; i < set.arrays.size(); i += 7)
      expect_all_ways_agree(set.arrays[i], set.name + " #" + std::to_string(i));
}

// The fast path raises its bound inside an epoch that itself started from a
// raised bound, and takes the raising run whole: the runs after it must be
// split against the new constants. 12 zeros and four ones make the first
// epoch (16 elements) raise its bound at its last run; in the second, four
// ones pass, 2^40 raises the bound and is taken whole, and then 1 + 2^-30
// lies below the old bound but has bits below the new unit of the first
// level (2^-12): split against the old constants its part 1 + 2^-30 would
// be added to 2^40 and lose 2^-30. Exact: 2^40 + 20 + 2^-28.
TEST_P(ExactsumPath, RaiseInsideAnEpochThatStartedRaised) {
  std::vector<double> x(12, 0.0);
  for (int i = 0; i < 8; ++i) x.push_back(1.0);
  for (double v : {0x1p40, 0.0, 0.0, 0.0}) x.push_back(v);
  for (int i = 0; i < 4; ++i) x.push_back(1.0 + 0x1p-30);
  for (int i = 0; i < 8; ++i) x.push_back(1.0);
  const Out want{0x1p40 + 20.0, 0x1p-28};
  EXPECT_SAME_OUT(exact(x), want);
  for (const Variant &v : kVariants) EXPECT_SAME_OUT(forced(v, x), want) << v.name;
}

// The result depends on the multiset only: shuffles and the reversal of one
// array give the same bits, for short and long arrays.
TEST(ExactsumOrder, AnyPermutationGivesTheSameBits) {
  Rng r(seed_from_env(), "exactsum/order");
  std::mt19937_64 shuffler(seed_from_env());
  for (std::size_t n : {5u, 100u, 1000u, 5000u, 70000u})
    for (int special : {0, 1}) {
      std::vector<double> x = mixed_array(r, n, special);
      const Out want = exact(x);
      std::reverse(x.begin(), x.end());
      EXPECT_SAME_OUT(exact(x), want) << "reversed, n = " << n;
      for (int k = 0; k < 3; ++k) {
        std::shuffle(x.begin(), x.end(), shuffler);
        EXPECT_SAME_OUT(exact(x), want) << "shuffle " << k << ", n = " << n;
      }
      // Sorted by magnitude: the large ones last, the calm runs together.
      std::sort(x.begin(), x.end(), [](double a, double b) { return (bits_of(a) << 1) < (bits_of(b) << 1); });
      EXPECT_SAME_OUT(exact(x), want) << "sorted by magnitude, n = " << n;
    }
}

// A slot of the large superaccumulator starts at 0, takes mantissas below
// 2^53 and moves into the small one when its top bit is set: with m = 2^53 - 1
// (x = 2 - 2^-52) at its 1025th addition, with m = 1.5 * 2^52 (x = 1.5) at its
// 1366th. Two layouts of the data: all elements equal (one slot takes them
// all, or one slot in each table), and the value at every other element with
// 16 other exponents between (a slot that fills while no element meets the
// slot of the one before). Every count from 1024 to 4200, so that a slot
// fills at every place of a step of four and in the last step of the array,
// and a few long ones, so that slots fill many times over.
// The exact sum of n equal elements, 2n - n 2^-52 or 1.5 n, is split into
// (s, e) by the pair transform.
TEST(ExactsumLimits, SlotsSpillAtTheirTopBit) {
  const Variant slots{"large accumulator only", Way::kDirectOnly, Route::kLarge};
  std::vector<int> counts;
  for (int n = 1024; n <= 4200; ++n) counts.push_back(n);
  for (int n : {8191, 16387, 40000}) counts.push_back(n);  // slots that fill again and again
  for (int n : counts) {
    for (double v : {0x1.fffffffffffffp0, 1.5, -0x1.fffffffffffffp0}) {
      const std::vector<double> x(static_cast<std::size_t>(n), v);
      Out want;
      kovrel_twosum(2.0 * n * (v < 0 ? -1 : 1), -(v < 0 ? -1 : 1) * (2.0 - std::abs(v)) * n, &want.s, &want.e);
      EXPECT_SAME_OUT(forced(slots, x), want) << describe(v) << " x " << n;
      EXPECT_SAME_OUT(exact(x), want) << describe(v) << " x " << n;
    }
    std::vector<double> x(static_cast<std::size_t>(n), 0x1.fffffffffffffp0);
    for (int i = 1; i < n; i += 2) x[static_cast<std::size_t>(i)] = std::ldexp(1.0, 2 + (i / 2) % 16);
    EXPECT_SAME_OUT(forced(slots, x), exact(x)) << "every other element 2 - 2^-52, n = " << n;
  }
  // Largest subnormal, m = 2^52 - 1, which has no implicit bit: the slot of
  // exponent field 0 spills at every addition; sums of those are not
  // subnormal any more.
  const double sub = from_bits(kFractionMask);
  for (int n : {4096, 4097, 4098, 4099, 8200}) {
    const std::vector<double> x(static_cast<std::size_t>(n), sub);
    expect_all_ways_agree(x, "largest subnormal x " + std::to_string(n));
  }
}

// The integer accumulators at their largest: every piece as large as it gets
// (2^53 - 1 shifted to each of the 32 positions of a chunk of the small
// superaccumulator and the 64 of a group sum), both signs, and the carry
// passes of the test build on top; and 4096 equal elements, one sign's group
// sum at its bound (4096 (2^53 - 1) 2^63 < 2^128), whose sum is 4096 v.
TEST(ExactsumLimits, IntegerAccumulatorsTakeTheirLargestPieces) {
  for (int shift = 0; shift < 64; ++shift) {
    const double v = from_fields(0, static_cast<unsigned>(1 + 1024 + shift), kFractionMask);
    std::vector<double> x(4096, v);
    EXPECT_SAME_OUT(exact(x), (Out{4096 * v, 0.0})) << "4096 equal at shift " << shift;
    expect_all_ways_agree(x, "4096 equal at shift " + std::to_string(shift));
    for (std::size_t i = 0; i < x.size(); i += 3) x[i] = -x[i] * 0.5;
    expect_all_ways_agree(x, "pieces at shift " + std::to_string(shift));
  }
  // The top exponents, through the group sums of short arrays: 2^15 times
  // DBL_MAX and 2^15 - 1 times -DBL_MAX leave DBL_MAX, and the high word of
  // each sign's top group (2^51 an element) would pass 2^64 but for the
  // carry passes into what lies beyond it.
  std::vector<double> top(std::size_t{1} << 16, kMax);
  for (std::size_t i = 1; i < top.size(); i += 2) top[i] = -kMax;
  top.pop_back();
  for (const Variant &v : kVariants) EXPECT_SAME_OUT(forced(v, top), (Out{kMax, 0.0})) << v.name;
}

// The array ends right before a trap page and is read-only during the call,
// with NaN before it: exactly x[0 .. n-1] are read, and none written, on every
// way through the code (n = 21, 25, 1045: the last runs of an epoch, fewer
// than a wide block, loaded under a mask that stops at the array's end).
TEST(ExactsumAccess, ReadsExactlyTheElementsAndWritesNone) {
  GuardedDoubles guard(9000);
  Rng r(seed_from_env(), "exactsum/access");
  for (std::int32_t n : {1, 3, 4, 5, 21, 25, 67, 1027, 1045, 4097, 9000}) {
    guard.set_writable(true);
    for (double *p = guard.data(); p != guard.end(); ++p) *p = kNaN;
    double *const x = guard.end() - n;
    std::vector<double> plain = mixed_array(r, static_cast<std::size_t>(n), 0);
    std::copy(plain.begin(), plain.end(), x);
    guard.set_writable(false);
    const Out want = exact(plain);
    EXPECT_FALSE(is_nan_bits(bits_of(want.s))) << n;
    EXPECT_SAME_OUT(run(&kovrel_exactsum, x, n), want) << "n = " << n;
    for (const Variant &v : kVariants) EXPECT_SAME_OUT(forced(v, x, n), want) << v.name << ", n = " << n;
  }
}

#if KOVREL_TEST_HUGE_ARRAY
// n = 2^31 - 1, the largest count: 2^30 elements DBL_MAX, then 2^30 - 1
// elements -DBL_MAX, so that each sign's part of the sum reaches 2^30 DBL_MAX
// (near 2^1054) and the result is DBL_MAX exactly. 16 GiB of address space
// made of two 64 MiB files mapped 128 times each.
TEST(ExactsumLimits, LargestCountOfHugeElements) {
  constexpr std::size_t kBlock = std::size_t{1} << 26;  // bytes per mapping
  constexpr std::size_t kMaps = 256;
  const std::size_t total = kBlock * kMaps;
  void *area = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) GTEST_SKIP() << "no 16 GiB of address space";
  int fds[2];
  for (int k = 0; k < 2; ++k) {
    char name[] = "/tmp/kovrel_exactsum_XXXXXX";
    fds[k] = mkstemp(name);
    ASSERT_GE(fds[k], 0);
    unlink(name);
    std::vector<double> block(kBlock / sizeof(double), k == 0 ? kMax : -kMax);
    ASSERT_EQ(write(fds[k], block.data(), kBlock), static_cast<ssize_t>(kBlock));
  }
  bool mapped = true;
  for (std::size_t m = 0; m < kMaps && mapped; ++m)
    mapped = mmap(static_cast<char *>(area) + m * kBlock, kBlock, PROT_READ, MAP_SHARED | MAP_FIXED,
                  fds[m < kMaps / 2 ? 0 : 1], 0) != MAP_FAILED;
  for (int fd : fds) close(fd);
  if (mapped) {
    const std::int32_t n = std::numeric_limits<std::int32_t>::max();
    EXPECT_SAME_OUT(run(&kovrel_exactsum, static_cast<const double *>(area), n), (Out{kMax, 0.0}));
  }
  munmap(area, total);
  if (!mapped) GTEST_SKIP() << "mapping failed";
}
#endif

}  // namespace
}  // namespace test
}  // namespace kovrel
