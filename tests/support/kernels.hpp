// The six exported functions as tables, so that a test can run every kernel
// (or a reference with the same signature) over the same inputs. Needs only
// the public header.
#ifndef KOVREL_TEST_KERNELS_HPP
#define KOVREL_TEST_KERNELS_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kovrel/kovrel.h"

#include "bits.hpp"

namespace kovrel {
namespace test {

// The two results of a call: (s, t) of a pair transform, (s, e) of a kernel.
struct Out {
  double s, e;
};

using PairFn = void (*)(double, double, double *, double *);
using SumFn = void (*)(const double *, std::int32_t, double *, double *);

struct PairKernel {
  const char *name;
  PairFn fn;
};
struct SumKernel {
  const char *name;
  SumFn fn;
};

// Index order used by every table of expected results.
enum { kFastTwoSum, kTwoSum, kPairKernelCount };
enum { kFcompsum, kFscs, kFdcs, kExactsum, kSumKernelCount };

inline const PairKernel kPairKernels[kPairKernelCount] = {
    {"kovrel_fasttwosum", &kovrel_fasttwosum},
    {"kovrel_twosum", &kovrel_twosum},
};
inline const SumKernel kSumKernels[kSumKernelCount] = {
    {"kovrel_fcompsum", &kovrel_fcompsum},
    {"kovrel_fscs", &kovrel_fscs},
    {"kovrel_fdcs", &kovrel_fdcs},
    {"kovrel_exactsum", &kovrel_exactsum},
};

// The out-locations start as NaN so that a location left unwritten shows.
inline Out run(PairFn fn, double a, double b) {
  Out o{kNaN, kNaN};
  fn(a, b, &o.s, &o.e);
  return o;
}
inline Out run(SumFn fn, const double *x, std::int32_t n) {
  Out o{kNaN, kNaN};
  fn(x, n, &o.s, &o.e);
  return o;
}
inline Out run(SumFn fn, const std::vector<double> &x) {
  return run(fn, x.data(), static_cast<std::int32_t>(x.size()));
}

inline bool same_out(Out got, Out want) {
  return same_bits(got.s, want.s) && same_bits(got.e, want.e);
}

}  // namespace test
}  // namespace kovrel

#endif  // KOVREL_TEST_KERNELS_HPP
