// The container of the tests' stand-in ECW library (tests/raster/ecw_standin): a file
// that the stand-in reads as an ECW image, for the tests of the ECW reader and of the
// commands that open ECW files.
#pragma once

#include <cstdint>
#include <string>

namespace rtest {

template <typename T>
void PutBytes(std::string& s, T v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// A stand-in file of w x h pixels of `bands` bands, at pixel size 0.5 from (650000,
// 6860000): band k of pixel (x, y) is (x * 3 + y * 7 + k * 50) & 255.
inline std::string StandInFile(uint32_t w, uint32_t h, uint16_t bands) {
  std::string s = "VELMORECW1";
  PutBytes(s, w);
  PutBytes(s, h);
  PutBytes(s, bands);
  PutBytes(s, uint16_t(0));
  PutBytes(s, 0.5);
  PutBytes(s, -0.5);
  PutBytes(s, 650000.);
  PutBytes(s, 6860000.);
  std::string datum = "RGF93", proj = "LMFRAN93";
  datum.resize(16, '\0');
  proj.resize(16, '\0');
  s += datum + proj;
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++)
      for (uint32_t k = 0; k < bands; k++) s += char((x * 3 + y * 7 + k * 50) & 255);
  return s;
}

}  // namespace rtest
