// The three summation commands: one implementation, run with the kernel of
// each command. [s, e] = kovrel_xxx(x) checks that x is a real matrix of
// doubles, sums all its elements in the host's storage order and creates s
// and, when asked for, e as 1x1 matrices after the inputs.
#include <cstdint>

#include <libintl.h>

#include "host_api.h"
#include "kovrel_commands.h"
#include "kovrelgateway.h"

namespace {

// Host type code of a matrix of doubles, real or complex.
constexpr int kMatrixOfDouble = 1;

// Hands a failed record to the host's printError; true when it failed.
bool reported(kovrel_host_error error) {
  if (error.code == 0) return false;
  printError(&error, 0);
  return true;
}

// rows x cols as the 32-bit signed product that the kernels take. A host of
// this family indexes its matrices with ints, so a real matrix's product fits;
// one that did not would wrap (a negative count reads nothing). The product is
// formed in unsigned arithmetic, so that no input can make it undefined.
std::int32_t element_count(int rows, int cols) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(rows) *
                                   static_cast<std::uint32_t>(cols));
}

// Creates output number `output` (1 or 2) as a 1x1 matrix holding `value`
// at position input count + output and assigns it; false if the host
// refused to create it (already reported).
bool create_output(int output, const double &value) {
  if (reported(createMatrixOfDouble(pvApiCtx, *getNbInputArgument(pvApiCtx) + output, 1, 1,
                                    &value)))
    return false;
  *assignOutputVariable(pvApiCtx, output) = *getNbInputArgument(pvApiCtx) + output;
  return true;
}

int run_sum(char *name, kovrel_kernel_fn kernel) {
  if (!checkInputArgument(pvApiCtx, 1, 1)) return 0;
  if (!checkOutputArgument(pvApiCtx, 1, 2)) return 0;

  int *address = nullptr;
  if (reported(getVarAddressFromPosition(pvApiCtx, 1, &address))) return 0;
  int type = 0;
  if (reported(getVarType(pvApiCtx, address, &type))) return 0;
  if (type != kMatrixOfDouble) {
    Scierror(KOVREL_ERR_ARGUMENT, gettext(KOVREL_MSG_WRONG_TYPE), name, 1);
    return 0;
  }
  if (isVarComplex(pvApiCtx, address) == 1) {
    Scierror(KOVREL_ERR_ARGUMENT, gettext(KOVREL_MSG_WRONG_CONTENT), name, 1);
    return 0;
  }
  int rows = 0, cols = 0;
  double *values = nullptr;
  if (reported(getMatrixOfDouble(pvApiCtx, address, &rows, &cols, &values))) return 0;

  double sum, compensation;
  kernel(values, element_count(rows, cols), &sum, &compensation);

  if (*getNbOutputArgument(pvApiCtx) < 1 || !create_output(1, sum)) return 0;
  if (*getNbOutputArgument(pvApiCtx) == 2) create_output(2, compensation);
  return 0;
}

}  // namespace

#define KOVREL_DEFINE_COMMAND(command, kernel)                             \
  extern "C" int sci_##command(char *name, unsigned long /*name_length*/) { \
    return run_sum(name, kernel);                                          \
  }
KOVREL_COMMANDS(KOVREL_DEFINE_COMMAND)
#undef KOVREL_DEFINE_COMMAND
