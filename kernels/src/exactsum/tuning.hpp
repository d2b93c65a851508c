// The tuning constants of the exact sum, in one place. None of them changes
// a value: every way in is exact, so they decide only how fast the result
// comes (docs/speed.md has the measurements behind them). The bounds that
// depend on them are stated where they are kept.
#ifndef KOVREL_EXACTSUM_TUNING_HPP
#define KOVREL_EXACTSUM_TUNING_HPP

#include <cstdint>

namespace kovrel {
namespace exact {

// Fast path: an epoch (the elements between two flushes of its sums) holds
// at most 2^kLog2Epoch elements; the extraction's bounds are stated for it.
constexpr int kLog2Epoch = 10;
constexpr std::int32_t kEpoch = std::int32_t{1} << kLog2Epoch;
// The first epoch of a try, and the epochs after a failed one.
constexpr std::int32_t kFirstEpoch = 16;

// Far elements (inf, NaN, or too far above the fast path's bound to raise
// it) that an epoch takes alone beside the runs they are in, without
// counting those as failed runs.
constexpr int kFarFree = 4;

// Arrays longer than this take the large superaccumulator for what the fast
// path cannot take; shorter ones the group sums directly.
constexpr std::int32_t kLongFrom = 4 * kEpoch + 1;

// After a failed epoch, this many elements go straight into the integer
// sums before the next try, twice as many after each failed try again, up
// to kStretchMost.
constexpr std::int32_t kShortFirstStretch = 1024;
constexpr std::int32_t kLongFirstStretch = 64;
constexpr std::int32_t kStretchMost = std::int32_t{1} << 16;

// Large superaccumulator: the first kProbe elements that reach the slots in
// a call count how often one meets the slot of the one before; from 1 in
// kProbeShare on, two tables (x86-64 step only).
constexpr int kProbe = 256;
constexpr int kProbeShare = 8;

}  // namespace exact
}  // namespace kovrel

#endif  // KOVREL_EXACTSUM_TUNING_HPP
