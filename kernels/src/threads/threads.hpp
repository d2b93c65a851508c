// The exact sum on several threads: one array cut into contiguous blocks,
// each block added by a thread of its own into an accumulator of its own,
// the accumulators merged. Every value involved is exact (the accumulator's
// contract), so neither the cut nor the order of the merges changes a bit of
// the result.
//
// Threads are started for a call and joined before it returns: nothing
// outlives a call, so a host may unload the library between two calls. The
// caller's thread takes the first block itself, and every block whose thread
// did not start.
//
// This header is the library's own (the exported entry points in api.cpp and
// the tests use it); nothing in it is exported.
#ifndef KOVREL_THREADS_THREADS_HPP
#define KOVREL_THREADS_THREADS_HPP

#include <cstddef>
#include <cstdint>

#include "kovrel/kovrel.h"

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#else
#  include <pthread.h>
#endif

namespace kovrel {
namespace threads {

// Tuning, measured with kovrel_threads_bench (docs/parallel.md).
// Every block has at least kMinBlock elements, and arrays of fewer than
// 8 kMinBlock stay on the caller's thread: below that, starting threads
// may cost more than they save.
constexpr std::int32_t kMinBlock = std::int32_t{1} << 18;
// The default count stops at kDefaultMost: beyond it the memory, not the
// arithmetic, sets the speed.
constexpr int kDefaultMost = 12;
// No call uses more threads than kMost, whatever is asked (it bounds the
// caller's frame: a handle and a block per thread).
constexpr int kMost = 64;
// The stack of a started thread: its accumulator, kovrel_exact_add's frame
// (at most KOVREL_STACK_MOST) and room to spare.
constexpr std::size_t kStackBytes = std::size_t{256} * 1024;
// A thread that ends its block while the caller still holds the mutex tries
// this many times (yielding between tries) before it sleeps on it.
constexpr int kPatience = 2000;

#if defined(_WIN32)
using Handle = HANDLE;
struct Mutex {
  SRWLOCK lock;
};
#else
using Handle = pthread_t;
struct Mutex {
  pthread_mutex_t lock;
};
#endif

// What a call shares with its threads: the accumulator that takes every
// block, and the mutex that guards it.
struct Shared {
  kovrel_exact *sum;
  Mutex mutex;
};

// A block and the thread that takes it.
struct Block {
  Shared *shared;
  const double *x;
  std::int32_t n;
  bool started;
};

// Given a block whose shared accumulator is guarded by its mutex, adds
// x[0 .. n-1] into an accumulator of the thread's own, then merges that into
// the shared one while holding the mutex. The body of every started thread.
void take_block(Block *block);

// Platform layer (posix.cpp, windows.cpp).
// Starts a thread with a stack of kStackBytes that runs take_block(block),
// its handle in *handle; false (and nothing started) if it cannot start.
bool start_thread(Handle *handle, Block *block);
// Waits until the thread of a handle that start_thread gave has finished,
// and releases the handle.
void join_thread(Handle handle);
void mutex_init(Mutex &m);
void mutex_lock(Mutex &m);
// Takes the mutex if it is free (true), else returns false at once.
bool mutex_try_lock(Mutex &m);
// Lets another thread that is ready run on this core.
void yield_thread();
void mutex_unlock(Mutex &m);
void mutex_destroy(Mutex &m);
// The number of cores this process may run on (its affinity), at least 1.
int available_cores();

using Starter = bool (*)(Handle *, Block *);

// Given acc initialised, x[0 .. n-1] readable (n >= 0) and count in
// [1, kMost], adds x to acc as count contiguous blocks of n / count elements
// (rounded; some may be empty), blocks 1 .. count - 1 each on a thread that
// start gives, block 0 and any block whose thread failed to start on the
// caller's thread. Every thread is joined before it returns. acc gets the
// exact sum of x added, as kovrel_exact_add would give it.
void add_blocks(kovrel_exact *acc, const double *x, std::int32_t n, int count, Starter start);

// The thread count asked by the text of KOVREL_THREADS: a decimal integer
// (strtol's form: leading blanks and a sign allowed, nothing after it) of at
// least 1, larger ones taken as kMost; 0 when v is null, empty, junk, or
// below 1.
int parse_thread_count(const char *v);

// The default count: KOVREL_THREADS when it parses, else the available
// cores, at most kDefaultMost.
int default_thread_count();

// How many threads sum n elements when threads are asked (threads <= 0: the
// default; counts above kMost taken as kMost): 1 when n < 8 min_block,
// without reading the environment; else at most n / min_block, so that
// every block has at least min_block elements.
int thread_count(std::int32_t n, int threads, std::int32_t min_block);

}  // namespace threads
}  // namespace kovrel

#endif  // KOVREL_THREADS_THREADS_HPP
