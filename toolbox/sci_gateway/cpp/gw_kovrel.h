/*
 * The command functions of the kovrel toolbox, in the form the Scilab 6 host
 * calls directly (its C interface: scilabEnv and scilabVar). They stay
 * inside the plug-in: only the gateway entry gw_kovrel is exported, so they
 * can never be confused with same-named functions of another plug-in loaded
 * into the same host.
 *
 * Each command function hands its call to the runner of its kind of kernel
 * (run_command, overloaded on the kernel's type): the sums
 * (sci_kovrel_sum.cpp) and the dot product (sci_kovrel_dot.cpp). The checks
 * they share are in sci_kovrel_args.cpp.
 */
#ifndef KOVREL_GW_KOVREL_H
#define KOVREL_GW_KOVREL_H

#include "api_scilab.h"
#include "c_gateway_prototype.h"

#include "kovrel_toolbox_commands.h"

#define KOVREL_DECLARE_COMMAND(command, kernel) extern "C" C_GATEWAY_PROTOTYPE(sci_##command);
KOVREL_TOOLBOX_COMMANDS(KOVREL_DECLARE_COMMAND)
#undef KOVREL_DECLARE_COMMAND

/* Signature of the dot-product kernel. */
typedef void (*kovrel_dot_fn)(const double *x, const double *y, int32_t n, double *s, double *e);

namespace kovrel_gw {

/* The runners: name is the command's name as the host knows it, the rest
 * are the host's arguments of the command function. Each checks the call,
 * runs the kernel and returns STATUS_OK, or reports an error (Scierror) and
 * returns STATUS_ERROR. */
int run_command(const char *name, kovrel_kernel_fn kernel, scilabEnv env, int nin, scilabVar *in,
                int nopt, scilabOpt opt, int nout, scilabVar *out);
int run_command(const char *name, kovrel_dot_fn kernel, scilabEnv env, int nin, scilabVar *in,
                int nopt, scilabOpt opt, int nout, scilabVar *out);

/* The checks every command makes first, in this order: no named argument
 * (f(x, a = 1); error 999, the host's "Unrecognized optional arguments"
 * naming them), then from min_in to max_in inputs (error 77) and at most
 * max_out outputs (error 78), worded as the host's own count checks. Returns
 * false after reporting the error. */
bool check_call(const char *name, int nin, int min_in, int max_in, int nopt, scilabOpt opt,
                int nout, int max_out);

/* Given input argument number position (from 1), checks that it is a real
 * array of doubles (error 999, the wrong-type message, then the
 * wrong-content one for a complex array) and sets *values to its elements,
 * in place (nullptr when it is empty) and *n to their count. Returns false
 * after reporting the error. */
bool get_real_array(scilabEnv env, const char *name, scilabVar var, int position,
                    const double **values, int *n);

/* Creates out[0] from s and, when the call asked for two outputs, out[1]
 * from e, both 1x1. The host passes 0 outputs for a bare statement call but
 * always has room for one: the value created there becomes ans. */
int return_pair(scilabEnv env, int nout, scilabVar *out, double s, double e);

} // namespace kovrel_gw

#endif /* KOVREL_GW_KOVREL_H */
