/*
 * Not compiled: the build runs only the preprocessor on this file, and the
 * line below expands to the toolbox's command names as Scilab strings,
 * which go into the addinter list of etc/kovrel.start (tools/start_scripts.cmake).
 */
/* Found on the include path only, so that a test can put a list of its own first. */
#include <kovrel_toolbox_commands.h>

#define KOVREL_SCILAB_NAME(command, kernel) #command
kovrel_toolbox_command_names: KOVREL_TOOLBOX_COMMANDS(KOVREL_SCILAB_NAME)
