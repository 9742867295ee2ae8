// Converter of New Caledonia (codes 110 to 115). Until its parameter sets and grids
// are in place it refuses every pair and reports no alteration.
#pragma once

#include "XGeodConverter.h"

class XNCGeod : public XGeodConverter {
 public:
  XNCGeod() = default;
  ~XNCGeod() override = default;

  bool SetProjection(int in, int out) override;
  bool ConvertDeg(double x, double y, double* xOut, double* yOut, double z = 0.0) override;
  bool ConvertRad(double x, double y, double* xOut, double* yOut, double z = 0.0) override;
  double ScaleError(int code, double x, double y) override;
};
