// Helpers of the conversion tests: the tool runs recorded through TToolRunner's hook
// (with the box files they name, read while they exist), the fixture images and the
// oracles' readings.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TestTools.h"

namespace ctest {

struct ToolRun {
  std::string program;  // the file name of the program
  std::vector<std::string> args;
  std::string box;  // content of the "-jp2_box" file at the time of the run
  bool ok = false;  // what the run gave
};

// Records every run of TToolRunner while it lives; each run also goes to the real
// tool unless `execute` is false (it then succeeds).
class ToolRecorder {
 public:
  explicit ToolRecorder(bool execute = true);
  ~ToolRecorder();
  ToolRecorder(const ToolRecorder&) = delete;
  ToolRecorder& operator=(const ToolRecorder&) = delete;
  const std::vector<ToolRun>& Runs() const;
  void Clear();
  // Called during each run with its list (for looking at files that exist only then).
  void (*During)(const ToolRun& run) = nullptr;
};

// The words of a command line written with blanks.
std::vector<std::string> Words(const std::string& text);

// An uncompressed TIFF of rtest::Texture pixels (w x h x ns bytes, the same seed),
// georeferenced when pixelSize is above 0; false when it cannot be written.
bool TextureTiff(const std::string& path, uint32_t w, uint32_t h, uint16_t ns, double x0 = 0.,
                 double y0 = 0., double pixelSize = -1., uint32_t seed = 1);

// The samples of an image as gdal_translate writes them in raw pixel-interleaved
// form (bands of a pixel together); empty when it fails.
std::string GdalRaw(const std::string& path);

// The pixels of a JPEG 2000 file decoded by opj_decompress (8-bit, interleaved).
std::vector<uint8_t> OpjPixels(const std::string& path, uint32_t* width = nullptr,
                               uint32_t* height = nullptr, uint32_t* samples = nullptr);

// opj_dump's text of a file.
std::string OpjDump(const std::string& path);

}  // namespace ctest
