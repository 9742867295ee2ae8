// What the fuzz entry points of the readers share, in the CTest mutation runs and in
// the libFuzzer programs of tools/ alike (header only, so that both build it with
// their own files): a private folder for the files a target reads, and the walk of a
// loaded geometry that every vertex, Z and part start must survive.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "XGeoVector.h"

namespace vtest {

// A private folder for the files the targets read (tmpfs when there is one), removed
// with its content when the process ends.
inline const std::string& FuzzWorkFolder() {
  static std::string folder;
  if (folder.empty()) {
    struct stat st;
    std::string pattern =
        (::stat("/dev/shm", &st) == 0 ? std::string("/dev/shm") : std::string("/tmp")) +
        "/velmor-fuzz-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) folder = buf.data();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
  }
  return folder;
}

// Writes the bytes as the named file ("/f.shp") of the work folder; the path.
inline std::string FuzzInputFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = FuzzWorkFolder() + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return path;
}

// Reads every vertex and Z of a loaded object and, with checkParts, its part starts;
// false when a part start leaves the point array or goes backwards. With emptyParts,
// parts may hold no point (a start may then equal the point count), as WKB allows.
inline bool FuzzWalkGeometry(XGeoVector* o, bool checkParts = true, bool emptyParts = false) {
  volatile double sum = 0;
  const uint32_t n = o->NbPt();
  const double* xy = o->Pts();
  // Points keep their position in their frame and hold no array.
  const bool point = o->TypeVector() == XGeoVectorPoint2D || o->TypeVector() == XGeoVectorPoint3D;
  if (point) return n == 1 && !xy;
  if (n > 0 && !xy) return false;
  for (uint32_t i = 0; i < n; i++) sum = sum + xy[2 * size_t(i)] + xy[2 * size_t(i) + 1];
  if (const double* z = o->Zs())
    for (uint32_t i = 0; i < n; i++) sum = sum + z[i];
  if (checkParts && o->Parts()) {
    for (uint32_t p = 0; p < o->NbPart(); p++) {
      const int start = o->Part(int(p));
      if (start < 0 || uint32_t(start) > n || (!emptyParts && uint32_t(start) == n)) return false;
      if (p > 0 && start < o->Part(int(p) - 1)) return false;
    }
  }
  return true;
}

}  // namespace vtest
