// The ways an element can take through the exact sum, for the library's own
// tests: a test build of the exact sum's sources (KOVREL_EXACTSUM_TESTING)
// forces one of them, and the instruction set of its fast path, and must
// give the bits of the library, since every way is exact.
// Not part of the library's interface.
#ifndef KOVREL_EXACTSUM_WAYS_HPP
#define KOVREL_EXACTSUM_WAYS_HPP

#include <cstdint>

#include "isa.hpp"
#include "kovrel/kovrel.h"

namespace kovrel {
namespace exact {

// Which way the elements take: kAdaptive in the library; the others force
// one way: the fast path alone (what fails it, one by one into the group
// sums), or the integer accumulators alone.
enum class Way { kAdaptive, kFastOnly, kDirectOnly };
// Where the integer accumulators' elements go: the group sums directly
// (arrays of up to 4096 elements in the library), or the large
// superaccumulator (longer ones).
enum class Route { kGroupSums, kLarge };

#if defined(KOVREL_EXACTSUM_TESTING)
// kovrel_exact_add with the way and the route forced.
void add_forced(kovrel_exact *acc, const double *x, std::int32_t n, Way way, Route route);
// The fast path on the registers of isa from now on, for every call of the
// test build (isa.hpp; not thread-safe against calls in flight). Returns
// null, or why the build or the CPU cannot run it (nothing changed then).
const char *force_isa(Isa isa);
#endif

}  // namespace exact
}  // namespace kovrel

#endif  // KOVREL_EXACTSUM_WAYS_HPP
