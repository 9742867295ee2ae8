// Tests of the oracle rule of the test helpers: a test whose outside tool is missing is
// skipped on a person's machine and fails under CI, where the test command installs
// every oracle. The test that needs a missing tool is run in a child of this program,
// with and without the CI variable.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "TestTools.h"

namespace {

// The path of this test program.
std::string Self() {
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (len <= 0) return std::string();
  return std::string(self, size_t(len));
}

// Runs the disabled test below in a child, with CI set to `ci` (unset when null).
vtest::ProgramResult RunWithCi(const char* ci) {
  const char* saved = std::getenv("CI");
  const std::string keep = saved ? saved : "";
  if (ci)
    setenv("CI", ci, 1);
  else
    unsetenv("CI");
  vtest::ProgramResult r =
      vtest::RunProgram({Self(), "--gtest_also_run_disabled_tests",
                         "--gtest_filter=OracleSkip.DISABLED_NeedsAMissingTool"});
  if (saved)
    setenv("CI", keep.c_str(), 1);
  else
    unsetenv("CI");
  return r;
}

}  // namespace

// Only run by the test below, in a child process.
TEST(OracleSkip, DISABLED_NeedsAMissingTool) { VTEST_REQUIRE_TOOL("velmor-no-such-oracle"); }

TEST(OracleSkip, MissingOracleFailsUnderCiAndSkipsOtherwise) {
  ASSERT_FALSE(Self().empty());
  for (const char* ci : {"true", "1", "yes"}) {
    SCOPED_TRACE(ci);
    const vtest::ProgramResult r = RunWithCi(ci);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("oracle absent sous CI : velmor-no-such-oracle"), std::string::npos)
        << r.out;
  }
  for (const char* ci : {static_cast<const char*>(nullptr), "", "0", "false"}) {
    SCOPED_TRACE(ci ? ci : "unset");
    const vtest::ProgramResult r = RunWithCi(ci);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("[  SKIPPED ] OracleSkip.DISABLED_NeedsAMissingTool"), std::string::npos)
        << r.out;
  }
}
