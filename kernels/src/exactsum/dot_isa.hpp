// The products of the exact dot product on wider instructions, where the
// CPU has them (dot_fma.cpp), and the choice of them at run time.
#ifndef KOVREL_EXACTSUM_DOT_ISA_HPP
#define KOVREL_EXACTSUM_DOT_ISA_HPP

#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#  define KOVREL_DOT_FMA 1
#else
#  define KOVREL_DOT_FMA 0
#endif

namespace kovrel {
namespace exact {

#if KOVREL_DOT_FMA
// Given pairs x[0 .. n-1], y[0 .. n-1], writes p = RN(x y) and t = x y - p
// of the pairs that pass the value tests of dot.hpp, eight at a time, to
// p[0 .. m-1], t[0 .. m-1] and returns m; the indices of the others, in
// order, go to rest[0 .. *rests - 1]. Needs AVX2 and FMA.
std::int32_t products_fma(const double *x, const double *y, std::int32_t n, double *p, double *t,
                          std::int32_t *rest, std::int32_t *rests);
#endif

}  // namespace exact
}  // namespace kovrel

#endif  // KOVREL_EXACTSUM_DOT_ISA_HPP
