// Helpers shared by the test programs: temporary folders, running outside tools
// (oracles such as ogr2ogr or xmllint) with an argument list, and the one rule for a
// missing oracle: skipped on a person's machine, failed under CI.
#pragma once

#include <cstdlib>
#include <ctime>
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

// True when /usr/bin/python3 (the system's interpreter, where Debian's python3-* packages
// install) imports the module, e.g. "osgeo" of python3-gdal. Each answer is kept.
bool HavePythonModule(const std::string& module);

// For an oracle program that only part of a test needs (a test that needs it whole uses
// VTEST_REQUIRE_TOOL): true when it is on PATH. Otherwise the rule of
// VTEST_MISSING_ORACLE holds without ending the test: under CI the calling test fails,
// elsewhere a note names the check left out; false.
bool HaveOracle(const std::string& tool);

// True when the tests run under CI: the CI variable is set to something other than "",
// "0" or "false" (.ci/run runs the test command so). There the test command has
// installed every oracle of scripts/packages.txt, so a missing one is a failure.
bool UnderCi();

// Sets an environment variable for the life of the object, then puts the old value
// back; the time zone is read again each time (for TZ).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
    tzset();
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
    tzset();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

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

// The python3 module must be importable (see HavePythonModule and VTEST_MISSING_ORACLE).
#define VTEST_REQUIRE_PYTHON_MODULE(module)                             \
  do {                                                                  \
    if (!vtest::HavePythonModule(module))                               \
      VTEST_MISSING_ORACLE(std::string("python3, module ") + (module)); \
  } while (0)
