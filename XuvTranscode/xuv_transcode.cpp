// xuv_transcode: rewrites a JPEG 2000 code-stream or JP2 file with new coding
// parameters. Exit status 0 after a complete run, -1 after any error.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "XJ2kMessage.h"
#include "XTranscoder.h"

int main(int argc, char** argv) {
  XJ2kFormatter out(stdout);
  XJ2kFormatter err(stderr);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  XTranscoder transcoder(out, err);
  try {
    return transcoder.Run(args);
  } catch (const std::bad_alloc&) {
    // Whatever was allocated is released on the way out, the temporary output too.
    out.Flush();
    err.Message(kJ2kErrorLeadIn, "Not enough memory to transcode this image.");
    return -1;
  }
}
