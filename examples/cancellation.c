/* Classic cancellation cases: each kernel's (s, e), and the exact sum's,
 * beside the naive sum. */
#include <stdio.h>

#include "kovrel/kovrel.h"

/* The shape shared by the four array kernels, so one loop can call them all: input, length, then
   where s and e go. */
typedef void (*kernel_fn)(const double *, int32_t, double *, double *);

static double naive_sum(const double *x, int32_t n) {
  double s = 0.0;
  for (int32_t i = 0; i < n; ++i) s += x[i];
  return s;
}

int main(void) {
  /* In double arithmetic each 1 is under half an ulp of 2^100, so the naive sum runs 1, 2^100,
     2^100, 0 and loses both. */
  static const double big[] = {1.0, 0x1p100, 1.0, -0x1p100};
  static const double tiny[] = {1.0, 1e-16, -1.0};
  static const double mid[] = {1.0, 0x1p-60, -1.0};
  /* The double 0.1 lies about 5.55e-18 above 0.1; ten of them exceed 1 by about 5.55e-17, too
     little for one double to show. */
  static const double tenth[] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
  static const struct {
    const char *label;
    const double *x;
    int32_t n;
    /* Text for printing only; no result is compared with it. */
    const char *exact;
  } cases[] = {
      {"1, 2^100, 1, -2^100", big, 4, "2"},
      {"1, 1e-16, -1", tiny, 3, "1e-16"},
      {"1, 2^-60, -1", mid, 3, "2^-60 = 8.673617379884035e-19"},
      {"ten copies of 0.1", tenth, 10, "1.0000000000000000555 (the doubles' sum)"},
  };
  static const struct {
    const char *name;
    kernel_fn fn;
  } kernels[] = {
      {"kovrel_fcompsum", kovrel_fcompsum},
      {"kovrel_fscs", kovrel_fscs},
      {"kovrel_fdcs", kovrel_fdcs},
      {"kovrel_exactsum", kovrel_exactsum},
  };

  for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
    printf("x = (%s), exact sum %s\n", cases[c].label, cases[c].exact);
    printf("  %-16s s = %-24.17g\n", "naive", naive_sum(cases[c].x, cases[c].n));
    for (size_t k = 0; k < sizeof kernels / sizeof kernels[0]; ++k) {
      double s, e;
      kernels[k].fn(cases[c].x, cases[c].n, &s, &e);
      /* 17 significant digits tell any two doubles apart. */
      printf("  %-16s s = %-24.17g e = %.17g\n", kernels[k].name, s, e);
    }
    printf("\n");
  }

  double s, t;
  /* The fast form relies on the larger magnitude coming first; 1e-16 is below 2^-53, so s stays 1
     and t carries it. */
  kovrel_fasttwosum(1.0, 1e-16, &s, &t);
  printf("kovrel_fasttwosum(1, 1e-16): s = %.17g, t = %.17g\n", s, t);
  kovrel_twosum(1.0, 1e-16, &s, &t);
  printf("kovrel_twosum(1, 1e-16):     s = %.17g, t = %.17g\n", s, t);
  return 0;
}
