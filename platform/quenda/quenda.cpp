// Quenda: the program's JPEG 2000 encoder (see XQuendaArgs.h for its command line).
// Exit status 0 on success, 1 when the encoding fails (no output is left), 2 for a
// command line it does not take.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "XQuendaArgs.h"
#include "XQuendaEncoder.h"
#include "XToolWord.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], XToolCallerWord) != 0) {
    std::fprintf(stderr, "Quenda: this program is started by Velmor only.\n");
    return 2;
  }
  XQuendaSettings settings;
  std::string error;
  if (!XQuendaReadArgs(std::vector<std::string>(argv + 2, argv + argc), settings, error)) {
    std::fprintf(stderr, "Quenda: %s\n", error.c_str());
    return 2;
  }
  try {
    if (XQuendaEncode(settings, error)) return 0;
  } catch (const std::bad_alloc&) {
    error = "Not enough memory to encode this image.";
  }
  std::fprintf(stderr, "Quenda: %s\n", error.c_str());
  return 1;
}
