// The command line of Morvix, the program's TIFF tool: the caller word, then the name
// of one of the libtiff tools it runs (tiffcp, tiffmedian, tiff2bw, tiffdither) and
// that tool's own arguments. Morvix replaces itself with the tool, so that the tool's
// exit status is its own.
#pragma once

#include <string>
#include <vector>

// The tool's argument list (its name first) from Morvix's arguments (without the
// program name); false when the caller word is missing or the tool is not one of the
// four.
bool XMorvixToolArgs(const std::vector<std::string>& args, std::vector<std::string>& tool);
