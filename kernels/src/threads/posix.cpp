// Threads, a mutex and the core count with POSIX threads (in the C library
// itself on current glibc: no library added).
// Compiled for every target but Windows (so that a build may take every source).
#include "../strict.hpp"  // the library's strict binary64 guard, as in every source of it

#if !defined(_WIN32)

#include "threads.hpp"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

namespace kovrel {
namespace threads {

namespace {

void *entry(void *block) {
  take_block(static_cast<Block *>(block));
  return nullptr;
}

}  // namespace

// The thread starts with every signal blocked (the mask is inherited), so
// that no signal meant for the host's own threads is handled on it; the
// caller's mask is restored at once.
bool start_thread(Handle *handle, Block *block) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool started = false;
  if (pthread_attr_setstacksize(&attr, kStackBytes) == 0) {
    sigset_t all, old;
    sigfillset(&all);
    const bool masked = pthread_sigmask(SIG_SETMASK, &all, &old) == 0;
    started = pthread_create(handle, &attr, &entry, block) == 0;
    if (masked) pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  pthread_attr_destroy(&attr);
  return started;
}

void join_thread(Handle handle) { pthread_join(handle, nullptr); }

void mutex_init(Mutex &m) { pthread_mutex_init(&m.lock, nullptr); }
void mutex_lock(Mutex &m) { pthread_mutex_lock(&m.lock); }
bool mutex_try_lock(Mutex &m) { return pthread_mutex_trylock(&m.lock) == 0; }
void yield_thread() { sched_yield(); }
void mutex_unlock(Mutex &m) { pthread_mutex_unlock(&m.lock); }
void mutex_destroy(Mutex &m) { pthread_mutex_destroy(&m.lock); }

int available_cores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? (online < kMost ? static_cast<int>(online) : kMost) : 1;
}

}  // namespace threads
}  // namespace kovrel

#endif
