// kovrel_accuracy: relative error of the naive sum, of the three kernels and
// of the exact sum against the condition number of the sum, and of three dot
// products against the condition number of the dot product.
//
// For condition numbers 10^(k/D), k = 0 .. 40 D (1 to 1e40, D per decade),
// and for sums of 1000 and 100000 terms, it draws a few sums of that
// condition number with kovrel::test::gensum (Ogita, Rump and Oishi's
// generator, tests/support/gensum.hpp), takes the exact sum rounded to
// nearest from MPFR's mpfr_sum, and measures the relative error
// |r - exact| / |exact|, capped at 1, of
//   naive          the in-order loop s = s + x[i],
//   <kernel> s     the sum of kovrel_fcompsum, kovrel_fscs, kovrel_fdcs,
//   <kernel> s+e   that sum with the compensation added, RN(s + e),
//   exactsum s     the sum of kovrel_exactsum (0 everywhere: correctly
//                  rounded; its s + e rounds to s by construction).
// For the same condition numbers it draws a few dot products of 1000 pairs
// with kovrel::test::oracle::gendot (the same authors' GenDot; its condition
// number is 2 sum |x_i y_i| / |sum x_i y_i|), takes the exact dot product
// rounded to nearest from oracle::exactdot, and measures the same error of
//   dot naive      the in-order loop s = s + x[i] * y[i], each product
//                  rounded (no fused multiply-add: strict flags),
//   dot fdcs(x.*y) the products rounded to double first, then summed by
//                  kovrel_fdcs (sum(x.*y) by kovrel_fdcs in the host),
//   exactdot s     the sum of kovrel_exactdot (0 everywhere).
// It prints CSV, one row per length, condition number and method:
//   n,cond_target,cond,method,relerr,relerr_max
// where cond is the geometric mean of the samples' exact condition numbers,
// relerr the median of their errors and relerr_max the largest; 0 means
// correctly rounded (the reference is the exact result rounded to nearest):
// the median sum, or every sum of the point. The rows of the sums come
// first; the rows of the dot products follow, with n = 1000 (pairs) and the
// three method names above, which no sum uses ("dot ..." and "exactdot s").
//
// On standard error it prints, for each method and length, the largest
// error and the count of sums not correctly rounded among those with
// cond < 1e16 and cond < 1e32, and for kovrel_fdcs the largest ratio of its
// error to its bound (u = 2^-53; docs/accuracy.md); then the same for
// 20000 short sums next to a midpoint of two doubles (near_tie); then the
// same for the dot products, with for sum(x.*y) by kovrel_fdcs the largest
// ratio of its error to u cond / 2 + 2u (what rounding the products costs).
//
// Usage: kovrel_accuracy [--samples K] [--per-decade D] [--threads T] [-o FILE]
// Defaults: 9 samples, 4 per decade, one thread per core, standard output.
#include <kovrel/kovrel.h>
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/gensum.hpp"
#include "support/kernels.hpp"
#include "support/oracle.hpp"

namespace {

constexpr int kMethods = 8;
const char *const kMethodNames[kMethods] = {"naive",    "fcompsum s", "fcompsum s+e", "fscs s",
                                            "fscs s+e", "fdcs s",     "fdcs s+e",     "exactsum s"};
constexpr int kFdcsMethod = 5;   // "fdcs s"
constexpr int kExactMethod = 7;
constexpr int kLengths[] = {1000, 100000};
constexpr int kMaxDecade = 40;

constexpr int kDotMethods = 3;
const char *const kDotMethodNames[kDotMethods] = {"dot naive", "dot fdcs(x.*y)", "exactdot s"};
constexpr int kDotFdcsMethod = 1;
constexpr int kDotExactMethod = 2;
constexpr int kDotLength = 1000;

struct Sample {
  double cond = 0;
  double relerr[kMethods] = {};
  bool e_counts[kovrel::test::kSumKernelCount] = {};  // RN(s + e) != s, per kernel
};

// The exact sum of x rounded to nearest.
double exact_sum(const std::vector<double> &x) {
  std::vector<mpfr_t> terms(x.size());
  std::vector<mpfr_ptr> ptrs(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    mpfr_init2(terms[i], 53);
    mpfr_set_d(terms[i], x[i], MPFR_RNDN);
    ptrs[i] = terms[i];
  }
  mpfr_t sum;
  mpfr_init2(sum, 53);
  mpfr_sum(sum, ptrs.data(), static_cast<unsigned long>(ptrs.size()), MPFR_RNDN);
  const double r = mpfr_get_d(sum, MPFR_RNDN);
  mpfr_clear(sum);
  for (auto &t : terms) mpfr_clear(t);
  return r;
}

double relerr(double r, double exact) {
  const double e = std::fabs(r - exact) / std::fabs(exact);
  return e < 1.0 ? e : 1.0;  // also caps NaN and inf
}

Sample measure(const kovrel::test::GenSum &g) {
  const double exact = exact_sum(g.x);
  Sample out;
  out.cond = g.cond;

  double naive = 0.0;
  for (double v : g.x) naive = naive + v;
  out.relerr[0] = relerr(naive, exact);

  using kovrel::test::kSumKernels;
  for (int k = 0; k < kovrel::test::kSumKernelCount; ++k) {
    const auto [s, e] = kovrel::test::run(kSumKernels[k].fn, g.x);
    if (k == kovrel::test::kExactsum) {
      out.relerr[kExactMethod] = relerr(s, exact);
    } else {
      out.relerr[1 + 2 * k] = relerr(s, exact);
      out.relerr[2 + 2 * k] = relerr(s + e, exact);
    }
    out.e_counts[k] = s + e != s;
  }
  return out;
}

Sample measure(int n, double cond, std::uint64_t seed) {
  return measure(kovrel::test::gensum(n, cond, seed));
}

struct DotSample {
  double cond = 0;
  double relerr[kDotMethods] = {};
};

DotSample measure_dot(int n, double cond, std::uint64_t seed) {
  std::vector<double> x, y;
  DotSample out;
  kovrel::test::oracle::gendot(n, cond, seed, x, y, &out.cond);
  double exact, rest;
  kovrel::test::oracle::exactdot(x.data(), y.data(), n, &exact, &rest);

  double naive = 0.0;
  std::vector<double> products(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) naive = naive + x[i] * y[i];
  for (std::size_t i = 0; i < x.size(); ++i) products[i] = x[i] * y[i];
  out.relerr[0] = relerr(naive, exact);
  out.relerr[kDotFdcsMethod] = relerr(kovrel::test::run(&kovrel_fdcs, products).s, exact);
  double s = kovrel::test::kNaN, e = kovrel::test::kNaN;
  kovrel_exactdot(x.data(), y.data(), n, &s, &e);
  out.relerr[kDotExactMethod] = relerr(s, exact);
  return out;
}

// A sum that does not cancel (cond about 1) and lies next to a midpoint of
// two doubles: a in [1, 2), half its ulp of either sign, and 1 to 8 terms of
// either sign between 2^-54 a and 2^-120 a, all in random order; the exact
// sum is then often a hair above or below the midpoint, which only a sum
// carried past twice the precision of double rounds right.
kovrel::test::GenSum near_tie(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(1.0, 2.0);
  const double a = unit(rng);
  const double sign = (rng() & 1) ? 1.0 : -1.0;
  kovrel::test::GenSum g;
  g.x = {a, sign * (std::nextafter(a, 3.0) - a) / 2};
  const int tiny = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < tiny; ++i) {
    const int shift = 54 + static_cast<int>(rng() % 67);
    g.x.push_back(((rng() & 1) ? 1.0 : -1.0) * std::ldexp(unit(rng) * a, -shift));
  }
  std::shuffle(g.x.begin(), g.x.end(), rng);
  double magnitude = 0;
  for (double v : g.x) magnitude += std::fabs(v);
  g.cond = magnitude / std::fabs(exact_sum(g.x));
  return g;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// For each method over the samples [first, last) of sums of at most n terms
// with cond below limit: the largest relative error and how many sums were
// not correctly rounded; for kovrel_fdcs also the largest ratio of its error
// to 2u + (n + 1) u^2 cond: its bound u + (n + 1) u^2 cond on the distance
// to the exact sum, plus the distance from that to the reference, the
// exact sum rounded (at most u relative).
void summary(std::vector<Sample>::const_iterator first, std::vector<Sample>::const_iterator last,
             int n, double limit) {
  const double u = std::ldexp(1.0, -53);
  double worst_ratio = 0;
  for (int m = 0; m < kMethods; ++m) {
    double worst = 0;
    int sums = 0, inexact = 0;
    for (auto r = first; r != last; ++r) {
      if (!(r->cond < limit)) continue;
      ++sums;
      inexact += r->relerr[m] != 0.0;
      worst = std::max(worst, r->relerr[m]);
      if (m == kFdcsMethod)
        worst_ratio = std::max(worst_ratio, r->relerr[m] / (2 * u + (n + 1.0) * u * u * r->cond));
    }
    std::fprintf(stderr, "  %-13s worst %.3g (%.3g u), not correctly rounded in %d of %d\n",
                 kMethodNames[m], worst, worst / u, inexact, sums);
  }
  std::fprintf(stderr, "  fdcs s: largest error / (2u + (n + 1) u^2 cond) = %.3g\n", worst_ratio);
}

// The same for the dot products below limit; for sum(x.*y) by kovrel_fdcs
// the largest ratio of its error to u cond / 2 + 2u: rounding the products
// moves the sum by up to u sum |x_i y_i| = u cond / 2 relative, kovrel_fdcs
// and the reference add up to u each, and kovrel_fdcs's own term in cond
// shrinks below that by the factor (n + 1) u.
void dot_summary(const std::vector<DotSample> &results, double limit) {
  const double u = std::ldexp(1.0, -53);
  double worst_ratio = 0;
  for (int m = 0; m < kDotMethods; ++m) {
    double worst = 0;
    int dots = 0, inexact = 0;
    for (const DotSample &r : results) {
      if (!(r.cond < limit)) continue;
      ++dots;
      inexact += r.relerr[m] != 0.0;
      worst = std::max(worst, r.relerr[m]);
      if (m == kDotFdcsMethod)
        worst_ratio = std::max(worst_ratio, r.relerr[m] / (u * r.cond / 2 + 2 * u));
    }
    std::fprintf(stderr, "  %-15s worst %.3g (%.3g u), not correctly rounded in %d of %d\n",
                 kDotMethodNames[m], worst, worst / u, inexact, dots);
  }
  std::fprintf(stderr, "  dot fdcs(x.*y): largest error / (u cond / 2 + 2u) = %.3g\n", worst_ratio);
}

int usage(const char *argv0) {
  std::fprintf(stderr, "usage: %s [--samples K] [--per-decade D] [--threads T] [-o FILE]\n",
               argv0);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  int samples = 9, per_decade = 4;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  const char *path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (has_value && !std::strcmp(argv[i], "--samples")) {
      samples = std::atoi(argv[++i]);
    } else if (has_value && !std::strcmp(argv[i], "--per-decade")) {
      per_decade = std::atoi(argv[++i]);
    } else if (has_value && !std::strcmp(argv[i], "--threads")) {
      threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else if (has_value && !std::strcmp(argv[i], "-o")) {
      path = argv[++i];
    } else {
      return usage(argv[0]);
    }
  }
  if (samples < 1 || per_decade < 1) return usage(argv[0]);

  // One work item per length, condition number and sample.
  const int n_conds = kMaxDecade * per_decade + 1;
  const int n_lengths = static_cast<int>(sizeof kLengths / sizeof kLengths[0]);
  const int items = n_lengths * n_conds * samples;
  auto target = [&](int c) {
    return std::pow(10.0, static_cast<double>(c) / static_cast<double>(per_decade));
  };
  std::vector<Sample> results(static_cast<std::size_t>(items));
  std::atomic<int> next{0};
  auto work = [&] {
    for (int i; (i = next++) < items;) {
      const int c = (i / samples) % n_conds, l = i / samples / n_conds;
      const std::uint64_t seed = 0x6b6f7672656cULL + 1000003ULL * static_cast<std::uint64_t>(i);
      results[static_cast<std::size_t>(i)] = measure(kLengths[l], target(c), seed);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto &t : pool) t.join();

  // The dot products: one work item per condition number and sample.
  const int dot_items = n_conds * samples;
  std::vector<DotSample> dot_results(static_cast<std::size_t>(dot_items));
  next = 0;
  auto dot_work = [&] {
    for (int i; (i = next++) < dot_items;) {
      const std::uint64_t seed = 0x646f74ULL + 1000003ULL * static_cast<std::uint64_t>(i);
      dot_results[static_cast<std::size_t>(i)] = measure_dot(kDotLength, target(i / samples), seed);
    }
  };
  pool.clear();
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(dot_work);
  dot_work();
  for (auto &t : pool) t.join();

  std::FILE *out = path ? std::fopen(path, "w") : stdout;
  if (!out) {
    std::perror(path);
    return 1;
  }
  std::fprintf(out, "n,cond_target,cond,method,relerr,relerr_max\n");
  for (int l = 0; l < n_lengths; ++l) {
    for (int m = 0; m < kMethods; ++m) {
      for (int c = 0; c < n_conds; ++c) {
        const std::size_t base = static_cast<std::size_t>((l * n_conds + c) * samples);
        double log_cond = 0;
        std::vector<double> errs;
        for (int s = 0; s < samples; ++s) {
          const Sample &r = results[base + static_cast<std::size_t>(s)];
          log_cond += std::log(r.cond);
          errs.push_back(r.relerr[m]);
        }
        std::fprintf(out, "%d,%.3e,%.4e,%s,%.4e,%.4e\n", kLengths[l], target(c),
                     std::exp(log_cond / static_cast<double>(samples)), kMethodNames[m], median(errs),
                     *std::max_element(errs.begin(), errs.end()));
      }
    }
  }
  for (int m = 0; m < kDotMethods; ++m) {
    for (int c = 0; c < n_conds; ++c) {
      const std::size_t base = static_cast<std::size_t>(c * samples);
      double log_cond = 0;
      std::vector<double> errs;
      for (int s = 0; s < samples; ++s) {
        const DotSample &r = dot_results[base + static_cast<std::size_t>(s)];
        log_cond += std::log(r.cond);
        errs.push_back(r.relerr[m]);
      }
      std::fprintf(out, "%d,%.3e,%.4e,%s,%.4e,%.4e\n", kDotLength, target(c),
                   std::exp(log_cond / static_cast<double>(samples)), kDotMethodNames[m], median(errs),
                   *std::max_element(errs.begin(), errs.end()));
    }
  }
  // The worst case of each method below two condition numbers, and how often
  // a sum was not correctly rounded there; then the same on sums next to a
  // midpoint.
  for (int l = 0; l < n_lengths; ++l) {
    const auto first = results.begin() + l * n_conds * samples;
    for (double limit : {1e16, 1e32}) {
      std::fprintf(stderr, "n = %d, cond < %.0e:\n", kLengths[l], limit);
      summary(first, first + n_conds * samples, kLengths[l], limit);
    }
  }
  const int ties = 20000;
  std::vector<Sample> tie_results(static_cast<std::size_t>(ties));
  std::vector<int> tie_lengths(static_cast<std::size_t>(ties));
  next = 0;
  auto tie_work = [&] {
    for (int i; (i = next++) < ties;) {
      const kovrel::test::GenSum g = near_tie(0x7469657300ULL + static_cast<std::uint64_t>(i));
      tie_lengths[static_cast<std::size_t>(i)] = static_cast<int>(g.x.size());
      tie_results[static_cast<std::size_t>(i)] = measure(g);
    }
  };
  pool.clear();
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(tie_work);
  tie_work();
  for (auto &t : pool) t.join();
  std::fprintf(stderr, "near ties (3 to 10 terms, cond about 1):\n");
  summary(tie_results.begin(), tie_results.end(), 10, 1e300);
  // Whether adding the compensation in double ever changed a sum.
  for (int k = 0; k < kovrel::test::kSumKernelCount; ++k) {
    int changed = 0;
    for (const Sample &r : results) changed += r.e_counts[k];
    std::fprintf(stderr, "%s: RN(s + e) != s in %d of %d sums\n",
                 kovrel::test::kSumKernels[k].name, changed, items);
  }
  int inexact = 0;
  for (const Sample &r : results) inexact += r.relerr[kExactMethod] != 0.0;
  std::fprintf(stderr, "kovrel_exactsum: s is not the exact sum rounded in %d of %d sums\n",
               inexact, items);
  for (double limit : {1e16, 1e32}) {
    std::fprintf(stderr, "dot products, n = %d pairs, cond < %.0e:\n", kDotLength, limit);
    dot_summary(dot_results, limit);
  }
  int dot_inexact = 0;
  for (const DotSample &r : dot_results) dot_inexact += r.relerr[kDotExactMethod] != 0.0;
  std::fprintf(stderr, "kovrel_exactdot: s is not the exact dot product rounded in %d of %d\n",
               dot_inexact, dot_items);
  return (path && std::fclose(out) != 0) ? 1 : 0;
}
