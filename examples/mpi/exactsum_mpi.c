/* The exact sum of a distributed array with one MPI_Allreduce, beside the
 * plain double reduction.
 *
 *   mpirun -n 4 ./kovrel_mpi_sum [n]
 *
 * Every rank makes the same global array of n doubles (default 1000000)
 * from a fixed seed and takes its part of it in three ways: equal blocks,
 * uneven blocks (rank r about r + 1 shares) and round robin (element i on
 * rank i mod P). For each part the exact sum travels as the accumulator's
 * exchange form, KOVREL_EXACT_WORDS int64_t summed by MPI_Allreduce with
 * MPI_SUM; the plain sum as one double, MPI_Allreduce with MPI_SUM. Four
 * arrays: finite values of many sizes, the same with a +inf, with a +inf
 * and a -inf, with one NaN (each special on one rank only).
 *
 * Rank 0 prints one line per array and split:
 *   <array> <split> exact <s> <e> plain <sum>
 * (hex floats), checks each exact result against kovrel_exactsum of the
 * whole array on one process, and exits with status 1 if one differs.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mpi.h>

#include <kovrel/kovrel.h>

#include "../example_data.h"

/* The exact sum of the union of every rank's x[0 .. n-1], rounded, on every
 * rank: add locally (on this process's cores), exchange as integers, round. */
static void exact_allreduce(const double *x, int32_t n, MPI_Comm comm, double *s, double *e) {
  kovrel_exact acc;
  int64_t mine[KOVREL_EXACT_WORDS], all[KOVREL_EXACT_WORDS];
  kovrel_exact_init(&acc);
  kovrel_exact_add_threads(&acc, x, n, 0);
  kovrel_exact_to_words(&acc, mine);
  MPI_Allreduce(mine, all, KOVREL_EXACT_WORDS, MPI_INT64_T, MPI_SUM, comm);
  kovrel_exact_from_words(&acc, all);
  kovrel_exact_round(&acc, s, e);
}

/* The plain sum: a local loop, then MPI's reduction of the doubles. */
static double plain_allreduce(const double *x, int32_t n, MPI_Comm comm) {
  double local = 0.0, total = 0.0;
  int32_t i;
  for (i = 0; i < n; ++i) local += x[i];
  MPI_Allreduce(&local, &total, 1, MPI_DOUBLE, MPI_SUM, comm);
  return total;
}

/* Rank r's share of n elements split among p ranks. */
static int32_t take(const double *x, int32_t n, const char *split, int r, int p, double *part) {
  int64_t begin, end;
  int32_t m = 0, i;
  if (strcmp(split, "round_robin") == 0) {
    for (i = r; i < n; i += p) part[m++] = x[i];
    return m;
  }
  if (strcmp(split, "equal") == 0) {
    begin = (int64_t)n * r / p;
    end = (int64_t)n * (r + 1) / p;
  } else { /* uneven: rank r has r + 1 of p (p + 1) / 2 shares */
    begin = (int64_t)n * r * (r + 1) / ((int64_t)p * (p + 1));
    end = (int64_t)n * (r + 1) * (r + 2) / ((int64_t)p * (p + 1));
  }
  memcpy(part, x + begin, (size_t)(end - begin) * sizeof *x);
  return (int32_t)(end - begin);
}

static uint64_t bits(double v) {
  uint64_t b;
  memcpy(&b, &v, sizeof b);
  return b;
}

/* Same bits, any NaN matching any NaN. */
static int same(double a, double b) { return bits(a) == bits(b) || (a != a && b != b); }

int main(int argc, char **argv) {
  static const char *const arrays[] = {"finite", "plus_inf", "both_infs", "one_nan"};
  static const char *const splits[] = {"equal", "uneven", "round_robin"};
  int rank, size, a, k, failures = 0;
  int32_t n = 1000000;
  double *x, *part;

  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  if (argc > 1) n = (int32_t)strtol(argv[1], NULL, 10);
  if (n < 8) n = 8;
  x = malloc((size_t)n * sizeof *x);
  part = malloc((size_t)n * sizeof *part);
  if (!x || !part) MPI_Abort(MPI_COMM_WORLD, 2);

  for (a = 0; a < 4; ++a) {
    double want_s, want_e;
    make_array(x, n);
    if (a == 1 || a == 2) x[n / 3] = HUGE_VAL;
    if (a == 2) x[n - 2] = -HUGE_VAL;
    if (a == 3) x[n / 2] = nan("");
    kovrel_exactsum(x, n, &want_s, &want_e); /* the one-process reference */
    for (k = 0; k < 3; ++k) {
      double s, e, plain;
      const int32_t m = take(x, n, splits[k], rank, size, part);
      exact_allreduce(part, m, MPI_COMM_WORLD, &s, &e);
      plain = plain_allreduce(part, m, MPI_COMM_WORLD);
      if (rank == 0) {
        const int ok = same(s, want_s) && same(e, want_e);
        printf("%s %s exact %a %a plain %a%s\n", arrays[a], splits[k], s, e, plain,
               ok ? "" : " DIFFERS from kovrel_exactsum");
        failures += !ok;
      }
    }
  }
  free(part);
  free(x);
  MPI_Finalize();
  return failures ? 1 : 0;
}
