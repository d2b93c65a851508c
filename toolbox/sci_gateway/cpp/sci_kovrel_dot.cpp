/*
 * The dot-product command of the kovrel toolbox for the Scilab 6 host.
 *
 *   s = kovrel_exactdot(x, y)  or  [s, e] = kovrel_exactdot(x, y)
 *
 * x and y are real arrays of doubles of the same size (any shape, N-d too);
 * s is the exact sum of the products x(i) * y(i) rounded once to nearest,
 * e the exact remainder rounded, both 1x1 (kovrel_exactdot's rules: an
 * empty pair gives (0, 0)). Both arrays are read in place.
 *
 * Checks, in this order: no named argument, two inputs, at most two outputs
 * (sci_kovrel_args.cpp); x, then y, a real array of doubles (error 999,
 * wrong type, then wrong content, naming the argument); y of the size of x
 * (error 999, "Wrong size for input argument #2").
 */
#include "gw_kovrel.h"

extern "C" {
#include "Scierror.h"
#include "localization.h"
}

namespace kovrel_gw {

namespace {

constexpr int kErrSize = 999;

/* Whether two arrays have the same dimensions (the host keeps no trailing
 * dimension of 1 beyond the second, so equal shapes have equal lists). */
bool same_size(scilabEnv env, scilabVar x, scilabVar y)
{
  int *dx = nullptr;
  int *dy = nullptr;
  const int nx = scilab_getDimArray(env, x, &dx);
  const int ny = scilab_getDimArray(env, y, &dy);
  if (nx != ny) {
    return false;
  }
  for (int k = 0; k < nx; k++) {
    if (dx[k] != dy[k]) {
      return false;
    }
  }
  return true;
}

} // namespace

int run_command(const char *name, kovrel_dot_fn kernel, scilabEnv env, int nin, scilabVar *in,
                int nopt, scilabOpt opt, int nout, scilabVar *out)
{
  if (!check_call(name, nin, 2, 2, nopt, opt, nout, 2)) {
    return STATUS_ERROR;
  }
  const double *x = nullptr;
  const double *y = nullptr;
  int n = 0;
  int ny = 0;
  if (!get_real_array(env, name, in[0], 1, &x, &n) ||
      !get_real_array(env, name, in[1], 2, &y, &ny)) {
    return STATUS_ERROR;
  }
  if (!same_size(env, in[0], in[1])) {
    Scierror(kErrSize, _("%s: Wrong size for input argument #%d: Same size as input argument #%d expected.\n"),
             name, 2, 1);
    return STATUS_ERROR;
  }
  double s = 0.0;
  double e = 0.0;
  kernel(x, y, n, &s, &e);
  return return_pair(env, nout, out, s, e);
}

} // namespace kovrel_gw
