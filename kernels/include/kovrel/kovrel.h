/*
 * kovrel: error-free transformations and compensated summation in strict
 * binary64 (IEEE 754 double, round to nearest, ties to even).
 *
 * Plain C; usable from C and C++. Every function is pure and reentrant:
 * no state, no allocation, nothing checked, nothing reported. Results are
 * identical bit for bit on every supported build.
 *
 * Infinities, NaNs and overflow get no special treatment: each operation of
 * a method follows the IEEE rules, and an error term taken from an infinite
 * sum is inf - inf = NaN, so an infinity seldom comes out as one. For
 * positive infinities (negative ones mirror the signs):
 * - Pair transforms: one infinite input, or two equal ones, gives (inf, NaN);
 *   infinities of both signs, or a NaN, give (NaN, NaN); a sum that
 *   overflows gives (inf, -inf) in kovrel_fasttwosum, (inf, NaN) in
 *   kovrel_twosum.
 * - Array kernels: (inf) alone gives (inf, NaN) in kovrel_fcompsum and
 *   kovrel_fscs, (NaN, NaN) in kovrel_fdcs; an infinity followed by any
 *   element, such as (inf, 1), or a NaN anywhere gives (NaN, NaN) in all
 *   three; a running sum that overflows gives (inf, -inf) in kovrel_fcompsum
 *   and kovrel_fscs, (NaN, NaN) in kovrel_fdcs.
 */
#ifndef KOVREL_KOVREL_H
#define KOVREL_KOVREL_H

#include <stdint.h>

#include "kovrel/export.h"

/* The version of this kovrel, major.minor.patch: the project's version,
 * which the build checks these against. */
#define KOVREL_VERSION_MAJOR 0
#define KOVREL_VERSION_MINOR 1
#define KOVREL_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Pair transforms. Both write the rounded sum to *s, then the rounding error
 * to *t; for finite a, b whose sum does not overflow, *s + *t == a + b
 * exactly. The locations are only written, never read.
 */

/* Dekker's fast two-sum after ordering by magnitude: if |b| > |a| the pair is
 * exchanged (ties and NaNs keep a first); s = a + b, t = b - (s - a). */
KOVREL_API void kovrel_fasttwosum(double a, double b, double *s, double *t);

/* Knuth's two-sum, branch free: s = a + b, a' = s - b, b' = s - a',
 * t = (b - b') + (a - a'). */
KOVREL_API void kovrel_twosum(double a, double b, double *s, double *t);

/*
 * Array kernels. Each sums x[0], ..., x[n-1] in index order and leaves the
 * sum in *s and the compensation (a correction to be added to the sum) in *e.
 * Both locations are set to +0 first; n <= 0 reads nothing. x is read once,
 * in order, and never written; s, e must not point into x.
 */

/* Kahan's compensated summation, carried as a correction:
 * y = x[i] + E; S' = y + S; E' = (S - S') + y. */
KOVREL_API void kovrel_fcompsum(const double *x, int32_t n, double *s, double *e);

/* Kahan's scheme with an ordered fast two-sum: y = x[i] + E;
 * (S', E') = fasttwosum(S, y). */
KOVREL_API void kovrel_fscs(const double *x, int32_t n, double *s, double *e);

/* Priest's doubly compensated summation: (y, u) = fasttwosum(E, x[i]);
 * (w, v) = fasttwosum(S, y); z = v + u; (S', E') = fasttwosum(w, z). */
KOVREL_API void kovrel_fdcs(const double *x, int32_t n, double *s, double *e);

/*
 * The exact sum, rounded once. *s is the exact real sum of x[0], ..., x[n-1]
 * rounded to nearest (ties to even), and *e the exact remainder (exact sum
 * - *s) rounded to nearest, so that *s + *e holds the exact sum to about twice
 * the precision of a double. The result depends only on the multiset of the
 * elements: any order of x gives the same bits.
 * - A zero result is (+0, +0), also for a sum of negative zeros; n <= 0 gives
 *   (+0, +0) and reads nothing.
 * - Nothing overflows before the final rounding; an exact sum that rounds
 *   beyond the largest double gives *s = +-inf. Subnormals count exactly.
 * - Any NaN, or +inf with -inf, gives (NaN, NaN); +inf (-inf) among finite
 *   values gives (+inf, NaN) ((-inf, NaN)); an infinite *s has *e NaN.
 * One pass, each element read once, x never written, no allocation, no
 * state; exact for every n up to 2^31 - 1.
 */
KOVREL_API void kovrel_exactsum(const double *x, int32_t n, double *s, double *e);

#ifdef __cplusplus
}
#endif

#endif /* KOVREL_KOVREL_H */
