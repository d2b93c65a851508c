/* Consumer of an installed libkovrel: sums an array whose plain sum loses
 * everything and prints what each kernel keeps. Exit status 0 when the
 * doubly compensated sum and the threaded exact sum hold the exact value 2. */
#include <stdio.h>

#include <kovrel/kovrel.h>

int main(void) {
  const double x[] = {1.0, 0x1p100, 1.0, -0x1p100};
  const int32_t n = (int32_t)(sizeof x / sizeof x[0]);
  double plain = 0.0, s, e, hi, lo;
  int32_t i;

  for (i = 0; i < n; ++i) plain += x[i];
  printf("plain    %g\n", plain);
  kovrel_fcompsum(x, n, &s, &e);
  printf("fcompsum %g %g\n", s, e);
  kovrel_fscs(x, n, &s, &e);
  printf("fscs     %g %g\n", s, e);
  kovrel_fdcs(x, n, &s, &e);
  printf("fdcs     %g %g\n", s, e);
  kovrel_twosum(s, e, &hi, &lo);
  kovrel_fasttwosum(hi, lo, &hi, &lo);
  if (hi != 2.0 || lo != 0.0) return 1;
  /* The threaded exact sum (short: on the calling thread) links too. */
  kovrel_exactsum_threads(x, n, 0, &s, &e);
  printf("exactsum_threads %g %g\n", s, e);
  return s == 2.0 && e == 0.0 ? 0 : 1;
}
