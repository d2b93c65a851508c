// The blocks of a threaded exact sum, and how many threads a call uses.
#include "../strict.hpp"  // the library's strict binary64 guard, as in every source of it

#include "threads.hpp"

#include <cstdlib>

namespace kovrel {
namespace threads {

void take_block(Block *block) {
  kovrel_exact part;
  kovrel_exact_init(&part);
  kovrel_exact_add(&part, block->x, block->n);
  Shared *shared = block->shared;
  // The caller holds the mutex until its own blocks are in; a thread that
  // ends before it yields and tries again rather than sleeping, so that the
  // threads merge one after the other as soon as the caller lets go (a
  // wake-up from sleep costs far more than a merge, and they would come one
  // after the other), and sleeps only after kPatience tries.
  int tries = 0;
  while (!mutex_try_lock(shared->mutex)) {
    if (++tries == kPatience) {
      mutex_lock(shared->mutex);
      break;
    }
    yield_thread();
  }
  kovrel_exact_merge(shared->sum, &part);
  mutex_unlock(shared->mutex);
}

// The caller takes block 0, and every block whose thread did not start,
// straight into acc while it holds the mutex: its frame keeps no
// accumulator beside acc. The threads merge their own after it lets go.
void add_blocks(kovrel_exact *acc, const double *x, std::int32_t n, int count, Starter start) {
  Shared shared;
  shared.sum = acc;
  mutex_init(shared.mutex);
  Block blocks[kMost];
  Handle handles[kMost];
  const auto begin = [n, count](int i) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(n) * i / count);
  };

  mutex_lock(shared.mutex);
  for (int i = 1; i < count; ++i) {
    blocks[i].shared = &shared;
    blocks[i].x = x + begin(i);
    blocks[i].n = begin(i + 1) - begin(i);
    blocks[i].started = start(&handles[i], &blocks[i]);
  }
  kovrel_exact_add(acc, x, begin(1));
  for (int i = 1; i < count; ++i) {
    if (!blocks[i].started) kovrel_exact_add(acc, blocks[i].x, blocks[i].n);
  }
  mutex_unlock(shared.mutex);
  for (int i = 1; i < count; ++i) {
    if (blocks[i].started) join_thread(handles[i]);
  }
  mutex_destroy(shared.mutex);
}

int parse_thread_count(const char *v) {
  if (v == nullptr || *v == '\0') return 0;
  char *end = nullptr;
  const long t = std::strtol(v, &end, 10);
  if (end == v || *end != '\0' || t < 1) return 0;
  return t > kMost ? kMost : static_cast<int>(t);
}

int default_thread_count() {
  const int asked = parse_thread_count(std::getenv("KOVREL_THREADS"));
  if (asked > 0) return asked;
  const int cores = available_cores();
  return cores < kDefaultMost ? cores : kDefaultMost;
}

int thread_count(std::int32_t n, int threads, std::int32_t min_block) {
  if (n / 8 < min_block) return 1;
  int t = threads > 0 ? (threads < kMost ? threads : kMost) : default_thread_count();
  if (t > n / min_block) t = static_cast<int>(n / min_block);
  return t < 1 ? 1 : t;
}

}  // namespace threads
}  // namespace kovrel
