// Checks the kernels bit for bit against an oracle vector file (format in
// support/vectors.hpp) made by a build with MPFR. Needs no MPFR itself, so
// it also runs where MPFR is not available.
//   kovrel_vector_tests [gtest flags] <vector file>
// With KOVREL_ISA=avx2 or avx512 in the environment (the cap on the exact
// sum's instruction set), every test is skipped, with the reason, on a CPU
// without that set: the library would run a narrower one.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/expect.hpp"
#include "../support/vectors.hpp"

namespace kovrel {
namespace test {
namespace {

std::string g_path;

class OracleVectors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(g_path);
    if (!in) {
      error_ = "cannot open " + g_path;
      return;
    }
    vectors::read(in, pairs_, sums_, error_);
  }
  void SetUp() override {
    if (const char *why = cpu_lacks_capped_isa()) GTEST_SKIP() << why;
    ASSERT_TRUE(error_.empty()) << g_path << ": " << error_;
  }

  // Why the CPU cannot run the set that KOVREL_ISA names, by the CPU's own
  // report (the compiler's reading of cpuid and of the registers the
  // system saves): null if it can, or if no such set is named.
  static const char *cpu_lacks_capped_isa() {
    const char *isa = std::getenv("KOVREL_ISA");
    if (!isa) return nullptr;
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    __builtin_cpu_init();
    if (!std::strcmp(isa, "avx2") && !__builtin_cpu_supports("avx2")) return "KOVREL_ISA=avx2: the CPU has no AVX2";
    if (!std::strcmp(isa, "avx512") &&
        !(__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")))
      return "KOVREL_ISA=avx512: the CPU lacks one of AVX-512 F, DQ, BW, VL";
#endif
    return nullptr;
  }

  static std::vector<vectors::PairRecord> pairs_;
  static std::vector<vectors::SumRecord> sums_;
  static std::string error_;
};
std::vector<vectors::PairRecord> OracleVectors::pairs_;
std::vector<vectors::SumRecord> OracleVectors::sums_;
std::string OracleVectors::error_;

// Mismatches beyond this many are counted, not shown.
constexpr int kShown = 8;

TEST_F(OracleVectors, PairTransformsMatchByBits) {
  ASSERT_FALSE(pairs_.empty()) << g_path << " holds no pair records";
  int bad = 0;
  for (const vectors::PairRecord &r : pairs_)
    for (int k = 0; k < kPairKernelCount; ++k) {
      const Out got = run(kPairKernels[k].fn, r.a, r.b);
      if (!same_out(got, r.want[k]) && ++bad <= kShown)
        ADD_FAILURE() << "line " << r.line << " (" << r.set << "): " << kPairKernels[k].name << "("
                      << describe(r.a) << ", " << describe(r.b) << ")\n  gives    " << describe(got)
                      << "\n  expected " << describe(r.want[k]);
    }
  EXPECT_EQ(bad, 0) << "mismatches among " << pairs_.size() << " pairs";
}

TEST_F(OracleVectors, ArrayKernelsMatchByBits) {
  ASSERT_FALSE(sums_.empty()) << g_path << " holds no array records";
  std::set<std::string> sets;
  int bad = 0;
  for (const vectors::SumRecord &r : sums_) {
    sets.insert(r.set);
    for (int k = 0; k < kSumKernelCount; ++k) {
      const Out got = run(kSumKernels[k].fn, r.x);
      if (!same_out(got, r.want[k]) && ++bad <= kShown)
        ADD_FAILURE() << "line " << r.line << " (" << r.set << ", " << r.x.size()
                      << " elements): " << kSumKernels[k].name << "\n  gives    " << describe(got)
                      << "\n  expected " << describe(r.want[k]);
    }
  }
  EXPECT_EQ(bad, 0) << "mismatches among " << sums_.size() << " arrays";
  EXPECT_EQ(sets.count("ill_conditioned"), 1u) << "no ill-conditioned arrays in " << g_path;
}

}  // namespace
}  // namespace test
}  // namespace kovrel

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s [gtest flags] <oracle vector file>\n", argv[0]);
    return 2;
  }
  kovrel::test::g_path = argv[1];
  return RUN_ALL_TESTS();
}
