// Ill-conditioned sums on demand, for tests and the accuracy report.
//
//   kovrel::test::GenSum g = kovrel::test::gensum(n, cond, seed);
//
// returns n doubles g.x whose exact sum has the condition number
//   g.cond = sum |x_i| / |sum x_i|
// equal to the requested cond but for a few units in the last place (see
// "Range" below for short sums), computed from the exact sums and rounded to
// nearest (+inf if the exact sum is zero, which the construction avoids). The result
// depends only on (n, cond, seed): the random numbers come from
// std::mt19937_64, whose output the C++ standard fixes, and are turned into
// doubles, exponents and indices here rather than by the library's
// distributions (whose algorithms differ between standard libraries).
//
// Construction, after Ogita, Rump and Oishi, "Accurate sum and dot product",
// SIAM J. Sci. Comput. 26(6), 2005, Section 6 (their GenDot, applied to a sum):
//
//  1. The first half, n1 = n / 2 terms, are r * 2^e with r uniform in (-1, 1)
//     and e a random integer exponent in [0, b], the first at 2^b and the
//     last at 2^0: these set the magnitude of sum |x_i|.
//  2. The second half, but for the last term, cancel what has been summed so
//     far: term j is x_j = RN(r_j * 2^{e_j} - S_{j-1}), with S_{j-1} the
//     exact sum of the terms before it and exponents e_j falling evenly from
//     b to 0, so that the exact running sum shrinks from about 2^b to about 1
//     while sum |x_i| stays near its size.
//  3. The last term sets the condition number: with A and S the exact
//     sum |x_i| and sum x_i of the terms before it, x_n = RN(T - S), where
//     the target sum T (of the sign of S) is |T| = (A + |S|) / (cond + 1)
//     when A / |S| < cond (x_n cancels a part of S) and
//     |T| = (A - |S|) / (cond - 1) otherwise (x_n has the sign of S), both
//     from (A + |x_n|) / |T| = cond. Only the rounding of x_n separates the
//     achieved condition number from cond.
//  4. The terms are shuffled (Fisher-Yates), so that neither the large ones
//     nor the cancelling ones come in a block.
//
// The exponent range b is calibrated: steps 1 and 2 give sum |x_i| of about
// n 2^b / (b + 1) and a sum of about 1/2, so b is first solved from
// 2 n 2^b / (b + 1) = cond, and if the condition number of those n - 1
// terms misses cond by more than a factor of 2, steps 1 and 2 are run again
// (same random numbers, up to three more times) with b moved by
// log2(cond / achieved). So the last term corrects only a small remainder
// and looks like the others. Where b would fall below 1 (cond below about
// 2 n: random signs alone give about sqrt(n)), steps 1 and 2 are replaced by
// n - 1 terms uniform in (0, 1), negative with probability (1 - 1/cond) / 2,
// whose condition number is about cond; step 3 then fixes it. cond <= 1
// gives n positive terms, condition number exactly 1.
//
// The exact sums are MPFR numbers wide enough for every addition to be exact
// (an inexact one throws std::logic_error, which would be a bug here).
//
// Range: n >= 2 (a smaller n throws std::invalid_argument); cond from 1 to
// 2^830, about 7e249 (larger values, and NaN, are clamped to 2^830). Short
// sums cannot reach every condition number: with two terms the rounding of
// the last one shows from about 1e10 on (g.cond within 1e-6 of cond there)
// and the largest reachable is about 2^54; three terms reach about 1e15;
// four or more reach 1e50 and beyond. Where cond is out of reach, the last
// term leaves the smallest nonzero sum it can, and g.cond (always the truth)
// falls short of cond.
//
// Cost: 2 to 4 MPFR operations per term (at about log2(cond) + 100 bits),
// seldom more: 1e5 terms take 30 to 60 ms on a current x86-64 core.
//
// Header only, C++17; link with -lmpfr -lgmp.
#ifndef KOVREL_TESTS_SUPPORT_GENSUM_HPP
#define KOVREL_TESTS_SUPPORT_GENSUM_HPP

#include <mpfr.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kovrel {
namespace test {

struct GenSum {
  std::vector<double> x;  // the terms
  double cond;            // sum |x_i| / |sum x_i|, from the exact sums
};

namespace gensum_detail {

// An MPFR number owned by its scope.
class Big {
 public:
  explicit Big(mpfr_prec_t prec) {
    mpfr_init2(v_, prec);
    mpfr_set_zero(v_, 1);
  }
  ~Big() { mpfr_clear(v_); }
  Big(const Big &) = delete;
  Big &operator=(const Big &) = delete;

  mpfr_ptr get() { return v_; }
  mpfr_srcptr get() const { return v_; }

  // Adds d, which must be exact at this precision.
  void add(double d) {
    if (mpfr_add_d(v_, v_, d, MPFR_RNDN) != 0) {
      throw std::logic_error("gensum: exact accumulator too narrow");
    }
  }
  // Widens to prec bits, keeping the value.
  void widen(mpfr_prec_t prec) {
    if (mpfr_prec_round(v_, prec, MPFR_RNDN) != 0) {
      throw std::logic_error("gensum: widening changed a value");
    }
  }

 private:
  mpfr_t v_;
};

// The random numbers, drawn from std::mt19937_64 in a fixed way.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : gen_(seed) {}

  // Uniform in (0, 1), an odd multiple of 2^-53: never 0 nor 1.
  double unit() {
    const std::uint64_t k = gen_() >> 11;  // 53 bits
    return std::ldexp(static_cast<double>(2 * k + 1), -54);
  }
  // Uniform in (-1, 1), never 0: an odd multiple of 2^-53.
  double centred() { return 2.0 * unit() - 1.0; }
  // Uniform integer in [0, m] (the bias of the remainder is below 2^-40).
  std::uint64_t upto(std::uint64_t m) { return gen_() % (m + 1); }

 private:
  std::mt19937_64 gen_;
};

// Precision that holds every sum of the terms before the last exactly: they
// are multiples of 2^-53 below 2^(b+2) each, and there are fewer than 2^32.
inline mpfr_prec_t running_precision(int b) {
  return static_cast<mpfr_prec_t>(b + 2 + 32 + 53 + 8);
}

// Precision that holds every sum of doubles of fewer than 2^40 terms exactly.
constexpr mpfr_prec_t kWide = 1074 + 1024 + 40 + 8;

// Steps 1 and 2 for exponent range b: writes the first n - 1 terms into x,
// and returns their sum |x_i| (in double: only for the calibration).
inline double cancelling(int n, int b, std::uint64_t seed, std::vector<double> &x) {
  Draw draw(seed);
  const int n1 = n / 2;
  const int m = n - 1 - n1;  // cancelling terms
  Big s(running_precision(b)), v(53);
  double a = 0;
  x.clear();
  for (int i = 0; i < n1; ++i) {
    const double r = draw.centred();
    int e = static_cast<int>(draw.upto(static_cast<std::uint64_t>(b)));
    if (i == 0) e = b;
    if (i == n1 - 1 && n1 > 1) e = 0;
    const double t = std::ldexp(r, e);
    x.push_back(t);
    a += std::fabs(t);
    s.add(t);
  }
  for (int j = 0; j < m; ++j) {
    const double r = draw.centred();
    // round(b * (m - 1 - j) / (m - 1)), in integers.
    const std::int64_t span = m > 1 ? m - 1 : 1, left = m > 1 ? m - 1 - j : 0;
    const int e = static_cast<int>((std::int64_t{b} * left + span / 2) / span);
    // RN(r * 2^e - S), rounded once by MPFR.
    mpfr_d_sub(v.get(), std::ldexp(r, e), s.get(), MPFR_RNDN);
    const double t = mpfr_get_d(v.get(), MPFR_RNDN);
    x.push_back(t);
    a += std::fabs(t);
    s.add(t);
  }
  return a / std::fabs(mpfr_get_d(s.get(), MPFR_RNDN));
}

// The replacement of steps 1 and 2 for small condition numbers.
inline void biased(int n, double cond, std::uint64_t seed, std::vector<double> &x) {
  Draw draw(seed);
  const double p = 0.5 * (1.0 - 1.0 / cond);
  x.clear();
  for (int i = 0; i < n - 1; ++i) {
    const double t = draw.unit();
    const double u = draw.unit();
    x.push_back(u < p ? -t : t);
  }
}

// A / |S| rounded to nearest; +inf when S is zero.
inline double ratio(const Big &a, const Big &s) {
  if (mpfr_zero_p(s.get())) return HUGE_VAL;
  Big q(53), abs_s(mpfr_get_prec(s.get()));
  mpfr_abs(abs_s.get(), s.get(), MPFR_RNDN);
  mpfr_div(q.get(), a.get(), abs_s.get(), MPFR_RNDN);
  return mpfr_get_d(q.get(), MPFR_RNDN);
}

// The exponent range b at which steps 1 and 2 give a condition number of
// about cond: there sum |x_i| is about n 2^b / (b + 1) and the sum about 1/2.
inline double first_range(int n, double cond) {
  double b = std::log2(cond);
  for (int k = 0; k < 4; ++k) b = std::log2(cond / (2.0 * n)) + std::log2(std::fmax(b, 0.0) + 1.0);
  return b;
}

// Step 3: the last term, given the exact A and S of the others.
inline double last_term(double cond, const Big &a, const Big &s) {
  Big t(kWide), abs_s(kWide);
  mpfr_abs(abs_s.get(), s.get(), MPFR_RNDN);
  const bool cancel = mpfr_zero_p(s.get()) || ratio(a, s) < cond;
  if (cancel) {
    mpfr_add(t.get(), a.get(), abs_s.get(), MPFR_RNDN);
    mpfr_div_d(t.get(), t.get(), cond + 1.0, MPFR_RNDN);
  } else {
    mpfr_sub(t.get(), a.get(), abs_s.get(), MPFR_RNDN);
    mpfr_div_d(t.get(), t.get(), cond - 1.0, MPFR_RNDN);
  }
  if (mpfr_sgn(s.get()) < 0) mpfr_neg(t.get(), t.get(), MPFR_RNDN);
  Big v(53);
  mpfr_sub(v.get(), t.get(), s.get(), MPFR_RNDN);  // RN(T - S)
  double last = mpfr_get_d(v.get(), MPFR_RNDN);
  // Where T is below the spacing of the doubles near S, RN(T - S) = -S and
  // the sum would vanish: step once towards T instead (largest reachable
  // condition number).
  if (mpfr_cmp_d(s.get(), -last) == 0) {
    last = std::nextafter(last, mpfr_sgn(t.get()) < 0 ? -HUGE_VAL : HUGE_VAL);
  }
  return last;
}

}  // namespace gensum_detail

// n doubles whose sum has a condition number of about cond; see above.
inline GenSum gensum(int n, double cond, std::uint64_t seed) {
  namespace d = gensum_detail;
  if (n < 2) throw std::invalid_argument("gensum: n must be at least 2");
  if (!(cond <= 0x1p830)) cond = 0x1p830;  // also catches NaN

  GenSum g;
  g.x.reserve(static_cast<std::size_t>(n));

  if (cond <= 1.0) {
    d::Draw draw(seed);
    for (int i = 0; i < n; ++i) g.x.push_back(draw.unit());
    g.cond = 1.0;
    return g;
  }

  // Steps 1 and 2 with a calibrated exponent range, or the biased terms.
  const int b_max = static_cast<int>(std::ceil(std::log2(cond)));
  double b = d::first_range(n, cond);
  bool by_cancelling = b >= 1.0;
  for (int round = 0; by_cancelling && round < 4; ++round) {
    b = std::fmin(b, static_cast<double>(b_max));
    const double off = std::log2(d::cancelling(n, static_cast<int>(std::lround(b)), seed, g.x) / cond);
    if (std::fabs(off) <= 1.0 || round == 3) break;
    b -= off;
    by_cancelling = b >= 1.0;
  }
  if (!by_cancelling) d::biased(n, cond, seed, g.x);

  // The exact sums of these terms.
  d::Big a(d::running_precision(b_max)), s(d::running_precision(b_max));
  for (double v : g.x) {
    a.add(std::fabs(v));
    s.add(v);
  }

  // Step 3.
  a.widen(d::kWide);
  s.widen(d::kWide);
  const double last = d::last_term(cond, a, s);
  g.x.push_back(last);
  a.add(std::fabs(last));
  s.add(last);
  g.cond = d::ratio(a, s);

  // Step 4: Fisher-Yates, with its own stream.
  d::Draw draw(seed ^ 0x9e3779b97f4a7c15ULL);
  for (std::size_t i = g.x.size() - 1; i > 0; --i) {
    const std::size_t j = static_cast<std::size_t>(draw.upto(static_cast<std::uint64_t>(i)));
    std::swap(g.x[i], g.x[j]);
  }
  return g;
}

}  // namespace test
}  // namespace kovrel

#endif  // KOVREL_TESTS_SUPPORT_GENSUM_HPP
