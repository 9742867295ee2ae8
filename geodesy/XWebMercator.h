// Converter between Web Mercator (code 100, the spherical Mercator of web map tiles,
// in metres) and geographic coordinates (code 0); any other code is reached through
// XGeoPref and geographic coordinates. No latitude limit is applied.
#pragma once

#include "XGeodConverter.h"

class XWebMercator : public XGeodConverter {
 public:
  XWebMercator() = default;

  bool ConvertDeg(double x, double y, double* xOut, double* yOut, double z = 0.0) override;
  // z is not used: the chained conversions get height 0. False when the pair has no
  // Web Mercator side or the chained conversion fails; both outputs then hold -1e38.
  bool ConvertRad(double x, double y, double* xOut, double* yOut, double z = 0.0) override;
};
