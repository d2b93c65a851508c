// Stand-in of the host's output_stream library: Scierror, which records the
// formatted message in the scripted host.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "host.hpp"
#include "host_script.hpp"

extern "C" int Scierror(int number, const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  std::vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  standin::host().calls.push_back("Scierror(" + std::to_string(number) + ")");
  standin::host().errors.push_back(standin::Message{number, text});
  return 0;
}
