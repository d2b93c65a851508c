/*
 * What the host bindings of kovrel share: the three commands in the order
 * of the command table (that order is the host's function numbering), the
 * kernel each one runs, and the two argument-error messages.
 *
 * Used by kovrelgateway (the classic plug-in) and by the Scilab 6 toolbox
 * gateway; neither may bend it to its own interface.
 */
#ifndef KOVREL_COMMANDS_H
#define KOVREL_COMMANDS_H

#include "kovrel/kovrel.h"

/* X(command, kernel): one line per command, in table order (function
 * numbers 1, 2, 3). The command name as the host knows it is #command. */
#define KOVREL_COMMANDS(X)          \
  X(kovrel_fdcs, kovrel_fdcs)       \
  X(kovrel_fscs, kovrel_fscs)       \
  X(kovrel_fcompsum, kovrel_fcompsum)

/* Signature shared by the three array kernels. */
typedef void (*kovrel_kernel_fn)(const double *x, int32_t n, double *s, double *e);

/* Error number of the two argument errors. */
#define KOVREL_ERR_ARGUMENT 999

/* The argument-error formats, passed through gettext before formatting;
 * arguments: the command's name, the argument position. */
#define KOVREL_MSG_WRONG_TYPE "%s: Wrong type for input argument #%d. Matrix expected.\n"
#define KOVREL_MSG_WRONG_CONTENT "%s: Wrong content for input argument #%d. Real matrix expected.\n"

#endif /* KOVREL_COMMANDS_H */
