// Helpers of the database and reference-file tests: the outside tools they use as
// oracles (python3 writes fixtures and expected texts, xmllint reads the error logs
// and the survey indexes back), and an XML error log kept in a temporary folder.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestTools.h"
#include "XError.h"

namespace dtest {

// True when the tool is there. Under CI a missing tool is a failure, since the test
// command installs every oracle; elsewhere the caller skips.
bool OracleAvailable(const std::string& tool);

// Runs a python3 script with the arguments and gives its standard output; a failed
// run fails the current test.
std::string Python(const std::string& script, const std::vector<std::string>& args = {});

// Runs xmllint with the arguments and gives its standard output; a failed run fails the
// current test.
std::string Xmllint(const std::vector<std::string>& args);

// An XML error log in a temporary folder, the way the main window starts one.
class ErrorLog {
 public:
  ErrorLog();
  ~ErrorLog();
  XError* Sink() { return sink_.get(); }
  // The Error elements of the log as xmllint reads them: their count, then the text of
  // the first one ("1|Erreur de format de fichier\nXKvnFile::ReadBin").
  std::string Errors() const;
  // What Errors gives for exactly one report of that origin and code.
  static std::string One(const std::string& origin, int code);

 private:
  vtest::TempDir dir_;
  std::string path_;
  std::ofstream out_;
  std::unique_ptr<XErrorXml> sink_;
};

}  // namespace dtest

// Skips the test when the tool is missing on a person's machine; fails it under CI.
#define DTEST_REQUIRE_TOOL(name)                                                    \
  do {                                                                              \
    if (!dtest::OracleAvailable(name)) GTEST_SKIP() << "outil absent : " << (name); \
  } while (0)
