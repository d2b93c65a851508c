// The exact accumulator (kovrel_exact_*): pieces added in any order and
// merged in any tree, exchange vectors summed word by word as an MPI
// reduction does, rounding in the middle, counts past 2^32 elements, and an
// accumulator whose memory held garbage before kovrel_exact_init. The
// reference is kovrel_exactsum on the whole array (itself checked against
// MPFR elsewhere), or a sum worked out by hand where the data are made so.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/expect.hpp"
#include "../support/kernels.hpp"
#include "../support/samples.hpp"

#include "exactsum/ways.hpp"

namespace kovrel {
namespace test {
namespace {

Out rounded(const kovrel_exact &acc) {
  Out o{kNaN, kNaN};
  kovrel_exact_round(&acc, &o.s, &o.e);
  return o;
}

// An initialised accumulator in memory that held garbage before.
kovrel_exact fresh() {
  kovrel_exact acc;
  std::memset(&acc, 0xa5, sizeof acc);
  kovrel_exact_init(&acc);
  return acc;
}

Out whole(const std::vector<double> &x) { return run(&kovrel_exactsum, x); }

// Cut points of x into k pieces at random places (some empty).
std::vector<std::size_t> cuts(Rng &r, std::size_t n, int k) {
  std::vector<std::size_t> c{0, n};
  for (int i = 1; i < k; ++i) c.push_back(r.below(n + 1));
  std::sort(c.begin(), c.end());
  return c;
}

// The pieces as accumulators, each added in one call (or two, halves).
std::vector<kovrel_exact> pieces_of(Rng &r, const std::vector<double> &x, const std::vector<std::size_t> &c) {
  std::vector<kovrel_exact> accs;
  for (std::size_t i = 0; i + 1 < c.size(); ++i) {
    accs.push_back(fresh());
    const std::size_t len = c[i + 1] - c[i];
    const std::size_t half = r.chance(50) ? len / 2 : len;
    kovrel_exact_add(&accs.back(), x.data() + c[i], static_cast<std::int32_t>(half));
    kovrel_exact_add(&accs.back(), x.data() + c[i] + half, static_cast<std::int32_t>(len - half));
  }
  return accs;
}

// Merged in a random tree: two at random until one is left.
kovrel_exact merge_tree(Rng &r, std::vector<kovrel_exact> accs) {
  while (accs.size() > 1) {
    const std::size_t a = r.below(accs.size());
    std::size_t b = r.below(accs.size() - 1);
    if (b >= a) ++b;
    kovrel_exact_merge(&accs[a], &accs[b]);
    accs.erase(accs.begin() + static_cast<std::ptrdiff_t>(b));
  }
  return accs.front();
}

TEST(ExactAccumulator, AnySplitAndMergeTreeGivesTheWholeArraysBits) {
  const std::uint64_t seed = seed_from_env();
  SCOPED_TRACE("KOVREL_SEED=" + std::to_string(seed));
  Rng r(seed, "accumulator/splits");
  for (std::size_t n : {0u, 1u, 5u, 100u, 1000u, 4097u, 9000u, 70000u})
    for (int round = 0; round < 4; ++round) {
      const std::vector<double> x = mixed_array(r, n, round == 3 ? 2 : 0);
      const Out want = whole(x);
      const int k = 1 + r.in(0, 9);
      std::vector<kovrel_exact> accs = pieces_of(r, x, cuts(r, n, k));
      EXPECT_SAME_OUT(rounded(merge_tree(r, accs)), want) << "n = " << n << ", " << k << " pieces";
      // The same pieces in the reverse order, merged one after another.
      kovrel_exact all = fresh();
      for (std::size_t i = accs.size(); i-- > 0;) kovrel_exact_merge(&all, &accs[i]);
      EXPECT_SAME_OUT(rounded(all), want) << "n = " << n << ", in reverse";
    }
  for (const ArraySet &set : array_sets(seed))
    for (const std::vector<double> &x : set.arrays) {
      std::vector<kovrel_exact> accs = pieces_of(r, x, cuts(r, x.size(), 3));
      EXPECT_SAME_OUT(rounded(merge_tree(r, accs)), whole(x)) << set.name;
    }
}

// What an MPI_Allreduce with MPI_SUM on MPI_INT64_T does: the vectors added
// word by word with plain integer addition, in any grouping.
TEST(ExactAccumulator, ExchangeVectorsSummedWordByWordGiveTheMerge) {
  Rng r(seed_from_env(), "accumulator/exchange");
  for (std::size_t n : {0u, 7u, 1000u, 20000u})
    for (int round = 0; round < 4; ++round) {
      const std::vector<double> x = mixed_array(r, n, round == 3 ? 2 : 0);
      std::vector<kovrel_exact> accs = pieces_of(r, x, cuts(r, n, 1 + r.in(0, 6)));
      std::vector<std::int64_t> total(KOVREL_EXACT_WORDS, 0), w(KOVREL_EXACT_WORDS);
      for (const kovrel_exact &a : accs) {
        kovrel_exact_to_words(&a, w.data());
        for (int i = 0; i < KOVREL_EXACT_WORDS; ++i) total[i] += w[i];
      }
      kovrel_exact back;
      std::memset(&back, 0x5a, sizeof back);  // from_words needs no init
      kovrel_exact_from_words(&back, total.data());
      EXPECT_SAME_OUT(rounded(back), whole(x)) << "n = " << n;
    }
}

TEST(ExactAccumulator, ExchangeFormIsTheDocumentedDigits) {
  // 1 is 2^1074 units of 2^-1074, 2^2163 units of 2^-2163: digit 67 (2^2144)
  // holds 2^19; -1 is the two's complement over 135 digits with w[135] = -1.
  kovrel_exact acc = fresh();
  std::vector<std::int64_t> w(KOVREL_EXACT_WORDS);
  const double one = 1.0, minus_one = -1.0, inf = kInf;
  kovrel_exact_add(&acc, &one, 1);
  kovrel_exact_to_words(&acc, w.data());
  for (int i = 0; i < 136; ++i) EXPECT_EQ(w[i], i == 67 ? std::int64_t{1} << 19 : 0) << "digit " << i;
  acc = fresh();
  kovrel_exact_add(&acc, &minus_one, 1);
  kovrel_exact_add(&acc, &inf, 1);
  kovrel_exact_to_words(&acc, w.data());
  for (int i = 0; i < 135; ++i)
    EXPECT_EQ(w[i], i < 67 ? 0 : i == 67 ? (std::int64_t{1} << 32) - (std::int64_t{1} << 19) : 0xffffffff)
        << "digit " << i;
  EXPECT_EQ(w[135], -1);
  EXPECT_EQ(w[136], 1);  // +inf met
  EXPECT_EQ(w[137], 0);
  EXPECT_EQ(w[138], 0);
}

// The most an exchange word may carry: 2^30 vectors of words near 2^32.
TEST(ExactAccumulator, ExchangeSumOfTwoTo30VectorsOfTheLargestMagnitude) {
  kovrel_exact acc = fresh();
  const double top = kMax;  // every digit of its span 2^32 - 1 or so
  kovrel_exact_add(&acc, &top, 1);
  std::vector<std::int64_t> w(KOVREL_EXACT_WORDS);
  kovrel_exact_to_words(&acc, w.data());
  for (std::int64_t &v : w) v *= std::int64_t{1} << 30;  // the sum of 2^30 copies
  kovrel_exact back;
  kovrel_exact_from_words(&back, w.data());
  // 2^30 DBL_MAX rounds beyond the largest double; its exact value shows
  // once -2^30 DBL_MAX (by doublings) and 2^-1074 are added.
  EXPECT_SAME_OUT(rounded(back), (Out{kInf, kNaN}));
  kovrel_exact minus = fresh();
  const double neg = -kMax;
  kovrel_exact_add(&minus, &neg, 1);
  for (int d = 0; d < 30; ++d) kovrel_exact_merge(&minus, &minus);
  const double tiny = 0x1p-1074;
  kovrel_exact_add(&back, &tiny, 1);
  kovrel_exact_merge(&back, &minus);
  EXPECT_SAME_OUT(rounded(back), (Out{0x1p-1074, 0.0}));
}

TEST(ExactAccumulator, SpecialsAndZeroSignsAcrossPieces) {
  struct Case {
    const char *name;
    std::vector<std::vector<double>> pieces;
    Out want;
  };
  const Case cases[] = {
      {"negative zeros in every piece", {{-0.0}, {-0.0, -0.0}, {}}, {0.0, 0.0}},
      {"cancelling pieces", {{1.0, -0x1p-1074}, {-1.0, 0x1p-1074}}, {0.0, 0.0}},
      {"+inf in one piece", {{1.0}, {kInf}, {-3.0}}, {kInf, kNaN}},
      {"-inf in two pieces", {{-kInf}, {2.0}, {-kInf}}, {-kInf, kNaN}},
      {"+inf and -inf in two pieces", {{kInf}, {-kInf}}, {kNaN, kNaN}},
      {"NaN in one piece only", {{1.0}, {2.0}, {kNaN, 3.0}}, {kNaN, kNaN}},
      {"overflow only at the end", {{kMax}, {kMax}, {-kMax}}, {kMax, 0.0}},
      {"beyond the largest double", {{kMax}, {kMax}}, {kInf, kNaN}},
  };
  for (const Case &c : cases) {
    std::vector<double> all;
    std::vector<kovrel_exact> accs;
    std::vector<std::int64_t> total(KOVREL_EXACT_WORDS, 0), w(KOVREL_EXACT_WORDS);
    for (const std::vector<double> &p : c.pieces) {
      all.insert(all.end(), p.begin(), p.end());
      accs.push_back(fresh());
      kovrel_exact_add(&accs.back(), p.data(), static_cast<std::int32_t>(p.size()));
      kovrel_exact_to_words(&accs.back(), w.data());
      for (int i = 0; i < KOVREL_EXACT_WORDS; ++i) total[i] += w[i];
    }
    EXPECT_SAME_OUT(whole(all), c.want) << c.name;
    kovrel_exact merged = fresh();
    for (const kovrel_exact &a : accs) kovrel_exact_merge(&merged, &a);
    EXPECT_SAME_OUT(rounded(merged), c.want) << c.name << ", merged";
    kovrel_exact back;
    kovrel_exact_from_words(&back, total.data());
    EXPECT_SAME_OUT(rounded(back), c.want) << c.name << ", through the exchange form";
  }
}

TEST(ExactAccumulator, RoundingLeavesItToAddTo) {
  Rng r(seed_from_env(), "accumulator/round");
  const std::vector<double> x = mixed_array(r, 9000, 0);
  kovrel_exact acc = fresh();
  std::size_t done = 0;
  for (std::size_t step : {1u, 3u, 100u, 4096u, 4800u}) {
    kovrel_exact_add(&acc, x.data() + done, static_cast<std::int32_t>(step));
    done += step;
    const std::vector<double> prefix(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(done));
    EXPECT_SAME_OUT(rounded(acc), whole(prefix)) << done << " elements";
    EXPECT_SAME_OUT(rounded(acc), whole(prefix)) << done << " elements, rounded again";
  }
}

// Past 2^32 elements: a block of known exact sum added 2^10 times (the long
// arrays' way and the short arrays'), then the accumulator merged into
// itself 23 times: 2^33 + blocks, far past any 32-bit count.
TEST(ExactAccumulator, PastTwoTo32ElementsAgainstTheExactValue) {
  // Each quadruple 2^1000 + 1 - 2^1000 + 2^-1000 sums to 1 + 2^-1000.
  std::vector<double> block;
  for (int i = 0; i < 2048; ++i) {
    block.push_back(0x1p1000);
    block.push_back(1.0);
    block.push_back(-0x1p1000);
    block.push_back(0x1p-1000);
  }
  for (std::int32_t len : {std::int32_t{8192}, std::int32_t{4096}}) {
    kovrel_exact acc = fresh();
    for (int k = 0; k < 1024; ++k) kovrel_exact_add(&acc, block.data(), len);
    for (int d = 0; d < 23; ++d) kovrel_exact_merge(&acc, &acc);
    // len / 4 quadruples * 2^10 * 2^23: 2^44 (len 8192) or 2^43 of them.
    const double count = len == 8192 ? 0x1p44 : 0x1p43;
    EXPECT_SAME_OUT(rounded(acc), (Out{count, count * 0x1p-1000})) << len << " elements a call";
  }
}

// kovrel_exactsum and the accumulator from a stack and a memory that held
// garbage: a group brought into use must be zeroed first.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void dirty_the_stack() {
  volatile unsigned char junk[96 * 1024];
  for (std::size_t i = 0; i < sizeof junk; ++i) junk[i] = static_cast<unsigned char>(0xa5 ^ i);
}
#if defined(__GNUC__)
__attribute__((noinline))
#endif
Out exactsum_on_a_dirty_stack(const std::vector<double> &x) {
  dirty_the_stack();
  return whole(x);
}

TEST(ExactAccumulator, GarbageBeforeInitOrOnTheStackChangesNothing) {
  Rng r(seed_from_env(), "accumulator/garbage");
  for (std::size_t n : {3u, 60u, 1000u, 5000u}) {
    const std::vector<double> x = mixed_array(r, n, 0);
    const Out want = whole(x);
    EXPECT_SAME_OUT(exactsum_on_a_dirty_stack(x), want) << "n = " << n;
    kovrel_exact acc = fresh();
    kovrel_exact_add(&acc, x.data(), static_cast<std::int32_t>(n));
    EXPECT_SAME_OUT(rounded(acc), want) << "n = " << n;
    // The forced ways too: each touches the groups in its own order.
    for (exact::Way way : {exact::Way::kFastOnly, exact::Way::kDirectOnly})
      for (exact::Route route : {exact::Route::kGroupSums, exact::Route::kLarge}) {
        kovrel_exact f = fresh();
        exact::add_forced(&f, x.data(), static_cast<std::int32_t>(n), way, route);
        EXPECT_SAME_OUT(rounded(f), want) << "n = " << n << ", forced";
      }
  }
}

}  // namespace
}  // namespace test
}  // namespace kovrel
