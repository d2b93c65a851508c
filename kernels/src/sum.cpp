// The three compensated summation kernels. Common frame: both locations are
// set to +0, then for i = 0 .. n-1 in order the step turns the running pair
// (S, E) and x[i] into the next pair, which is stored to *s and *e. The
// running pair stays in registers: the caller's contract keeps s and e out of
// x, so the stored values are exactly the ones the next step would read back.
#include "kovrel/kovrel.h"

#include "eft.hpp"

using namespace kovrel::detail;

// Kahan's compensated summation, compensation carried as a correction to add.
// Step: y = x + E; S' = y + S; E' = (S - S') + y. No ordering, so E' is the
// exact error of S' only when |S| >= |y|. [Kahan 1965, CACM 8(1), p. 40;
// Higham, Accuracy and Stability of Numerical Algorithms, 2nd ed., Alg. 4.2]
// Chain per element: 4 dependent additions.
extern "C" void kovrel_fcompsum(const double *x, int32_t n, double *s, double *e) {
  *s = 0.0;
  *e = 0.0;
  reg S = make(0.0), E = make(0.0);
  for (int32_t i = 0; i < n; ++i) {
    const reg y = add(load(x + i), E);
    const reg S1 = add(y, S);
    E = add(sub(S, S1), y);
    S = S1;
    store(s, S);
    store(e, E);
  }
}

// Kahan's scheme with the ordered fast two-sum: y = x + E; (S', E') = FTS(S, y).
// E' is the exact error of S' = RN(S + y). [Kahan 1965; Dekker 1971]
// Chain per element: 4 dependent additions; the ordering is taken off the
// chain by a predicted branch, or by a selection where predictions fail.
extern "C" void kovrel_fscs(const double *x, int32_t n, double *s, double *e) {
  *s = 0.0;
  *e = 0.0;
  reg S = make(0.0), E = make(0.0);
  Changes order{0};  // usually |S| >= |y|: no exchange
  // Where the schedules change: measured (docs/speed.md).
  run_blocks(n, Switch{112, 96}, [&](auto policy, int32_t i) {
    const reg y = add(load(x + i), E);
    const unsigned swapped = decltype(policy)::fts(S, y, S, E);
    store(s, S);
    store(e, E);
    return order(swapped);
  });
}

// Priest's doubly compensated summation: (y, u) = FTS(E, x); (w, v) = FTS(S, y);
// z = v + u; (S', E') = FTS(w, z). The element meets the compensation in an
// error-free step of its own, so nothing of x is lost before it reaches S.
// [Priest 1992, "On properties of floating point arithmetics", Ph.D. thesis,
// UC Berkeley, Sec. 4.1; Higham, Accuracy and Stability of Numerical
// Algorithms, 2nd ed., Alg. 4.3]
// Chain per element: 8 dependent additions. The first step's error u is
// needed only at z, so its ordering costs the chain little when it is
// selected last; the orderings of the other two steps are taken off the
// chain by predicted branches, or by selections where predictions fail.
// The first step has a schedule of its own: which way it goes depends on
// the data (the element outweighs the compensation on calm data, the
// compensation of a large sum outweighs most elements where the exponents
// spread) and, where the exponents spread over a hundred binades or so,
// flips too often for a branch; steps 2 and 4 almost always keep their
// order (the sums outweigh what is added to them). The points where the
// schedules change were measured (docs/speed.md).
extern "C" void kovrel_fdcs(const double *x, int32_t n, double *s, double *e) {
  *s = 0.0;
  *e = 0.0;
  reg S = make(0.0), E = make(0.0);
  Changes first{1}, second{0}, fourth{0};  // x outweighs E = 0 unless x is a zero
  run_blocks(n, Switch{64, 48}, Switch{128, 112}, [&](auto first_policy, auto rest_policy, int32_t i) {
    using First = decltype(first_policy);
    using Rest = decltype(rest_policy);
    reg y, u, w, v;
    const unsigned changed = first(First::fts_off_chain(E, load(x + i), y, u));
    unsigned rest_changed = second(Rest::fts(S, y, w, v));
    const reg z = add(v, u);
    rest_changed += fourth(Rest::fts(w, z, S, E));
    store(s, S);
    store(e, E);
    return changed + (rest_changed << 16);
  });
}
