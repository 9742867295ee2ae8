/*
 * Accepts a command line only when the caller word comes first and the second word exactly matches
 * one of four tool names.
 */
#include "XMorvix.h"

#include "XToolWord.h"

bool XMorvixToolArgs(const std::vector<std::string>& args, std::vector<std::string>& tool) {
  static const char* const kTools[] = {"tiffcp", "tiffmedian", "tiff2bw", "tiffdither"};
  tool.clear();
  if (args.size() < 2 || args[0] != XToolCallerWord) return false;
  for (const char* name : kTools)
    if (args[1] == name) {
      tool.assign(args.begin() + 1, args.end());
      return true;
    }
  return false;
}
