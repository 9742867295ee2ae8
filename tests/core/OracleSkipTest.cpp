// Tests of the oracle rule of the test helpers: a test whose outside tool is missing is
// skipped on a person's machine and fails under CI, where the test command installs
// every oracle. The test that needs a missing tool is run in a child of this program,
// with and without the CI variable.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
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

// Runs one of the disabled tests below in a child, with CI set to `ci` (unset when null).
vtest::ProgramResult RunWithCi(const std::string& test, const char* ci) {
  const char* saved = std::getenv("CI");
  const std::string keep = saved ? saved : "";
  if (ci)
    setenv("CI", ci, 1);
  else
    unsetenv("CI");
  vtest::ProgramResult r = vtest::RunProgram(
      {Self(), "--gtest_also_run_disabled_tests", "--gtest_filter=OracleSkip.DISABLED_" + test});
  if (saved)
    setenv("CI", keep.c_str(), 1);
  else
    unsetenv("CI");
  return r;
}

}  // namespace

// Only run by the tests below, in a child process.
TEST(OracleSkip, DISABLED_NeedsAMissingTool) { VTEST_REQUIRE_TOOL("velmor-no-such-oracle"); }
TEST(OracleSkip, DISABLED_NeedsAMissingPythonModule) {
  VTEST_REQUIRE_PYTHON_MODULE("velmor_no_such_module");
}
// A missing oracle that only part of the test needs: the rest still runs.
TEST(OracleSkip, DISABLED_PartNeedsAMissingTool) {
  if (vtest::HaveOracle("velmor-no-such-oracle")) ADD_FAILURE() << "found";
  std::printf("suite du test\n");
}

TEST(OracleSkip, MissingOracleFailsUnderCiAndSkipsOtherwise) {
  ASSERT_FALSE(Self().empty());
  struct Case {
    const char* test;
    const char* missing;      // what the messages name
    const char* notCiResult;  // the line of the result without CI
  };
  const Case cases[] = {
      {"NeedsAMissingTool", "velmor-no-such-oracle",
       "[  SKIPPED ] OracleSkip.DISABLED_NeedsAMissingTool"},
      {"NeedsAMissingPythonModule", "python3, module velmor_no_such_module",
       "[  SKIPPED ] OracleSkip.DISABLED_NeedsAMissingPythonModule"},
      {"PartNeedsAMissingTool", "velmor-no-such-oracle",
       "[       OK ] OracleSkip.DISABLED_PartNeedsAMissingTool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.test);
    for (const char* ci : {"true", "1", "yes"}) {
      SCOPED_TRACE(ci);
      const vtest::ProgramResult r = RunWithCi(c.test, ci);
      EXPECT_NE(r.status, 0);
      EXPECT_NE(r.out.find(std::string("oracle absent sous CI : ") + c.missing), std::string::npos)
          << r.out;
    }
    for (const char* ci : {static_cast<const char*>(nullptr), "", "0", "false"}) {
      SCOPED_TRACE(ci ? ci : "unset");
      const vtest::ProgramResult r = RunWithCi(c.test, ci);
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_NE(r.out.find(std::string("outil absent : ") + c.missing), std::string::npos) << r.out;
      EXPECT_NE(r.out.find(c.notCiResult), std::string::npos) << r.out;
    }
  }
  // Without CI the part of the test that does not need the oracle still runs.
  EXPECT_NE(RunWithCi("PartNeedsAMissingTool", nullptr).out.find("suite du test"),
            std::string::npos);
}
