// Reference implementation of the six functions on GNU MPFR, for differential
// tests. Every binary64 operation is an MPFR operation at precision 53 in the
// binary64 exponent range (emin -1073, emax 1024) followed by
// mpfr_subnormalize, rounded to nearest even; NaN, infinity and signed-zero
// results follow IEEE 754-2008 6.2-6.3 explicitly. The recurrences are
// written out again from the published algorithms, independently of the
// library's sources. Signatures match the exported functions.
#ifndef KOVREL_TEST_ORACLE_HPP
#define KOVREL_TEST_ORACLE_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "kernels.hpp"
#include "samples.hpp"

namespace kovrel {
namespace test {
namespace oracle {

// One binary64 operation each, rounded to nearest even.
double add(double a, double b);
double sub(double a, double b);
// |p| > |q|: ordered and strict, so false on ties and when either is a NaN.
bool mag_gt(double p, double q);

void fasttwosum(double a, double b, double *s, double *t);
void twosum(double a, double b, double *s, double *t);
void fcompsum(const double *x, std::int32_t n, double *s, double *e);
void fscs(const double *x, std::int32_t n, double *s, double *e);
void fdcs(const double *x, std::int32_t n, double *s, double *e);
// By mpfr_sum, which rounds the exact sum of any number of terms once.
void exactsum(const double *x, std::int32_t n, double *s, double *e);

// The exact dot product rounded once, and the remainder: s = RN(sum x_i
// y_i) over the exact products, e = RN(sum - s); products and sum by the
// IEEE rules for inf and NaN (0 * inf is NaN). A nonzero sum that rounds to
// zero keeps its sign, an exact zero is +0.
void exactdot(const double *x, const double *y, std::int32_t n, double *s, double *e);

// Ill-conditioned dot products after Ogita, Rump and Oishi ("Accurate sum
// and dot product", 2005, Alg. 6.1, GenDot): n pairs whose exact dot product
// has about the condition number cond = 2 sum |x_i y_i| / |sum x_i y_i|
// (up to about 1e300), shuffled; the achieved condition number goes to
// *achieved when given. Depends only on (n, cond, seed).
void gendot(std::int32_t n, double cond, std::uint64_t seed, std::vector<double> &x, std::vector<double> &y,
            double *achieved = nullptr);

// Same order as kPairKernels and kSumKernels.
extern const PairFn kPairs[kPairKernelCount];
extern const SumFn kSums[kSumKernelCount];

// The error-free property of a pair transform, checked exactly (MPFR at a
// precision that holds any sum of two doubles): when a and b are finite and s
// is finite, s must be a + b rounded to nearest even (an exact zero as +0
// unless both are -0) and s + t must equal a + b. Returns an empty string
// when it holds or does not apply, else what is wrong.
std::string check_error_free(double a, double b, double s, double t);

// Ill-conditioned arrays from gensum.hpp (Ogita, Rump and Oishi's
// construction): condition numbers 1 to 1e40 over lengths 2 to 1000, and
// three of 5000 terms at 1e100, 1e200 and 1e300 (the generator's limit,
// about 7e249). The
// largest condition number reached goes to *max_cond when given.
ArraySet ill_conditioned(std::uint64_t seed, double *max_cond = nullptr);

}  // namespace oracle
}  // namespace test
}  // namespace kovrel

#endif  // KOVREL_TEST_ORACLE_HPP
