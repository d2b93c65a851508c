/* The array the parallel examples sum (mpi/, openmp/): the same numbers on
 * every rank, thread and machine, of both signs between about 2^-20 and
 * 2^20, so that their plain sums in different orders differ. */
#ifndef KOVREL_EXAMPLE_DATA_H
#define KOVREL_EXAMPLE_DATA_H

#include <math.h>
#include <stdint.h>

/* SplitMix64: fixed bit for bit. */
static uint64_t example_next(uint64_t *state) {
  uint64_t z = (*state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

static void make_array(double *x, int32_t n) {
  uint64_t state = 20261224;
  int32_t i;
  for (i = 0; i < n; ++i) {
    const double u = (double)(example_next(&state) >> 11) * 0x1p-53 - 0.5;
    const int scale = (int)(example_next(&state) % 41) - 20;
    x[i] = ldexp(u, scale);
  }
}

#endif /* KOVREL_EXAMPLE_DATA_H */
