/*
 * The commands of the kovrel toolbox (kovrel_toolbox_commands.h) for the
 * Scilab 6 host; each runs its kernel on the whole array.
 *
 *   s = kovrel_fdcs(x)  or  [s, e] = kovrel_fdcs(x)
 *
 * x is any real array of doubles the host holds (a matrix, a vector, an
 * N-dimensional array, empty); its elements are summed in the host's storage
 * order. s and e are the kernel's two results (the sum and the compensation
 * left after the last element; for kovrel_exactsum the exact sum rounded and
 * its remainder), both 1x1 doubles. The array is read where the host keeps
 * it: no copy.
 *
 * Checks, in this order: one input (error 77) and at most two outputs
 * (error 78), worded as the host's own count checks; a matrix of doubles
 * (error 999, wrong type); not complex (error 999, wrong content). Each
 * error is reported with Scierror and then signalled by STATUS_ERROR: the
 * host raises it only when the command returns non-zero.
 */
#include "gw_kovrel.h"

extern "C" {
#include "Scierror.h"
#include "localization.h"
}

namespace {

constexpr int kErrInputCount = 77;
constexpr int kErrOutputCount = 78;

int run_sum(const char *name, kovrel_kernel_fn kernel, scilabEnv env, int nin, scilabVar *in,
            int nopt, int nout, scilabVar *out)
{
  /* A named argument (f(x, a=1)) is an input too. */
  if (nin != 1 || nopt != 0) {
    Scierror(kErrInputCount, _("%s: Wrong number of input argument(s): %d expected.\n"), name, 1);
    return STATUS_ERROR;
  }
  if (nout > 2) {
    Scierror(kErrOutputCount, _("%s: Wrong number of output argument(s): %d to %d expected.\n"),
             name, 1, 2);
    return STATUS_ERROR;
  }

  scilabVar x = in[0];
  /* Every double array counts, whatever its number of dimensions; sparse
   * matrices, polynomials, integers and the rest are other types. */
  if (scilab_isDouble(env, x) == 0) {
    Scierror(KOVREL_ERR_ARGUMENT, _(KOVREL_MSG_WRONG_TYPE), name, 1);
    return STATUS_ERROR;
  }
  if (scilab_isComplex(env, x) != 0) {
    Scierror(KOVREL_ERR_ARGUMENT, _(KOVREL_MSG_WRONG_CONTENT), name, 1);
    return STATUS_ERROR;
  }

  const int n = scilab_getSize(env, x);
  double *values = nullptr;
  if (n > 0 && scilab_getDoubleArray(env, x, &values) != STATUS_OK) {
    return STATUS_ERROR;
  }

  double s = 0.0;
  double e = 0.0;
  kernel(values, n, &s, &e);

  /* The host passes 0 outputs for a bare statement call but always has room
   * for one: the sum created there becomes ans. Every slot up to the count
   * of outputs must hold a created value, or the host fails later. */
  out[0] = scilab_createDouble(env, s);
  if (out[0] == nullptr) {
    return STATUS_ERROR;
  }
  if (nout == 2) {
    out[1] = scilab_createDouble(env, e);
    if (out[1] == nullptr) {
      return STATUS_ERROR;
    }
  }
  return STATUS_OK;
}

} // namespace

/* The named arguments themselves (opt) are never read: their count is. */
#define KOVREL_DEFINE_COMMAND(command, kernel)                                       \
  extern "C" C_GATEWAY_PROTOTYPE(sci_##command)                                      \
  {                                                                                  \
    (void)opt; /* no options; Clang warns of the host's parameter */                 \
    return run_sum(#command, &kernel, env, nin, in, nopt, nout, out);                \
  }
KOVREL_TOOLBOX_COMMANDS(KOVREL_DEFINE_COMMAND)
#undef KOVREL_DEFINE_COMMAND
