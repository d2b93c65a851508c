// kovrel_exactdot's hard cases by bits, worked out by hand (this file also
// runs on the builds without MPFR): products beyond the largest double and
// below the smallest subnormal that count exactly, ties, zeros and their
// signs, inf and NaN by the rules of the products, and the same through the
// accumulator in pieces.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/expect.hpp"
#include "../support/kernels.hpp"

namespace kovrel {
namespace test {
namespace {

struct DotCase {
  const char *name;
  std::vector<double> x, y;
  Out want;
};

const DotCase kDotCases[] = {
    {"ProductsAboveTheLargestDoubleCancel", {0x1p600, 0x1p600, 1.0}, {0x1p600, -0x1p600, 1.0}, {1.0, 0.0}},
    {"ProductOfTwoToMinus600TipsATie", {0x1p-537, 0x1p-600, 0x1p-600}, {0x1p-537, 0x1p-475, 0x1p-600},
     {0x1p-1073, -0.0}},
    {"TinyProductAloneRoundsToPlusZero", {0x1p-600}, {0x1p-600}, {0.0, 0.0}},
    {"TinyNegativeProductRoundsToMinusZero", {-0x1p-600}, {0x1p-600}, {-0.0, -0.0}},
    {"ExactZeroOfHugeProductsIsPlusZero", {0x1p1000, 0x1p1000}, {0x1p1000, -0x1p1000}, {0.0, 0.0}},
    {"NegativeZeroProductsArePlusZero", {-0.0, -0.0}, {5.0, -0.0}, {0.0, 0.0}},
    {"OverflowingProductBroughtBackInRange", {0x1p1023, -0x1p1023}, {2.0, 1.0}, {0x1p1023, 0.0}},
    {"SumBeyondTheLargestDouble", {0x1p1023, 0x1p1023}, {2.0, 2.0}, {kInf, kNaN}},
    {"SubnormalFactor", {0x1p-1074}, {0x1p1000}, {0x1p-74, 0.0}},
    {"SubnormalTimesMoreThanOne", {0x3p-1074}, {1.0 + 0x1p-52}, {0x3p-1074, 0.0}},
    {"TieToEven", {1.0, 0x1p-53}, {1.0, 1.0}, {1.0, 0x1p-53}},
    {"TieBrokenByAProductBelowTheSubnormals", {1.0, 0x1p-53, 0x1p-600}, {1.0, 1.0, 0x1p-600},
     {1.0 + 0x1p-52, -0x1p-53}},
    {"ZeroTimesInfIsNaN", {0.0, 1.0}, {kInf, 1.0}, {kNaN, kNaN}},
    {"InfTimesNegativeAmongFinite", {kInf, 1.0}, {-2.0, 1.0}, {-kInf, kNaN}},
    {"InfinitiesOfBothSigns", {kInf, kInf}, {2.0, -1.0}, {kNaN, kNaN}},
    {"NaNFactor", {1.0, kNaN}, {1.0, 0.0}, {kNaN, kNaN}},
    {"Empty", {}, {}, {0.0, 0.0}},
};

class ExactdotEdge : public ::testing::TestWithParam<DotCase> {};

Out dot(const std::vector<double> &x, const std::vector<double> &y) {
  Out o{kNaN, kNaN};
  kovrel_exactdot(x.data(), y.data(), static_cast<std::int32_t>(x.size()), &o.s, &o.e);
  return o;
}

TEST_P(ExactdotEdge, MatchesTableByBits) {
  const DotCase &c = GetParam();
  EXPECT_SAME_OUT(dot(c.x, c.y), c.want) << "x = " << describe(c.x) << ", y = " << describe(c.y);
  // Reversed, and one pair at a time into an accumulator.
  const std::vector<double> rx(c.x.rbegin(), c.x.rend()), ry(c.y.rbegin(), c.y.rend());
  EXPECT_SAME_OUT(dot(rx, ry), c.want) << "reversed";
  kovrel_exact acc;
  kovrel_exact_init(&acc);
  for (std::size_t i = 0; i < c.x.size(); ++i) kovrel_exact_add_products(&acc, &c.x[i], &c.y[i], 1);
  Out o{kNaN, kNaN};
  kovrel_exact_round(&acc, &o.s, &o.e);
  EXPECT_SAME_OUT(o, c.want) << "pair by pair";
}

INSTANTIATE_TEST_SUITE_P(Table, ExactdotEdge, ::testing::ValuesIn(kDotCases),
                         [](const ::testing::TestParamInfo<DotCase> &i) { return std::string(i.param.name); });

// Neither array is written.
TEST(ExactdotAccess, WritesNeitherArray) {
  std::vector<double> x(1000), y(1000);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 1.0 / static_cast<double>(i + 1), y[i] = -x[i];
  const std::vector<double> x0 = x, y0 = y;
  dot(x, y);
  for (std::size_t i = 0; i < x.size(); ++i) {
    ASSERT_TRUE(same_bits(x[i], x0[i]) && same_bits(y[i], y0[i])) << i;
  }
}

}  // namespace
}  // namespace test
}  // namespace kovrel
