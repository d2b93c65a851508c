// The oracle vector file: inputs of the six functions with the results of the
// MPFR reference, written by a native build (tests/kernels/vectors_gen.cpp)
// and checked by a reader that needs no MPFR (tests/kernels/vectors_test.cpp),
// so that builds without MPFR (Windows) are held to the same reference.
//
// Text, one record a line, every number the 16 hex digits of its binary64 bit
// pattern; lines starting with '#' are comments:
//   P <set> <a> <b> <s t of kovrel_fasttwosum> <s t of kovrel_twosum>
//   S <set> <n> <x[0] .. x[n-1]> <s e of kovrel_fcompsum> <s e of kovrel_fscs> <s e of kovrel_fdcs>
//     <s e of kovrel_exactsum>
#ifndef KOVREL_TEST_VECTORS_HPP
#define KOVREL_TEST_VECTORS_HPP

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "bits.hpp"
#include "kernels.hpp"

namespace kovrel {
namespace test {
namespace vectors {

struct PairRecord {
  std::string set;
  double a, b;
  Out want[kPairKernelCount];
  long line;
};
struct SumRecord {
  std::string set;
  std::vector<double> x;
  Out want[kSumKernelCount];
  long line;
};

inline void put(std::FILE *f, double v) { std::fprintf(f, " %016" PRIx64, bits_of(v)); }

inline void write_pair(std::FILE *f, const std::string &set, double a, double b,
                       const Out (&want)[kPairKernelCount]) {
  std::fprintf(f, "P %s", set.c_str());
  put(f, a);
  put(f, b);
  for (const Out &o : want) put(f, o.s), put(f, o.e);
  std::fputc('\n', f);
}

inline void write_sum(std::FILE *f, const std::string &set, const std::vector<double> &x,
                      const Out (&want)[kSumKernelCount]) {
  std::fprintf(f, "S %s %lu", set.c_str(), static_cast<unsigned long>(x.size()));
  for (double v : x) put(f, v);
  for (const Out &o : want) put(f, o.s), put(f, o.e);
  std::fputc('\n', f);
}

inline bool get(std::istream &in, double &v) {
  std::string word;
  if (!(in >> word) || word.size() != 16) return false;
  std::uint64_t b = 0;
  for (char c : word) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    b = b << 4 | static_cast<std::uint64_t>(d);
  }
  v = from_bits(b);
  return true;
}

template <std::size_t N>
bool get(std::istream &in, Out (&outs)[N]) {
  for (Out &o : outs)
    if (!get(in, o.s) || !get(in, o.e)) return false;
  return true;
}

// Reads a whole file; false with a message naming the line on a malformed one.
inline bool read(std::istream &in, std::vector<PairRecord> &pairs, std::vector<SumRecord> &sums,
                 std::string &error) {
  std::string text;
  for (long line = 1; std::getline(in, text); ++line) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    std::string kind, set, rest;
    bool ok = static_cast<bool>(fields >> kind >> set);
    if (ok && kind == "P") {
      PairRecord r{set, 0, 0, {}, line};
      ok = get(fields, r.a) && get(fields, r.b) && get(fields, r.want);
      if (ok) pairs.push_back(r);
    } else if (ok && kind == "S") {
      SumRecord r{set, {}, {}, line};
      std::size_t n = 0;
      ok = static_cast<bool>(fields >> n);
      r.x.resize(ok ? n : 0);
      for (std::size_t i = 0; ok && i < n; ++i) ok = get(fields, r.x[i]);
      ok = ok && get(fields, r.want);
      if (ok) sums.push_back(std::move(r));
    } else {
      ok = false;
    }
    if (!ok || fields >> rest) {
      error = "malformed record at line " + std::to_string(line);
      return false;
    }
  }
  return true;
}

}  // namespace vectors
}  // namespace test
}  // namespace kovrel

#endif  // KOVREL_TEST_VECTORS_HPP
