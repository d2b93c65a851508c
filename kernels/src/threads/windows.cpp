// Threads, a mutex and the core count with the Windows API (kernel32 only:
// the DLL's dependencies stay the system's).
// Compiled for Windows only (so that a build may take every source).
#include "../strict.hpp"  // the library's strict binary64 guard, as in every source of it

#if defined(_WIN32)

#include "threads.hpp"

namespace kovrel {
namespace threads {

namespace {

DWORD WINAPI entry(LPVOID block) {
  take_block(static_cast<Block *>(block));
  return 0;
}

}  // namespace

bool start_thread(Handle *handle, Block *block) {
  HANDLE h = CreateThread(nullptr, kStackBytes, &entry, block, STACK_SIZE_PARAM_IS_A_RESERVATION,
                          nullptr);
  if (h == nullptr) return false;
  *handle = h;
  return true;
}

void join_thread(Handle handle) {
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
}

void mutex_init(Mutex &m) { InitializeSRWLock(&m.lock); }
void mutex_lock(Mutex &m) { AcquireSRWLockExclusive(&m.lock); }
bool mutex_try_lock(Mutex &m) { return TryAcquireSRWLockExclusive(&m.lock) != 0; }
void yield_thread() { SwitchToThread(); }
void mutex_unlock(Mutex &m) { ReleaseSRWLockExclusive(&m.lock); }
void mutex_destroy(Mutex &) {}

int available_cores() {
  DWORD_PTR process = 0, system = 0;
  int count = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    for (; process != 0; process &= process - 1) ++count;
  }
  if (count > 0) return count;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

}  // namespace threads
}  // namespace kovrel

#endif
