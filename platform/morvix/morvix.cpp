// Morvix: the program's TIFF tool (see XMorvix.h). Exit status: the tool's own, 2 for
// a command line it does not take, 1 when the tool cannot be started.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "XMorvix.h"

int main(int argc, char** argv) {
  std::vector<std::string> tool;
  if (!XMorvixToolArgs(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), tool)) {
    std::fprintf(stderr,
                 "Morvix: this program is started by Velmor only, to run tiffcp, tiffmedian, "
                 "tiff2bw or tiffdither.\n");
    return 2;
  }
  std::vector<char*> list;
  for (std::string& a : tool) list.push_back(a.data());
  list.push_back(nullptr);
  execvp(list[0], list.data());
  std::fprintf(stderr, "Morvix: cannot run %s: %s\n", list[0], std::strerror(errno));
  return 1;
}
