/*
 * Gateway entry of the kovrel toolbox. The host's addinter loads the plug-in
 * and calls gw_kovrel once for each command name it was given; the entry
 * registers the matching command function as a function of the host's C
 * interface (the kind ilib_gen_gateway calls "csci6"). The command functions
 * are defined here too, one per line of KOVREL_TOOLBOX_COMMANDS: each passes
 * its call to the runner of its kernel's kind.
 */
#include <wchar.h>

#include "gw_kovrel.h"

extern "C" {
#include "addfunction.h"
}

#if defined(_WIN32)
#define KOVREL_GW_EXPORT __declspec(dllexport)
#else
#define KOVREL_GW_EXPORT __attribute__((visibility("default")))
#endif

#define KOVREL_WIDEN2(s) L##s
#define KOVREL_WIDEN(s) KOVREL_WIDEN2(s)

#define KOVREL_DEFINE_COMMAND(command, kernel)                                       \
  extern "C" C_GATEWAY_PROTOTYPE(sci_##command)                                      \
  {                                                                                  \
    return kovrel_gw::run_command(#command, &kernel, env, nin, in, nopt, opt, nout, out); \
  }
KOVREL_TOOLBOX_COMMANDS(KOVREL_DEFINE_COMMAND)
#undef KOVREL_DEFINE_COMMAND

extern "C" KOVREL_GW_EXPORT int gw_kovrel(wchar_t *name)
{
#define KOVREL_REGISTER(command, kernel)                                            \
  if (wcscmp(name, KOVREL_WIDEN(#command)) == 0) {                                 \
    addCFunction(KOVREL_WIDEN(#command), &sci_##command, L"kovrel");               \
  }
  KOVREL_TOOLBOX_COMMANDS(KOVREL_REGISTER)
#undef KOVREL_REGISTER
  return 1;
}
