/*
 * kovrel: error-free transformations, compensated summation, and the exact
 * sum and dot product with an accumulator to build on, in strict binary64
 * (IEEE 754 double, round to nearest, ties to even).
 *
 * Plain C; usable from C and C++. Every function is reentrant: no
 * allocation, nothing checked, nothing reported, and no state but the
 * instruction set the exact sum picks at its first call (from the CPU and
 * KOVREL_ISA; the same for every call after, and no result depends on it).
 * Results are identical bit for bit on every supported build.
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
 * kovrel_exactsum is the exception: it rounds the exact sum once, so nothing
 * overflows on the way, and it states its own rules for infinities and NaNs
 * (below).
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

/*
 * The exact accumulator: a caller-owned value that holds the exact sum of
 * every element added to it so far (the finite part exactly, and whether a
 * NaN, a +inf or a -inf was met), for sums that arrive in pieces, on several
 * threads or on several processes. Plain data: no heap, no hidden state, no
 * pointer into itself, so it may be copied with memcpy and kept anywhere; the
 * functions are reentrant and two threads may work on two accumulators at
 * once (not on one).
 *
 * Its value is the exact sum of the multiset of everything added, so any
 * split of an array into pieces, added in any order and merged in any tree,
 * rounds to the bits kovrel_exactsum gives for the whole array. Bounds: at
 * least 2^62 elements in all, through any number of calls and merges, and
 * any values (no element, product or partial sum overflows or loses a bit);
 * carry passes inside the calls keep every word in range.
 *
 * sizeof(kovrel_exact) == KOVREL_EXACT_SIZE (2304 bytes) on every build,
 * aligned as uint64_t. Stack: a call of this header takes at most
 * KOVREL_STACK_MOST (80 KiB) of the caller's stack: kovrel_exactsum of up
 * to 4096 elements under 4 KiB, the exact dot product's blocks about 21 KiB,
 * longer arrays a table of 64 KiB for the length of the call.
 */
#define KOVREL_EXACT_SIZE 2304
#define KOVREL_STACK_MOST 81920

typedef struct kovrel_exact {
  uint64_t opaque_[KOVREL_EXACT_SIZE / 8]; /* no field of it is part of the interface */
} kovrel_exact;

/* Makes acc the empty sum (exact zero, no inf or NaN met). Every accumulator
 * is initialised before any other use. */
KOVREL_API void kovrel_exact_init(kovrel_exact *acc);

/* Adds x[0], ..., x[n-1] exactly to acc; n <= 0 reads nothing. x is read
 * once and never written. */
KOVREL_API void kovrel_exact_add(kovrel_exact *acc, const double *x, int32_t n);

/* Adds the value of from to acc (from is unchanged; from == acc doubles it). */
KOVREL_API void kovrel_exact_merge(kovrel_exact *acc, const kovrel_exact *from);

/* *s = the exact sum rounded to nearest (ties to even) and *e = RN(exact sum
 * - *s), by exactly the rules of kovrel_exactsum (a zero sum is (+0, +0);
 * nothing overflows before this rounding; a sum that rounds beyond the
 * largest double is (+-inf, NaN); NaN, or +inf with -inf, (NaN, NaN); +inf
 * (-inf) among finite values (+inf, NaN) ((-inf, NaN))). acc is not
 * changed: adding may go on after it. */
KOVREL_API void kovrel_exact_round(const kovrel_exact *acc, double *s, double *e);

/*
 * The exchange form: the value of an accumulator as KOVREL_EXACT_WORDS signed
 * 64-bit integers, made so that adding such vectors element by element with
 * plain integer addition (as MPI_Allreduce with MPI_SUM on MPI_INT64_T does)
 * gives the exchange form of the merge of their accumulators.
 *   w[0 .. 135]: N = sum of w[i] * 2^(32 i) is the exact finite sum in units
 *                of 2^-2163; as written, w[0 .. 134] lie in [0, 2^32) and
 *                w[135] in {-1, 0} (the sign);
 *   w[136], w[137], w[138]: the count of accumulators (written 0 or 1) that
 *                had met a +inf, a -inf, a NaN.
 * Up to 2^30 vectors may be summed so (every word stays below 2^62 in
 * magnitude), and any number of times in a tree of such sums, provided the
 * elements behind them stay within the bound above. The words are integer
 * values, not bytes: a transport that carries int64_t values (MPI does,
 * between machines of either byte order) carries the form; a byte copy is
 * one only between machines of the same byte order.
 */
#define KOVREL_EXACT_WORDS 139

/* Writes the exchange form of acc to w[0 .. KOVREL_EXACT_WORDS - 1]. */
KOVREL_API void kovrel_exact_to_words(const kovrel_exact *acc, int64_t *w);

/* Makes acc the accumulator whose exchange form is w (a vector written by
 * kovrel_exact_to_words, or an element-wise sum of such vectors within the
 * bounds above); acc need not be initialised. */
KOVREL_API void kovrel_exact_from_words(kovrel_exact *acc, const int64_t *w);

/*
 * The exact dot product. *s is the exact sum of the exact products
 * x[i] * y[i] rounded once to nearest (ties to even), *e = RN(exact - *s).
 * No product overflows or underflows on the way: a product beyond the
 * largest double or below the smallest subnormal counts exactly. Specials by
 * the IEEE rules of the products, then of the sum: 0 * inf is NaN; an
 * infinite product of one sign among finite ones gives (+-inf, NaN), of both
 * signs (NaN, NaN); a sum that rounds beyond the largest double (+-inf,
 * NaN); an exact zero (+0, +0), n <= 0 too. Any permutation of the pairs
 * gives the same bits; x and y are read once each and never written; no
 * allocation, no state; exact for every n up to 2^31 - 1.
 */
KOVREL_API void kovrel_exactdot(const double *x, const double *y, int32_t n, double *s, double *e);

/* Adds the exact products x[0] * y[0], ..., x[n-1] * y[n-1] to acc (the
 * rules of kovrel_exactdot; an accumulator may take sums and products). */
KOVREL_API void kovrel_exact_add_products(kovrel_exact *acc, const double *x, const double *y,
                                          int32_t n);

/*
 * The exact sum on several threads. The array is cut into contiguous blocks,
 * one per thread; each thread adds its block to an accumulator of its own
 * and the accumulators are merged. All of it is exact, so the result has the
 * bits of the one-thread call whatever the count and whatever the timing.
 * - threads >= 1: at most that many threads in all, the caller's among them
 *   (1: the caller's thread alone); threads <= 0: the default,
 *   KOVREL_THREADS from the environment when it is a decimal integer of at
 *   least 1 (anything else there is ignored), else the cores this process
 *   may run on, at most 12. Counts above 64, asked or set, are taken as 64.
 * - Arrays of fewer than 2^21 elements are summed on the caller's thread
 *   alone, without reading the environment; longer ones in blocks of at
 *   least 2^18 elements (so with at most n / 2^18 threads).
 * - The threads are started for the call and joined before it returns; none
 *   outlives it. A thread that cannot be started is no error: its block is
 *   summed on the caller's thread.
 * - Stack: the caller's thread takes at most KOVREL_STACK_MOST bytes, as
 *   every call of this header; each started thread has a stack of its own of
 *   256 KiB. (POSIX: the threads start with every signal blocked.)
 * x is read once and never written; nothing is allocated but the threads.
 * Two calls may run at once on different accumulators.
 */

/* Adds x[0], ..., x[n-1] exactly to acc (initialised), as kovrel_exact_add,
 * with up to threads threads (above); n <= 0 reads nothing. */
KOVREL_API void kovrel_exact_add_threads(kovrel_exact *acc, const double *x, int32_t n,
                                         int threads);

/* kovrel_exactsum(x, n, s, e) with up to threads threads (above): the same
 * bits for every count. */
KOVREL_API void kovrel_exactsum_threads(const double *x, int32_t n, int threads, double *s,
                                        double *e);

#ifdef __cplusplus
}
#endif

#endif /* KOVREL_KOVREL_H */
