/*
 * The argument checks the toolbox's commands share (gw_kovrel.h). Each error
 * is reported with Scierror and then signalled by STATUS_ERROR: the host
 * raises it only when the command returns non-zero.
 */
#include <stdio.h>

#include <string>
#include <vector>

#include "gw_kovrel.h"

/* The host's C++ types, for the names of the named arguments: the C
 * interface gives a named argument's value by its name, never the names. */
#include "internal.hxx"

extern "C" {
#include "Scierror.h"
#include "localization.h"
}

namespace kovrel_gw {

namespace {

constexpr int kErrNamedArgument = 999;
constexpr int kErrInputCount = 77;
constexpr int kErrOutputCount = 78;

/* The names of the named arguments of a call, sorted (the host keeps them
 * in a hash map) and joined by ", ". opt is the host's optional_list: what
 * its C interface passes as scilabOpt, and what scilab_getOptional reads.
 * A call has few of them: each pass appends the least name not yet taken
 * (no container of our own, whose code the plug-in would export). */
std::wstring named_arguments(scilabOpt opt)
{
  std::wstring joined;
  if (opt == nullptr) {
    return joined;
  }
  const auto &names = *reinterpret_cast<const types::optional_list *>(opt);
  const std::wstring *last = nullptr;
  for (size_t taken = 0; taken < names.size(); taken++) {
    const std::wstring *least = nullptr;
    for (const auto &named : names) {
      if ((last == nullptr || named.first > *last) && (least == nullptr || named.first < *least)) {
        least = &named.first;
      }
    }
    if (least == nullptr) {
      break;
    }
    if (!joined.empty()) {
      joined += L", ";
    }
    joined += *least;
    last = least;
  }
  return joined;
}

} // namespace

bool check_call(const char *name, int nin, int min_in, int max_in, int nopt, scilabOpt opt,
                int nout, int max_out)
{
  /* No command takes a named argument: the host's own message for one it
   * does not know (its optional-argument parser's), and its line for a
   * function whose list of them is empty. */
  if (nopt != 0) {
    const std::wstring command(name, name + std::char_traits<char>::length(name));
    const std::wstring names = named_arguments(opt);
    const char *format = _("%ls: Unrecognized optional arguments %ls.\n");
    const int length = snprintf(nullptr, 0, format, command.c_str(), names.c_str());
    std::vector<char> line(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0) {
      snprintf(line.data(), line.size(), format, command.c_str(), names.c_str());
    }
    Scierror(kErrNamedArgument, "%s%s", line.data(), _("Optional argument list is empty.\n"));
    return false;
  }
  if (nin < min_in || nin > max_in) {
    if (min_in == max_in) {
      Scierror(kErrInputCount, _("%s: Wrong number of input argument(s): %d expected.\n"), name,
               min_in);
    } else {
      Scierror(kErrInputCount, _("%s: Wrong number of input argument(s): %d to %d expected.\n"),
               name, min_in, max_in);
    }
    return false;
  }
  if (nout > max_out) {
    Scierror(kErrOutputCount, _("%s: Wrong number of output argument(s): %d to %d expected.\n"),
             name, 1, max_out);
    return false;
  }
  return true;
}

bool get_real_array(scilabEnv env, const char *name, scilabVar var, int position,
                    const double **values, int *n)
{
  /* Every double array counts, whatever its number of dimensions; sparse
   * matrices, polynomials, integers and the rest are other types. */
  if (scilab_isDouble(env, var) == 0) {
    Scierror(KOVREL_ERR_ARGUMENT, _(KOVREL_MSG_WRONG_TYPE), name, position);
    return false;
  }
  if (scilab_isComplex(env, var) != 0) {
    Scierror(KOVREL_ERR_ARGUMENT, _(KOVREL_MSG_WRONG_CONTENT), name, position);
    return false;
  }
  *n = scilab_getSize(env, var);
  *values = nullptr;
  double *real = nullptr;
  if (*n > 0) {
    if (scilab_getDoubleArray(env, var, &real) != STATUS_OK) {
      return false;
    }
    *values = real;
  }
  return true;
}

int return_pair(scilabEnv env, int nout, scilabVar *out, double s, double e)
{
  /* Every slot up to the count of outputs must hold a created value, or the
   * host fails later. */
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

} // namespace kovrel_gw
