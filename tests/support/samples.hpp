// Inputs for the differential tests and for the vector file: named sets of
// pairs and of arrays, each drawn from its own stream of a seeded generator,
// so that a set is the same on every platform for the same seed.
//
// The seed is KOVREL_SEED from the environment when set (decimal or 0x hex),
// else kDefaultSeed; tests print it so that a failure can be replayed.
#ifndef KOVREL_TEST_SAMPLES_HPP
#define KOVREL_TEST_SAMPLES_HPP

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bits.hpp"

namespace kovrel {
namespace test {

constexpr std::uint64_t kDefaultSeed = 20261222;

inline std::uint64_t seed_from_env() {
  const char *v = std::getenv("KOVREL_SEED");
  if (!v || !*v) return kDefaultSeed;
  return std::strtoull(v, nullptr, 0);
}

// SplitMix64 (Steele, Lea, Flood 2014): small, fast, and fixed bit for bit.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  // A stream of its own for each name, so that sets do not shift each other.
  Rng(std::uint64_t seed, const char *name) : state_(seed) {
    for (const char *c = name; *c; ++c) state_ = (state_ ^ static_cast<unsigned char>(*c)) * 0x100000001b3u;
    next();
  }
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi].
  int in(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  // Uniform in [0, n).
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool chance(int percent) { return in(1, 100) <= percent; }
  unsigned sign() { return static_cast<unsigned>(next() & 1u); }

  // A random fraction and sign with the unbiased exponent e clamped to the
  // binary64 range: below -1022 the value is subnormal (or zero).
  double with_exponent(int e) {
    const std::uint64_t fraction = next() & kFractionMask;
    if (e < -1022) {
      const int shift = -1022 - e;  // subnormal: keep the top bits only
      const std::uint64_t f = shift >= 52 ? 1u : ((fraction | (std::uint64_t{1} << 52)) >> shift);
      return from_fields(sign(), 0, f);
    }
    if (e > 1023) e = 1023;
    return from_fields(sign(), static_cast<unsigned>(e + 1023), fraction);
  }

 private:
  std::uint64_t state_;
};

// Values where the rules of the arithmetic change: signed zeros, subnormals,
// the ends of the normal range, infinities, NaNs (quiet, signalling, with
// payload and sign), and neighbours of 1.
inline const std::vector<double> &special_values() {
  static const std::vector<double> values = [] {
    const double positive[] = {0.0,
                               kMinSub,
                               from_bits(0x000fffffffffffffu),  // largest subnormal
                               kMinNormal,
                               0x1p-60,
                               0x1p-54,
                               0x1p-53,
                               1e-16,
                               0.1,
                               0x1.fffffffffffffp-1,
                               1.0,
                               0x1.0000000000001p0,
                               1.5,
                               3.0,
                               0x1p53,
                               0x1p100,
                               0x1p970,
                               0x1p1023,
                               kMax,
                               kInf,
                               kNaN,
                               from_bits(0x7ff0000000000001u),   // signalling NaN
                               from_bits(0x7ff8000000c0ffeeu)};  // quiet NaN with payload
    std::vector<double> v;
    for (double p : positive) {
      v.push_back(p);
      v.push_back(from_bits(bits_of(p) ^ kSignBit));
    }
    return v;
  }();
  return values;
}

struct PairSet {
  std::string name;
  std::vector<std::pair<double, double>> pairs;
};
// Mixed data: huge, tiny, subnormal and zero elements of both signs (40%
// over the whole range), a few repeated values of either sign (20%), the
// rest within 2^+-30, and special_percent of inf or NaN.
inline std::vector<double> mixed_array(Rng &r, std::size_t n, int special_percent) {
  const std::vector<double> &sp = special_values();
  std::vector<double> x;
  for (std::size_t i = 0; i < n; ++i) {
    const int pick = r.in(1, 100);
    if (pick <= special_percent) {
      x.push_back(sp[r.below(sp.size())]);
    } else if (pick <= 40) {
      x.push_back(r.with_exponent(r.in(-1080, 1023)));
    } else if (pick <= 60 && !x.empty()) {
      x.push_back(r.chance(50) ? x[r.below(x.size())] : -x[r.below(x.size())]);
    } else {
      x.push_back(r.with_exponent(r.in(-30, 30)));
    }
  }
  return x;
}

struct ArraySet {
  std::string name;
  std::vector<std::vector<double>> arrays;
};

// Pairs. Sizes keep a full run of the MPFR reference well under a second.
inline std::vector<PairSet> pair_sets(std::uint64_t seed) {
  std::vector<PairSet> sets;
  const std::vector<double> &sp = special_values();
  {
    PairSet s{"special_values", {}};
    for (double a : sp)
      for (double b : sp) s.pairs.emplace_back(a, b);
    sets.push_back(std::move(s));
  }
  {
    PairSet s{"random_bits", {}};
    Rng r(seed, "pair/random_bits");
    for (int i = 0; i < 20000; ++i) s.pairs.emplace_back(from_bits(r.next()), from_bits(r.next()));
    sets.push_back(std::move(s));
  }
  {
    // Exponents up to 60 apart in either order: every rounding error and
    // every ordering decision occurs, across the whole exponent range.
    PairSet s{"near_exponents", {}};
    Rng r(seed, "pair/near_exponents");
    for (int i = 0; i < 30000; ++i) {
      const int e = r.in(-1080, 1023);
      s.pairs.emplace_back(r.with_exponent(e), r.with_exponent(e + r.in(-60, 60)));
    }
    sets.push_back(std::move(s));
  }
  {
    // |a| == |b|: the ordering must keep a first.
    PairSet s{"equal_magnitudes", {}};
    Rng r(seed, "pair/equal_magnitudes");
    for (double a : sp) s.pairs.emplace_back(a, from_bits(bits_of(a) ^ kSignBit));
    for (int i = 0; i < 5000; ++i) {
      const double a = r.chance(20) ? sp[r.below(sp.size())] : r.with_exponent(r.in(-1080, 1023));
      s.pairs.emplace_back(a, r.sign() ? from_bits(bits_of(a) ^ kSignBit) : a);
    }
    sets.push_back(std::move(s));
  }
  {
    // Sums at the overflow threshold and in the subnormal range.
    PairSet s{"range_ends", {}};
    Rng r(seed, "pair/range_ends");
    for (int i = 0; i < 10000; ++i) {
      const int e = i % 2 ? r.in(1018, 1023) : r.in(-1080, -1018);
      s.pairs.emplace_back(r.with_exponent(e), r.with_exponent(e - r.in(0, 56)));
    }
    sets.push_back(std::move(s));
  }
  return sets;
}

// Arrays. Lengths run through 1 .. 40 so that every remainder of an unrolled
// loop is met; the longer sets cross the 256-element blocks in which the
// kernels may change how they decide orderings (block ends at 255 .. 257,
// 511 .. 513, ...), and "regimes" alternates stretches where the orderings
// almost always go one way with stretches where they go either way.
inline std::vector<ArraySet> array_sets(std::uint64_t seed) {
  std::vector<ArraySet> sets;
  const std::vector<double> &sp = special_values();
  // count arrays; with count >= the number of lengths they cycle through
  // min_len .. max_len, else the lengths are random in that range.
  const auto fill = [&](const char *name, int count, int min_len, int max_len, auto element) {
    ArraySet s{name, {}};
    Rng r(seed, (std::string("array/") + name).c_str());
    const int span = max_len - min_len + 1;
    for (int i = 0; i < count; ++i) {
      const int n = count >= span ? min_len + i % span : r.in(min_len, max_len);
      std::vector<double> x;
      for (int k = 0; k < n; ++k) x.push_back(element(r, x));
      s.arrays.push_back(std::move(x));
    }
    sets.push_back(std::move(s));
    return &sets.back();
  };
  // Cancelling terms of magnitudes within 2^+-60: large compensations.
  const auto cancelling = [](Rng &r, const std::vector<double> &x) {
    if (!x.empty() && r.chance(25)) return from_bits(bits_of(x[r.below(x.size())]) ^ kSignBit);
    return r.with_exponent(r.in(-60, 60));
  };
  fill("cancellation", 4000, 1, 40, cancelling);
  ArraySet *long_set = fill("long", 16, 200, 1300, cancelling);
  for (int n : {255, 256, 257, 511, 512, 513, 769}) {
    Rng r(seed, ("array/long/" + std::to_string(n)).c_str());
    std::vector<double> x;
    while (static_cast<int>(x.size()) < n) x.push_back(cancelling(r, x));
    long_set->arrays.push_back(std::move(x));
  }
  // Stretches of 100 .. 400 elements: calm ones (a large sum, then elements
  // far below it and far above the compensation) and wild ones (cancelling
  // terms of all sizes).
  fill("regimes", 24, 900, 1600, [left = 0, calm = false](Rng &r, const std::vector<double> &x) mutable {
    const bool start = x.empty() || left == 0;
    if (start) {
      left = r.in(100, 400);
      calm = x.empty() ? r.chance(50) : !calm;
    }
    --left;
    if (!calm) return r.with_exponent(r.in(-60, 60));
    return r.with_exponent(start ? r.in(40, 44) : r.in(0, 8));
  });
  // Stretches of 520 .. 800 elements, each covering a whole 256-element
  // block, in which the ordering of the step against the compensation and
  // those of the steps against the sum change (nearly) never or at almost
  // every element, in the four combinations and in turn, the elements set
  // against the running sum S: far below S and far above its error (calm);
  // those alternating with elements far below the error (only the first
  // ordering changes); -2 S alternating with about S / 16 (S turns over at every
  // other element: the orderings against the sum change); -2 S, S 2^-30 and
  // far below the error in turn (both change).
  auto orderings = [sum = 0.0, left = 0, kind = 0, k = 0](Rng &r, const std::vector<double> &x) mutable {
    if (x.empty()) {
      kind = r.in(0, 3);
      left = r.in(520, 800);
      k = 0;
      return sum = r.with_exponent(40);
    }
    if (left-- == 0) {
      kind = (kind + 1) % 4;
      left = r.in(520, 800);
      k = 0;
    }
    const int e = std::ilogb(sum);
    const auto near_sum = [&](int lo, int hi) { return std::ldexp(r.with_exponent(r.in(lo, hi)), e); };
    double v = 0.0;
    switch (kind) {
      case 0: v = near_sum(-40, -32); break;
      case 1: v = k % 2 ? near_sum(-100, -90) : near_sum(-40, -32); break;
      case 2: v = k % 2 ? near_sum(-4, -4) : -2.0 * sum; break;
      default: v = k % 3 == 0 ? -2.0 * sum : k % 3 == 1 ? near_sum(-30, -30) : near_sum(-100, -90); break;
    }
    ++k;
    sum += v;
    return v;
  };
  fill("orderings", 12, 2100, 3200, orderings);
  // Few distinct magnitudes, zeros of both signs among them: ties in every
  // ordering decision.
  const auto few_magnitudes = [](Rng &r, const std::vector<double> &) {
    static const double pool[] = {0.0, 1.0, 2.0, 0.5, 3.0, 0x1p-53, 0x1p-52, 0x1p53, 0x1p54};
    const double v = pool[r.below(sizeof pool / sizeof pool[0])];
    return r.sign() ? -v : v;
  };
  fill("equal_magnitudes", 4000, 1, 24, few_magnitudes);
  fill("equal_magnitudes_long", 16, 300, 1000, few_magnitudes);
  fill("special_values", 2000, 1, 24, [&](Rng &r, const std::vector<double> &x) {
    return r.chance(15) ? sp[r.below(sp.size())] : cancelling(r, x);
  });
  fill("random_bits", 1000, 1, 16, [](Rng &r, const std::vector<double> &) { return from_bits(r.next()); });
  // Longer than kovrel_exactsum's small path (2048 elements): its per-exponent
  // slots, which spill after 2^10 or more additions of one exponent and sign,
  // hence the runs of repeated largest mantissas; huge, tiny, subnormal and
  // now and then non-finite values mixed in.
  fill("beyond_small_path", 12, 2047, 9000, [&](Rng &r, const std::vector<double> &x) {
    const int pick = r.in(1, 100);
    if (pick <= 50) return from_fields(x.size() % 9 == 0, 1024, kFractionMask);
    if (pick <= 51 && x.size() % 5 == 0) return sp[r.below(sp.size())];
    if (pick <= 80) return r.with_exponent(r.in(-1080, 1023));
    return from_bits((r.next() & ~kExponentMask) | (r.next() & 0x3ff0000000000000u));
  });
  // Running sums and compensations at the ends of the range.
  fill("range_ends", 2000, 1, 24, [](Rng &r, const std::vector<double> &) {
    return r.with_exponent(r.chance(50) ? r.in(1016, 1023) : r.in(-1080, -1016));
  });
  return sets;
}

}  // namespace test
}  // namespace kovrel

#endif  // KOVREL_TEST_SAMPLES_HPP
