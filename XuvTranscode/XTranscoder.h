// The transcoder's program flow: switches, parameter checks, input and output,
// output parameters, the tile loop with its periodic flushes, the left-over check,
// statistics and clean-up. Every error is written to the error formatter and ends
// the run with -1; the output file appears under its name only after a complete run.
//
// The tile loop reads each input tile's packets, moves its code-blocks into the
// matching output tile (copying their bytes, or coding them again where the modes or
// the geometry change), forms the output's layers from the passes' slopes and writes
// the output tile's packets. Under a byte limit, a first pass over the tiles measures
// the output for each number of input layers kept, and the largest number that fits
// is taken (when none fits, the first layer of the lower resolutions that fit).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XJ2kMessage.h"
#include "XTranscodeBlocks.h"

// The input data an output is formed from: the first `kept` input layers, of the
// first `resolutions` resolutions.
struct XLayerChoice {
  uint32_t kept = 0;
  uint32_t resolutions = 0xFFFFFFFFu;
};

class XTranscoder {
 public:
  XTranscoder(XJ2kFormatter& out, XJ2kFormatter& err) : out_(out), err_(err) {}
  // Runs on the arguments after the program name; 0 after a complete run (or a
  // silent one), -1 after an error.
  int Run(const std::vector<std::string>& args);

  // What the last run did with the code-blocks.
  const XBlockCounts& Counts() const { return counts_; }
  // The output's size after each flush that wrote to the file.
  const std::vector<uint64_t>& FlushedSizes() const { return flushed_; }
  // The input layers (and resolutions) the output was formed from.
  const XLayerChoice& Choice() const { return choice_; }

 private:
  XJ2kFormatter& out_;
  XJ2kFormatter& err_;
  XBlockCounts counts_;
  std::vector<uint64_t> flushed_;
  XLayerChoice choice_;
};
