// The host's side of the classic plug-in interface, declared as the host
// documents it, for the stand-ins of its libraries (api_scilab, core,
// output_stream) and for the programs that play the host. Every value of the
// host's side is written here or in the tests themselves; none comes from
// kovrelgateway's headers, so a gateway that misreads the host disagrees
// with these.
#ifndef KOVREL_STANDIN_HOST_HPP
#define KOVREL_STANDIN_HOST_HPP

#include <cstddef>

// The host's data (pvApiCtx, com_) lives in its DLLs on Windows and is
// imported explicitly; the stand-ins that define it build with
// STANDIN_DEFINES_HOST_DATA.
#if (defined(_WIN32) || defined(__CYGWIN__)) && !defined(STANDIN_DEFINES_HOST_DATA)
#  define STANDIN_HOST_DATA __declspec(dllimport)
#else
#  define STANDIN_HOST_DATA
#endif

extern "C" {

// The record that getVarAddressFromPosition, getVarType, getMatrixOfDouble
// and createMatrixOfDouble return by value. Its first field is the error
// code, 0 for success and anything else for failure; the rest is the host's
// (a count of messages and up to five of them), read only by printError. The
// whole layout fixes the record's size and so how it is returned.
struct host_error {
  int code;
  int message_count;
  char *messages[5];
};

// The API context record that pvApiCtx points to: exactly one pointer, to
// the name of the running command.
struct host_context {
  const char *name;
};

// A command function as sci_gateway runs it: the command's name and the
// name's length.
typedef int (*host_command_fn)(char *name, unsigned long name_length);

// api_scilab
extern STANDIN_HOST_DATA host_context *pvApiCtx;
int *getNbInputArgument(void *ctx);
int *getNbOutputArgument(void *ctx);
int checkInputArgument(void *ctx, int min, int max);
int checkOutputArgument(void *ctx, int min, int max);
host_error getVarAddressFromPosition(void *ctx, int position, int **address);
host_error getVarType(void *ctx, int *address, int *type);
int isVarComplex(void *ctx, int *address);
host_error getMatrixOfDouble(void *ctx, int *address, int *rows, int *cols, double **values);
host_error createMatrixOfDouble(void *ctx, int position, int rows, int cols,
                                const double *values);
int *assignOutputVariable(void *ctx, int output);
int printError(host_error *error, int flag);

// core. com_ is a block of interpreter state (this stand-in's is 64 bytes).
extern STANDIN_HOST_DATA char com_[64];
int sci_gateway(char *name, host_command_fn command);
void *MyHeapAlloc(std::size_t size, const char *file, int line);

// output_stream
int Scierror(int number, const char *format, ...);

}  // extern "C"

namespace standin {

// The function number of the command being invoked (1-based, in the order
// the gateway registers its commands) is the 32-bit int at this byte offset
// of com_.
constexpr std::size_t kFunctionNumberOffset = 32;

// Host type codes used by the tests; 1 is a matrix of doubles, real or
// complex.
constexpr int kMatrixOfDouble = 1, kPolynomial = 2, kBoolean = 4, kString = 10;

}  // namespace standin

#endif  // KOVREL_STANDIN_HOST_HPP
