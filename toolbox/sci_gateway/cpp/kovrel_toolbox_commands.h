/*
 * The commands of the kovrel toolbox: those it shares with the classic
 * plug-in (KOVREL_COMMANDS, gateway/kovrel_commands.h) and those only the
 * toolbox has. The gateway entry, the command functions and the addinter
 * list of etc/kovrel.start all expand KOVREL_TOOLBOX_COMMANDS, so a command
 * added here is registered, defined and loaded.
 */
#ifndef KOVREL_TOOLBOX_COMMANDS_H
#define KOVREL_TOOLBOX_COMMANDS_H

#include "kovrel_commands.h"

/* X(command, kernel), as in KOVREL_COMMANDS: commands of the toolbox only.
 * The kernel's type picks the command's runner (gw_kovrel.h). */
#define KOVREL_TOOLBOX_ONLY_COMMANDS(X) \
  X(kovrel_exactsum, kovrel_exactsum)   \
  X(kovrel_exactdot, kovrel_exactdot)

#define KOVREL_TOOLBOX_COMMANDS(X) \
  KOVREL_COMMANDS(X)               \
  KOVREL_TOOLBOX_ONLY_COMMANDS(X)

#endif /* KOVREL_TOOLBOX_COMMANDS_H */
