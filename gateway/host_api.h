/*
 * The host operations and data that kovrelgateway uses, declared here from
 * what the gateway relies on: the argument and result API and pvApiCtx
 * (host library api_scilab), sci_gateway, MyHeapAlloc and com_ (core), and
 * Scierror (output_stream). All are bound by name when the host loads the
 * gateway.
 */
#ifndef KOVREL_HOST_API_H
#define KOVREL_HOST_API_H

#include <stddef.h>

#include "platform.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The record that the fallible host calls return by value. code is 0 on
 * success and anything else on failure; the rest belongs to the host and is
 * only handed back to printError. Laid out as hosts of this family lay out
 * theirs (an int code, an int message count, five message pointers), which
 * fixes the size and so the way the record is returned. */
typedef struct kovrel_host_error {
  int code;
  int message_count;
  char *messages[5];
} kovrel_host_error;

/* The host's API context record: one pointer, to the name of the running
 * command. */
typedef struct kovrel_host_context {
  const char *name;
} kovrel_host_context;

/* A command function as the host runs it. name_length is never read. */
typedef int (*kovrel_command_fn)(char *name, unsigned long name_length);

/* api_scilab. ctx is the current value of pvApiCtx; an input address is an
 * opaque pointer into the host's variable storage. */
extern KOVREL_HOST_DATA kovrel_host_context *pvApiCtx;

int *getNbInputArgument(void *ctx);
int *getNbOutputArgument(void *ctx);
int checkInputArgument(void *ctx, int min, int max);
int checkOutputArgument(void *ctx, int min, int max);
kovrel_host_error getVarAddressFromPosition(void *ctx, int position, int **address);
kovrel_host_error getVarType(void *ctx, int *address, int *type);
int isVarComplex(void *ctx, int *address);
kovrel_host_error getMatrixOfDouble(void *ctx, int *address, int *rows, int *cols,
                                    double **values);
kovrel_host_error createMatrixOfDouble(void *ctx, int position, int rows, int cols,
                                       const double *values);
int *assignOutputVariable(void *ctx, int output);
int printError(kovrel_host_error *error, int flag);

/* core. com_ is a block of interpreter state; the function number of the
 * command being invoked is the 32-bit int at byte offset
 * KOVREL_HOST_FUNCTION_NUMBER_OFFSET. */
extern KOVREL_HOST_DATA char com_[];
#define KOVREL_HOST_FUNCTION_NUMBER_OFFSET 32

int sci_gateway(char *name, kovrel_command_fn command);
void *MyHeapAlloc(size_t size, const char *file, int line);

/* output_stream */
int Scierror(int number, const char *format, ...) KOVREL_PRINTF_LIKE(2, 3);

#ifdef __cplusplus
}
#endif

#endif /* KOVREL_HOST_API_H */
