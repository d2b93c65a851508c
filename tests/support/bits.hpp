// IEEE 754 binary64 bit fields for the tests: values built from their fields,
// shown as hex floats with their bit pattern, and compared by bits (signed
// zeros distinguished, any NaN matching any NaN). Needs only the C++ library.
#ifndef KOVREL_TEST_BITS_HPP
#define KOVREL_TEST_BITS_HPP

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace kovrel {
namespace test {

inline std::uint64_t bits_of(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

inline double from_bits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

constexpr std::uint64_t kSignBit = 0x8000000000000000u;
constexpr std::uint64_t kExponentMask = 0x7ff0000000000000u;
constexpr std::uint64_t kFractionMask = 0x000fffffffffffffu;

// The value with the given sign (0 or 1), biased exponent (0 .. 2047) and
// 52-bit fraction field.
inline double from_fields(unsigned sign, unsigned biased_exponent, std::uint64_t fraction) {
  return from_bits((std::uint64_t{sign & 1u} << 63) |
                   ((std::uint64_t{biased_exponent} & 0x7ffu) << 52) | (fraction & kFractionMask));
}

inline bool is_nan_bits(std::uint64_t b) {
  return (b & kExponentMask) == kExponentMask && (b & kFractionMask) != 0;
}

// Bit equality, except that every NaN equals every NaN (sign and payload are
// not specified for NaN results).
inline bool same_bits(double got, double want) {
  const std::uint64_t g = bits_of(got), w = bits_of(want);
  return g == w || (is_nan_bits(g) && is_nan_bits(w));
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();          // 0x1.fffffffffffffp1023
constexpr double kMinNormal = std::numeric_limits<double>::min();    // 0x1p-1022
constexpr double kMinSub = std::numeric_limits<double>::denorm_min(); // 0x1p-1074

// "0x1.8p+1 [4008000000000000]": the value as a C hex float and its bits.
inline std::string describe(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a [%016" PRIx64 "]", v, bits_of(v));
  return buf;
}

}  // namespace test
}  // namespace kovrel

#endif  // KOVREL_TEST_BITS_HPP
