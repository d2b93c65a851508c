/*
 * kovrelgateway: the classic host plug-in of kovrel. The host calls
 * kovrelgateway_ with the command's function number in com_; the command
 * functions are exported as well and may be run through sci_gateway
 * directly. All return 0.
 */
#ifndef KOVRELGATEWAY_H
#define KOVRELGATEWAY_H

#include "platform.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the command whose function number (1 kovrel_fdcs, 2 kovrel_fscs,
 * 3 kovrel_fcompsum) the host stored in com_. */
KOVREL_GATEWAY_API int kovrelgateway_(void);

/* [s, e] = kovrel_xxx(x): the compensated sum of the real matrix x and the
 * compensation left after its last element. name is the command's name,
 * used in error messages; name_length is not read. */
KOVREL_GATEWAY_API int sci_kovrel_fdcs(char *name, unsigned long name_length);
KOVREL_GATEWAY_API int sci_kovrel_fscs(char *name, unsigned long name_length);
KOVREL_GATEWAY_API int sci_kovrel_fcompsum(char *name, unsigned long name_length);

#ifdef __cplusplus
}
#endif

#endif /* KOVRELGATEWAY_H */
