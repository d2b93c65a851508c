// Differential tests: the six functions against the MPFR reference
// (support/oracle.hpp), bit for bit, on the sets of support/samples.hpp and on
// ill-conditioned arrays; the pair transforms also against the exact
// error-free property. The seed is printed; KOVREL_SEED=<n> replays a run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/expect.hpp"
#include "../support/gensum.hpp"
#include "../support/oracle.hpp"
#include "../support/samples.hpp"
#include "edge_cases.hpp"

namespace kovrel {
namespace test {
namespace {

std::uint64_t the_seed() {
  static const std::uint64_t seed = seed_from_env();
  return seed;
}

// Shows the seed once per run (not when tests are only listed).
class SeedBanner : public ::testing::Environment {
 public:
  void SetUp() override {
    std::printf("[   SEED   ] KOVREL_SEED=%llu (set KOVREL_SEED to replay)\n",
                static_cast<unsigned long long>(the_seed()));
    ::testing::Test::RecordProperty("KOVREL_SEED", std::to_string(the_seed()));
  }
};
::testing::Environment *const kSeedBanner = ::testing::AddGlobalTestEnvironment(new SeedBanner);

// Failures beyond this many per test are counted, not shown.
constexpr int kShown = 8;

// Reports the first kShown mismatches in full and the total at the end.
class Mismatches {
 public:
  template <class Describe>
  void add(Describe describe_case) {
    if (++count_ <= kShown) ADD_FAILURE() << describe_case();
  }
  ~Mismatches() {
    if (count_ > kShown) ADD_FAILURE() << count_ << " mismatches in all (first " << kShown << " shown)";
  }

 private:
  int count_ = 0;
};

const std::map<std::string, PairSet> &pairs_by_name() {
  static const std::map<std::string, PairSet> sets = [] {
    std::map<std::string, PairSet> m;
    for (PairSet &s : pair_sets(the_seed())) m[s.name] = std::move(s);
    return m;
  }();
  return sets;
}

double g_max_cond = 0.0;

const std::map<std::string, ArraySet> &arrays_by_name() {
  static const std::map<std::string, ArraySet> sets = [] {
    std::map<std::string, ArraySet> m;
    for (ArraySet &s : array_sets(the_seed())) m[s.name] = std::move(s);
    ArraySet ill = oracle::ill_conditioned(the_seed(), &g_max_cond);
    m[ill.name] = std::move(ill);
    return m;
  }();
  return sets;
}

template <class Map>
std::vector<std::string> names(const Map &sets) {
  std::vector<std::string> v;
  for (const auto &entry : sets) v.push_back(entry.first);
  return v;
}

std::string param_name(const ::testing::TestParamInfo<std::string> &info) { return info.param; }

class PairsAgainstOracle : public ::testing::TestWithParam<std::string> {};

TEST_P(PairsAgainstOracle, SameBitsAndErrorFree) {
  SCOPED_TRACE("KOVREL_SEED=" + std::to_string(the_seed()));
  const PairSet &set = pairs_by_name().at(GetParam());
  ASSERT_FALSE(set.pairs.empty());
  Mismatches bad;
  for (const auto &pair : set.pairs) {
    const double a = pair.first, b = pair.second;  // named: lambdas capture no bindings in C++17
    for (int k = 0; k < kPairKernelCount; ++k) {
      const Out got = run(kPairKernels[k].fn, a, b);
      const Out want = run(oracle::kPairs[k], a, b);
      const auto call = [&] {
        return std::string(kPairKernels[k].name) + "(" + describe(a) + ", " + describe(b) + ")";
      };
      if (!same_out(got, want)) {
        bad.add([&] { return call() + "\n  gives    " + describe(got) + "\n  expected " + describe(want); });
      }
      const std::string why = oracle::check_error_free(a, b, got.s, got.e);
      if (!why.empty()) bad.add([&] { return call() + " = " + describe(got) + ": " + why; });
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, PairsAgainstOracle,
                         ::testing::ValuesIn(names(pairs_by_name())), param_name);

class ArraysAgainstOracle : public ::testing::TestWithParam<std::string> {};

TEST_P(ArraysAgainstOracle, SameBits) {
  SCOPED_TRACE("KOVREL_SEED=" + std::to_string(the_seed()));
  const ArraySet &set = arrays_by_name().at(GetParam());
  ASSERT_FALSE(set.arrays.empty());
  Mismatches bad;
  for (std::size_t i = 0; i < set.arrays.size(); ++i) {
    const std::vector<double> &x = set.arrays[i];
    for (int k = 0; k < kSumKernelCount; ++k) {
      const Out got = run(kSumKernels[k].fn, x);
      const Out want = run(oracle::kSums[k], x);
      if (!same_out(got, want)) {
        bad.add([&] {
          return std::string(kSumKernels[k].name) + " on array " + std::to_string(i) + " of " +
                 std::to_string(x.size()) + " elements " +
                 (x.size() <= 16 ? describe(x) : std::string()) + "\n  gives    " + describe(got) +
                 "\n  expected " + describe(want);
        });
      }
    }
  }
  if (GetParam() == "ill_conditioned") {
    EXPECT_GE(g_max_cond, 1e39) << "the generator fell short of the condition numbers asked for";
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, ArraysAgainstOracle,
                         ::testing::ValuesIn(names(arrays_by_name())), param_name);

// kovrel_exactsum against mpfr_sum (s, then e as the sum of x and -s) on
// random bit patterns (subnormals, huge and tiny magnitudes, now and then inf
// or NaN) at lengths around its runs of 4, its epochs and its switch to the
// large superaccumulator at 4096 elements.
TEST(ExactsumAgainstOracle, RandomBitPatterns) {
  SCOPED_TRACE("KOVREL_SEED=" + std::to_string(the_seed()));
  Rng r(the_seed(), "exactsum/random_bits");
  Mismatches bad;
  const int lengths[] = {1, 2, 3, 4, 5, 6, 9, 16, 63, 64, 65, 127, 200, 1000, 1023, 1025, 4095, 4096, 4097, 12000};
  for (int n : lengths)
    for (int rep = 0; rep < 12; ++rep) {
      std::vector<double> x;
      for (int i = 0; i < n; ++i) {
        std::uint64_t b = r.next();
        // Mostly finite: the exponent field 2047 only one time in 4000.
        if ((b & kExponentMask) == kExponentMask && !r.chance(4)) b ^= std::uint64_t{1} << 62;
        x.push_back(from_bits(b));
      }
      const Out got = run(&kovrel_exactsum, x), want = run(&oracle::exactsum, x);
      if (!same_out(got, want))
        bad.add([&] {
          return "n = " + std::to_string(n) + " rep " + std::to_string(rep) +
                 (n <= 16 ? " " + describe(x) : std::string()) + "\n  gives    " + describe(got) +
                 "\n  expected " + describe(want);
        });
    }
}

// Generated sums (support/gensum.hpp) with condition numbers from 1 to 1e300
// (the generator stops at 2^830, about 7e249), short and long.
TEST(ExactsumAgainstOracle, IllConditionedSums) {
  SCOPED_TRACE("KOVREL_SEED=" + std::to_string(the_seed()));
  Rng r(the_seed(), "exactsum/ill_conditioned");
  Mismatches bad;
  double reached = 0;
  for (int n : {3, 10, 100, 1000, 5000, 100000})
    for (int decade = 0; decade <= 300; decade += n >= 5000 ? 50 : 10) {
      const GenSum g = gensum(n, std::pow(10.0, decade), r.next());
      reached = std::max(reached, g.cond);
      const Out got = run(&kovrel_exactsum, g.x), want = run(&oracle::exactsum, g.x);
      if (!same_out(got, want))
        bad.add([&] {
          return "n = " + std::to_string(n) + ", cond 1e" + std::to_string(decade) + "\n  gives    " +
                 describe(got) + "\n  expected " + describe(want);
        });
    }
  EXPECT_GE(reached, 1e249) << "the generator fell short of the condition numbers asked for";
}

// The reference itself against the hand-derived tables: guards the IEEE
// rules it implements on top of MPFR (signed zeros, NaNs, overflow).
TEST(Oracle, ReproducesTheEdgeTables) {
  for (const ExactCase &c : kExactCases)
    EXPECT_SAME_OUT(run(&oracle::exactsum, c.x), c.want) << c.name << ", kovrel_exactsum";
  for (const PairCase &c : kPairCases)
    for (int k = 0; k < kPairKernelCount; ++k)
      EXPECT_SAME_OUT(run(oracle::kPairs[k], c.a, c.b), c.want[k]) << c.name << ", " << kPairKernels[k].name;
  for (const SumCase &c : kSumCases)
    for (int k = 0; k < kSumKernelCount; ++k)
      EXPECT_SAME_OUT(run(oracle::kSums[k], c.x), c.want[k]) << c.name << ", " << kSumKernels[k].name;
}

}  // namespace
}  // namespace test
}  // namespace kovrel
