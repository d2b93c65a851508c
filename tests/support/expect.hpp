// GoogleTest assertions on results compared by bits (see bits.hpp).
#ifndef KOVREL_TEST_EXPECT_HPP
#define KOVREL_TEST_EXPECT_HPP

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bits.hpp"
#include "kernels.hpp"

namespace kovrel {
namespace test {

inline std::string describe(Out o) {
  return "(" + describe(o.s) + ", " + describe(o.e) + ")";
}

inline std::string describe(const double *x, std::size_t n) {
  std::string r = "{";
  // The separator goes before each element but the first, so an empty array gives "{}".
  for (std::size_t i = 0; i < n; ++i) r += (i ? ", " : "") + describe(x[i]);
  return r + "}";
}
inline std::string describe(const std::vector<double> &x) { return describe(x.data(), x.size()); }

// EXPECT_PRED_FORMAT2(kovrel::test::SameOut, got, want)
inline ::testing::AssertionResult SameOut(const char *got_expr, const char *want_expr, Out got,
                                          Out want) {
  // EXPECT_PRED_FORMAT2 passes the source text of both arguments before their values, which is why
  // the failure message can name the expressions.
  if (same_out(got, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got_expr << " = " << describe(got) << "\n  expected "
                                       << want_expr << " = " << describe(want);
}

// Names parameterised tests after the case's `name` field.
struct ByName {
  // A template, so that one namer serves parameter types with a name member convertible to
  // std::string. GoogleTest needs these names unique within a suite and made of letters, digits
  // and underscores.
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P> &param) const {
    return param.param.name;
  }
};

}  // namespace test
}  // namespace kovrel

// Qualified from the global namespace so that it expands correctly anywhere. A mismatch is not
// fatal: loops go on to their remaining cases, and callers can stream context with <<.
#define EXPECT_SAME_OUT(got, want) EXPECT_PRED_FORMAT2(::kovrel::test::SameOut, got, want)

#endif  // KOVREL_TEST_EXPECT_HPP
