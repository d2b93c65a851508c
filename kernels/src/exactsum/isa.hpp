// The instruction sets of the exact sum's fast path, and the one picked.
//
// The fast path (fast_path.hpp) is built for the baseline of the target
// (SSE2 on x86, the portable twin elsewhere) and, on x86 with GCC or Clang,
// once more for AVX2 (fast_avx2.cpp) and for AVX-512 (fast_avx512.cpp),
// each unit with its own flags. One of them is picked at the first call
// (isa.cpp): the widest that the CPU has, that the operating system saves
// the registers of, and that KOVREL_ISA in the environment allows (sse2,
// avx2 or avx512: the widest allowed; other values are ignored). Every path
// adds exactly the same value to the accumulator (the parts of an epoch sum
// exactly in any grouping, for any number of lanes), so the choice changes
// no bit of any result; only the time.
//
// The units share only what is declared here, in C types: their own
// copies of the accumulator's code live in namespaces of their own
// (common.hpp).
#ifndef KOVREL_EXACTSUM_ISA_HPP
#define KOVREL_EXACTSUM_ISA_HPP

#include <cstdint>

#include "kovrel/kovrel.h"

namespace kovrel {
namespace exact {

// What an epoch of the fast path did: runs of 4 taken (all of them, or
// fewer if the epoch failed), and whether more than 1 run in 16 failed.
struct FastOutcome {
  std::int32_t runs;
  bool failing;
};

// One epoch: x[0 .. 4 runs - 1] (runs <= kEpoch / 4) into the group sums
// held by acc, from the bound exponent *m, which it updates for the next
// epoch of the same call. Exact.
using FastEpoch = FastOutcome (*)(kovrel_exact *acc, int *m, const double *x, std::int32_t runs);

// The paths, narrowest first.
enum class Isa { kBaseline, kAvx2, kAvx512 };
constexpr int kIsaCount = 3;

// The path of each set in this build, or null where the build has none (a
// compiler without the flags, another target, a copy of the sources built
// without the project's flags). Constants, not functions: nothing to run
// before the pick.
extern const FastEpoch kFastEpochBaseline;
extern const FastEpoch kFastEpochAvx2;
extern const FastEpoch kFastEpochAvx512;

// Whether the CPU and the operating system run the set's path; null if
// they do, else why not (for the tests' report).
const char *isa_missing(Isa isa);

// The path to take, picked at the first call (any thread: every thread
// picks the same one, and the pick is stored as one word).
FastEpoch fast_epoch_picked();

}  // namespace exact
}  // namespace kovrel

#endif  // KOVREL_EXACTSUM_ISA_HPP
