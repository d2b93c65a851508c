// Speed of the summation kernels against the in-order naive loop s += x[i],
// measured in the same run.
//
// First table: the compensated kernels, whose time per element is bound by
// their loop-carried chain of dependent additions: 1 for the naive loop, 4 for
// kovrel_fcompsum and kovrel_fscs, 8 for kovrel_fdcs; uniform data.
//
// Second table: kovrel_exactsum beside the naive loop on the same arrays, on
// uniform random doubles in (-1, 1) and on the accuracy report's
// ill-conditioned sums (tests/support/gensum.hpp at condition number 1e300,
// exponents spread over about 830 binades; 2^24 elements are eight such sums
// of 2^21 one after the other), at n = 100, 1000, 2^16, 2^21 and 2^24.
//
// Both print ns per element and the ratio to the naive loop at each n.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kovrel/kovrel.h"
#include "support/gensum.hpp"

namespace {

// The reference: plain in-order summation (no reassociation: built with the
// kernels' strict flags).
__attribute__((noinline)) void naive_sum(const double *x, int32_t n, double *s, double *e) {
  double acc = 0.0;
  for (int32_t i = 0; i < n; ++i) acc += x[i];
  *s = acc;
  *e = 0.0;
}

using kernel_fn = void (*)(const double *, int32_t, double *, double *);

struct Method {
  const char *name;
  kernel_fn fn;
  int chain;  // dependent additions per element
};
const Method kMethods[] = {
    {"naive", naive_sum, 1},
    {"kovrel_fcompsum", kovrel_fcompsum, 4},
    {"kovrel_fscs", kovrel_fscs, 4},
    {"kovrel_fdcs", kovrel_fdcs, 8},
};
const int32_t kSizes[] = {1 << 10, 1 << 16, 1 << 21};
const int32_t kExactSizes[] = {100, 1000, 1 << 16, 1 << 21, 1 << 24};
constexpr size_t kNSizes = sizeof kSizes / sizeof kSizes[0];
constexpr size_t kNExact = sizeof kExactSizes / sizeof kExactSizes[0];
constexpr uint64_t kSeed = 20261222;
// Many short repetitions rather than a few long ones, in random order (see
// main): other work on a shared machine comes in bursts of seconds and only
// adds time, so the least of many short ones is the likelier to have been
// left alone.
constexpr int kRepetitions = 15;
constexpr double kRepetitionTime = 0.1;  // seconds, at least

enum Data { kUniform, kIllConditioned };
const char *const kDataNames[] = {"uniform", "illcond"};

std::vector<double> uniform(int32_t n) {
  std::mt19937_64 gen(kSeed + static_cast<uint64_t>(n));
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(static_cast<size_t>(n));
  for (auto &xi : v) xi = dist(gen);
  return v;
}

// Ill-conditioned sums of at most 2^21 terms each, made in parallel.
std::vector<double> ill_conditioned(int32_t n) {
  constexpr int32_t kPiece = 1 << 21;
  const int32_t pieces = (n + kPiece - 1) / kPiece;
  std::vector<std::vector<double>> parts(static_cast<size_t>(pieces));
  std::vector<std::thread> workers;
  for (int32_t p = 0; p < pieces; ++p) {
    const int32_t len = n - p * kPiece < kPiece ? n - p * kPiece : kPiece;
    workers.emplace_back([&parts, p, len] {
      parts[static_cast<size_t>(p)] = kovrel::test::gensum(len, 1e300, kSeed + 977 * static_cast<uint64_t>(p)).x;
    });
  }
  for (auto &w : workers) w.join();
  std::vector<double> v;
  for (auto &part : parts) v.insert(v.end(), part.begin(), part.end());
  return v;
}

const std::vector<double> &data(Data d, int32_t n) {
  static std::map<std::pair<int, int32_t>, std::vector<double>> cache;
  auto &v = cache[{d, n}];
  if (v.empty()) v = d == kUniform ? uniform(n) : ill_conditioned(n);
  return v;
}

void run_kernel(benchmark::State &state, kernel_fn fn, Data d) {
  const auto n = static_cast<int32_t>(state.range(0));
  const auto &x = data(d, n);
  double s = 0.0, e = 0.0;
  for (auto _ : state) {
    fn(x.data(), n, &s, &e);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(e);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Collects the per-element times while the console reporter prints as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // ns per element by kernel and n: the median and the least of the repetitions
  std::map<std::string, std::map<int64_t, double>> median, least;

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto &run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Aggregate) continue;
      auto *table = run.aggregate_name == "median" ? &median : run.aggregate_name == "least" ? &least : nullptr;
      if (!table) continue;
      const std::string &name = run.run_name.function_name;
      const int64_t n = std::stoll(run.run_name.args);
      (*table)[name][n] = run.GetAdjustedRealTime() * to_ns(run.time_unit) / static_cast<double>(n);
    }
  }

 private:
  static double to_ns(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1.0;
    }
  }
};

void add(const std::string &name, kernel_fn fn, Data d, const int32_t *sizes, size_t count) {
  auto *b = benchmark::RegisterBenchmark(name.c_str(), run_kernel, fn, d);
  for (size_t i = 0; i < count; ++i) b->Arg(sizes[i]);
  b->Unit(benchmark::kMicrosecond)->MinTime(kRepetitionTime)->Repetitions(kRepetitions);
  b->ReportAggregatesOnly(false)->DisplayAggregatesOnly(true);
  b->ComputeStatistics("least", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
}

std::string size_name(int32_t n) {
  if (n & (n - 1)) return std::to_string(n);
  return "2^" + std::to_string(__builtin_ctz(static_cast<unsigned>(n)));
}

// One row: ns per element and the ratio to `base` at each size.
void row(const std::string &label, const std::map<int64_t, double> &t,
         const std::map<int64_t, double> &base, const int32_t *sizes, size_t count) {
  std::printf("%-26s |", label.c_str());
  for (size_t i = 0; i < count; ++i) {
    const auto a = t.find(sizes[i]), b = base.find(sizes[i]);
    if (a == t.end() || b == base.end()) {
      std::printf(" %16s |", "-");
    } else {
      std::printf(" %7.3f %7.2fx |", a->second, a->second / b->second);
    }
  }
  std::printf("\n");
}

// The tables of one statistic t: the kernels on uniform data, the exact sum
// on both data sets beside its targets.
void print_tables(const char *title, std::map<std::string, std::map<int64_t, double>> &t) {
  std::printf("\n%s; ns per element, ratio = time / time of the naive loop\n", title);
  std::printf("%-26s |", "kernel (chain), uniform");
  for (int32_t n : kSizes) std::printf(" n=%-14s |", size_name(n).c_str());
  std::printf("\n");
  for (const auto &m : kMethods)
    row(std::string(m.name) + " (" + std::to_string(m.chain) + "x)", t[m.name], t["naive"], kSizes, kNSizes);

  std::printf("\n%-26s |", "exact sum, data");
  for (int32_t n : kExactSizes) std::printf(" n=%-14s |", size_name(n).c_str());
  std::printf("\n");
  for (Data d : {kUniform, kIllConditioned}) {
    const std::string naive = std::string("naive/") + kDataNames[d];
    row(naive, t[naive], t[naive], kExactSizes, kNExact);
    row(std::string("kovrel_exactsum/") + kDataNames[d], t[std::string("kovrel_exactsum/") + kDataNames[d]],
        t[naive], kExactSizes, kNExact);
  }
  std::printf("%-26s | %16s | %16s | %16s | %16s | %16s |\n", "target (exactsum)", "4x", "1.5x", "1.0x",
              "1.0x", "1.0x");
}

}  // namespace

int main(int argc, char **argv) {
  for (const auto &m : kMethods) add(m.name, m.fn, kUniform, kSizes, kNSizes);
  // The exact sum's own naive loop for each data set and size, its
  // repetitions spread over the run like those of the exact sum.
  for (Data d : {kUniform, kIllConditioned})
    for (size_t i = 0; i < kNExact; ++i) {
      add(std::string("naive/") + kDataNames[d], naive_sum, d, kExactSizes + i, 1);
      add(std::string("kovrel_exactsum/") + kDataNames[d], kovrel_exactsum, d, kExactSizes + i, 1);
    }
  // The repetitions of all the benchmarks in random order, so that a burst
  // of other work does not take all of one of them (flags given on the
  // command line come after, and win).
  std::vector<char *> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string least = "Least of " + std::to_string(kRepetitions) +
                            " repetitions (interference from the rest of the machine only adds time)";
  const std::string median = "Median of " + std::to_string(kRepetitions) + " repetitions";
  print_tables(least.c_str(), reporter.least);
  print_tables(median.c_str(), reporter.median);
  return 0;
}
