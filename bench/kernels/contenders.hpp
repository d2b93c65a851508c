// The contenders of the kernels in the benchmark (contenders.cpp), with the
// kernels' signature.
#ifndef KOVREL_BENCH_CONTENDERS_HPP
#define KOVREL_BENCH_CONTENDERS_HPP

#include <cstdint>

namespace kovrel_bench {

// numpy's pairwise sum: not correctly rounded, vectorised. *e = 0.
void pairwise_sum(const double *x, int32_t n, double *s, double *e);
// A streaming read of the array: *s is the OR of the elements' bits. *e = 0.
void stream_read(const double *x, int32_t n, double *s, double *e);

}  // namespace kovrel_bench

#endif  // KOVREL_BENCH_CONTENDERS_HPP
