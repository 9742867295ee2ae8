// The transcoder's program flow: switches, parameter checks, input and output,
// output parameters, the tile loop, the left-over check, statistics and clean-up.
// Every error is written to the error formatter and ends the run with -1; the
// output file appears under its name only after a complete run.
#pragma once

#include <string>
#include <vector>

#include "XJ2kMessage.h"

class XTranscoder {
 public:
  XTranscoder(XJ2kFormatter& out, XJ2kFormatter& err) : out_(out), err_(err) {}
  // Runs on the arguments after the program name; 0 after a complete run (or a
  // silent one), -1 after an error.
  int Run(const std::vector<std::string>& args);

 private:
  XJ2kFormatter& out_;
  XJ2kFormatter& err_;
};
