// Loading kovrelgateway: every import is bound when it loads, so without
// libkovrel, or with a libkovrel that lacks one of the three array kernels,
// it does not load at all. Each case runs kovrel_gateway_load in a process
// of its own, since a process cannot take back a library it has loaded.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "expect.hpp"

namespace {

struct LoadCase {
  const char *name;
  const char *libkovrel;   // loaded first, in place of the one the loader would find; "" none
  bool loads;
  const char *diagnostic;  // part of the loader's message when it does not
};

const LoadCase kLoadCases[] = {
    {"LoadsWithLibkovrel", KOVREL_LIBKOVREL_FILE, true, ""},
    {"FailsWithoutLibkovrel", "", false, KOVREL_LIBKOVREL_SONAME},
    {"FailsWithoutKovrelFdcs", KOVREL_PARTIAL_WITHOUT_FDCS, false, "undefined symbol: kovrel_fdcs"},
    {"FailsWithoutKovrelFscs", KOVREL_PARTIAL_WITHOUT_FSCS, false, "undefined symbol: kovrel_fscs"},
    {"FailsWithoutKovrelFcompsum", KOVREL_PARTIAL_WITHOUT_FCOMPSUM, false,
     "undefined symbol: kovrel_fcompsum"},
    // The pair transforms are not imported.
    {"LoadsWithOnlyTheThreeKernels", KOVREL_PARTIAL_KERNELS_ONLY, true, ""},
};
void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.name; }

std::string quoted(const std::string &s) { return "'" + s + "'"; }

class LoadingTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadingTest, GatewayLoadsOnlyWithAllThreeKernels) {
  const LoadCase &c = GetParam();
  std::string command = quoted(KOVREL_LOAD_HELPER) + " " + quoted(KOVREL_GATEWAY_FILE);
  if (*c.libkovrel != '\0') command += " " + quoted(c.libkovrel);
  command += " 2>&1";

  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << output;

  if (c.loads) {
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output, "loaded\n");
  } else {
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find(c.diagnostic), std::string::npos) << output;
  }
}

INSTANTIATE_TEST_SUITE_P(Libkovrel, LoadingTest, ::testing::ValuesIn(kLoadCases),
                         kovrel::test::ByName());

}  // namespace
