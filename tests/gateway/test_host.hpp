// The test host: loads kovrelgateway as the host does (by path, immediate
// binding) and runs it against the scripted stand-ins of the host's
// libraries, which this program links like the host.
#ifndef KOVREL_GATEWAY_TEST_HOST_HPP
#define KOVREL_GATEWAY_TEST_HOST_HPP

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#include "kovrel/kovrel.h"
#include "standin/host.hpp"
#include "standin/host_script.hpp"

namespace gwtest {

// kovrelgateway, loaded once per process; handle null if it failed to load.
// On Windows LoadLibrary binds every import at once; elsewhere dlopen with
// RTLD_NOW does.
struct Loaded {
  void *handle;
  std::string error;
};
inline const Loaded &loaded_gateway() {
  static const Loaded loaded = [] {
#ifdef _WIN32
    void *handle = reinterpret_cast<void *>(LoadLibraryA(KOVREL_GATEWAY_FILE));
    return Loaded{handle, handle != nullptr ? "" : "error " + std::to_string(GetLastError())};
#else
    void *handle = dlopen(KOVREL_GATEWAY_FILE, RTLD_NOW | RTLD_LOCAL);
    const char *error = handle != nullptr ? nullptr : dlerror();
    return Loaded{handle, error != nullptr ? error : ""};
#endif
  }();
  return loaded;
}
inline void *gateway_handle() { return loaded_gateway().handle; }

// An exported name of kovrelgateway, or null.
inline void *gateway_symbol(const char *name) {
  void *handle = gateway_handle();
  if (handle == nullptr) return nullptr;
#ifdef _WIN32
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
  return dlsym(handle, name);
#endif
}

inline host_command_fn command_function(const char *symbol) {
  return reinterpret_cast<host_command_fn>(gateway_symbol(symbol));
}

// A host command of the gateway: its name, function number, exported
// command function and kernel.
struct Command {
  const char *name;
  int number;
  const char *symbol;
  void (*kernel)(const double *, std::int32_t, double *, double *);
};

inline const std::vector<Command> &commands() {
  static const std::vector<Command> all = {
      {"kovrel_fdcs", 1, "sci_kovrel_fdcs", kovrel_fdcs},
      {"kovrel_fscs", 2, "sci_kovrel_fscs", kovrel_fscs},
      {"kovrel_fcompsum", 3, "sci_kovrel_fcompsum", kovrel_fcompsum},
  };
  return all;
}

// Parameters show in test output by their name.
inline void PrintTo(const Command &c, std::ostream *os) { *os << c.name; }

// Names a test over (command, case) "<command>_<case>".
struct CommandAndCase {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<std::tuple<Command, Case>> &info) const {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
  }
};

// Each test starts with a fresh host: no context record, com_ filled with
// junk but for function number 0, one input and one output requested,
// nothing staged.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(gateway_handle(), nullptr) << "kovrelgateway does not load: "
                                          << loaded_gateway().error;
    standin::reset();
    pvApiCtx = nullptr;
    set_function_number(0);
  }
  void TearDown() override {
    for (const std::string &fault : host.faults) ADD_FAILURE() << "host misused: " << fault;
  }

  // The host stores the function number at its place in com_; the bytes
  // around it hold junk, so that a number read from elsewhere shows.
  static void set_function_number(std::int32_t k) {
    std::memset(com_, 0xa5, sizeof com_);
    std::memcpy(com_ + standin::kFunctionNumberOffset, &k, sizeof k);
  }

  // The host's call of kovrelgateway_ for function number k.
  static int dispatch(std::int32_t k) {
    set_function_number(k);
    auto entry = reinterpret_cast<int (*)(void)>(gateway_symbol("kovrelgateway_"));
    return entry();
  }

  // Runs a command function directly, as sci_gateway would.
  static int run(const Command &command) {
    std::string name = command.name;
    return command_function(command.symbol)(&name[0], name.size());
  }

  standin::Host &host = standin::host();
};

// A test run for every pair of a command and a case of a table.
template <class Case>
class CommandCaseTest : public HostTest,
                        public ::testing::WithParamInterface<std::tuple<Command, Case>> {
 protected:
  const Command &command() const { return std::get<0>(this->GetParam()); }
  const Case &the_case() const { return std::get<1>(this->GetParam()); }
};

}  // namespace gwtest

#endif  // KOVREL_GATEWAY_TEST_HOST_HPP
