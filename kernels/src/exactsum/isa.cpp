// The pick of the fast path's instruction set (isa.hpp): the CPU's features
// from cpuid, the registers the operating system saves from xgetbv, the cap
// from KOVREL_ISA. The baseline's path is built here.
#include "fast_path.hpp"
#include "isa.hpp"
#include "ways.hpp"

#include <atomic>
#include <cstdlib>
#include <initializer_list>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#  include <cpuid.h>
#  define KOVREL_CPUID 1
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#  include <intrin.h>
#  define KOVREL_CPUID 1
#else
#  define KOVREL_CPUID 0
#endif

namespace kovrel {
namespace exact {

const FastEpoch kFastEpochBaseline = &fast_epoch<Baseline>;

namespace {

#if KOVREL_CPUID
// Registers a, b, c, d of cpuid leaf `leaf`, subleaf `sub`; false if the
// CPU has no such leaf.
bool cpuid(unsigned leaf, unsigned sub, unsigned r[4]) {
#  if defined(__GNUC__)
  if (static_cast<unsigned>(__get_cpuid_max(leaf & 0x80000000u, nullptr)) < leaf) return false;
  __cpuid_count(leaf, sub, r[0], r[1], r[2], r[3]);
#  else
  int v[4];
  __cpuid(v, static_cast<int>(leaf & 0x80000000u));
  if (static_cast<unsigned>(v[0]) < leaf) return false;
  __cpuidex(v, static_cast<int>(leaf), static_cast<int>(sub));
  for (int k = 0; k < 4; ++k) r[k] = static_cast<unsigned>(v[k]);
#  endif
  return true;
}

// The register state the operating system saves (XCR0); call only where
// cpuid shows OSXSAVE.
std::uint64_t xcr0() {
#  if defined(__GNUC__)
  unsigned lo, hi;
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(0));  // xgetbv
  return (std::uint64_t{hi} << 32) | lo;
#  else
  return _xgetbv(0);
#  endif
}
#endif

// Why the CPU or the system cannot run the set's code: null if it can.
const char *cpu_lacks(Isa isa) {
  if (isa == Isa::kBaseline) return nullptr;
#if KOVREL_CPUID
  unsigned r1[4], r7[4];
  if (!cpuid(1, 0, r1)) return "the CPU has no cpuid leaf 1";
  const bool osxsave = (r1[2] >> 27) & 1u, avx = (r1[2] >> 28) & 1u;
  if (!avx) return "the CPU has no AVX";
  if (!osxsave) return "the operating system does not enable XSAVE";
  const std::uint64_t saved = xcr0();
  if ((saved & 0x6u) != 0x6u) return "the operating system does not save the YMM registers";
  if (!cpuid(7, 0, r7)) return "the CPU has no cpuid leaf 7";
  if (!((r7[1] >> 5) & 1u)) return "the CPU has no AVX2";
  if (isa == Isa::kAvx2) return nullptr;
  // AVX-512 F, DQ, BW and VL (EBX bits 16, 17, 30, 31); opmask, ZMM 0-15
  // upper halves and ZMM 16-31 saved (XCR0 bits 5, 6, 7).
  const unsigned want = (1u << 16) | (1u << 17) | (1u << 30) | (1u << 31);
  if ((r7[1] & want) != want) return "the CPU lacks one of AVX-512 F, DQ, BW, VL";
  if ((saved & 0xe0u) != 0xe0u) return "the operating system does not save the AVX-512 registers";
  return nullptr;
#else
  return "not an x86 CPU";
#endif
}

FastEpoch built(Isa isa) {
  switch (isa) {
    case Isa::kAvx512: return kFastEpochAvx512;
    case Isa::kAvx2: return kFastEpochAvx2;
    case Isa::kBaseline: break;
  }
  return kFastEpochBaseline;
}

// The widest set that KOVREL_ISA allows (all of them if it is unset or
// names none of them).
Isa cap_from_environment() {
  const char *v = std::getenv("KOVREL_ISA");
  if (!v) return Isa::kAvx512;
  const auto is = [v](const char *name) {
    std::size_t k = 0;
    for (; name[k] && v[k] == name[k]; ++k) {
    }
    return !name[k] && !v[k];
  };
  if (is("sse2")) return Isa::kBaseline;
  if (is("avx2")) return Isa::kAvx2;
  return Isa::kAvx512;
}

FastEpoch pick() {
  const Isa cap = cap_from_environment();
  for (Isa isa : {Isa::kAvx512, Isa::kAvx2}) {
    if (static_cast<int>(isa) > static_cast<int>(cap)) continue;
    if (!isa_missing(isa)) return built(isa);
  }
  return kFastEpochBaseline;
}

// The pick, null until the first call. A word that any thread may store:
// each stores the same value.
std::atomic<FastEpoch> g_picked{nullptr};

}  // namespace

const char *isa_missing(Isa isa) {
  if (!built(isa)) return "this build has no code for it";
  return cpu_lacks(isa);
}

FastEpoch fast_epoch_picked() {
  FastEpoch f = g_picked.load(std::memory_order_relaxed);
  if (!f) {
    f = pick();
    g_picked.store(f, std::memory_order_relaxed);
  }
  return f;
}

#if defined(KOVREL_EXACTSUM_TESTING)
const char *force_isa(Isa isa) {
  if (const char *why = isa_missing(isa)) return why;
  g_picked.store(built(isa), std::memory_order_relaxed);
  return nullptr;
}
#endif

}  // namespace exact
}  // namespace kovrel
