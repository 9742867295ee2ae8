// Helpers shared by the test programs: temporary folders, running outside tools
// (oracles such as ogr2ogr or xmllint) with an argument list, and skipping when a
// tool is missing.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace vtest {

// Result of a child process run by RunProgram.
struct ProgramResult {
  int status = -1;  // exit status, or -1 when the program could not be run / was killed
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
};

// Runs a program found on PATH with the given arguments (argv[0] is the program),
// optionally feeding `input` on standard input, and waits for it.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input = {});

// True when the program is found on PATH.
bool HaveTool(const std::string& name);

// True when the tests run under CI: the CI variable is set to something other than "",
// "0" or "false" (.ci/run runs the test command so). There the test command has
// installed every oracle of scripts/packages.txt, so a missing one is a failure.
bool UnderCi();

// A private temporary folder, removed with its content at destruction.
class TempDir {
 public:
  TempDir();
  // With inMemory, under /dev/shm when there is one: for tests that write thousands
  // of small files (the mutation runs), which a disk under load slows tenfold.
  explicit TempDir(bool inMemory);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Whole file as bytes ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// Writes the bytes, truncating; true on success.
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace vtest

// An oracle of the test is missing: the test fails under CI and is skipped on a
// person's machine. Only in the body of a test (or of SetUp).
#define VTEST_MISSING_ORACLE(what)                                        \
  do {                                                                    \
    if (vtest::UnderCi()) FAIL() << "oracle absent sous CI : " << (what); \
    GTEST_SKIP() << "outil absent : " << (what);                          \
  } while (0)

// The oracle program must be on PATH (see VTEST_MISSING_ORACLE).
#define VTEST_REQUIRE_TOOL(name)                            \
  do {                                                      \
    if (!vtest::HaveTool(name)) VTEST_MISSING_ORACLE(name); \
  } while (0)

// The same for an oracle that CI must have: under CI (the variable set) a missing tool
// fails the test instead.
#define VTEST_REQUIRE_ORACLE(name)                                          \
  do {                                                                      \
    if (!vtest::HaveTool(name)) {                                           \
      if (std::getenv("CI")) FAIL() << "outil absent sous CI : " << (name); \
      GTEST_SKIP() << "outil absent : " << (name);                          \
    }                                                                       \
  } while (0)
