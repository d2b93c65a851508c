// The hard cases of edge_cases.hpp, the worked traces, and the memory contract
// of the array kernels (what they read, what they leave for an empty array).
// No reference implementation needed: this file also runs on Windows.
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "../support/expect.hpp"
#include "../support/guarded.hpp"
#include "edge_cases.hpp"

namespace kovrel {
namespace test {

// What GoogleTest shows for a parameter: its name.
void PrintTo(const PairCase &c, std::ostream *os) { *os << c.name; }
void PrintTo(const SumCase &c, std::ostream *os) { *os << c.name; }

namespace {

class PairEdge : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairEdge, MatchesTableByBits) {
  const PairCase &c = GetParam();
  for (int k = 0; k < kPairKernelCount; ++k) {
    SCOPED_TRACE(kPairKernels[k].name);
    EXPECT_SAME_OUT(run(kPairKernels[k].fn, c.a, c.b), c.want[k]);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PairEdge, ::testing::ValuesIn(kPairCases), ByName());

// With both out-pointers on one location the error must win: the sum is
// written first.
TEST(PairOutputs, ErrorIsWrittenAfterSum) {
  for (const PairKernel &k : kPairKernels) {
    double both = kNaN;
    k.fn(1.0, kTenToMinus16, &both, &both);
    EXPECT_SAME_OUT((Out{both, both}), (Out{kTenToMinus16, kTenToMinus16})) << k.name;
  }
}

class SumEdge : public ::testing::TestWithParam<SumCase> {};

TEST_P(SumEdge, MatchesTableByBits) {
  const SumCase &c = GetParam();
  for (int k = 0; k < kSumKernelCount; ++k) {
    SCOPED_TRACE(kSumKernels[k].name);
    EXPECT_SAME_OUT(run(kSumKernels[k].fn, c.x), c.want[k]) << "x = " << describe(c.x);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SumEdge, ::testing::ValuesIn(kSumCases), ByName());

TEST(SumTrace, RunningValuesAfterEachElement) {
  for (const TraceCase &t : kTraces) {
    const SumKernel &k = kSumKernels[t.kernel];
    for (std::size_t i = 0; i < t.after.size(); ++i) {
      EXPECT_SAME_OUT(run(k.fn, t.x.data(), static_cast<std::int32_t>(i + 1)), t.after[i])
          << k.name << " after element " << i;
    }
  }
}

// n <= 0: nothing is read (x is null or points at a trap page) and both
// locations end as +0, whatever they held.
TEST(EmptyArray, ReadsNothingAndLeavesPositiveZeros) {
  const GuardedDoubles guard(1);
  const double *const unreadable[] = {nullptr, guard.trap()};
  const std::int32_t counts[] = {0, -1, std::numeric_limits<std::int32_t>::min()};
  const Out presets[] = {{kNaN, -0.0}, {-0.0, kNaN}, {-kInf, 1.0}};
  for (const SumKernel &k : kSumKernels)
    for (const double *x : unreadable)
      for (std::int32_t n : counts)
        for (Out o : presets) {
          k.fn(x, n, &o.s, &o.e);
          EXPECT_SAME_OUT(o, (Out{0.0, 0.0})) << k.name << " n = " << n << (x ? " trap page" : " null");
        }
}

// The array ends right before a trap page and is read-only during the call;
// the slots before it hold NaN, which would poison the result if read. So the
// kernel must read exactly x[0 .. n-1], write none of them, and give the same
// bits as on ordinary memory. Lengths cover every remainder of an unrolled
// loop.
TEST(ArrayAccess, ReadsExactlyTheElementsAndWritesNone) {
  GuardedDoubles guard(64);
  for (std::int32_t n = 1; n <= 33; ++n) {
    guard.set_writable(true);
    for (double *p = guard.data(); p != guard.end(); ++p) *p = kNaN;
    double *const x = guard.end() - n;
    std::vector<double> plain;
    for (std::int32_t i = 0; i < n; ++i) {
      // Mixed magnitudes with cancellation, so that every compensation moves.
      x[i] = (i % 3 == 0 ? 1.0 : -0x1.3p-20) * (i % 2 ? 0x1p40 : 0x1.8p-3) + i;
      plain.push_back(x[i]);
    }
    guard.set_writable(false);
    for (const SumKernel &k : kSumKernels) {
      const Out got = run(k.fn, x, n);
      EXPECT_SAME_OUT(got, run(k.fn, plain)) << k.name << " n = " << n;
      EXPECT_FALSE(is_nan_bits(bits_of(got.s)) || is_nan_bits(bits_of(got.e))) << k.name << " n = " << n;
    }
  }
}

}  // namespace
}  // namespace test
}  // namespace kovrel
