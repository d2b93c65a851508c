// MPFR reference of the library's functions; see oracle.hpp.
#include "oracle.hpp"

#include <mpfr.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "bits.hpp"
#include "gensum.hpp"

namespace kovrel {
namespace test {
namespace oracle {
namespace {

// An MPFR number owned by its scope.
class Num {
 public:
  explicit Num(mpfr_prec_t prec) { mpfr_init2(v_, prec); }
  ~Num() { mpfr_clear(v_); }
  Num(const Num &) = delete;
  Num &operator=(const Num &) = delete;
  operator mpfr_ptr() { return v_; }

 private:
  mpfr_t v_;
};

// MPFR's exponent range narrowed to binary64 for the scope: with
// x = m * 2^e, 1/2 <= m < 1, DBL_MAX has e = 1024 and the least subnormal
// 2^-1074 has e = -1073.
class Binary64Range {
 public:
  Binary64Range() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
  }
  ~Binary64Range() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }
  Binary64Range(const Binary64Range &) = delete;
  Binary64Range &operator=(const Binary64Range &) = delete;

 private:
  mpfr_exp_t emin_, emax_;
};

// Wide enough for any sum of two doubles (2^1024 down to 2^-1074) to be exact.
constexpr mpfr_prec_t kExact = 1024 + 1074 + 8;

bool is_nan(double v) { return is_nan_bits(bits_of(v)); }
bool is_inf(double v) { return (bits_of(v) & ~kSignBit) == kExponentMask; }
bool is_zero(double v) { return (bits_of(v) & ~kSignBit) == 0; }
bool is_neg(double v) { return (bits_of(v) & kSignBit) != 0; }
double negated(double v) { return from_bits(bits_of(v) ^ kSignBit); }

// a + b. Subtraction is the addition of -b (IEEE 754-2008 5.4.1).
double sum(double a, double b) {
  // 6.2: NaN in, NaN out. 7.2: inf + (-inf) is invalid (NaN).
  if (is_nan(a) || is_nan(b)) return kNaN;
  if (is_inf(a) && is_inf(b)) return is_neg(a) == is_neg(b) ? a : kNaN;
  if (is_inf(a)) return a;
  if (is_inf(b)) return b;
  double r;
  {
    Binary64Range range;
    Num x(53), y(53), z(53);
    mpfr_set_d(x, a, MPFR_RNDN);
    mpfr_set_d(y, b, MPFR_RNDN);
    int ternary = mpfr_add(z, x, y, MPFR_RNDN);
    ternary = mpfr_subnormalize(z, ternary, MPFR_RNDN);
    static_cast<void>(ternary);
    r = mpfr_get_d(z, MPFR_RNDN);  // exact: z is a binary64 value now
  }
  // 6.3: an exact zero sum is +0 in round to nearest, except that
  // (-0) + (-0) = -0.
  if (is_zero(r)) return is_zero(a) && is_zero(b) && is_neg(a) && is_neg(b) ? -0.0 : 0.0;
  return r;
}

// RN(v) in binary64 for v of any precision in MPFR's wide default range:
// rounded to 53 bits there, then into the binary64 range (mpfr_check_range
// handles overflow, the ternary value keeps mpfr_subnormalize from rounding
// twice). An exact zero comes back as +0.
double to_binary64(mpfr_ptr v) {
  Num rounded(53);
  int ternary = mpfr_set(rounded, v, MPFR_RNDN);
  double r;
  {
    Binary64Range range;
    ternary = mpfr_check_range(rounded, ternary, MPFR_RNDN);
    ternary = mpfr_subnormalize(rounded, ternary, MPFR_RNDN);
    static_cast<void>(ternary);
    r = mpfr_get_d(rounded, MPFR_RNDN);
  }
  return is_zero(r) ? 0.0 : r;
}

// Holds any sum of fewer than 2^32 doubles exactly: multiples of 2^-1074
// below 2^(1024 + 32).
constexpr mpfr_prec_t kExactSum = 1074 + 1024 + 32 + 8;

// RN(sum of x[0 .. n-1]) of finite doubles: mpfr_sum, exact at kExactSum
// bits, then rounded once by to_binary64.
double exact_rounded(const double *x, std::size_t n) {
  std::vector<__mpfr_struct> terms(n);
  std::vector<mpfr_ptr> ptrs(n);
  for (std::size_t i = 0; i < n; ++i) {
    ptrs[i] = &terms[i];
    mpfr_init2(ptrs[i], 53);
    mpfr_set_d(ptrs[i], x[i], MPFR_RNDN);
  }
  Num sum(kExactSum);
  const int inexact = mpfr_sum(sum, ptrs.data(), static_cast<unsigned long>(n), MPFR_RNDN);
  for (mpfr_ptr p : ptrs) mpfr_clear(p);
  if (inexact != 0) throw std::logic_error("oracle: exact sum too narrow");
  return to_binary64(sum);
}

// (p, q) = (a, b), exchanged when |b| > |a|.
std::pair<double, double> ordered(double a, double b) {
  return mag_gt(b, a) ? std::make_pair(b, a) : std::make_pair(a, b);
}

// Dekker's fast two-sum on the ordered pair (Dekker 1971, Sec. 5):
// s = p + q, t = q - (s - p).
void fts(double a, double b, double &s, double &t) {
  const auto [p, q] = ordered(a, b);
  s = add(p, q);
  t = sub(q, sub(s, p));
}

}  // namespace

double add(double a, double b) { return sum(a, b); }
double sub(double a, double b) { return sum(a, negated(b)); }

bool mag_gt(double p, double q) {
  if (is_nan(p) || is_nan(q)) return false;
  Num x(53), y(53);
  mpfr_set_d(x, p, MPFR_RNDN);
  mpfr_set_d(y, q, MPFR_RNDN);
  return mpfr_cmpabs(x, y) > 0;
}

void fasttwosum(double a, double b, double *s, double *t) {
  double sum_, err;
  fts(a, b, sum_, err);
  *s = sum_;
  *t = err;
}

// Knuth's two-sum (TAOCP vol. 2, 4.2.2, Thm. B).
void twosum(double a, double b, double *s, double *t) {
  const double sum_ = add(a, b);
  const double a1 = sub(sum_, b);
  const double b1 = sub(sum_, a1);
  *s = sum_;
  *t = add(sub(b, b1), sub(a, a1));
}

// Kahan (1965), compensation carried as a correction to add.
void fcompsum(const double *x, std::int32_t n, double *s, double *e) {
  double S = 0.0, E = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double y = add(x[i], E);
    const double S1 = add(y, S);
    E = add(sub(S, S1), y);
    S = S1;
  }
  *s = S;
  *e = E;
}

void fscs(const double *x, std::int32_t n, double *s, double *e) {
  double S = 0.0, E = 0.0;
  for (std::int32_t i = 0; i < n; ++i) fts(S, add(x[i], E), S, E);
  *s = S;
  *e = E;
}

// Priest (1992), doubly compensated.
void fdcs(const double *x, std::int32_t n, double *s, double *e) {
  double S = 0.0, E = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    double y, u, w, v;
    fts(E, x[i], y, u);
    fts(S, y, w, v);
    fts(w, add(v, u), S, E);
  }
  *s = S;
  *e = E;
}

// The exact sum rounded once, and the remainder: s = RN(sum x), e =
// RN(sum x - s), the second as mpfr_sum of x and -s. Non-finite elements by
// IEEE 754-2008 6.1, 7.2: NaN in, NaN out; inf + (-inf) invalid.
void exactsum(const double *x, std::int32_t n, double *s, double *e) {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  bool nan = false, pos_inf = false, neg_inf = false;
  for (std::size_t i = 0; i < count; ++i) {
    nan = nan || is_nan(x[i]);
    pos_inf = pos_inf || (is_inf(x[i]) && !is_neg(x[i]));
    neg_inf = neg_inf || (is_inf(x[i]) && is_neg(x[i]));
  }
  if (nan || (pos_inf && neg_inf)) {
    *s = *e = kNaN;
    return;
  }
  if (pos_inf || neg_inf) {
    *s = pos_inf ? kInf : -kInf;
    *e = kNaN;
    return;
  }
  const double sum_ = exact_rounded(x, count);
  *s = sum_;
  if (is_inf(sum_)) {
    *e = kNaN;
    return;
  }
  std::vector<double> rest(x, x + count);
  rest.push_back(negated(sum_));
  *e = exact_rounded(rest.data(), rest.size());
}

namespace {
// Wide enough for any sum of fewer than 2^32 products of doubles exactly:
// multiples of 2^-2148 below 2^(2048 + 32).
constexpr mpfr_prec_t kExactDot = 2148 + 2048 + 32 + 8;

// RN(v) in binary64, a nonzero v that rounds to zero keeping its sign.
double to_binary64_signed(mpfr_ptr v) {
  const double r = to_binary64(v);
  if (is_zero(r) && !mpfr_zero_p(v)) return mpfr_sgn(v) < 0 ? -0.0 : 0.0;
  return r;
}

// The exact sum of x_i y_i (finite pairs) in a number of kExactDot bits.
void exact_dot(const double *x, const double *y, std::size_t n, mpfr_ptr sum) {
  std::vector<__mpfr_struct> terms(n);
  std::vector<mpfr_ptr> ptrs(n);
  for (std::size_t i = 0; i < n; ++i) {
    ptrs[i] = &terms[i];
    mpfr_init2(ptrs[i], 106);
    Num a(53), b(53);
    mpfr_set_d(a, x[i], MPFR_RNDN);
    mpfr_set_d(b, y[i], MPFR_RNDN);
    if (mpfr_mul(ptrs[i], a, b, MPFR_RNDN) != 0) throw std::logic_error("oracle: product not exact");
  }
  const int inexact = mpfr_sum(sum, ptrs.data(), static_cast<unsigned long>(n), MPFR_RNDN);
  for (mpfr_ptr p : ptrs) mpfr_clear(p);
  if (inexact != 0) throw std::logic_error("oracle: exact dot too narrow");
}
}  // namespace

void exactdot(const double *x, const double *y, std::int32_t n, double *s, double *e) {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  bool nan = false, pos_inf = false, neg_inf = false;
  for (std::size_t i = 0; i < count; ++i) {
    const double a = x[i], b = y[i];
    if (is_nan(a) || is_nan(b) || (is_inf(a) && is_zero(b)) || (is_zero(a) && is_inf(b))) {
      nan = true;
    } else if (is_inf(a) || is_inf(b)) {
      (is_neg(a) != is_neg(b) ? neg_inf : pos_inf) = true;
    }
  }
  if (nan || (pos_inf && neg_inf)) {
    *s = *e = kNaN;
    return;
  }
  if (pos_inf || neg_inf) {
    *s = pos_inf ? kInf : -kInf;
    *e = kNaN;
    return;
  }
  Num sum(kExactDot), rest(kExactDot), rounded(53);
  exact_dot(x, y, count, sum);
  *s = to_binary64_signed(sum);
  if (is_inf(*s)) {
    *e = kNaN;
    return;
  }
  mpfr_set_d(rounded, *s, MPFR_RNDN);
  if (mpfr_sub(rest, sum, rounded, MPFR_RNDN) != 0) throw std::logic_error("oracle: remainder not exact");
  *e = to_binary64_signed(rest);
}

void gendot(std::int32_t n, double cond, std::uint64_t seed, std::vector<double> &x, std::vector<double> &y,
            double *achieved) {
  if (n < 6) throw std::invalid_argument("gendot: n >= 6");
  std::mt19937_64 gen(seed);
  const auto uniform = [&gen] {  // in (-1, 1), 53 random bits
    return (static_cast<double>(gen() >> 11) * 0x1p-53) * 2.0 - 1.0;
  };
  const std::size_t count = static_cast<std::size_t>(n), half = count / 2;
  const double b = std::log2(cond);
  x.assign(count, 0.0);
  y.assign(count, 0.0);
  // The first half: exponents from b/2 down to 0, the first at b/2, the last at 0.
  for (std::size_t i = 0; i < half; ++i) {
    const int ex = i == 0 ? static_cast<int>(std::lround(b / 2)) : i + 1 == half ? 0
                          : static_cast<int>(gen() % static_cast<std::uint64_t>(std::lround(b / 2) + 1));
    x[i] = std::ldexp(uniform(), ex);
    y[i] = std::ldexp(uniform(), ex);
  }
  // The second half cancels the dot so far: y_i = RN((r 2^e - dot) / x_i),
  // with exponents falling evenly from b/2 to 0; the exact running dot
  // product kept as it grows.
  Num dot(kExactDot), target(kExactDot), q(53), prod(106), xi(53), yi(53);
  exact_dot(x.data(), y.data(), half, dot);
  for (std::size_t i = half; i < count; ++i) {
    const double t = static_cast<double>(i - half) / static_cast<double>(count - half - 1);
    const int ex = static_cast<int>(std::lround(b / 2 * (1.0 - t)));
    x[i] = std::ldexp(uniform(), ex);
    mpfr_set_d(target, std::ldexp(uniform(), ex), MPFR_RNDN);
    mpfr_sub(target, target, dot, MPFR_RNDN);
    mpfr_set_d(xi, x[i], MPFR_RNDN);
    mpfr_div(q, target, xi, MPFR_RNDN);
    y[i] = mpfr_get_d(q, MPFR_RNDN);
    mpfr_set_d(yi, y[i], MPFR_RNDN);
    mpfr_mul(prod, xi, yi, MPFR_RNDN);
    mpfr_add(dot, dot, prod, MPFR_RNDN);
  }
  for (std::size_t i = count - 1; i > 0; --i) {  // Fisher-Yates
    const std::size_t j = static_cast<std::size_t>(gen() % (i + 1));
    std::swap(x[i], x[j]);
    std::swap(y[i], y[j]);
  }
  if (achieved) {
    Num abs_sum(kExactDot);
    std::vector<double> ax(count);
    for (std::size_t i = 0; i < count; ++i) ax[i] = std::fabs(x[i]);
    std::vector<double> ay(count);
    for (std::size_t i = 0; i < count; ++i) ay[i] = std::fabs(y[i]);
    exact_dot(ax.data(), ay.data(), count, abs_sum);
    exact_dot(x.data(), y.data(), count, dot);
    mpfr_mul_2ui(abs_sum, abs_sum, 1, MPFR_RNDN);
    mpfr_div(q, abs_sum, dot, MPFR_RNDN);
    *achieved = std::fabs(mpfr_get_d(q, MPFR_RNDN));
  }
}

const PairFn kPairs[kPairKernelCount] = {&fasttwosum, &twosum};
const SumFn kSums[kSumKernelCount] = {&fcompsum, &fscs, &fdcs, &exactsum};

std::string check_error_free(double a, double b, double s, double t) {
  if (is_nan(a) || is_inf(a) || is_nan(b) || is_inf(b) || is_nan(s) || is_inf(s)) return "";
  Num x(kExact), y(kExact), exact(kExact), split(kExact);
  mpfr_set_d(x, a, MPFR_RNDN);
  mpfr_set_d(y, b, MPFR_RNDN);
  mpfr_add(exact, x, y, MPFR_RNDN);  // exact at this precision
  double rn = to_binary64(exact);
  if (is_zero(rn) && is_zero(a) && is_zero(b) && is_neg(a) && is_neg(b)) rn = -0.0;
  std::string why;
  if (!same_bits(s, rn)) why += "s is not RN(a + b) = " + describe(rn) + "; ";
  if (is_nan(t) || is_inf(t)) return why + "t is not finite";
  mpfr_set_d(x, s, MPFR_RNDN);
  mpfr_set_d(y, t, MPFR_RNDN);
  mpfr_add(split, x, y, MPFR_RNDN);
  if (!mpfr_equal_p(split, exact)) why += "s + t != a + b";
  return why;
}

ArraySet ill_conditioned(std::uint64_t seed, double *max_cond) {
  ArraySet set{"ill_conditioned", {}};
  Rng r(seed, "array/ill_conditioned");
  const int lengths[] = {2, 3, 4, 5, 7, 8, 9, 16, 17, 31, 64, 100, 257, 1000};
  double reached = 0.0;
  for (int n : lengths)
    for (int decade = 0; decade <= 40; decade += 2)
      for (int rep = 0; rep < 2; ++rep) {
        GenSum g = gensum(n, std::pow(10.0, decade), r.next());
        if (g.cond > reached) reached = g.cond;
        set.arrays.push_back(std::move(g.x));
      }
  // Longer and far worse: exponents spread over hundreds of binades.
  for (double cond : {1e100, 1e200, 1e300}) set.arrays.push_back(gensum(5000, cond, r.next()).x);
  if (max_cond) *max_cond = reached;
  return set;
}

}  // namespace oracle
}  // namespace test
}  // namespace kovrel
