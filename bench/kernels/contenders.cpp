// The contenders of the kernels in the benchmark, built apart from them with
// the compiler's best vectors for this CPU (-O3 -march=native, see
// CMakeLists.txt): they are what the kernels are measured against, not part
// of libkovrel, and owe nothing to its strict arithmetic.
#include "contenders.hpp"

namespace kovrel_bench {

namespace {

// numpy's pairwise summation (numpy/core/src/umath/loops_utils.h.src,
// pairwise_sum): up to 8 elements in order; up to 128 in 8 accumulators,
// element i into accumulator i % 8, folded as ((r0 + r1) + (r2 + r3)) +
// ((r4 + r5) + (r6 + r7)), then the remaining elements in order; longer
// arrays split in two at a multiple of 8 near the middle, the halves summed
// the same way and added. The 8 accumulators are independent lanes, which
// the compiler puts in vector registers without reassociating anything.
double pairwise(const double *x, int64_t n) {
  constexpr int64_t kBlock = 128;
  if (n < 8) {
    double res = 0.0;
    for (int64_t i = 0; i < n; ++i) res += x[i];
    return res;
  }
  if (n <= kBlock) {
    double r[8];
    for (int k = 0; k < 8; ++k) r[k] = x[k];
    int64_t i = 8;
    for (; i < n - n % 8; i += 8)
      for (int k = 0; k < 8; ++k) r[k] += x[i + k];
    double res = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
    for (; i < n; ++i) res += x[i];
    return res;
  }
  int64_t n2 = n / 2;
  n2 -= n2 % 8;
  return pairwise(x, n2) + pairwise(x + n2, n - n2);
}

}  // namespace

void pairwise_sum(const double *x, int32_t n, double *s, double *e) {
  *s = pairwise(x, n);
  *e = 0.0;
}

// Every element's bits ORed into 32 accumulators, which the compiler puts
// in its widest vectors: one load and one OR per element, four chains of one
// OR per vector, no rounding. About the fastest a single thread takes the
// array in: from memory, the limit of any sum.
void stream_read(const double *x, int32_t n, double *s, double *e) {
  constexpr int kLanes = 32;
  uint64_t r[kLanes] = {};
  int32_t i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (int k = 0; k < kLanes; ++k) {
      uint64_t bits;
      __builtin_memcpy(&bits, x + i + k, sizeof bits);
      r[k] |= bits;
    }
  for (; i < n; ++i) {
    uint64_t bits;
    __builtin_memcpy(&bits, x + i, sizeof bits);
    r[0] |= bits;
  }
  uint64_t all = 0;
  for (int k = 0; k < kLanes; ++k) all |= r[k];
  double d;
  __builtin_memcpy(&d, &all, sizeof d);
  *s = d;
  *e = 0.0;
}

}  // namespace kovrel_bench
