// Writes the oracle vector file (format in support/vectors.hpp): the sets of
// support/samples.hpp and the ill-conditioned arrays, each cut to its first
// kPerSet entries, with the results of the MPFR reference.
//   kovrel_oracle_vectors <output file> [seed]
#include <cstdio>
#include <cstdlib>
#include <string>

#include <mpfr.h>

#include "../support/oracle.hpp"
#include "../support/samples.hpp"
#include "../support/vectors.hpp"

using namespace kovrel::test;

namespace {

constexpr std::size_t kPerSet = 2000;

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <output file> [seed]\n", argv[0]);
    return 2;
  }
  // Base 0 lets the prefix choose the radix: 0x10 is 16, 010 is octal 8, 10 is ten. Text that does
  // not begin with a number gives seed 0.
  const std::uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 0) : kDefaultSeed;
  // Everything goes to the temporary name first, so a run that stops early leaves an existing file
  // at path as it was.
  const std::string path = argv[1], tmp = path + ".tmp";
  std::FILE *f = std::fopen(tmp.c_str(), "w");
  if (!f) {
    std::perror(tmp.c_str());
    return 1;
  }
  std::fprintf(f, "# kovrel oracle vectors, MPFR %s, seed %llu\n", mpfr_get_version(),
               static_cast<unsigned long long>(seed));
  for (const PairSet &set : pair_sets(seed)) {
    for (std::size_t i = 0; i < set.pairs.size() && i < kPerSet; ++i) {
      const auto [a, b] = set.pairs[i];
      // Results are stored by kernel index, and the vector test compares want[k] with
      // kPairKernels[k], so oracle::kPairs must keep that same order.
      Out want[kPairKernelCount];
      for (int k = 0; k < kPairKernelCount; ++k) want[k] = run(oracle::kPairs[k], a, b);
      vectors::write_pair(f, set.name, a, b, want);
    }
  }
  std::vector<ArraySet> sets = array_sets(seed);
  // The vector test fails if the file has no record of a set named ill_conditioned.
  sets.push_back(oracle::ill_conditioned(seed));
  for (const ArraySet &set : sets) {
    for (std::size_t i = 0; i < set.arrays.size() && i < kPerSet; ++i) {
      Out want[kSumKernelCount];
      for (int k = 0; k < kSumKernelCount; ++k) want[k] = run(oracle::kSums[k], set.arrays[i]);
      vectors::write_sum(f, set.name, set.arrays[i], want);
    }
  }
  // The order matters: ferror reports earlier failed writes, fclose flushes what is still buffered
  // and can fail itself, and the rename happens only once both have passed.
  if (std::ferror(f) || std::fclose(f) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::perror(path.c_str());
    return 1;
  }
  return 0;
}
