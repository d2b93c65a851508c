// Memory that traps on access: a run of doubles between two no-access pages,
// so a kernel that reads past either end of its array, or writes to it,
// faults instead of passing by luck.
#ifndef KOVREL_TEST_GUARDED_HPP
#define KOVREL_TEST_GUARDED_HPP

#include <cstddef>
#include <cstdlib>
#include <cstdio>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <sys/mman.h>
#  include <unistd.h>
#endif

namespace kovrel {
namespace test {

// Layout: [no access][data pages][no access]. data() points to the first
// double of the data pages, end() one past the last, so that the array
// end() - n .. end() - 1 is followed directly by the trap page.
class GuardedDoubles {
 public:
  explicit GuardedDoubles(std::size_t min_count) {
    page_ = page_size();
    data_bytes_ = (min_count * sizeof(double) + page_ - 1) / page_ * page_;
    if (data_bytes_ == 0) data_bytes_ = page_;
    total_ = data_bytes_ + 2 * page_;
#if defined(_WIN32)
    base_ = static_cast<char *>(VirtualAlloc(nullptr, total_, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
    if (!base_) fail("VirtualAlloc");
#else
    void *p = mmap(nullptr, total_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) fail("mmap");
    base_ = static_cast<char *>(p);
#endif
    set_writable(true);
  }
  ~GuardedDoubles() {
#if defined(_WIN32)
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, total_);
#endif
  }
  GuardedDoubles(const GuardedDoubles &) = delete;
  GuardedDoubles &operator=(const GuardedDoubles &) = delete;

  double *data() const { return reinterpret_cast<double *>(base_ + page_); }
  double *end() const { return reinterpret_cast<double *>(base_ + page_ + data_bytes_); }
  std::size_t count() const { return data_bytes_ / sizeof(double); }
  // An address inside the leading no-access page.
  const double *trap() const { return reinterpret_cast<const double *>(base_); }

  // Writable while the test fills it, read-only while the kernel runs.
  void set_writable(bool writable) {
#if defined(_WIN32)
    DWORD old;
    if (!VirtualProtect(base_ + page_, data_bytes_, writable ? PAGE_READWRITE : PAGE_READONLY, &old))
      fail("VirtualProtect");
#else
    if (mprotect(base_ + page_, data_bytes_, writable ? PROT_READ | PROT_WRITE : PROT_READ) != 0)
      fail("mprotect");
#endif
  }

 private:
  static std::size_t page_size() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
  }
  [[noreturn]] static void fail(const char *what) {
    std::fprintf(stderr, "GuardedDoubles: %s failed\n", what);
    std::abort();
  }

  std::size_t page_ = 0, data_bytes_ = 0, total_ = 0;
  char *base_ = nullptr;
};

}  // namespace test
}  // namespace kovrel

#endif  // KOVREL_TEST_GUARDED_HPP
