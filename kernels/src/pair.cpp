// The two error-free transformations of a pair of doubles.
#include "kovrel/kovrel.h"

#include "eft.hpp"

using namespace kovrel::detail;

// Ordered fast two-sum; contract and source in eft.hpp. The sum is written
// before the error.
extern "C" void kovrel_fasttwosum(double a, double b, double *s, double *t) {
  reg sum, err;
  fts_early(make(a), make(b), sum, err);
  store(s, sum);
  store(t, err);
}

// Knuth's two-sum: no precondition, no branch.
// Exact: for any a, b with a finite sum, s + t = a + b.
// [Knuth, TAOCP vol. 2, 3rd ed., Sec. 4.2.2, Thm. B; Moller 1965, BIT 5]
extern "C" void kovrel_twosum(double a, double b, double *s, double *t) {
  const reg ra = make(a), rb = make(b);
  const reg sum = add(ra, rb);
  store(s, sum);
  const reg a1 = sub(sum, rb);                         // the share of sum that stands for a
  const reg b1 = sub(sum, a1);                         // the share that stands for b
  const reg db = sub(rb, b1);                          // exact
  const reg da = sub(ra, a1);                          // exact
  const reg err = add(db, da);                         // exact: = a + b - sum
  store(t, err);
}
