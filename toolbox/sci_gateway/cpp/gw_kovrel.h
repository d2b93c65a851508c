/*
 * The command functions of the kovrel toolbox, in the form the Scilab 6 host
 * calls directly (its C interface: scilabEnv and scilabVar). They stay
 * inside the plug-in: only the gateway entry gw_kovrel is exported, so they
 * can never be confused with same-named functions of another plug-in loaded
 * into the same host.
 */
#ifndef KOVREL_GW_KOVREL_H
#define KOVREL_GW_KOVREL_H

#include "api_scilab.h"
#include "c_gateway_prototype.h"

#include "kovrel_toolbox_commands.h"

#define KOVREL_DECLARE_COMMAND(command, kernel) extern "C" C_GATEWAY_PROTOTYPE(sci_##command);
KOVREL_TOOLBOX_COMMANDS(KOVREL_DECLARE_COMMAND)
#undef KOVREL_DECLARE_COMMAND

#endif /* KOVREL_GW_KOVREL_H */
