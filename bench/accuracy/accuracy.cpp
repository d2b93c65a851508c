// kovrel_accuracy: relative error of the naive sum, of the three kernels and
// of the exact sum against the condition number of the sum.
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
// It prints CSV, one row per length, condition number and method:
//   n,cond_target,cond,method,relerr
// where cond is the geometric mean of the samples' exact condition numbers
// and relerr the median of their errors; 0 means that the median sum came
// out correctly rounded (the reference is the exact sum rounded to nearest).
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
#include <string>
#include <thread>
#include <vector>

#include "support/gensum.hpp"
#include "support/kernels.hpp"

namespace {

constexpr int kMethods = 8;
const char *const kMethodNames[kMethods] = {"naive",    "fcompsum s", "fcompsum s+e", "fscs s",
                                            "fscs s+e", "fdcs s",     "fdcs s+e",     "exactsum s"};
constexpr int kExactMethod = 7;
constexpr int kLengths[] = {1000, 100000};
constexpr int kMaxDecade = 40;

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

Sample measure(int n, double cond, std::uint64_t seed) {
  const kovrel::test::GenSum g = kovrel::test::gensum(n, cond, seed);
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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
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

  std::FILE *out = path ? std::fopen(path, "w") : stdout;
  if (!out) {
    std::perror(path);
    return 1;
  }
  std::fprintf(out, "n,cond_target,cond,method,relerr\n");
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
        std::fprintf(out, "%d,%.3e,%.4e,%s,%.4e\n", kLengths[l], target(c),
                     std::exp(log_cond / static_cast<double>(samples)), kMethodNames[m], median(errs));
      }
    }
  }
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
  return (path && std::fclose(out) != 0) ? 1 : 0;
}
