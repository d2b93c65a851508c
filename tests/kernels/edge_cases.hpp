// Hard cases of the six functions with their expected results, derived by
// hand from the IEEE 754 rules (round to nearest even; x + (-x) = +0;
// (-0) + (-0) = -0; inf - inf = NaN) and checked against the MPFR reference.
// Plain data on top of the public header, so that the table also runs where
// MPFR does not (the Windows build).
#ifndef KOVREL_TEST_EDGE_CASES_HPP
#define KOVREL_TEST_EDGE_CASES_HPP

#include <vector>

#include "../support/bits.hpp"
#include "../support/kernels.hpp"

namespace kovrel {
namespace test {

// 1e-16 is the double nearest 10^-16 (0x1.cd2b297d889bcp-54).
constexpr double kTenToMinus16 = 1e-16;

struct PairCase {
  const char *name;  // what the case probes; also the test name
  double a, b;
  Out want[kPairKernelCount];  // fasttwosum, twosum
};

inline const PairCase kPairCases[] = {
    // The error of 1 + 1e-16 is 1e-16 itself, in either order. x87 excess
    // precision leaves ~3.66e-20 here instead.
    {"SmallSecondIsTheWholeError", 1.0, kTenToMinus16, {{1.0, kTenToMinus16}, {1.0, kTenToMinus16}}},
    {"SmallFirstIsOrderedBehind", kTenToMinus16, 1.0, {{1.0, kTenToMinus16}, {1.0, kTenToMinus16}}},
    {"NegativeTinyBelowHalfUlp", 2.0, -0x1p-60, {{2.0, -0x1p-60}, {2.0, -0x1p-60}}},
    // The order is by magnitude, not by signed value: a signed compare keeps
    // (1, -2^60) unswapped and loses the 1.
    {"MagnitudeNotSignDecidesOrder", 1.0, -0x1p60, {{-0x1p60, 1.0}, {-0x1p60, 1.0}}},
    {"MagnitudeNotSignDecidesOrderMirrored", -0x1p60, 1.0, {{-0x1p60, 1.0}, {-0x1p60, 1.0}}},
    // Ties of the rounded sum go to the even neighbour.
    {"TieRoundsDownToEven", 1.0, 0x1p-53, {{1.0, 0x1p-53}, {1.0, 0x1p-53}}},
    {"TieRoundsUpToEven", 0x1.0000000000001p0, 0x1p-53,
     {{0x1.0000000000002p0, -0x1p-53}, {0x1.0000000000002p0, -0x1p-53}}},
    {"ExactCancellationIsPositiveZero", 3.0, -3.0, {{0.0, 0.0}, {0.0, 0.0}}},
    // Signed zeros. In fasttwosum a tie of magnitudes keeps a first, which
    // decides the sign of the error of (+0, -0) against (-0, +0).
    {"BothNegativeZeros", -0.0, -0.0, {{-0.0, -0.0}, {-0.0, 0.0}}},
    {"PositiveThenNegativeZero", 0.0, -0.0, {{0.0, -0.0}, {0.0, 0.0}}},
    {"NegativeThenPositiveZero", -0.0, 0.0, {{0.0, 0.0}, {0.0, 0.0}}},
    // Subnormals take part as they are (no flush to zero on input or output).
    {"SubnormalsAddExactly", kMinSub, kMinSub, {{0x1p-1073, 0.0}, {0x1p-1073, 0.0}}},
    {"SubnormalIsTheWholeError", 1.0, kMinSub, {{1.0, kMinSub}, {1.0, kMinSub}}},
    {"SubnormalResult", kMinNormal, -kMinSub,
     {{0x0.fffffffffffffp-1022, 0.0}, {0x0.fffffffffffffp-1022, 0.0}}},
    // Overflow: 2^1023 + 2^1023, and the threshold DBL_MAX + half an ulp,
    // which ties to even and overflows, while just below it does not.
    {"SumOverflows", 0x1p1023, 0x1p1023, {{kInf, -kInf}, {kInf, kNaN}}},
    {"NegativeSumOverflows", -0x1p1023, -0x1p1023, {{-kInf, kInf}, {-kInf, kNaN}}},
    {"HalfUlpAboveMaxOverflows", kMax, 0x1p970, {{kInf, -kInf}, {kInf, kNaN}}},
    {"JustBelowOverflowThreshold", kMax, 0x1.fffffffffffffp969,
     {{kMax, 0x1.fffffffffffffp969}, {kMax, 0x1.fffffffffffffp969}}},
    // Infinities and NaNs.
    {"InfinityFirst", kInf, 1.0, {{kInf, kNaN}, {kInf, kNaN}}},
    {"InfinitySecond", 1.0, kInf, {{kInf, kNaN}, {kInf, kNaN}}},
    {"InfinityTwice", kInf, kInf, {{kInf, kNaN}, {kInf, kNaN}}},
    {"OppositeInfinities", kInf, -kInf, {{kNaN, kNaN}, {kNaN, kNaN}}},
    {"NaNFirst", kNaN, 1.0, {{kNaN, kNaN}, {kNaN, kNaN}}},
    {"NaNSecond", 1.0, kNaN, {{kNaN, kNaN}, {kNaN, kNaN}}},
    {"NaNWithInfinity", -kInf, kNaN, {{kNaN, kNaN}, {kNaN, kNaN}}},
};

struct SumCase {
  const char *name;
  std::vector<double> x;
  Out want[kSumKernelCount];  // fcompsum, fscs, fdcs, exactsum
};

inline std::vector<double> copies(int n, double v) { return std::vector<double>(n, v); }

inline const std::vector<SumCase> kSumCases = {
    // The running sum starts at +0, so zeros of either sign sum to +0.
    {"NegativeZeroSumsToPositiveZero", {-0.0}, {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}}},
    {"NegativeZerosSumToPositiveZero", {-0.0, -0.0, -0.0}, {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}}},
    {"SmallIntegers", {1.0, 2.0, 3.0}, {{6.0, 0.0}, {6.0, 0.0}, {6.0, 0.0}, {6.0, 0.0}}},
    {"TenTimesOneTenth", copies(10, 0.1), {{1.0, 0x1p-54}, {1.0, 0x1p-54}, {1.0, 0x1p-54}, {1.0, 0x1p-54}}},
    // Kahan's unordered error loses the tiny first element; the ordered ones
    // keep it.
    {"TinyBeforeAndAfterOne", {0x1p-60, 1.0, 0x1p-60},
     {{1.0, 0x1p-60}, {1.0, 0x1p-59}, {1.0, 0x1p-59}, {1.0, 0x1p-59}}},
    // Only fdcs combines the element with the compensation error-free.
    {"TinyBetweenCancellingOnes", {1.0, 0x1p-60, -1.0},
     {{0.0, 0.0}, {0.0, 0.0}, {0x1p-60, 0.0}, {0x1p-60, 0.0}}},
    {"SmallBetweenCancellingHuge", {1.0, 0x1p100, 1.0, -0x1p100},
     {{0.0, 0.0}, {0.0, 0.0}, {2.0, 0.0}, {2.0, 0.0}}},
    {"TenToMinus16BetweenCancellingOnes", {1.0, kTenToMinus16, -1.0},
     {{0x1p-53, 0.0}, {0x1p-53, 0.0}, {kTenToMinus16, 0.0}, {kTenToMinus16, 0.0}}},
    {"SubnormalsAreNotFlushed", copies(3, kMinSub),
     {{0x1.8p-1073, 0.0}, {0x1.8p-1073, 0.0}, {0x1.8p-1073, 0.0}, {0x1.8p-1073, 0.0}}},
    // Overflow of the running sum, and infinities. fdcs: an infinite element
    // meets the +0 compensation in the first step, whose error is then NaN
    // (inf - inf). When only the sum overflows, the second step's error is
    // -inf (2^1023 - (inf - 2^1023)), and the third step adds it to the
    // infinite sum: inf + (-inf) = NaN. The exact sum rounds only its exact
    // value: beyond the largest double it is infinite, with a NaN remainder.
    {"RunningSumOverflows", {0x1p1023, 0x1p1023}, {{kInf, -kInf}, {kInf, -kInf}, {kNaN, kNaN}, {kInf, kNaN}}},
    {"Infinity", {kInf}, {{kInf, kNaN}, {kInf, kNaN}, {kNaN, kNaN}, {kInf, kNaN}}},
    {"InfinityThenOne", {kInf, 1.0}, {{kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}, {kInf, kNaN}}},
    {"NaNPoisonsEverything", {1.0, kNaN}, {{kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}}},
    {"NaNFirstPoisonsEverything", {kNaN, 1.0, 2.0}, {{kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}}},
};

// kovrel_exactsum alone: (s, e) = (RN(sum), RN(sum - s)) of the exact sum.
struct ExactCase {
  const char *name;
  std::vector<double> x;
  Out want;
};

inline const std::vector<ExactCase> kExactCases = {
    {"EmptySumIsPositiveZero", {}, {0.0, 0.0}},
    {"ZerosOfBothSignsArePositiveZero", {-0.0, 0.0, -0.0}, {0.0, 0.0}},
    {"ExactCancellationIsPositiveZero", {0x1p1000, kMinSub, -0x1p1000, -kMinSub}, {0.0, 0.0}},
    {"NegativeSum", {-1.0, -0x1p-60}, {-1.0, -0x1p-60}},
    // Nothing overflows before the end; the result is the exact sum rounded.
    {"OverflowOnlyBeforeTheEnd", {0x1p1023, 0x1p1023, -0x1p1023}, {0x1p1023, 0.0}},
    {"NegativeOverflowOnlyBeforeTheEnd", {-kMax, -kMax, kMax, 1.0}, {-kMax, 1.0}},
    {"HugeAndTinyCancelToTiny", {0x1p1023, kMinSub, -0x1p1023}, {kMinSub, 0.0}},
    // Rounding beyond the largest double: DBL_MAX + half an ulp ties to even
    // (2^1024, so +inf); a hair less stays; e is NaN whenever s is infinite.
    {"SumOfTwoMaxIsInfinity", {kMax, kMax}, {kInf, kNaN}},
    {"HalfUlpAboveMaxRoundsToInfinity", {kMax, 0x1p970}, {kInf, kNaN}},
    {"HalfUlpBelowMinusMaxRoundsToMinusInfinity", {-kMax, -0x1p970}, {-kInf, kNaN}},
    {"JustBelowTheOverflowThreshold", {kMax, 0x1p970, -kMinSub}, {kMax, 0x1p970}},
    // Ties go to even; anything below the tie, however far, breaks it.
    {"TieRoundsDownToEven", {1.0, 0x1p-53}, {1.0, 0x1p-53}},
    {"TieRoundsUpToEven", {0x1.0000000000001p0, 0x1p-53}, {0x1.0000000000002p0, -0x1p-53}},
    {"SubnormalAboveTheTieRoundsUp", {1.0, 0x1p-53, kMinSub}, {0x1.0000000000001p0, -0x1p-53}},
    {"SubnormalBelowTheTieRoundsDown", {1.0, 0x1p-53, -kMinSub}, {1.0, 0x1p-53}},
    // e is itself rounded: 2^-60 + 2^-120 needs 61 bits.
    {"RemainderIsRoundedToo", {1.0, 0x1p-60, 0x1p-120}, {1.0, 0x1p-60}},
    {"RemainderIsSubnormal", {1.0, kMinSub}, {1.0, kMinSub}},
    // Subnormals count exactly, also where they make a normal number.
    {"SubnormalsCarryIntoTheNormalRange", {0x0.fffffffffffffp-1022, kMinSub}, {kMinNormal, 0.0}},
    {"NormalMinusSubnormalIsSubnormal", {kMinNormal, -kMinSub}, {0x0.fffffffffffffp-1022, 0.0}},
    // Infinities and NaNs by the IEEE rules, wherever they stand.
    {"InfinityAmongFinite", {1.0, kInf, -kMax}, {kInf, kNaN}},
    {"MinusInfinityAmongFinite", {2.0, -kInf, 3.0, -kInf}, {-kInf, kNaN}},
    {"OppositeInfinities", {kInf, 1.0, -kInf}, {kNaN, kNaN}},
    {"NaNAmongInfinities", {kInf, kNaN}, {kNaN, kNaN}},
    {"SignallingNaN", {1.0, from_bits(0x7ff0000000000001u)}, {kNaN, kNaN}},
    {"NegativeNaNLast", {1.0, 2.0, 3.0, 4.0, 5.0, from_bits(0xfff8000000000000u)}, {kNaN, kNaN}},
};

// The running values after each element of (1, 2^100, 1, -2^100). A step
// depends only on the running pair and the element, so the run over the
// first k elements ends in the state after step k.
struct TraceCase {
  int kernel;  // index into kSumKernels
  std::vector<double> x;
  std::vector<Out> after;  // after[k]: state after element k
};

inline const std::vector<TraceCase> kTraces = {
    // Step 3 folds the 1 into the compensation (y = 2); step 4 loses it in
    // y = 2 + (-2^100).
    {kFscs, {1.0, 0x1p100, 1.0, -0x1p100}, {{1.0, 0.0}, {0x1p100, 1.0}, {0x1p100, 2.0}, {0.0, 0.0}}},
    // Step 4 first splits -2^100 + 2 error-free (y = -2^100, u = 2); the 2
    // survives as z and becomes the sum.
    {kFdcs, {1.0, 0x1p100, 1.0, -0x1p100}, {{1.0, 0.0}, {0x1p100, 1.0}, {0x1p100, 2.0}, {2.0, 0.0}}},
};

}  // namespace test
}  // namespace kovrel

#endif  // KOVREL_TEST_EDGE_CASES_HPP
