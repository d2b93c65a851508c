// Speed of the summation kernels against the in-order naive loop s += x[i],
// measured in the same run. Each kernel's time per element is bound by its
// loop-carried chain of dependent additions: 1 for the naive loop, 4 for
// kovrel_fcompsum and kovrel_fscs, 8 for kovrel_fdcs. The table printed at
// the end gives ns per element and the ratio to the naive loop at each n.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kovrel/kovrel.h"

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
constexpr uint64_t kSeed = 20261222;

const std::vector<double> &data(int32_t n) {
  static std::map<int32_t, std::vector<double>> cache;
  auto &v = cache[n];
  if (v.empty()) {
    std::mt19937_64 gen(kSeed + static_cast<uint64_t>(n));
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    v.resize(static_cast<size_t>(n));
    for (auto &xi : v) xi = dist(gen);
  }
  return v;
}

void run_kernel(benchmark::State &state, kernel_fn fn) {
  const auto n = static_cast<int32_t>(state.range(0));
  const auto &x = data(n);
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
  std::map<std::string, std::map<int64_t, double>> ns_per_elem;

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto &run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      const std::string &name = run.run_name.function_name;
      const int64_t n = std::stoll(run.run_name.args);
      ns_per_elem[name][n] = run.GetAdjustedRealTime() * to_ns(run.time_unit) / static_cast<double>(n);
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

}  // namespace

int main(int argc, char **argv) {
  for (const auto &m : kMethods) {
    auto *b = benchmark::RegisterBenchmark(m.name, run_kernel, m.fn);
    for (int32_t n : kSizes) b->Arg(n);
    b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false)->DisplayAggregatesOnly(true);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const auto &naive = reporter.ns_per_elem["naive"];
  if (naive.empty()) return 0;
  std::printf("\nMedian of 5 repetitions; ratio = time of the kernel / time of the naive loop\n");
  std::printf("%-16s %5s |", "kernel", "chain");
  for (int32_t n : kSizes) std::printf(" n=2^%-2d ns/elem  ratio |", __builtin_ctz(static_cast<unsigned>(n)));
  std::printf("\n");
  for (const auto &m : kMethods) {
    const auto &t = reporter.ns_per_elem[m.name];
    std::printf("%-16s %4dx |", m.name, m.chain);
    for (int32_t n : kSizes) {
      const auto a = t.find(n), b = naive.find(n);
      if (a == t.end() || b == naive.end()) {
        std::printf(" %22s |", "-");
      } else {
        std::printf("     %8.3f %7.2fx |", a->second, a->second / b->second);
      }
    }
    std::printf("\n");
  }
  return 0;
}
