/* The exact sum in one's own OpenMP loop, beside OpenMP's reduction(+:s).
 *
 *   ./kovrel_openmp_sum [n]
 *
 * The array is the MPI example's: n doubles (default 1000000) of both signs
 * between about 2^-20 and 2^20, from the same fixed seed. For 1, 2, 3, 4 and
 * 8 threads it prints
 *   threads <t> exact <s> <e> plain <sum>
 * (hex floats): the exact sum with each thread its own accumulator, merged
 * in whatever order the threads come, and the plain reduction. Exit status
 * 1 if an exact result differs from kovrel_exactsum on one thread.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <omp.h>

#include <kovrel/kovrel.h>

#include "../example_data.h"

/* Each thread adds the pieces the loop gives it to an accumulator of its
 * own; the accumulators are merged one at a time, in any order. */
static void exact_omp(const double *x, int32_t n, double *s, double *e) {
  const int32_t piece = 4096;
  kovrel_exact total;
  kovrel_exact_init(&total);
#pragma omp parallel
  {
    kovrel_exact mine;
    int32_t i;
    kovrel_exact_init(&mine);
#pragma omp for schedule(dynamic)
    for (i = 0; i < n; i += piece) kovrel_exact_add(&mine, x + i, n - i < piece ? n - i : piece);
#pragma omp critical
    kovrel_exact_merge(&total, &mine);
  }
  kovrel_exact_round(&total, s, e);
}

static double plain_omp(const double *x, int32_t n) {
  double sum = 0.0;
  int32_t i;
#pragma omp parallel for schedule(static) reduction(+ : sum)
  for (i = 0; i < n; ++i) sum += x[i];
  return sum;
}

static int same(double a, double b) { return memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

int main(int argc, char **argv) {
  static const int counts[] = {1, 2, 3, 4, 8};
  int32_t n = argc > 1 ? (int32_t)strtol(argv[1], NULL, 10) : 1000000;
  double *x, want_s, want_e;
  int k, failures = 0;
  if (n < 1) n = 1;
  x = malloc((size_t)n * sizeof *x);
  if (!x) return 2;
  make_array(x, n);
  kovrel_exactsum(x, n, &want_s, &want_e);
  for (k = 0; k < 5; ++k) {
    double s, e, plain;
    omp_set_num_threads(counts[k]);
    exact_omp(x, n, &s, &e);
    plain = plain_omp(x, n);
    printf("threads %d exact %a %a plain %a%s\n", counts[k], s, e, plain,
           same(s, want_s) && same(e, want_e) ? "" : " DIFFERS from kovrel_exactsum");
    failures += !(same(s, want_s) && same(e, want_e));
  }
  free(x);
  return failures ? 1 : 0;
}
