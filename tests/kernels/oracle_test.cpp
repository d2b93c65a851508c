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

Out dot_of(void (*fn)(const double *, const double *, std::int32_t, double *, double *), const std::vector<double> &x,
           const std::vector<double> &y) {
  Out o{kNaN, kNaN};
  fn(x.data(), y.data(), static_cast<std::int32_t>(x.size()), &o.s, &o.e);
  return o;
}

// Random bit patterns for both factors: products over the whole range and
// beyond it (up to 2^2048, down to 2^-2148), subnormal factors, now and then
// a zero, inf or NaN; and the same pairs permuted.
TEST(ExactdotAgainstOracle, RandomBitPatternsAndPermutations) {
  SCOPED_TRACE("KOVREL_SEED=" + std::to_string(the_seed()));
  Rng r(the_seed(), "exactdot/random_bits");
  Mismatches bad;
  for (int n : {1, 2, 3, 5, 16, 255, 256, 257, 1000, 5000})
    for (int rep = 0; rep < 10; ++rep) {
      std::vector<double> x, y;
      for (int i = 0; i < n; ++i)
        for (std::vector<double> *v : {&x, &y}) {
          std::uint64_t b = r.next();
          if ((b & kExponentMask) == kExponentMask && !r.chance(4)) b ^= std::uint64_t{1} << 62;
          if (rep % 3 == 1) b &= ~(std::uint64_t{0x7fc} << 52);  // exponents near the bottom: underflow
          if (r.chance(1)) b &= kSignBit;                          // a zero
          v->push_back(from_bits(b));
        }
      const Out want = dot_of(&oracle::exactdot, x, y);
      std::vector<std::size_t> order(x.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      for (int perm = 0; perm < 2; ++perm) {
        std::vector<double> px, py;
        for (std::size_t i : order) px.push_back(x[i]), py.push_back(y[i]);
        const Out got = dot_of(&kovrel_exactdot, px, py);
        if (!same_out(got, want))
          bad.add([&] {
            return "n = " + std::to_string(n) + " rep " + std::to_string(rep) + " perm " + std::to_string(perm) +
                   (n <= 5 ? " x " + describe(x) + " y " + describe(y) : std::string()) + "\n  gives    " +
                   describe(got) + "\n  expected " + describe(want);
          });
        for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[r.below(i)]);
      }
    }
}

// Generated dot products (Ogita, Rump and Oishi's GenDot) up to cond 1e300,
// also with the factors scaled to the ends of the range, where products
// overflow or underflow in double.
TEST(ExactdotAgainstOracle, IllConditionedAndAtTheRangeEnds) {
  SCOPED_TRACE("KOVREL_SEED=" + std::to_string(the_seed()));
  Rng r(the_seed(), "exactdot/ill_conditioned");
  Mismatches bad;
  double reached = 0;
  for (int n : {6, 50, 1000, 20000})
    for (int decade = 0; decade <= 300; decade += n >= 1000 ? 60 : 20)
      for (int scale : {0, 700, -800}) {
        std::vector<double> x, y;
        double cond = 0;
        oracle::gendot(n, std::pow(10.0, decade), r.next(), x, y, &cond);
        if (scale == 0) reached = std::max(reached, cond);
        for (double &v : x) v = std::ldexp(v, scale);
        for (double &v : y) v = std::ldexp(v, scale / 2);
        const Out got = dot_of(&kovrel_exactdot, x, y), want = dot_of(&oracle::exactdot, x, y);
        if (!same_out(got, want))
          bad.add([&] {
            return "n = " + std::to_string(n) + ", cond 1e" + std::to_string(decade) + ", scale 2^" +
                   std::to_string(scale) + "\n  gives    " + describe(got) + "\n  expected " + describe(want);
          });
      }
  EXPECT_GE(reached, 1e250) << "the generator fell short of the condition numbers asked for";
}

// The accumulator takes products and sums together: a dot product in pieces,
// with sums between them.
TEST(ExactdotAgainstOracle, ProductsAndSumsInOneAccumulator) {
  Rng r(the_seed(), "exactdot/accumulator");
  std::vector<double> x, y;
  oracle::gendot(3000, 1e40, r.next(), x, y);
  std::vector<double> terms(x.begin(), x.begin() + 500);  // also summed as they are
  kovrel_exact acc;
  kovrel_exact_init(&acc);
  kovrel_exact_add_products(&acc, x.data(), y.data(), 1000);
  kovrel_exact_add(&acc, terms.data(), 500);
  kovrel_exact_add_products(&acc, x.data() + 1000, y.data() + 1000, 2000);
  std::vector<double> xs = x, ys = y;
  for (double v : terms) xs.push_back(v), ys.push_back(1.0);
  Out got{kNaN, kNaN};
  kovrel_exact_round(&acc, &got.s, &got.e);
  EXPECT_SAME_OUT(got, dot_of(&oracle::exactdot, xs, ys));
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
