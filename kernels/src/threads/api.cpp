// kovrel_exact_add_threads and kovrel_exactsum_threads: the exported entry
// points of the threaded exact sum (threads.hpp).
#include "../strict.hpp"  // the library's strict binary64 guard, as in every source of it

#include "kovrel/kovrel.h"

#include "threads.hpp"

namespace th = kovrel::threads;

extern "C" void kovrel_exact_add_threads(kovrel_exact *acc, const double *x, int32_t n,
                                         int threads) {
  const int count = th::thread_count(n, threads, th::kMinBlock);
  if (count <= 1) {
    kovrel_exact_add(acc, x, n);
    return;
  }
  th::add_blocks(acc, x, n, count, &th::start_thread);
}

extern "C" void kovrel_exactsum_threads(const double *x, int32_t n, int threads, double *s,
                                        double *e) {
  const int count = th::thread_count(n, threads, th::kMinBlock);
  if (count <= 1) {
    kovrel_exactsum(x, n, s, e);
    return;
  }
  kovrel_exact acc;
  kovrel_exact_init(&acc);
  th::add_blocks(&acc, x, n, count, &th::start_thread);
  kovrel_exact_round(&acc, s, e);
}
