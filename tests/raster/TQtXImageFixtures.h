// Files of the facade and side-file tests: TIFF and BigTIFF images written by our own
// writers, JPEG 2000 files encoded by opj_compress (optionally with an XML box), and
// files converted by gdal_translate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ftest {

// An uncompressed TIFF (or BigTIFF) of w x h pixels of ns samples of bits bits;
// georeferenced when pixelSize is above 0. False when it cannot be written.
struct TiffLayout {
  uint32_t w = 0, h = 0;
  uint16_t ns = 1, bits = 8, sampleFormat = 0;
  bool big = false;
  double x0 = 0., y0 = 0., pixelSize = -1.;
  uint16_t epsg = 0;
};
bool WriteTiff(const std::string& path, const TiffLayout& layout, const void* data);

// A JP2 file of w x h 8-bit pixels of 1 or 3 samples, with one resolution level,
// written under `path` whatever its extension; `xml` (when not empty) goes into an
// "xml " box at the end of the file. False when opj_compress fails.
bool WriteJp2(const std::string& path, uint32_t w, uint32_t h, uint32_t ns,
              const std::vector<uint8_t>& pixels, const std::string& xml = std::string());

// Runs gdal_translate with the arguments, then the input and output; true on success.
bool GdalTranslate(const std::vector<std::string>& options, const std::string& in,
                   const std::string& out);

}  // namespace ftest
