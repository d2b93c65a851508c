// Speed of the threaded exact sum, measured in one run: at n = 2^20, 2^24
// and 2^26, on uniform data (doubles in (-1, 1)) and spread data (both
// signs, exponents over -300 .. 300, which keep the exact sum off its fast
// path), for 1, 2, 4 and the default count of threads:
//   exact    kovrel_exactsum_threads, ns per element;
//   memory   a streaming read of the same array by as many threads, each its
//            block (the memory limit: what no sum on those threads can beat);
//   vs mem   exact / memory;
//   vs 1     kovrel_exactsum on one thread / exact (the speed-up).
// Then the checks of the targets: at 2^26 with the default count at most
// 1.3x the memory limit; with 4 threads at least 3x one thread where one
// thread is not already at the memory limit (its time above 1.3x the
// 4-thread memory limit); never slower than one thread (5% allowed for
// noise).
//
//   kovrel_threads_bench [tune]
//
// tune adds the measurements behind the library's constants: the block
// length from which two threads beat one, and the time at 2^26 for every
// thread count up to the cores.
//
// Each figure is the least of several repetitions spread over the run: other
// work on a shared machine only adds time.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kovrel/kovrel.h"
#include "threads/threads.hpp"

namespace {

namespace th = kovrel::threads;
using Clock = std::chrono::steady_clock;

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) return line.substr(colon + 2);
    }
  }
  return "unknown CPU";
}

std::vector<double> make(bool spread, std::size_t n) {
  std::mt19937_64 gen(20261224 + n + (spread ? 1 : 0));
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-300, 300);
  std::vector<double> x(n);
  for (auto &v : x) v = spread ? std::ldexp(unit(gen), exponent(gen)) : unit(gen);
  return x;
}

// Seconds of the fastest of `reps` runs of f, each run repeated until it
// takes at least 20 ms.
double best(const std::function<void()> &f, int reps) {
  double least = 1e30;
  for (int r = 0; r < reps; ++r) {
    int inner = 0;
    const auto t0 = Clock::now();
    double elapsed;
    do {
      f();
      ++inner;
      elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    } while (elapsed < 0.02);
    least = std::min(least, elapsed / inner);
  }
  return least;
}

volatile std::uint64_t g_sink;

// A streaming read of x[0 .. n-1]: the xor of every element's bits, in
// eight independent lanes (the compiler keeps them in vector registers).
std::uint64_t read_block(const double *x, std::size_t n) {
  std::uint64_t lane[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 8; ++k) {
      std::uint64_t b;
      std::memcpy(&b, x + i + k, sizeof b);
      lane[k] ^= b;
    }
  for (; i < n; ++i) {
    std::uint64_t b;
    std::memcpy(&b, x + i, sizeof b);
    lane[0] ^= b;
  }
  std::uint64_t r = 0;
  for (auto l : lane) r ^= l;
  return r;
}

// The same read cut into `threads` blocks, each on a thread started for the
// call (as the exact sum starts its own), the first on the caller's.
void stream(const std::vector<double> &x, int threads) {
  const std::size_t n = x.size();
  std::vector<std::uint64_t> r(static_cast<std::size_t>(threads));
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t)
    pool.emplace_back([&, t] {
      const std::size_t a = n * t / threads, b = n * (t + 1) / threads;
      r[static_cast<std::size_t>(t)] = read_block(x.data() + a, b - a);
    });
  r[0] = read_block(x.data(), n / threads);
  for (auto &p : pool) p.join();
  std::uint64_t all = 0;
  for (auto v : r) all ^= v;
  g_sink = all;
}

double g_s, g_e;

void exact_threads(const std::vector<double> &x, int threads) {
  kovrel_exactsum_threads(x.data(), static_cast<std::int32_t>(x.size()), threads, &g_s, &g_e);
}
void exact_one(const std::vector<double> &x) {
  kovrel_exactsum(x.data(), static_cast<std::int32_t>(x.size()), &g_s, &g_e);
}

int reps_for(std::size_t n) { return n >= (std::size_t{1} << 26) ? 9 : 21; }

struct Row {
  double exact, memory;
};

void tune() {
  std::printf("\nTuning: two threads against one, by block length (spread and uniform data)\n");
  std::printf("%10s | %-22s | %-22s\n", "block", "uniform: 1 / 2 threads", "spread: 1 / 2 threads");
  for (int lg = 12; lg <= 19; ++lg) {
    const std::size_t b = std::size_t{1} << lg;
    std::printf("%10zu |", b);
    for (bool spread : {false, true}) {
      const auto x = make(spread, 2 * b);
      const auto n = static_cast<std::int32_t>(x.size());
      const double one = best([&] { exact_one(x); }, 9);
      const double two = best(
          [&] {
            kovrel_exact acc;
            kovrel_exact_init(&acc);
            th::add_blocks(&acc, x.data(), n, 2, &th::start_thread);
            kovrel_exact_round(&acc, &g_s, &g_e);
          },
          9);
      std::printf(" %20.2fx |", one / two);
    }
    std::printf("\n");
  }
  const int cores = th::available_cores();
  std::printf("\nTuning: n = 2^26, ns per element by thread count (exact, memory)\n");
  for (bool spread : {false, true}) {
    const auto x = make(spread, std::size_t{1} << 26);
    const auto n = static_cast<std::int32_t>(x.size());
    std::printf("%-8s", spread ? "spread" : "uniform");
    for (int t = 1; t <= std::min(cores, th::kMost); ++t) {
      const double e = best(
          [&] {
            kovrel_exact acc;
            kovrel_exact_init(&acc);
            th::add_blocks(&acc, x.data(), n, t, &th::start_thread);
            kovrel_exact_round(&acc, &g_s, &g_e);
          },
          3);
      const double m = best([&] { stream(x, t); }, 3);
      std::printf(" %d: %.3f %.3f |", t, e * 1e9 / n, m * 1e9 / n);
      std::fflush(stdout);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char **argv) {
  const int cores = th::available_cores();
  const int dflt = th::default_thread_count();
  std::printf("kovrel_threads_bench on %s, %d cores available, default thread count %d\n",
              cpu_model().c_str(), cores, dflt);
  std::printf("ns per element; vs mem = exact / memory limit, vs 1 = one-thread exact sum / exact\n\n");
  const int counts[] = {1, 2, 4, 0};
  std::printf("%-8s %6s |", "data", "n");
  for (int t : counts) {
    char head[32];
    std::snprintf(head, sizeof head, "%d thread%s", t ? t : dflt, t == 1 ? "" : "s");
    std::printf(" %-13s%-13s |", t ? head : (std::string(head) + " (default)").c_str(), "");
  }
  std::printf("\n%-8s %6s |", "", "");
  for (int k = 0; k < 4; ++k) std::printf(" exact  memory vs mem vs 1 |");
  std::printf("\n");

  int missed = 0;
  std::string notes;
  for (int lg : {20, 24, 26})
    for (bool spread : {false, true}) {
      const auto x = make(spread, std::size_t{1} << lg);
      const int reps = reps_for(x.size());
      const double n = static_cast<double>(x.size());
      Row rows[4];
      // Interleaved rounds, each figure once a round: every figure sees the
      // same stretch of the run, and as many tries.
      for (auto &r : rows) r = {1e30, 1e30};
      double one = 1e30;
      for (int round = 0; round < reps; ++round) {
        one = std::min(one, best([&] { exact_one(x); }, 1));
        for (int k = 0; k < 4; ++k) {
          rows[k].exact = std::min(rows[k].exact, best([&] { exact_threads(x, counts[k]); }, 1));
          rows[k].memory = std::min(rows[k].memory, best([&] { stream(x, counts[k] ? counts[k] : dflt); }, 1));
        }
      }
      std::printf("%-8s   2^%d |", spread ? "spread" : "uniform", lg);
      for (auto &r : rows)
        std::printf(" %5.3f %6.3f %5.2fx %4.2fx |", r.exact * 1e9 / n, r.memory * 1e9 / n,
                    r.exact / r.memory, one / r.exact);
      std::printf("\n");

      char line[200];
      const char *data = spread ? "spread" : "uniform";
      for (int k = 0; k < 4; ++k)
        if (rows[k].exact > 1.05 * one) {
          std::snprintf(line, sizeof line, "MISSED %s 2^%d, %d threads: %.2fx the one-thread time\n",
                        data, lg, counts[k] ? counts[k] : dflt, rows[k].exact / one);
          notes += line, ++missed;
        }
      if (one > 1.3 * rows[2].memory && one / rows[2].exact < 3.0) {
        std::snprintf(line, sizeof line, "MISSED %s 2^%d: 4 threads only %.2fx one thread\n", data, lg,
                      one / rows[2].exact);
        notes += line, ++missed;
      }
      if (lg == 26 && rows[3].exact > 1.3 * rows[3].memory) {
        std::snprintf(line, sizeof line, "MISSED %s 2^26, default threads: %.2fx the memory limit\n",
                      data, rows[3].exact / rows[3].memory);
        notes += line, ++missed;
      }
    }
  std::printf("\n%s%s\n", notes.c_str(),
              missed ? "some targets missed" :
                       "targets met: 2^26 default <= 1.3x memory; 4 threads >= 3x one where one is "
                       "not at the memory limit; never slower than one thread");
  if (argc > 1 && std::strcmp(argv[1], "tune") == 0) tune();
  return 0;
}
