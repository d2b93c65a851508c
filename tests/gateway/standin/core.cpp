// Stand-in of the host's core library: com_, sci_gateway and MyHeapAlloc,
// backed by the scripted host.
#include <cstdint>
#include <cstring>
#include <string>

#include "host.hpp"
#include "host_script.hpp"

using standin::host;

// Interpreter state; the function number sits at byte offset
// standin::kFunctionNumberOffset.
alignas(std::int64_t) char com_[64] = {};

extern "C" {

int sci_gateway(char *name, host_command_fn command) {
  host().calls.push_back(std::string("sci_gateway(") + name + ")");
  host().dispatches.push_back(standin::Dispatch{name, command, host().input_count,
                                                pvApiCtx != nullptr && pvApiCtx->name == name,
                                                host().input_count_contexts.size()});
  return command(name, std::strlen(name));
}

void *MyHeapAlloc(size_t size, const char *file, int line) {
  host().calls.push_back("MyHeapAlloc(" + std::to_string(size) + "," + file + "," +
                         std::to_string(line) + ")");
  return host().heap_exhausted ? nullptr : host().allocate(size);
}

}  // extern "C"
