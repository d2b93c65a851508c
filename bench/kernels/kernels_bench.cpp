// Speed of the summation kernels against the in-order naive loop s += x[i],
// measured in the same run, on the CPU it names first.
//
// Rows (kRows): the naive loop; numpy's pairwise sum, vectorised (the
// inexact sum people use) and a streaming read of the array (the limit set
// by the memory), both built apart with the compiler's best vectors for this
// CPU (contenders.cpp); the three compensated kernels, whose time per element
// is bound by their loop-carried chain of dependent additions (1 for the
// naive loop, 4 for kovrel_fcompsum and kovrel_fscs, 8 for kovrel_fdcs); and
// kovrel_exactsum. A kernel of the same signature is one more line there.
// Then (kPathRows) the exact sum once more on each instruction set of its
// fast path that this build and this CPU have, forced in a copy of its
// sources built as the library is (exactsum/ways.hpp); the library's own
// row takes the set it picks, which the run prints beside the CPU.
//
// Data (kData), each at n = 100, 1000, 2^16, 2^21 and 2^24 and each with its
// own naive loop:
//   uniform  random doubles in (-1, 1);
//   spread   the accuracy report's ill-conditioned sums (tests/support/
//            gensum.hpp at condition number 1e300, exponents spread over
//            about 830 binades; from 2^21 on, sums of 2^21 one after the
//            other);
//   equal    every element 0.1;
//   outlier  uniform, with one element in 1024 (at least two) replaced by
//            huge values in cancelling pairs, +h and -h at random places,
//            h = r 2^e, r in [1, 2), e in [900, 1000].
// The first table, kept from earlier runs, has the compensated kernels on
// uniform data at 2^10, 2^16 and 2^21.
//
// Every table prints ns per element and the ratio to the naive loop on the
// same data at each n, by the least of the repetitions and by their median.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#  include <cpuid.h>
#endif

#include "contenders.hpp"
#include "exactsum/ways.hpp"
#include "kovrel/kovrel.h"
#include "support/gensum.hpp"
#include "support/oracle.hpp"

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

#if defined(KOVREL_BENCH_BEFORE)
}  // namespace
// The exact sum of commit 3c3b9d3 (bench/kernels/CMakeLists.txt).
extern "C" void kovrel_exactsum_before(const double *x, int32_t n, double *s, double *e);
namespace {
#endif

// The exact sum through the accumulator: init, add, round.
void exact_add_round(const double *x, int32_t n, double *s, double *e) {
  kovrel_exact acc;
  kovrel_exact_init(&acc);
  kovrel_exact_add(&acc, x, n);
  kovrel_exact_round(&acc, s, e);
}

// The naive dot loop s += x[i] * y[i], no contraction (the strict flags).
__attribute__((noinline)) void naive_dot(const double *x, const double *y, int32_t n, double *s, double *e) {
  double acc = 0.0;
  for (int32_t i = 0; i < n; ++i) acc += x[i] * y[i];
  *s = acc;
  *e = 0.0;
}
using dot_fn = void (*)(const double *, const double *, int32_t, double *, double *);

struct Row {
  const char *name;
  kernel_fn fn;
  const char *what;  // printed beside the name
};
// The first row is the reference of the ratios.
const Row kRows[] = {
    {"naive", naive_sum, "1 add"},
    {"pairwise", kovrel_bench::pairwise_sum, "numpy"},
    {"read", kovrel_bench::stream_read, "memory"},
    {"kovrel_fcompsum", kovrel_fcompsum, "4 adds"},
    {"kovrel_fscs", kovrel_fscs, "4 adds"},
    {"kovrel_fdcs", kovrel_fdcs, "8 adds"},
    {"kovrel_exactsum", kovrel_exactsum, "exact"},
    {"kovrel_exact_add", exact_add_round, "acc"},
#if defined(KOVREL_BENCH_BEFORE)
    {"exactsum_before", kovrel_exactsum_before, "3c3b9d3"},
#endif
};
const Row &kNaive = kRows[0];

// The exact sum on one instruction set: the copy's add with the set forced
// (once, when the set changes), rounded by the library.
namespace exact = kovrel::exact;
exact::Isa g_forced = exact::Isa::kBaseline;
bool g_any_forced = false;
template <exact::Isa I>
void exactsum_on(const double *x, int32_t n, double *s, double *e) {
  if (!g_any_forced || g_forced != I) {
    exact::force_isa(I);
    g_forced = I;
    g_any_forced = true;
  }
  kovrel_exact acc;
  kovrel_exact_init(&acc);
  // The library's route: the large superaccumulator from 4097 elements on.
  exact::add_forced(&acc, x, n, exact::Way::kAdaptive, n > 4096 ? exact::Route::kLarge : exact::Route::kGroupSums);
  kovrel_exact_round(&acc, s, e);
}
struct PathRow {
  Row row;
  exact::Isa isa;
};
const PathRow kPathRows[] = {
    {{"exactsum/sse2", exactsum_on<exact::Isa::kBaseline>, "forced"}, exact::Isa::kBaseline},
    {{"exactsum/avx2", exactsum_on<exact::Isa::kAvx2>, "forced"}, exact::Isa::kAvx2},
    {{"exactsum/avx512", exactsum_on<exact::Isa::kAvx512>, "forced"}, exact::Isa::kAvx512},
};

enum Data { kUniform, kSpread, kEqual, kOutlier };
const char *const kDataNames[] = {"uniform", "spread", "equal", "outlier"};
const Data kData[] = {kUniform, kSpread, kEqual, kOutlier};

const int32_t kSizes[] = {100, 1000, 1 << 16, 1 << 21, 1 << 24};

// The dot products: the first row is the reference of their ratios; data
// uniform (x, y in (-1, 1)) or ill-conditioned (GenDot, cond 1e100, in
// blocks of 2^16 pairs repeated: the same condition number).
struct DotRow {
  const char *name;
  dot_fn fn;
};
const DotRow kDotRows[] = {{"naive_dot", naive_dot}, {"kovrel_exactdot", kovrel_exactdot}};
enum DotData { kDotUniform, kDotIllcond };
const char *const kDotDataNames[] = {"uniform", "illcond"};
// The earlier table: the compensated kernels on uniform data.
const int32_t kChainSizes[] = {1 << 10, 1 << 16, 1 << 21};
const char *const kChainRows[] = {"naive", "kovrel_fcompsum", "kovrel_fscs", "kovrel_fdcs"};

constexpr uint64_t kSeed = 20261222;
// Many short repetitions rather than a few long ones, in random order (see
// main): other work on a shared machine comes in bursts of seconds and only
// adds time, so the least of many short ones is the likelier to have been
// left alone.
constexpr int kRepetitions = 15;
constexpr double kRepetitionTime = 0.1;  // seconds, at least

std::vector<double> uniform(int32_t n) {
  std::mt19937_64 gen(kSeed + static_cast<uint64_t>(n));
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(static_cast<size_t>(n));
  for (auto &xi : v) xi = dist(gen);
  return v;
}

// Ill-conditioned sums of at most 2^21 terms each, made in parallel.
std::vector<double> spread(int32_t n) {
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

std::vector<double> outlier(int32_t n) {
  std::vector<double> v = uniform(n);
  std::mt19937_64 gen(kSeed + 31 * static_cast<uint64_t>(n));
  std::vector<int32_t> places(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) places[static_cast<size_t>(i)] = i;
  std::shuffle(places.begin(), places.end(), gen);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(900, 1000);
  const int32_t pairs = std::max<int32_t>(1, n / 2048);
  for (int32_t k = 0; k < pairs; ++k) {
    const double h = std::ldexp(mantissa(gen), exponent(gen));
    v[static_cast<size_t>(places[static_cast<size_t>(2 * k)])] = h;
    v[static_cast<size_t>(places[static_cast<size_t>(2 * k + 1)])] = -h;
  }
  return v;
}

const std::vector<double> &data(Data d, int32_t n) {
  static std::map<std::pair<int, int32_t>, std::vector<double>> cache;
  auto &v = cache[{d, n}];
  if (v.empty()) {
    switch (d) {
      case kUniform: v = uniform(n); break;
      case kSpread: v = spread(n); break;
      case kEqual: v.assign(static_cast<size_t>(n), 0.1); break;
      case kOutlier: v = outlier(n); break;
    }
  }
  return v;
}

struct Pairs {
  std::vector<double> x, y;
};
const Pairs &pair_data(DotData d, int32_t n) {
  static std::map<std::pair<int, int32_t>, Pairs> cache;
  Pairs &p = cache[{d, n}];
  if (p.x.empty()) {
    if (d == kDotUniform) {
      p.x = uniform(n);
      p.y = uniform(n + 1);
      p.y.resize(static_cast<size_t>(n));
    } else {
      static Pairs block;
      if (block.x.empty()) kovrel::test::oracle::gendot(1 << 16, 1e100, kSeed, block.x, block.y);
      for (int32_t i = 0; i < n; ++i) {
        p.x.push_back(block.x[static_cast<size_t>(i) % block.x.size()]);
        p.y.push_back(block.y[static_cast<size_t>(i) % block.y.size()]);
      }
    }
  }
  return p;
}

void run_dot(benchmark::State &state, dot_fn fn, DotData d) {
  const auto n = static_cast<int32_t>(state.range(0));
  const Pairs &p = pair_data(d, n);
  double s = 0.0, e = 0.0;
  for (auto _ : state) {
    fn(p.x.data(), p.y.data(), n, &s, &e);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(e);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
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
  // ns per element by benchmark name and n: the median and the least of the
  // repetitions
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

std::string bench_name(const char *row, Data d) { return std::string(row) + "/" + kDataNames[d]; }

void settle(benchmark::internal::Benchmark *b, const int32_t *sizes, size_t count) {
  for (size_t i = 0; i < count; ++i) b->Arg(sizes[i]);
  b->Unit(benchmark::kMicrosecond)->MinTime(kRepetitionTime)->Repetitions(kRepetitions);
  b->ReportAggregatesOnly(false)->DisplayAggregatesOnly(true);
  b->ComputeStatistics("least", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
}
void add(const Row &r, Data d, const int32_t *sizes, size_t count) {
  settle(benchmark::RegisterBenchmark(bench_name(r.name, d).c_str(), run_kernel, r.fn, d), sizes, count);
}
std::string dot_name(const char *row, DotData d) { return std::string(row) + "/" + kDotDataNames[d]; }
void add_dot(const DotRow &r, DotData d) {
  settle(benchmark::RegisterBenchmark(dot_name(r.name, d).c_str(), run_dot, r.fn, d), kSizes,
         sizeof kSizes / sizeof kSizes[0]);
}

std::string size_name(int32_t n) {
  if (n & (n - 1)) return std::to_string(n);
  return "2^" + std::to_string(__builtin_ctz(static_cast<unsigned>(n)));
}

using Times = std::map<int64_t, double>;

// One row: ns per element and the ratio to `base` at each size.
void row(const std::string &label, const Times &t, const Times &base, const int32_t *sizes, size_t count) {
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

void header(const std::string &label, const int32_t *sizes, size_t count) {
  std::printf("\n%-26s |", label.c_str());
  for (size_t i = 0; i < count; ++i) std::printf(" n=%-14s |", size_name(sizes[i]).c_str());
  std::printf("\n");
}

// The tables of one statistic t: the earlier table of the compensated
// kernels, then every row on each data set.
void print_tables(const char *title, std::map<std::string, Times> &t) {
  constexpr size_t kNSizes = sizeof kSizes / sizeof kSizes[0];
  constexpr size_t kNChain = sizeof kChainSizes / sizeof kChainSizes[0];
  std::printf("\n%s; ns per element, ratio = time / time of the naive loop on the same data\n", title);
  header("kernel (chain), uniform", kChainSizes, kNChain);
  const Times &chain_base = t[bench_name(kNaive.name, kUniform)];
  for (const char *name : kChainRows)
    for (const Row &r : kRows)
      if (std::strcmp(r.name, name) == 0)
        row(std::string(r.name) + " (" + r.what + ")", t[bench_name(r.name, kUniform)], chain_base, kChainSizes,
            kNChain);
  for (Data d : kData) {
    header(std::string("data: ") + kDataNames[d], kSizes, kNSizes);
    const Times &base = t[bench_name(kNaive.name, d)];
    for (const Row &r : kRows)
      row(std::string(r.name) + " (" + r.what + ")", t[bench_name(r.name, d)], base, kSizes, kNSizes);
    for (const PathRow &p : kPathRows)
      if (!exact::isa_missing(p.isa))
        row(std::string(p.row.name) + " (" + p.row.what + ")", t[bench_name(p.row.name, d)], base, kSizes, kNSizes);
  }
  std::printf("%-26s | %16s | %16s | %16s | %16s | %16s |\n", "target (exactsum)", "2x", "0.8x", "0.3x", "0.45x",
              "1.25x read");
  std::printf("targets, exact sum: AVX-512 at most 0.3x naive at 2^16, 0.45x at 2^21, 1.25x the read at 2^24, and "
              "the pairwise sum's time from 2^16 on; AVX2 at most 0.6x naive from 2^16 on; best path at most 2x at "
              "100, 0.8x at 1000, outlier data 1.5x at 1000\n");
  for (DotData d : {kDotUniform, kDotIllcond}) {
    header(std::string("dot products: ") + kDotDataNames[d], kSizes, kNSizes);
    const Times &base = t[dot_name(kDotRows[0].name, d)];
    for (const DotRow &r : kDotRows) row(r.name, t[dot_name(r.name, d)], base, kSizes, kNSizes);
  }
  std::printf("targets: kovrel_fcompsum and kovrel_fscs at most 4.2x on uniform and spread data; kovrel_fdcs at "
              "most 9x on uniform, 10x on spread data\n");
}

// The CPU: the model name the kernel reports, and on x86 the brand string,
// family and model from cpuid, and the vector extensions it has.
void print_cpu() {
  std::string model;
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; model.empty() && std::getline(info, line);)
    if (line.compare(0, 10, "model name") == 0 || line.compare(0, 9, "Processor") == 0 ||
        line.compare(0, 8, "CPU part") == 0)
      model = line.substr(line.find(':') == std::string::npos ? 0 : line.find(':') + 2);
  std::printf("CPU: %s", model.empty() ? "(no model name in /proc/cpuinfo)" : model.c_str());
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  char brand[49] = {};
  if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000004u) {
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
      __get_cpuid(0x80000002u + leaf, &a, &b, &c, &d);
      const unsigned words[4] = {a, b, c, d};
      std::memcpy(brand + 16 * leaf, words, 16);
    }
    std::printf("; cpuid brand: %s", brand);
  }
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    const unsigned family = ((a >> 8) & 0xfu) + (((a >> 8) & 0xfu) == 0xfu ? (a >> 20) & 0xffu : 0u);
    const unsigned model_id = ((a >> 4) & 0xfu) | ((((a >> 8) & 0xfu) >= 6u ? (a >> 16) & 0xfu : 0u) << 4);
    std::printf("; family %u model %u stepping %u", family, model_id, a & 0xfu);
  }
  std::printf("; %s%s", __builtin_cpu_supports("avx2") ? "avx2" : "no avx2",
              __builtin_cpu_supports("avx512f") ? ", avx512f" : "");
#endif
  std::printf("\n");
}

// The set the library's exact sum takes here: the widest this build and
// this CPU have, capped by KOVREL_ISA, as the library picks it (isa.hpp).
void print_paths() {
  const char *cap = std::getenv("KOVREL_ISA");
  const char *picked = "sse2";
  if (!exact::isa_missing(exact::Isa::kAvx2) && !(cap && !std::strcmp(cap, "sse2"))) picked = "avx2";
  if (!exact::isa_missing(exact::Isa::kAvx512) && !(cap && (!std::strcmp(cap, "sse2") || !std::strcmp(cap, "avx2"))))
    picked = "avx512";
  std::printf("exact sum: path picked %s (KOVREL_ISA %s)", picked, cap ? cap : "unset");
  for (const PathRow &p : kPathRows)
    if (const char *why = exact::isa_missing(p.isa)) std::printf("; %s not run: %s", p.row.name, why);
  std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
  // Every row on every data set, each at every size; the chain table's
  // extra size for its rows on uniform data.
  for (const Row &r : kRows)
    for (Data d : kData) add(r, d, kSizes, sizeof kSizes / sizeof kSizes[0]);
  for (const char *name : kChainRows)
    for (const Row &r : kRows)
      if (std::strcmp(r.name, name) == 0) add(r, kUniform, kChainSizes, 1);
  for (const PathRow &p : kPathRows)
    if (!exact::isa_missing(p.isa))
      for (Data d : kData) add(p.row, d, kSizes, sizeof kSizes / sizeof kSizes[0]);
  for (const DotRow &r : kDotRows)
    for (DotData d : {kDotUniform, kDotIllcond}) add_dot(r, d);
  // The repetitions of all the benchmarks in random order, so that a burst
  // of other work does not take all of one of them (flags given on the
  // command line come after, and win).
  std::vector<char *> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  print_cpu();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_cpu();
  print_paths();
  const std::string least = "Least of " + std::to_string(kRepetitions) +
                            " repetitions (interference from the rest of the machine only adds time)";
  const std::string median = "Median of " + std::to_string(kRepetitions) + " repetitions";
  print_tables(least.c_str(), reporter.least);
  print_tables(median.c_str(), reporter.median);
  return 0;
}
