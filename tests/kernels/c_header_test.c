/* Compiled as C: the public header must be plain C, and its functions must
 * link by their unmangled names. Exit status 0 when each call gives its
 * known result. */
#include <stdio.h>
#include <string.h>

#include "kovrel/kovrel.h"

static int failures = 0;

/* Exact comparison by bit pattern (no NaN here). */
static void check(const char *what, double got, double want) {
  if (memcmp(&got, &want, sizeof got) != 0) {
    printf("%s: got %a, expected %a\n", what, got, want);
    ++failures;
  }
}

int main(void) {
  const double x[4] = {1.0, 0x1p100, 1.0, -0x1p100};
  const int32_t n = 4;
  double s = -1.0, t = -1.0;

  kovrel_fasttwosum(1e-16, 1.0, &s, &t);
  check("kovrel_fasttwosum s", s, 1.0);
  check("kovrel_fasttwosum t", t, 1e-16);

  kovrel_twosum(2.0, -0x1p-60, &s, &t);
  check("kovrel_twosum s", s, 2.0);
  check("kovrel_twosum t", t, -0x1p-60);

  kovrel_fcompsum(x, n, &s, &t);
  check("kovrel_fcompsum s", s, 0.0);
  check("kovrel_fcompsum e", t, 0.0);

  kovrel_fscs(x, n, &s, &t);
  check("kovrel_fscs s", s, 0.0);
  check("kovrel_fscs e", t, 0.0);

  kovrel_fdcs(x, n, &s, &t);
  check("kovrel_fdcs s", s, 2.0);
  check("kovrel_fdcs e", t, 0.0);

  kovrel_exactsum(x, n, &s, &t);
  check("kovrel_exactsum s", s, 2.0);
  check("kovrel_exactsum e", t, 0.0);

  {
    /* The accumulator: two pieces, one of them through the exchange form. */
    kovrel_exact a, b;
    int64_t w[KOVREL_EXACT_WORDS];
    kovrel_exact_init(&a);
    kovrel_exact_init(&b);
    kovrel_exact_add(&a, x, 2);
    kovrel_exact_add(&b, x + 2, 2);
    kovrel_exact_to_words(&b, w);
    kovrel_exact_from_words(&b, w);
    kovrel_exact_merge(&a, &b);
    kovrel_exact_round(&a, &s, &t);
    check("kovrel_exact_round s", s, 2.0);
    check("kovrel_exact_round e", t, 0.0);
    if (sizeof(kovrel_exact) != KOVREL_EXACT_SIZE) {
      printf("sizeof(kovrel_exact) = %u, expected %d\n", (unsigned)sizeof(kovrel_exact), KOVREL_EXACT_SIZE);
      ++failures;
    }
  }

  s = t = -1.0;
  kovrel_exactsum_threads(x, n, 0, &s, &t);
  check("kovrel_exactsum_threads s", s, 2.0);
  check("kovrel_exactsum_threads e", t, 0.0);

  {
    kovrel_exact acc;
    kovrel_exact_init(&acc);
    kovrel_exact_add_threads(&acc, x, n, 2);
    kovrel_exact_round(&acc, &s, &t);
    check("kovrel_exact_add_threads s", s, 2.0);
    check("kovrel_exact_add_threads e", t, 0.0);
  }

  return failures == 0 ? 0 : 1;
}
