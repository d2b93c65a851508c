/*
 * The sum commands of the kovrel toolbox for the Scilab 6 host.
 *
 *   s = kovrel_fdcs(x)  or  [s, e] = kovrel_fdcs(x)
 *   [s, e] = kovrel_exactsum(x, orientation)
 *
 * x is any real array of doubles the host holds (a matrix, a vector, an
 * N-dimensional array, empty); its elements are summed in the host's storage
 * order. s and e are the kernel's two results (the sum and the compensation
 * left after the last element; for kovrel_exactsum the exact sum rounded and
 * its remainder), both 1x1 doubles. The array is read where the host keeps
 * it: no copy.
 *
 * kovrel_exactsum alone takes an orientation, as the host's sum() does: "*"
 * (the whole array, as without one), "r" or 1 (down the columns: one row of
 * sums), "c" or 2 (along the rows: one column), "m" (along the first
 * dimension above 1; the whole array when there is none or x is empty), or
 * any positive integer k, the k-th dimension. s and e then have the shape of
 * x with dimension k reduced to 1, and each element of them is what
 * kovrel_exactsum gives for its slice: the exact sum rounded once, by the
 * same rules (a zero sum is +0; an infinity among finite values gives e NaN).
 * A dimension of length 1, or k beyond the number of dimensions, makes each
 * element a slice of its own (s = x with -0 as +0, e = 0 where x is finite).
 * An empty x gives s = e = [] along a dimension, as sum() gives [].
 *
 * Checks, in this order: no named argument, one input (kovrel_exactsum: one
 * or two) and at most two outputs (sci_kovrel_args.cpp); x a real matrix of
 * doubles (error 999, wrong type, then wrong content); then the orientation,
 * with the host's sum() messages, error 999: another type "A real matrix or
 * a string expected", a string matrix "A scalar string expected", another
 * string "Must be in the set {...}", a double that is not one positive
 * finite value "A positive scalar expected", a positive value that is not an
 * integer "A positive integer expected".
 */
#include <math.h>
#include <stdint.h>
#include <wchar.h>

#include <algorithm>
#include <vector>

#include "gw_kovrel.h"

extern "C" {
#include "Scierror.h"
#include "localization.h"
}

namespace kovrel_gw {

namespace {

constexpr int kErrOrientation = 999;
constexpr int kOrientationArg = 2;

/* Where to sum: the whole array, the first dimension above 1, or dimension
 * dim (from 0, possibly beyond the array's). */
struct Orientation {
  enum Kind { whole, first_above_one, dimension } kind = whole;
  double dim = 0;
};

bool get_orientation(scilabEnv env, const char *name, scilabVar var, Orientation *o)
{
  if (scilab_isString(env, var) != 0) {
    if (scilab_isScalar(env, var) == 0) {
      Scierror(kErrOrientation, _("%s: Wrong size for input argument #%d: A scalar string expected.\n"),
               name, kOrientationArg);
      return false;
    }
    wchar_t *text = nullptr;
    if (scilab_getString(env, var, &text) != STATUS_OK) {
      return false;
    }
    if (wcscmp(text, L"*") == 0) {
      o->kind = Orientation::whole;
    } else if (wcscmp(text, L"r") == 0) {
      o->kind = Orientation::dimension;
      o->dim = 0;
    } else if (wcscmp(text, L"c") == 0) {
      o->kind = Orientation::dimension;
      o->dim = 1;
    } else if (wcscmp(text, L"m") == 0) {
      o->kind = Orientation::first_above_one;
    } else {
      Scierror(kErrOrientation, _("%s: Wrong value for input argument #%d: Must be in the set {%s}.\n"),
               name, kOrientationArg, "\"*\",\"r\",\"c\",\"m\"");
      return false;
    }
    return true;
  }
  if (scilab_isDouble(env, var) == 0) {
    Scierror(kErrOrientation, _("%s: Wrong type for input argument #%d: A real matrix or a string expected.\n"),
             name, kOrientationArg);
    return false;
  }
  /* One value; as sum() takes it, a complex one with a zero imaginary part
   * counts by its real part. */
  double k = 0;
  double imaginary = 0;
  bool one = scilab_isScalar(env, var) != 0;
  if (one) {
    if (scilab_isComplex(env, var) != 0) {
      double *re = nullptr;
      double *im = nullptr;
      one = scilab_getDoubleComplexArray(env, var, &re, &im) == STATUS_OK;
      if (one) {
        k = re[0];
        imaginary = im[0];
        one = imaginary == 0;
      }
    } else {
      one = scilab_getDouble(env, var, &k) == STATUS_OK;
    }
  }
  if (!one || !(k >= 1) || isinf(k)) {
    Scierror(kErrOrientation, _("%s: Wrong value for input argument #%d: A positive scalar expected.\n"),
             name, kOrientationArg);
    return false;
  }
  if (k != floor(k)) {
    Scierror(kErrOrientation, _("%s: Wrong value for input argument #%d: A positive integer expected.\n"),
             name, kOrientationArg);
    return false;
  }
  o->kind = Orientation::dimension;
  o->dim = k - 1;
  return true;
}

/* Where the results go: s[i], and e[i] when the call asked for e. */
struct Results {
  double *s;
  double *e;
  void put(int64_t i, double sum, double remainder) const
  {
    s[i] = sum;
    if (e != nullptr) {
      e[i] = remainder;
    }
  }
};

/* Each element a slice of its own, by the rules of kovrel_exactsum: a finite
 * x is its own exact sum (a zero as +0: -0 + +0 is +0), e = +0; an infinity
 * stays, with e NaN; a NaN gives NaN, NaN. */
void sum_each(const double *x, int64_t n, const Results &r)
{
  for (int64_t i = 0; i < n; i++) {
    const double v = x[i];
    if (v - v == 0) {
      r.put(i, v + 0.0, 0.0);
    } else {
      r.put(i, v, NAN);
    }
  }
}

/* The exact sum of one slice in one piece, by kovrel_exactsum's rules. */
void slice_exactsum(const double *x, int64_t len, double *s, double *e)
{
  kovrel_exactsum(x, static_cast<int32_t>(len), s, e);
}

/* Gathered at a time from strided slices: 32 KiB. */
constexpr int64_t kBlock = 4096;
/* Slices summed side by side with one accumulator each, for long ones. */
constexpr int64_t kTile = 8;

/* The sums along the middle dimension of x seen as inner x len x outer
 * (column-major, inner > 1, len > 1): result (i, o) is the exact sum of
 * x[i + inner * (j + len * o)] over j. Slices of up to kBlock / kTile
 * elements are gathered whole, several at a time, into a block and summed
 * there; longer ones are read kTile at a time in rows of kTile elements (the
 * slices side by side in memory), a block of such rows per pass, each slice's
 * part added to an accumulator of its own. No copy larger than a block. */
void sum_strided(const double *x, int64_t inner, int64_t len, int64_t outer, const Results &r)
{
  double block[kBlock];
  if (len <= kBlock / kTile) {
    const int64_t tile = std::min(inner, kBlock / len);
    for (int64_t o = 0; o < outer; o++) {
      const double *base = x + o * inner * len;
      for (int64_t i0 = 0; i0 < inner; i0 += tile) {
        const int64_t t = std::min(tile, inner - i0);
        for (int64_t j = 0; j < len; j++) {
          const double *row = base + j * inner + i0;
          for (int64_t q = 0; q < t; q++) {
            block[q * len + j] = row[q];
          }
        }
        for (int64_t q = 0; q < t; q++) {
          double s = 0;
          double e = 0;
          slice_exactsum(block + q * len, len, &s, &e);
          r.put(o * inner + i0 + q, s, e);
        }
      }
    }
    return;
  }
  kovrel_exact acc[kTile];
  const int64_t tile = std::min(inner, kTile);
  const int64_t chunk = kBlock / tile;
  for (int64_t o = 0; o < outer; o++) {
    const double *base = x + o * inner * len;
    for (int64_t i0 = 0; i0 < inner; i0 += tile) {
      const int64_t t = std::min(tile, inner - i0);
      for (int64_t q = 0; q < t; q++) {
        kovrel_exact_init(&acc[q]);
      }
      for (int64_t j0 = 0; j0 < len; j0 += chunk) {
        const int64_t c = std::min(chunk, len - j0);
        for (int64_t j = 0; j < c; j++) {
          const double *row = base + (j0 + j) * inner + i0;
          for (int64_t q = 0; q < t; q++) {
            block[q * chunk + j] = row[q];
          }
        }
        for (int64_t q = 0; q < t; q++) {
          kovrel_exact_add(&acc[q], block + q * chunk, static_cast<int32_t>(c));
        }
      }
      for (int64_t q = 0; q < t; q++) {
        double s = 0;
        double e = 0;
        kovrel_exact_round(&acc[q], &s, &e);
        r.put(o * inner + i0 + q, s, e);
      }
    }
  }
}

/* Creates out[0] (and out[1] for two outputs) as double arrays of the given
 * dimensions and points r at them. */
bool create_results(scilabEnv env, int nd, const int *dims, int nout, scilabVar *out, Results *r)
{
  r->s = nullptr;
  r->e = nullptr;
  out[0] = scilab_createDoubleMatrix(env, nd, dims, 0);
  if (out[0] == nullptr || scilab_getDoubleArray(env, out[0], &r->s) != STATUS_OK) {
    return false;
  }
  if (nout == 2) {
    out[1] = scilab_createDoubleMatrix(env, nd, dims, 0);
    if (out[1] == nullptr || scilab_getDoubleArray(env, out[1], &r->e) != STATUS_OK) {
      return false;
    }
  }
  return true;
}

/* The same, as copies of var (whose values are then overwritten). */
bool clone_results(scilabEnv env, scilabVar var, int nout, scilabVar *out, Results *r)
{
  r->s = nullptr;
  r->e = nullptr;
  out[0] = scilab_getClone(env, var);
  if (out[0] == nullptr || scilab_getDoubleArray(env, out[0], &r->s) != STATUS_OK) {
    return false;
  }
  if (nout == 2) {
    out[1] = scilab_getClone(env, var);
    if (out[1] == nullptr || scilab_getDoubleArray(env, out[1], &r->e) != STATUS_OK) {
      return false;
    }
  }
  return true;
}

int return_empty(scilabEnv env, int nout, scilabVar *out)
{
  out[0] = scilab_createEmptyMatrix(env);
  if (out[0] == nullptr) {
    return STATUS_ERROR;
  }
  if (nout == 2) {
    out[1] = scilab_createEmptyMatrix(env);
    if (out[1] == nullptr) {
      return STATUS_ERROR;
    }
  }
  return STATUS_OK;
}

/* The exact sums of x (n elements, in place) along the orientation, which
 * is not the whole array. */
int exactsum_along(scilabEnv env, scilabVar var, const double *x, int n, Orientation o, int nout,
                   scilabVar *out)
{
  int *var_dims = nullptr;
  const int nd = scilab_getDimArray(env, var, &var_dims);
  if (o.kind == Orientation::first_above_one) {
    if (n == 0) {
      o.kind = Orientation::whole;
    } else {
      o.kind = Orientation::whole;
      for (int d = 0; d < nd; d++) {
        if (var_dims[d] > 1) {
          o.kind = Orientation::dimension;
          o.dim = d;
          break;
        }
      }
    }
  }
  if (o.kind == Orientation::whole) {
    double s = 0;
    double e = 0;
    kovrel_exactsum(x, n, &s, &e);
    return return_pair(env, nout, out, s, e);
  }
  /* Nothing to sum along a dimension: [] as sum() gives. So for eye()
   * without a size (dimensions -1 x -1, one element) down its rows or
   * columns, which sum() treats so; beyond them it is its own slice. */
  if (n == 0 || (var_dims[0] < 0 && o.dim < 2)) {
    return return_empty(env, nout, out);
  }

  /* Dimensions of the result: d reduced to 1, trailing 1s dropped (the
   * host's arrays keep at least two). */
  std::vector<int> dims(var_dims, var_dims + nd);
  int rd = nd;
  const bool beyond = o.dim >= nd;
  const int d = beyond ? nd : static_cast<int>(o.dim);
  const int64_t len = beyond ? 1 : var_dims[d];
  if (!beyond) {
    dims[d] = 1;
  }
  while (rd > 2 && dims[rd - 1] == 1) {
    rd--;
  }
  Results r{};
  if (var_dims[0] < 0) {
    /* eye() beyond its two dimensions: an eye() again, as sum() gives. */
    if (!clone_results(env, var, nout, out, &r)) {
      return STATUS_ERROR;
    }
  } else if (!create_results(env, rd, dims.data(), nout, out, &r)) {
    return STATUS_ERROR;
  }
  if (len == 1) {
    sum_each(x, n, r);
    return STATUS_OK;
  }
  int64_t inner = 1;
  for (int k = 0; k < d; k++) {
    inner *= var_dims[k];
  }
  const int64_t outer = n / (inner * len);
  if (inner == 1) {
    /* Slices along the first dimension lie in one piece. */
    for (int64_t o2 = 0; o2 < outer; o2++) {
      double s = 0;
      double e = 0;
      slice_exactsum(x + o2 * len, len, &s, &e);
      r.put(o2, s, e);
    }
    return STATUS_OK;
  }
  sum_strided(x, inner, len, outer, r);
  return STATUS_OK;
}

} // namespace

int run_command(const char *name, kovrel_kernel_fn kernel, scilabEnv env, int nin, scilabVar *in,
                int nopt, scilabOpt opt, int nout, scilabVar *out)
{
  const bool orientable = kernel == &kovrel_exactsum;
  if (!check_call(name, nin, 1, orientable ? 2 : 1, nopt, opt, nout, 2)) {
    return STATUS_ERROR;
  }
  const double *x = nullptr;
  int n = 0;
  if (!get_real_array(env, name, in[0], 1, &x, &n)) {
    return STATUS_ERROR;
  }
  if (nin == 2) {
    Orientation o;
    if (!get_orientation(env, name, in[1], &o)) {
      return STATUS_ERROR;
    }
    if (o.kind != Orientation::whole) {
      return exactsum_along(env, in[0], x, n, o, nout, out);
    }
  }
  double s = 0.0;
  double e = 0.0;
  kernel(x, n, &s, &e);
  return return_pair(env, nout, out, s, e);
}

} // namespace kovrel_gw
