// The gateway's entry: the command table and the dispatcher that the host
// calls with the command's function number in com_.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include <libintl.h>

#include "host_api.h"
#include "kovrel_commands.h"
#include "kovrelgateway.h"

namespace {

// One row per command; the 1-based row number is the host's function number.
struct command_row {
  int (*dispatch)(char *name, kovrel_command_fn command);  // runs the command for the host
  kovrel_command_fn command;
  const char *name;  // the command's name in the host
};

#define KOVREL_COMMAND_ROW(command, kernel) {sci_gateway, sci_##command, #command},
const command_row kCommandTable[] = {KOVREL_COMMANDS(KOVREL_COMMAND_ROW)};
#undef KOVREL_COMMAND_ROW

constexpr std::int32_t kCommandCount = sizeof kCommandTable / sizeof kCommandTable[0];

// What MyHeapAlloc is told about the context record's allocation.
constexpr const char *kAllocFile = "kovrelgateway";
constexpr int kAllocLine = 25;

// The host's message when the context record cannot be allocated.
constexpr int kNoMemoryError = 999;
constexpr const char *kNoMemory = "%s: No more memory.\n";

std::int32_t function_number() {
  std::int32_t k;
  std::memcpy(&k, com_ + KOVREL_HOST_FUNCTION_NUMBER_OFFSET, sizeof k);
  return k;
}

}  // namespace

extern "C" int kovrelgateway_(void) {
  // A negative input count becomes 0. Every access asks the host afresh,
  // with whatever pvApiCtx holds (null before the first dispatch).
  const int count = *getNbInputArgument(pvApiCtx) < 0 ? 0 : *getNbInputArgument(pvApiCtx);
  *getNbInputArgument(pvApiCtx) = count;

  // The host sends only the numbers of this gateway's commands; any other
  // number reads no row, allocates nothing and runs nothing.
  const std::int32_t k = function_number();
  if (k < 1 || k > kCommandCount) return 0;
  const command_row &row = kCommandTable[k - 1];
  if (row.dispatch == nullptr) return 0;  // a row without a dispatcher runs nothing (none here)

  if (pvApiCtx == nullptr) {
    void *block = MyHeapAlloc(sizeof(kovrel_host_context), kAllocFile, kAllocLine);
    if (block == nullptr) {
      Scierror(kNoMemoryError, gettext(kNoMemory), row.name);
      return 0;
    }
    pvApiCtx = ::new (block) kovrel_host_context{};
  }
  pvApiCtx->name = row.name;

  // The host only reads the name; its parameter is not const-qualified.
  row.dispatch(const_cast<char *>(row.name), row.command);
  return 0;
}
